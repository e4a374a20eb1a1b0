// What the two sources of a making run share: the library's video and audio clocks, and the
// caller's frame hand-off (produced and consumed counters and the frame pointer variable).
// -1 in a counter or in the video clock marks the run aborted and is never overwritten.
#pragma once

#include "HelpConventions.h"

#include <atomic>
#include <cstdint>

namespace TaloHelp {

inline constexpr int64_t kClockAborted = -1;
// Written into the caller's stop limit to release the music source for good, and by the music
// source into the video clock to break out of a stop limit that never moves.
inline constexpr int64_t kFarFuture = (int64_t{1} << 60) - 1;

// 100-ns units; the video clock is the end of the last picture taken, the audio clock the end
// of the last sound sample made. The audio clock's moves are counted, so a side held to the
// sound sleeps until it moves.
struct TMakingClocks {
    std::atomic<int64_t> Video{0};
    std::atomic<int64_t> Audio{0};
    int32_t AudioMoves = 0; // through the caller-memory helpers, which wait and wake on it

    void Zero() {
        Video.store(0);
        Audio.store(0);
        StoreCaller<int32_t>(&AudioMoves, 0);
    }
    // Moves the audio clock and wakes whoever waits for it to move.
    void MoveAudio(int64_t value) {
        Audio.store(value);
        StoreCaller<int32_t>(&AudioMoves, LoadCaller(&AudioMoves) + 1);
        WakeCaller(&AudioMoves);
    }
    bool VideoAborted() const { return Video.load() == kClockAborted; }
    // Moves the video clock unless the run was aborted meanwhile.
    bool SetVideoUnlessAborted(int64_t value) {
        int64_t seen = Video.load();
        while (seen != kClockAborted)
            if (Video.compare_exchange_weak(seen, value)) return true;
        return false;
    }
};

// The caller's memory of the frame hand-off; a null address is not used.
struct TFrameHandoff {
    int32_t* Produced = nullptr;
    int32_t* Consumed = nullptr;
    char** FramePointer = nullptr;
};

// Aborts a run where both sides look: the video clock and both counters become -1.
inline void AbortRun(TMakingClocks& clocks, const TFrameHandoff& handoff) {
    clocks.Video.store(kClockAborted);
    for (int32_t* counter : {handoff.Produced, handoff.Consumed}) {
        if (!counter) continue;
        StoreCaller<int32_t>(counter, -1);
        WakeCaller(counter);
    }
}

} // namespace TaloHelp
