// The editor's preview for the fuzz targets whose input ends up on a timeline: the program is
// played from its cursor a few frames, as the play button plays it, on a device that only notes
// what it is asked to draw and with a clock that moves one frame a tick.
#pragma once

#include "Clock.h"
#include "RecordingDx8.h"
#include "TaloBaseRun.h"

namespace fuzzing {

// Enough frames to start a few items (one starts a frame) and draw them moving.
inline constexpr int kPreviewFrames = 8;

inline void PreviewFrames(ITaloPlayProgram& program, int frames = kPreviewFrames) {
    static const std::unique_ptr<TkvDx8> dx8 = MakeRecordingDx8(64, 48);
    talo::TManualClock clock;
    talo::TScopedClock useClock(clock);
    TTaloDemoer player(dx8.get(), &program, {});
    if (!player.Start()) return;
    for (int i = 0; i < frames && player.Running(); ++i) {
        clock.Advance(40);
        Recorder(*dx8).Forget(); // what a frame drew is not kept
        player.Tick();
    }
    player.Finish();
}

} // namespace fuzzing
