// The music source against a fake sink, with the pass limits scaled down.
#include "MusicSource.h"
#include "TestWait.h"
#include "WaitPolicy.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

using namespace TaloHelp;

namespace {

// Records, as each sample arrives, the caller's audio position and stop limit and the video
// clock, so a test reads what let the sample go instead of timing the gaps between samples.
class TRecordingSink : public TSoundSink {
public:
    TRecordingSink(int64_t* position, int64_t* stopLimit, const TMakingClocks& clocks)
        : position_(position), stopLimit_(stopLimit), clocks_(clocks) {}
    bool WriteSamples(const int16_t* samples, int frames) override {
        std::lock_guard lock(mutex_);
        positions_.push_back(LoadCaller(position_));
        stopLimits_.push_back(LoadCaller(stopLimit_));
        videoClocks_.push_back(clocks_.Video.load());
        for (int i = 0; i < frames * 2; ++i)
            if (samples[i] != 0) silent_ = false;
        return positions_.size() < failAfter;
    }
    std::vector<int64_t> Positions() {
        std::lock_guard lock(mutex_);
        return positions_;
    }
    std::vector<int64_t> StopLimits() {
        std::lock_guard lock(mutex_);
        return stopLimits_;
    }
    std::vector<int64_t> VideoClocks() {
        std::lock_guard lock(mutex_);
        return videoClocks_;
    }
    bool Silent() {
        std::lock_guard lock(mutex_);
        return silent_;
    }
    size_t failAfter = SIZE_MAX;

private:
    int64_t* position_;
    int64_t* stopLimit_;
    const TMakingClocks& clocks_;
    std::mutex mutex_;
    std::vector<int64_t> positions_, stopLimits_, videoClocks_;
    bool silent_ = true;
};

class TRecordingMixer : public TSampleMixer {
public:
    void MixInto(int16_t*, int frames, int64_t firstFrame, int64_t mixTimeMs) override {
        EXPECT_EQ(firstFrame, int64_t(times.size()) * 4096);
        std::lock_guard lock(mutex);
        times.push_back(mixTimeMs);
        if (position) positionsWhileMixing.push_back(LoadCaller(position));
        EXPECT_EQ(frames, 4096);
    }
    std::mutex mutex;
    std::vector<int64_t> times;
    int64_t* position = nullptr; // the caller's audio position
    std::vector<int64_t> positionsWhileMixing;
};

class MusicSource : public ::testing::Test {
protected:
    void SetUp() override { SetPassScale(100); }
    void TearDown() override { SetPassScale(1); }
    TMusicSourceSetup Setup(bool sync = false) {
        TMusicSourceSetup setup;
        setup.Sync = sync;
        setup.AudioPosition = &audioPosition;
        setup.StopLimit = &stopLimit;
        return setup;
    }
    bool WaitForSamples(size_t count) {
        return testwait::WaitUntil([&] { return sink.Positions().size() >= count; });
    }

    int64_t audioPosition = 0;
    int64_t stopLimit = kFarFuture;
    TMakingClocks clocks;
    TRecordingSink sink{&audioPosition, &stopLimit, clocks};
};

} // namespace

TEST_F(MusicSource, PositionsOfTheFirstSamplesAndSilence) {
    TMusicSource source(Setup(), clocks, sink);
    source.Start();
    ASSERT_TRUE(WaitForSamples(3));
    source.Stop();
    const auto positions = sink.Positions();
    ASSERT_GE(positions.size(), 3u);
    EXPECT_EQ(positions[0], 928798);
    EXPECT_EQ(positions[1], 1857597);
    EXPECT_EQ(positions[2], 2786396);
    EXPECT_TRUE(sink.Silent());
    EXPECT_EQ(clocks.Audio.load(), source.StreamTime());
}

TEST_F(MusicSource, WaitsAtTheStopLimitThenBreaksOut) {
    stopLimit = 1000000;
    TMusicSource source(Setup(), clocks, sink);
    source.Start();
    // The second sample would end past the limit: only the (scaled) break-out lets it go,
    // which the sink sees as the far-future video clock when it arrives.
    ASSERT_TRUE(WaitForSamples(4));
    source.Stop();
    const auto positions = sink.Positions();
    const auto videoClocks = sink.VideoClocks();
    EXPECT_EQ(positions[0], 928798);
    EXPECT_EQ(videoClocks[0], 0);
    EXPECT_EQ(videoClocks[1], kFarFuture) << "the second sample waited for the break-out";
    EXPECT_EQ(clocks.Video.load(), kFarFuture);
}

TEST_F(MusicSource, MovingTheStopLimitReleasesTheSound) {
    // Full limits: the hold breaks out only after 20 s, so every sample below is let go by a
    // limit the test moved, however late the threads are scheduled.
    SetPassScale(1);
    stopLimit = 1000000;
    TMusicSource source(Setup(), clocks, sink);
    source.Start();
    ASSERT_TRUE(WaitForSamples(1));
    StoreCaller<int64_t>(&stopLimit, 4000000);
    ASSERT_TRUE(WaitForSamples(4));
    // Held again at the new limit: the fifth sample comes only once the limit moves on.
    StoreCaller<int64_t>(&stopLimit, 5000000);
    ASSERT_TRUE(WaitForSamples(5));
    source.Stop();
    const auto positions = sink.Positions();
    const auto stopLimits = sink.StopLimits();
    EXPECT_EQ(positions[3], 3715195);
    EXPECT_EQ(stopLimits[1], 4000000);
    EXPECT_EQ(stopLimits[3], 4000000);
    EXPECT_EQ(stopLimits[4], 5000000) << "held again at the new limit";
    EXPECT_EQ(clocks.Video.load(), 0) << "no break-out needed";
}

TEST_F(MusicSource, FinishMakesTheSoundUpToTheEndWithoutWaiting) {
    // The pictures stand at 0: the sound would hold, but finishing does not wait.
    TMusicSource source(Setup(true), clocks, sink);
    source.Start();
    source.FinishAt(5000000);
    const auto positions = sink.Positions();
    ASSERT_FALSE(positions.empty());
    EXPECT_GE(positions.back(), 5000000 - 1);
    EXPECT_LT(positions.back() - 928799, 5000000);
}

TEST_F(MusicSource, MixerGetsTheProgramTimePlusOffset) {
    TRecordingMixer mixer;
    TMusicSourceSetup setup = Setup();
    setup.Mixer = &mixer;
    setup.OffsetMs = 1000;
    mixer.position = &audioPosition;
    TMusicSource source(setup, clocks, sink);
    source.Start();
    ASSERT_TRUE(WaitForSamples(2));
    source.Stop();
    std::lock_guard lock(mixer.mutex);
    ASSERT_GE(mixer.times.size(), 2u);
    EXPECT_EQ(mixer.times[0], 92 + 1000);
    EXPECT_EQ(mixer.times[1], 185 + 1000);
    // The caller learns of a sample once it is mixed: a change made when the position shows
    // the previous sample's end still reaches this one.
    EXPECT_EQ(mixer.positionsWhileMixing[0], 0);
    EXPECT_EQ(mixer.positionsWhileMixing[1], 928798);
}

TEST_F(MusicSource, FailingSinkStopsTheSourceAndTellsTheRun) {
    sink.failAfter = 2;
    bool told = false;
    TMusicSourceSetup setup = Setup();
    setup.OnFailure = [&] { told = true; };
    TMusicSource source(setup, clocks, sink);
    source.Start();
    ASSERT_TRUE(WaitForSamples(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    source.Stop();
    EXPECT_TRUE(told);
    EXPECT_EQ(sink.Positions().size(), 2u);
}
