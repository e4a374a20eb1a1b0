/*
 * Exercises the shared decoding allowance. A TDecodingShare takes bytes when built, at most
 * DecodingAllowanceBytes, and gives them back when destroyed, also when an exception unwinds. A
 * share that would take the held total over the allowance blocks its thread until others release
 * enough.
 */
#include "DecodingAllowance.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <thread>

using namespace talo;

TEST(DecodingAllowance, SharesWaitWhileOthersHoldTooMuchAndAreGivenBackOnEveryWayOut) {
    ASSERT_EQ(DecodingBytesHeld(), 0);
    {
        const TDecodingShare alone(DecodingAllowanceBytes * 4); // more than all: taken whole
        EXPECT_EQ(alone.Bytes(), DecodingAllowanceBytes);
        EXPECT_EQ(DecodingBytesHeld(), DecodingAllowanceBytes);
    }
    EXPECT_EQ(DecodingBytesHeld(), 0);

    // Held in an optional so the main thread can release it at a moment it chooses, with reset,
    // while the second thread waits.
    std::optional<TDecodingShare> first(std::in_place, DecodingAllowanceBytes / 4 * 3);
    {
        const TDecodingShare small(DecodingAllowanceBytes / 8); // fits beside it
        EXPECT_EQ(DecodingBytesHeld(), DecodingAllowanceBytes / 4 * 3 + DecodingAllowanceBytes / 8);
    }
    std::atomic<bool> taken = false;
    std::thread second([&] {
        const TDecodingShare half(DecodingAllowanceBytes / 2);
        taken = true;
    });
    // The share either comes to wait or is taken at once.
    while (DecodingSharesWaiting() == 0 && !taken)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(taken) << "three quarters and a half go over the allowance";
    EXPECT_EQ(DecodingSharesWaiting(), 1);
    // Freeing three quarters leaves room for the half, so the waiting thread takes its share, ends
    // and can be joined.
    first.reset();
    second.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(DecodingSharesWaiting(), 0);
    EXPECT_EQ(DecodingBytesHeld(), 0);

    try {
        const TDecodingShare share(1 << 20);
        throw std::runtime_error("a decode ended by an exception");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(DecodingBytesHeld(), 0);
}
