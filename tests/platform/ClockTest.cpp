/*
 * Checks that a TManualClock installed by TScopedClock drives GetTickCount and Sleep, moving only
 * by Sleep or Advance, until the scope ends.
 */
#include "Clock.h"

#include <gtest/gtest.h>

using namespace talo;

TEST(Clock, ManualClockMovesOnlyWhenSlept) {
    TManualClock manual;
    TScopedClock installed(manual);
    uint32_t start = GetTickCount();
    // A wait of 10 000 passes of 2 ms finishes at once and advances 20 s.
    for (int pass = 0; pass < 10000; ++pass) Sleep(2);
    EXPECT_EQ(GetTickCount() - start, 20000u);
    EXPECT_EQ(manual.SleepCalls(), 10000u);
    manual.Advance(5);
    EXPECT_EQ(GetTickCount() - start, 20005u);
}

TEST(Clock, RealClockIsBackAfterTheScope) {
    {
        TManualClock manual;
        TScopedClock installed(manual);
        EXPECT_EQ(GetTickCount(), 0u);
    }
    uint32_t before = GetTickCount();
    Sleep(2);
    // Real time is checked loosely, as at least 1 tick rather than the 2 slept.
    EXPECT_GE(GetTickCount() - before, 1u);
}
