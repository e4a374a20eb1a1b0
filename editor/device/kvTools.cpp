/*
 * Implements the frame-rate counter over talo::GetTickCount milliseconds.
 */
#include "kvTools.h"

#include "Clock.h"

#include <cmath>

void Tfps::Reset() {
    FrameCount = LastCount = 0;
    LastFrameTick = LastUpdateTick = SpareTick = talo::GetTickCount();
    Fps = 0;
}

int Tfps::GetFps() {
    ++FrameCount;
    const uint32_t now = talo::GetTickCount();
    LastFrameTick = now;
    const uint32_t elapsed = now - LastUpdateTick; // unsigned: survives the tick wrap
    if (elapsed > 1000) {
        // For example, 45 frames over 1500 ms give 30.0. A gap of exactly 1000 ms waits for the
        // next frame.
        Fps = float(FrameCount - LastCount) * 1000.0f / float(elapsed);
        LastCount = FrameCount;
        LastUpdateTick = now;
    }
    return int(std::nearbyint(Fps)); // halves to the even integer
}
