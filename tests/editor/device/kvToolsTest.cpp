#include "kvTools.h"

#include "Clock.h"

#include <gtest/gtest.h>

using namespace talo;

TEST(Tfps, ZeroUntilMoreThanASecondThenTheMeanRateOfThatInterval) {
    TManualClock clock;
    TScopedClock installed(clock);
    Tfps fps;
    for (int i = 0; i < 25; ++i) {
        clock.Advance(40);
        EXPECT_EQ(fps.GetFps(), 0) << i; // up to and including 1000 ms
    }
    clock.Advance(10);
    EXPECT_EQ(fps.GetFps(), 26); // 26 frames in 1010 ms = 25.7
    clock.Advance(500);
    EXPECT_EQ(fps.GetFps(), 26); // unchanged within the next second
    clock.Advance(501);
    EXPECT_EQ(fps.GetFps(), 2); // 2 frames in 1001 ms
    fps.Reset();
    EXPECT_EQ(fps.FrameCount, 0);
    EXPECT_EQ(fps.GetFps(), 0);
}

TEST(Tfps, HalvesRoundToEvenAndTheTickMayWrap) {
    const struct {
        uint32_t start;
        int framesAtStart;
        uint32_t later;
        int rate;
    } cases[] = {
        {0, 20, 1200, 18},           // 21 frames in 1200 ms = 17.5
        {0, 26, 1200, 22},           // 27 frames = 22.5
        {0xFFFFFF00u, 10, 1100, 10}, // the 32-bit tick wraps in between
    };
    for (const auto& c : cases) {
        TManualClock clock;
        TScopedClock installed(clock);
        clock.Advance(c.start);
        Tfps fps;
        for (int i = 0; i < c.framesAtStart; ++i)
            fps.GetFps();
        clock.Advance(c.later);
        EXPECT_EQ(fps.GetFps(), c.rate) << c.framesAtStart;
    }
}
