// The music source against a fake sink, with the pass limits scaled down.
#include "MusicSource.h"
#include "WaitPolicy.h"

#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

using namespace TaloHelp;

namespace {

// Records the caller's audio position as each sample arrives, and whether it was silent.
class TRecordingSink : public TSoundSink {
public:
    explicit TRecordingSink(const int64_t* position) : position_(position) {}
    bool WriteSamples(const int16_t* samples, int frames) override {
        std::lock_guard lock(mutex_);
        positions_.push_back(LoadCaller(const_cast<int64_t*>(position_)));
        for (int i = 0; i < frames * 2; ++i)
            if (samples[i] != 0) silent_ = false;
        return positions_.size() < failAfter;
    }
    std::vector<int64_t> Positions() {
        std::lock_guard lock(mutex_);
        return positions_;
    }
    bool Silent() {
        std::lock_guard lock(mutex_);
        return silent_;
    }
    size_t failAfter = SIZE_MAX;

private:
    const int64_t* position_;
    std::mutex mutex_;
    std::vector<int64_t> positions_;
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
    // Generous: the assertions after it say what was expected, a slow machine only waits longer.
    void WaitFor(const std::function<bool()>& done) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    int64_t audioPosition = 0;
    int64_t stopLimit = kFarFuture;
    TMakingClocks clocks;
    TRecordingSink sink{&audioPosition};
};

} // namespace

TEST_F(MusicSource, PositionsOfTheFirstSamplesAndSilence) {
    TMusicSource source(Setup(), clocks, sink);
    source.Start();
    WaitFor([&] { return sink.Positions().size() >= 3; });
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
    // A longer break-out than the other tests: the hold is looked at after a sleep, which a
    // loaded machine or a sanitizer can stretch well past 40 ms.
    SetPassScale(10);
    stopLimit = 1000000;
    TMusicSource source(Setup(), clocks, sink);
    source.Start();
    WaitFor([&] { return sink.Positions().size() >= 1; });
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    // Held: the next sample would end past the limit.
    EXPECT_EQ(sink.Positions().size(), 1u);
    EXPECT_EQ(LoadCaller(&audioPosition), 928798);
    // After the (scaled) pass limit the sound goes on, and says so through the video clock.
    WaitFor([&] { return sink.Positions().size() >= 4; });
    EXPECT_EQ(clocks.Video.load(), kFarFuture);
    source.Stop();
}

TEST_F(MusicSource, MovingTheStopLimitReleasesTheSound) {
    stopLimit = 1000000;
    TMusicSource source(Setup(), clocks, sink);
    source.Start();
    WaitFor([&] { return sink.Positions().size() >= 1; });
    StoreCaller<int64_t>(&stopLimit, 4000000);
    WaitFor([&] { return sink.Positions().size() >= 4; });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    source.Stop();
    EXPECT_EQ(sink.Positions().size(), 4u) << "held again at the new limit";
    EXPECT_EQ(sink.Positions().back(), 3715195);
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
    WaitFor([&] { return sink.Positions().size() >= 2; });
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
    WaitFor([&] { return sink.Positions().size() >= 2; });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    source.Stop();
    EXPECT_TRUE(told);
    EXPECT_EQ(sink.Positions().size(), 2u);
}
