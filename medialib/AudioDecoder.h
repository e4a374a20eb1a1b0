// The sound of a music or video file decoded into 16-bit stereo samples at 44100 Hz, read in
// blocks from a position found to the sample (a seek lands before it; what comes before the
// position is decoded and dropped). Each decoded frame is converted by its own channel layout,
// sample format and rate: joined files change them mid-stream.
#pragma once

#include "FFmpegOwn.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace TaloHelp {

inline constexpr int kAudioRate = 44100;
inline constexpr int kAudioChannels = 2;

class TAudioDecoder {
public:
    // Null when the file cannot be opened or holds no sound a decoder here can play.
    static std::unique_ptr<TAudioDecoder> Open(const std::string& path);
    ~TAudioDecoder();

    // The playing length in 100-ns units (0 when the file does not tell).
    int64_t Duration() const { return duration_; }
    // Moves to `ms` after the start of the sound; false when the file cannot seek.
    bool Seek(int64_t ms);
    // Writes up to `frames` stereo sample pairs; fewer only at the end of the sound.
    int Read(int16_t* samples, int frames);

private:
    TAudioDecoder() = default;
    bool Init(const std::string& path);
    // Decodes the next block into pending_; false at the end or on an error.
    bool DecodeMore();
    int64_t FrameIndexOf(const AVFrame* frame) const; // in output samples, -1 when unknown
    // Makes the resampler fit `frame`, first ending the sound the old one held back; false when
    // no conversion from the frame's format exists.
    bool FitResampler(const AVFrame* frame);
    // Converts `frames` input samples (null: what the resampler holds back) and queues them.
    void Convert(const uint8_t** input, int frames);
    // Queues `made` converted pairs, dropping those before the seek target.
    void Queue(const int16_t* block, int made);

    TDecoderStream source_; // the file, its stream's index and the stream's decoder
    TResampler resampler_;
    // What the resampler was made for.
    AVChannelLayout inLayout_{};
    int inFormat_ = -1;
    int inRate_ = 0;
    TPacket packet_;
    TFrame frame_;
    AVRational timeBase_{1, 1};
    int64_t startPts_ = 0;
    int64_t duration_ = 0;
    bool draining_ = false;
    bool ended_ = false;

    std::vector<int16_t> pending_; // decoded samples not read yet
    size_t pendingRead_ = 0;       // in samples (not pairs)
    int64_t dropUntil_ = -1;       // after a seek: output samples before this index are dropped
    int64_t nextIndex_ = 0;        // the output sample index the next decoded block starts at
};

} // namespace TaloHelp
