// One video stream of a file decoded into pictures by time: the picture on screen at a given
// millisecond of the clip, found by exact seeking (back to a key frame, then decoding forward),
// and written as packed 24-bit rows (B G R, bottom row first, width × 3 bytes a row, no fill
// bytes). Pictures larger than 800 × 600 are fitted into that size keeping their shape, so a
// picture never exceeds the 1,440,000 bytes the programs hand in for it.
#pragma once

#include "FFmpegOwn.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace TaloHelp {

inline constexpr int kVideoMaxWidth = 800;
inline constexpr int kVideoMaxHeight = 600;
inline constexpr size_t kVideoMaxPictureBytes = size_t(kVideoMaxWidth) * kVideoMaxHeight * 3;

// The size a picture of width × height is delivered at: its own, or fitted into 800 × 600.
struct TPictureSize {
    int Width = 0, Height = 0;
    bool operator==(const TPictureSize&) const = default;
};
TPictureSize FittedPictureSize(int width, int height);

// The frame time reported for a frame rate of num/den frames a second: whole milliseconds,
// at least 10; 40 when the rate is not known.
int32_t FrameTimeOfRate(int num, int den);

class TVideoDecoder {
public:
    // Null when the file cannot be opened or holds no video stream a decoder here can play.
    static std::unique_ptr<TVideoDecoder> Open(const std::string& path);
    ~TVideoDecoder();

    TPictureSize Size() const { return size_; }
    int32_t FrameTimeMs() const { return frameTimeMs_; }
    // The playing length in 100-ns units (0 when the file does not tell).
    int64_t Duration() const { return duration_; }

    // Makes the picture on screen at `ms` after the clip's start the current one. False after
    // the last picture has ended, or when nothing can be decoded.
    bool SeekPicture(int64_t ms);
    // How long the current picture stays on screen, in milliseconds.
    int32_t PictureDurationMs() const;
    // Writes the current picture at Size() into `target`, which holds Size() × 3 bytes.
    bool CopyPicture(uint8_t* target);

private:
    TVideoDecoder() = default;
    bool Init(const std::string& path);
    // Decodes the next picture of the stream; null at the end of the stream or on an error.
    TFrame DecodeNext();
    bool SeekBackTo(int64_t pts);
    // Back to the first picture of the file.
    bool Rewind();
    // A bare stream's length is its pictures' count: the length the file suggests (from its bit
    // rate) is no measure of it. Reads the whole file once and returns to its start.
    bool CountLength();
    // Where the file's sound starts, in the picture stream's units; none without a sound.
    std::optional<int64_t> SoundStartPts() const;
    int64_t PtsOf(const AVFrame* frame) const;
    int64_t DurationPts(const AVFrame* frame) const;
    int64_t MsToPts(int64_t ms) const;

    TDecoderStream source_; // the file, its stream's index and the stream's decoder
    TScaler scaler_;
    TPacket packet_;
    AVRational timeBase_{1, 1};
    int64_t startPts_ = 0;
    int64_t framePts_ = 1; // one frame in stream units
    TPictureSize size_;
    int32_t frameTimeMs_ = 40;
    int64_t duration_ = 0;

    TFrame current_; // the picture on screen at the last time asked for
    TFrame ahead_;   // the picture after it, once decoded
    int64_t lastPts_ = 0;
    // The file stamps no times of its own (a bare video stream): its parser numbers the pictures
    // in the order they are stored, which is not the order they are shown. The pictures are
    // counted as they come out of the decoder instead, and seeks start again from the top.
    bool numbered_ = false;
    bool draining_ = false; // the file is read to its end; the decoder gives its last pictures
    bool ended_ = false;    // nothing more comes
};

} // namespace TaloHelp
