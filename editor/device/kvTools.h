// Tfps: counts drawn frames and reports frames per second for the LED display. The rate is
// recomputed at most once a second and is 0 during the first second after a reset.
#pragma once

#include <cstdint>

class Tfps {
public:
    Tfps() { Reset(); }
    void Reset();
    // Counts one frame and returns the rate rounded to the nearest integer.
    int GetFps();

    int32_t FrameCount = 0;
    int32_t LastCount = 0;      // frame count at the last update
    uint32_t LastFrameTick = 0; // tick of the last frame
    uint32_t LastUpdateTick = 0;
    uint32_t SpareTick = 0;
    float Fps = 0;
};
