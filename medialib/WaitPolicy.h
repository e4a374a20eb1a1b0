// The pass limits of the library's polling waits, by name. Every wait sleeps `kPollSleep` a
// pass and gives up after its limit; tests divide the limits to reach the time-out paths in a
// fraction of a second in the same order of events.
#pragma once

#include <chrono>

namespace TaloHelp {

inline constexpr std::chrono::milliseconds kPollSleep{2};

// The frame source waits this many passes for the caller's next frame.
inline constexpr int kFrameWaitPasses = 10000;
// The music source holds at most this long while it is ahead of the video.
inline constexpr int kAudioAheadPasses = 1001;
// The music source at the caller's stop limit: breaks out after this many, never beyond the cap.
inline constexpr int kStopLimitPasses = 10000;
inline constexpr int kStopLimitPassCap = 10005;
// One output sample of a track: track A, and track B at about half of it.
inline constexpr int kTrackAPasses = 20000;
inline constexpr int kTrackBPasses = 10500;
// A parked block of a track decoder, and the decoder waiting for its block to be used up.
inline constexpr int kTrackCopyPasses = 5000;
inline constexpr int kTrackSinkPasses = 4001;
// The preview renderer waits for the caller to ask for a frame.
inline constexpr int kRendererAskPasses = 10001;

// `passes` divided by the scale in force (at least one pass).
int ScaledPasses(int passes);
// The same for a track reader's wait for its decoder's next block (kTrackCopyPasses).
int ScaledCopyPasses(int passes);
// Divides every limit by `divisor` (1 restores them). The variable TALO_HELP_PASS_SCALE sets
// the divisor for whole programs, so end-to-end tests through the shared library can use it.
void SetPassScale(int divisor);
// Gives the reader's wait for a block a divisor of its own until the next SetPassScale: a test
// that reaches another limit keeps that wait as patient as in a run, so a decoder thread the
// machine schedules late is not taken for a stalled one.
void SetCopyPassScale(int divisor);

} // namespace TaloHelp
