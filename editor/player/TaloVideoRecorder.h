// TTaloVideoRecorder: reads the pictures of a video file through one of the media library's two
// video players. It asks for one picture at a time by a counter, waits until the library has
// handed it into the reader's buffer, and copies it into a bitmap. The hand-off is the one the
// library's VideoPlayer.h describes; the counters are touched through atomic_ref only.
#pragma once

#include "Bitmap.h"
#include "TaloHelp.h"

#include <cstdint>
#include <memory>
#include <string>

// The library functions the reader calls; tests hand in their own.
struct TTaloVideoLibrary {
    int32_t (*OpenVideo)(const char*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*,
                         char**, int32_t*, int32_t);
    TaloBool (*CloseVideo)(int32_t);
    TaloBool (*SeekVideo)(int32_t, int32_t, int32_t);
    TaloBool (*PlayVideo)(int32_t);
    TaloBool (*StopVideo)(int32_t);
    TaloBool (*GetVideoState)(int32_t);
    // Null, or refusing, leaves the counts pictures.
    TaloBool (*CountVideoInMs)(int32_t) = nullptr;
};
const TTaloVideoLibrary& VideoLibrary();
// Installs `library` (nullptr restores the media library). The caller keeps it alive.
void SetVideoLibrary(const TTaloVideoLibrary* library);

class TTaloVideoRecorder {
public:
    // The buffer the library hands pictures into: one 800 × 600 picture of 24 bits.
    static constexpr int32_t BufferSize = 800 * 600 * 3;
    // The waits of WaitFrame, in rounds of 1 ms: after the first the library's state is asked,
    // after the second the picture on hand is taken.
    static constexpr int StateRounds = 2000;
    static constexpr int GiveUpRounds = 4000;

    TTaloVideoRecorder();
    ~TTaloVideoRecorder();
    TTaloVideoRecorder(const TTaloVideoRecorder&) = delete;
    TTaloVideoRecorder& operator=(const TTaloVideoRecorder&) = delete;

    // Only for an existing file: closes the open video and opens this one at its start.
    void Open(const std::string& fileName);
    void Seek(int32_t ms);
    void Play(int32_t ms);
    void Stop();
    // Asks for the picture at `ms` after the play position. With `jump` (previewing) that is the
    // picture of the time; without (making) the same, but never an earlier one than asked for
    // before, so the clip keeps its own speed and stays in step with its sound.
    void WantFrame(int32_t ms, bool jump);
    // The milliseconds one count of the hand-off stands for: 1 where the library counts time,
    // else the frame time.
    int32_t CountMs() const;
    // Waits for the picture asked for; false at the end of the clip or after a stop.
    bool WaitFrame();
    // Copies the picture on hand into `bitmap`, sized to the picture.
    void CopyFrame(talo::TBitmap* bitmap);
    void GetFrame(int32_t ms, talo::TBitmap* bitmap);

    const uint8_t* Buffer() const { return buffer_.get(); }
    // The counters and the frame time are written by the library's player thread too: every
    // access goes through these.
    int32_t Load(const int32_t& counter) const;
    void Store(int32_t& counter, int32_t value);

    int32_t Slot = 0;
    bool IsOpen = false;
    bool Playing = false;
    std::string FileName;
    int32_t CurrentPosition = 0; // the last position sought
    int32_t WantedTime = 0;
    int32_t Width = 0, Height = 0;
    int32_t FrameTime = 0;
    int32_t DeliveredCount = 0;
    int32_t WantedCount = 0; // a picture's index, or its time where the counts are in ms
    int32_t Duration = 0;
    int32_t StartPosition = 0; // the position the picture on hand was sought at
    int32_t FrameDuration = 0; // the start handed to OpenVideo; then each picture's duration
    // The library counts milliseconds, so a picture is asked for by its time: the whole
    // milliseconds of the frame time (33 at 30 a second) would show a picture of up to a frame
    // time before.
    bool CountsMs = false;

private:
    void ZeroCounters();
    // A stop or the end of the clip has set a counter to -1.
    bool HandoffEnded() const;

    std::unique_ptr<uint8_t[]> buffer_;
    char* bufferPointer_ = nullptr; // the library's frame pointer
};
