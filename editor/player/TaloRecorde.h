// TTaloRecorder: the editor's side of movie making. It owns the 24-bit frame buffers shared with
// the media library, opens and closes the library's making run, and once per rendered frame
// copies the render target into the buffer the library is not reading, waits until the library
// has taken the previous frame, points the frame pointer at the new one and counts it; a
// repeated frame is announced with a null frame pointer, so the library uses the picture it
// made last. The hand-off itself is documented with the library's frame source.
#pragma once

#include "Bitmap.h"
#include "MakingClock.h"
#include "TaloHelp.h"
#include "kvDx8.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The error lines of a making run, shown with "帧录制失败，制作失败" when it ends.
inline constexpr const char* kRecorderNoDevice = "DirectX8为空";
inline constexpr const char* kRecorderStopped = "意外停止0001";
inline constexpr const char* kRecorderStoppedWaiting = "意外停止0002";
inline constexpr const char* kRecorderTimeOut = "等待超时0003 ";
inline constexpr const char* kRecorderNoTarget = "定位靶子失败0004";
inline constexpr const char* kRecorderCopyFailed = "拷贝靶子失败0005";
inline constexpr const char* kRecorderWriteFailed = "写入电影文件失败0006";

// The library's making functions; tests hand in fakes.
struct TMakingCalls {
    decltype(&BeginBufMake) Begin = BeginBufMake;
    decltype(&EndBufMake) End = EndBufMake;
};

class TTaloRecorder {
public:
    // Sizes itself to the device's render target (make size without a device), makes the
    // frame buffer and writes the encoder settings for the make size.
    explicit TTaloRecorder(TkvDx8* device, TMakingCalls calls = {});
    // Ends an open making run.
    ~TTaloRecorder();
    TTaloRecorder(const TTaloRecorder&) = delete;
    TTaloRecorder& operator=(const TTaloRecorder&) = delete;

    // Output name; 13 (MPEG) for ".mpg" and ".mpeg" in any case, 11 (AVI) otherwise.
    void SetFileName(const std::string& file);
    // The rate the library makes the movie at: FrameRate, exactly, as the library takes it for
    // this kind and size.
    TaloHelp::TFrameRate MakingRate() const {
        return TaloHelp::MakingFrameRate(OutputKind == 13, Width, Height, FrameRate);
    }
    // Opens the library's making run (ending one still open first); the library's result.
    bool Begin(int32_t offsetMs);
    // Waits until the library has taken the last frame, ends the run (-1 in both counters, so
    // the library leaves every wait) and closes it. False, with an error line, when the movie
    // could not be written completely.
    bool End();
    // Called after the frame is drawn, before the scene ends.
    bool GrabFrame();
    // Counts the last frame once more, once the library has taken it: for a frame that cannot
    // differ from the last one, which is neither read back nor converted again.
    bool RepeatFrame();
    // Adds `text` and a line break to ErrorText unless it is there already.
    void AddError(const std::string& text);
    // The render target as the last grab read it (bottom row first, B G R), null before one.
    const uint8_t* GrabbedRows(unsigned* pitch) const {
        if (pitch) *pitch = TargetDesc.Width * 3;
        return grabbed_ ? capture_.data() : nullptr;
    }

    std::string AudioStreamFile, VideoStreamFile, OutputFile;
    TkvDx8* Device;
    int Width, Height, FrameRate;
    int32_t OutputKind = 11;
    // Shared with the library's threads: only through atomic access.
    int32_t ProducedCount = 0, ConsumedCount = 0;
    bool MakingOpen = false;
    int64_t AudioPosition = 0, StopLimit = 0;
    // The frame counted last, or null after a repeated frame.
    char* FrameBits = nullptr;
    int BufferSize = 0;
    bool Ready = false;
    D3DSURFACE_DESC TargetDesc;
    std::string ErrorText;

    // 2 ms waits for the library to take a frame; tests shorten it.
    static inline int FrameWaitPasses = 10000;
    // Runs while the recorder waits, so user commands are handled; tests may replace it.
    std::function<void()> PumpMessages;

private:
    // Waits while the library has not taken every frame produced; false with an error line
    // when it ends the run or does not take the frame in time.
    bool WaitForLibrary();
    // A device, and a run the library has not ended; false with an error line otherwise.
    bool RunOpen();
    // The frame `bits` points at is complete: the frame pointer and the count announce it.
    void CountFrame(char* bits);

    TMakingCalls calls_;
    std::vector<uint8_t> capture_; // the render target's pixels, bottom-up B G R
    // Two frame buffers: the next frame is written into one while the library may still be
    // taking the other.
    talo::TBitmap frameCanvases_[2];
    int nextCanvas_ = 0;
    bool grabbed_ = false; // capture_ holds a frame read back
    bool started_ = false; // the library accepted the run
};
