// The frame source against a fake sink and a test producer; the pass limits scaled down where
// a test reaches them.
#include "FrameSource.h"
#include "MakingFixtures.h"
#include "TestWait.h"
#include "WaitPolicy.h"

#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

using namespace TaloHelp;

namespace {

constexpr int kWidth = 40, kHeight = 30;

// Records the number each taken frame spells in its first byte.
class TRecordingSink : public TFrameSink {
public:
    bool TakeFrame(const uint8_t* rows) override {
        std::lock_guard lock(mutex);
        taken.push_back(rows ? rows[0] : -1);
        return true;
    }
    bool EncodeFrame() override { return failEncoding ? false : true; }
    std::vector<int> Taken() {
        std::lock_guard lock(mutex);
        return taken;
    }
    bool failEncoding = false;

private:
    std::mutex mutex;
    std::vector<int> taken;
};

class FrameSource : public ::testing::Test {
protected:
    // Full limits unless a test reaches one: the source then waits for the producer however
    // slowly the threads are scheduled.
    void SetUp() override { SetPassScale(1); }
    void TearDown() override { SetPassScale(1); }
    // For the tests of the limits themselves: 10000 passes of 2 ms become 100.
    void ScaleLimitsDown() { SetPassScale(100); }

    TFrameSourceSetup Setup(bool sync = false) {
        return {{&memory.Produced, &memory.Consumed, &memory.FramePointer}, sync, {25, 1}};
    }
    // The editor's side, writing the frame number into the first byte.
    bool Produce(int count) {
        for (int i = 0; i < count; ++i) {
            if (!fixtures::WaitUntilTaken(memory)) return false;
            memory.Buffer[0] = uint8_t(LoadCaller(&memory.Produced));
            StoreCaller(&memory.Produced, LoadCaller(&memory.Produced) + 1);
        }
        return fixtures::WaitUntilTaken(memory);
    }

    fixtures::TMakingMemory memory{kWidth, kHeight, 0};
    TMakingClocks clocks;
    TRecordingSink sink;
};

} // namespace

TEST_F(FrameSource, TakesEachFrameOnceAndStampsTheVideoClock) {
    TFrameSource source(Setup(), clocks, sink);
    source.Start();
    ASSERT_TRUE(Produce(5));
    EXPECT_EQ(LoadCaller(&memory.Consumed), 5);
    fixtures::MarkEnd(memory);
    source.Stop();
    EXPECT_EQ(sink.Taken(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(clocks.Video.load(), 5 * 400000);
    EXPECT_FALSE(source.Aborted());
}

TEST_F(FrameSource, EndOfStreamTakesNoFurtherFrames) {
    TFrameSource source(Setup(), clocks, sink);
    source.Start();
    ASSERT_TRUE(Produce(3));
    fixtures::MarkEnd(memory);
    // Nothing marks a frame not taken, so the source is watched for a while: a correct source
    // passes however the threads are scheduled, and one that read the end as a count would
    // take frames at once, well within the time.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(source.FramesSent(), 3u);
    source.Stop();
    EXPECT_EQ(sink.Taken().size(), 3u);
    EXPECT_NE(clocks.Video.load(), kClockAborted) << "an end is not an abort";
}

TEST_F(FrameSource, StalledProducerAbortsTheRun) {
    ScaleLimitsDown();
    TFrameSource source(Setup(), clocks, sink);
    source.Start();
    ASSERT_TRUE(Produce(2));
    // No third frame: after the (scaled) pass limit the run is aborted on every side.
    ASSERT_TRUE(testwait::WaitUntil([&] { return source.Aborted(); }));
    EXPECT_EQ(LoadCaller(&memory.Produced), -1);
    EXPECT_EQ(LoadCaller(&memory.Consumed), -1);
    EXPECT_EQ(clocks.Video.load(), kClockAborted);
    source.Stop();
    EXPECT_EQ(sink.Taken().size(), 2u);
}

TEST_F(FrameSource, AbortFromTheOtherSideEndsTheStream) {
    // With full limits the source gives up on the stalled producer only after 20 s: an abort
    // seen within the wait below comes from the other side.
    TFrameSource source(Setup(), clocks, sink);
    source.Start();
    ASSERT_TRUE(Produce(1));
    clocks.Video.store(kClockAborted); // the music source gave up
    ASSERT_TRUE(testwait::WaitUntil([&] { return source.Aborted(); }, std::chrono::seconds(10)));
    source.Stop(); // joins the source, which has marked the run ended by then
    EXPECT_EQ(memory.Consumed, -1);
    EXPECT_EQ(memory.Produced, -1);
    EXPECT_EQ(sink.Taken().size(), 1u);
}

TEST_F(FrameSource, FailedEncodingAbortsTheRun) {
    sink.failEncoding = true;
    TFrameSource source(Setup(), clocks, sink);
    source.Start();
    EXPECT_FALSE(Produce(2));
    source.Stop();
    EXPECT_TRUE(source.Aborted());
    EXPECT_EQ(LoadCaller(&memory.Consumed), -1);
}

TEST_F(FrameSource, NullFramePointerHandsOnNothing) {
    memory.FramePointer = nullptr;
    TFrameSource source(Setup(), clocks, sink);
    source.Start();
    ASSERT_TRUE(Produce(2));
    fixtures::MarkEnd(memory);
    source.Stop();
    EXPECT_EQ(sink.Taken(), (std::vector<int>{-1, -1}));
}

TEST_F(FrameSource, HoldsPicturesToTheSound) {
    ScaleLimitsDown();
    // Seven frames are there at once, so the source never waits for the producer: the sound
    // stands still at 0, pictures may run 0.2 s ahead (five frames at 25 a second), and the
    // seventh is held until the (scaled) pass limit aborts the run.
    StoreCaller(&memory.Produced, 7);
    TFrameSource source(Setup(true), clocks, sink);
    source.Start();
    ASSERT_TRUE(testwait::WaitUntil([&] { return source.Aborted(); }));
    source.Stop();
    EXPECT_EQ(sink.Taken().size(), 6u);
    EXPECT_EQ(LoadCaller(&memory.Consumed), -1);
}
