/*
 * Checks the shared helpers of the library: the millisecond and unit conversions, the two-slot
 * pair and its player-flag lookup, the abort mark on shared counters, the controller's restart and
 * the divisors that scale the wait limits.
 */
#include "HelpConventions.h"
#include "WaitPolicy.h"

#include <gtest/gtest.h>

using namespace TaloHelp;

// One millisecond is 10000 units, so 429497 ms gives 4294970000, just above 2^32 (4294967296), and
// the largest int32 still converts back exactly.
TEST(HelpConventions, MillisecondsAndUnitsIn64Bits) {
    // Beyond 429,496 ms a 32-bit product would wrap.
    const struct {
        int32_t ms;
        int64_t units;
    } cases[] = {{0, 0}, {1, 10000}, {429497, 4294970000}, {2147483647, 21474836470000}};
    for (const auto& c : cases) {
        EXPECT_EQ(MsToUnits(c.ms), c.units) << c.ms;
        EXPECT_EQ(UnitsToMs(c.units), c.ms) << c.ms;
    }
    EXPECT_EQ(UnitsToMs(19999), 1); // toward zero
}

// Only slots 1 and 2 exist: 0, 3, -1 and 1000 all give null. Flag 7 selects slot 1 and flag 0
// selects slot 2.
TEST(HelpConventions, SlotsAndPlayerFlags) {
    TSlotPair<int> pair;
    for (int32_t slot : {0, 3, -1, 1000})
        EXPECT_EQ(pair.At(slot), nullptr) << slot;
    ASSERT_NE(pair.At(1), nullptr);
    EXPECT_NE(pair.At(1), pair.At(2));
    EXPECT_EQ(&pair.ByPlayerFlag(7), pair.At(1));
    EXPECT_EQ(&pair.ByPlayerFlag(0), pair.At(2));
}

// Once a counter holds -1, StoreCallerUnlessAborted reports false and leaves the -1 in place.
TEST(HelpConventions, AbortMarkIsNeverOverwritten) {
    int32_t counter = 5;
    EXPECT_TRUE(StoreCallerUnlessAborted<int32_t>(&counter, 6));
    EXPECT_EQ(counter, 6);
    StoreCaller<int32_t>(&counter, -1);
    EXPECT_FALSE(StoreCallerUnlessAborted<int32_t>(&counter, 7));
    EXPECT_EQ(LoadCaller(&counter), -1);
}

// The second Start finds the controller running, so PrepareStart tears it down once before it runs
// again.
TEST(HelpConventions, StartingARunningControllerTearsItDownFirst) {
    class TProbe : public THelpController {
    public:
        void Start() {
            PrepareStart();
            running_ = true;
        }
        int TearDowns = 0;

    private:
        void TearDown() override {
            ++TearDowns;
            running_ = false;
        }
    } controller;
    controller.Start();
    EXPECT_EQ(controller.TearDowns, 0);
    controller.Start();
    EXPECT_EQ(controller.TearDowns, 1);
    EXPECT_TRUE(controller.Running());
}

// With divisor 100, the frame-wait limit gives 100 passes, 50 gives 1 rather than 0, and the copy
// limit of 5000 gives 50.
TEST(WaitPolicy, ScaledPassLimits) {
    SetPassScale(100);
    EXPECT_EQ(ScaledPasses(kFrameWaitPasses), 100);
    EXPECT_EQ(ScaledPasses(50), 1);
    EXPECT_EQ(ScaledCopyPasses(kTrackCopyPasses), 50);
    // The reader's wait for a block keeps its own divisor until the next scale is set.
    SetCopyPassScale(1);
    EXPECT_EQ(ScaledCopyPasses(kTrackCopyPasses), 5000);
    EXPECT_EQ(ScaledPasses(kTrackAPasses), 200);
    SetPassScale(1);
    EXPECT_EQ(ScaledPasses(kTrackAPasses), 20000);
    SetPassScale(100);
    EXPECT_EQ(ScaledCopyPasses(kTrackCopyPasses), 50);
    // The divisor is put back so later tests run with the full limits.
    SetPassScale(1);
}
