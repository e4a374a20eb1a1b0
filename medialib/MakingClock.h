// The clock of a making run, shared by the library's frame source and the editor's player: a
// movie made at `rate` frames a second shows frame n at n × 10,000,000 / rate in 100-ns units,
// computed exactly from the frame number so that pictures never drift against the sound. The
// NTSC rates are the broadcast ones: 23 is 24000/1001 and 29 is 30000/1001 frames a second, and
// so is 30 for an MPEG movie of an NTSC disc's size (MakingFrameRate).
#pragma once

#include "MpegFormats.h"

#include <cstdint>

namespace TaloHelp {

inline constexpr int64_t kUnitsPerSecond = 10000000;
inline constexpr int kMakingSampleRate = 44100;

struct TFrameRate {
    int Num = 25; // frames ...
    int Den = 1;  // ... per this many seconds
};

constexpr TFrameRate ExactFrameRate(int rate) {
    if (rate == 23) return {24000, 1001};
    if (rate == 29) return {30000, 1001};
    return {rate, 1};
}

// The rate a movie of `width` × `height` asked for at `rate` frames a second is made at, and
// stamped and played by. NTSC discs take no rate of exactly 30, so an MPEG movie (`mpeg`) of 30
// frames a second at an NTSC disc size runs at 30000/1001, as one of 29 does; the settings keep
// 30. Other movies run at their exact rate.
constexpr TFrameRate MakingFrameRate(bool mpeg, int width, int height, int rate) {
    if (mpeg && rate == 30 && IsNtscDiscSize(width, height)) return ExactFrameRate(29);
    return ExactFrameRate(rate);
}

// Start of frame `frame` in 100-ns units.
constexpr int64_t FrameStartUnits(int64_t frame, TFrameRate rate) {
    return frame * kUnitsPerSecond * rate.Den / rate.Num;
}
// The same for a whole-number rate, which must be positive.
constexpr int64_t FrameStartUnits(int64_t frame, int rate) {
    return FrameStartUnits(frame, ExactFrameRate(rate));
}

// Start of frame `frame` in whole milliseconds, as the player's making clock counts.
constexpr int64_t FrameStartMs(int64_t frame, TFrameRate rate) {
    return FrameStartUnits(frame, rate) / 10000;
}
constexpr int64_t FrameStartMs(int64_t frame, int rate) {
    return FrameStartMs(frame, ExactFrameRate(rate));
}

// Sound sample frames (at `sampleRate` a second) that belong under the first `frames` pictures.
constexpr int64_t SamplesForFrames(int64_t frames, TFrameRate rate,
                                   int sampleRate = kMakingSampleRate) {
    return frames * sampleRate * rate.Den / rate.Num;
}

} // namespace TaloHelp
