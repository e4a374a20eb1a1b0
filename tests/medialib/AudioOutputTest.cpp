// The sound output's two locks, taken from many threads at once: voices attached and detached
// while players hold the output off, nested as a caller holding both players does.
#include "AudioOutput.h"

#include "TestWait.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

using namespace TaloHelp;

namespace {

class TSilentVoice : public TAudioVoice {
public:
    void MixInto(int32_t*, int, std::chrono::steady_clock::time_point) override { ++Calls; }
    std::atomic<int> Calls{0};
};

// Counts the calls it gets once it has been told it is gone.
class TLeavingVoice : public TAudioVoice {
public:
    void MixInto(int32_t*, int, std::chrono::steady_clock::time_point) override {
        ++Calls;
        if (Gone.load()) ++LateCalls;
    }
    std::atomic<int> Calls{0}, LateCalls{0};
    std::atomic<bool> Gone{false};
};

} // namespace

TEST(AudioOutput, AttachingAndHoldingOffFromManyThreadsNeverDeadlocks) {
    TSilentVoice steady;
    ASSERT_TRUE(AttachVoice(&steady)); // keeps the device running
    auto work = std::async(std::launch::async, [] {
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t)
            threads.emplace_back([] {
                TSilentVoice voice;
                for (int i = 0; i < 2000; ++i) {
                    AttachVoice(&voice);
                    DetachVoice(&voice);
                }
            });
        for (int t = 0; t < 2; ++t)
            threads.emplace_back([] {
                int counter = 0;
                for (int i = 0; i < 2000; ++i)
                    WithOutputLocked([&] { WithOutputLocked([&] { ++counter; }); });
            });
        for (std::thread& thread : threads)
            thread.join();
    });
    if (work.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "the sound output's locks deadlocked";
        std::_Exit(1); // the stuck threads cannot be joined
    }
    DetachVoice(&steady);
}

// A player may free itself as soon as DetachVoice returns (the blocking music player lives on its
// caller's stack): the callback never reaches a voice after that, even one it was mixing a moment
// before. Under AddressSanitizer a late call would also read freed memory.
TEST(AudioOutput, AVoiceIsNeverMixedOnceItsDetachReturns) {
    TSilentVoice steady;
    ASSERT_TRUE(AttachVoice(&steady)); // the device stays open between the voices
    for (int i = 0; i < 40; ++i) {
        auto voice = std::make_unique<TLeavingVoice>();
        ASSERT_TRUE(AttachVoice(voice.get()));
        ASSERT_TRUE(testwait::WaitUntil([&] { return voice->Calls.load() > 0; }));
        DetachVoice(voice.get());
        voice->Gone.store(true);
        const int blocks = steady.Calls.load();
        // Two more blocks mixed: a call still under way at the detach would have come by now.
        ASSERT_TRUE(testwait::WaitUntil([&] { return steady.Calls.load() >= blocks + 2; }));
        EXPECT_EQ(voice->LateCalls.load(), 0) << "voice " << i;
    }
    DetachVoice(&steady);
}

// SDL's own SIGINT and SIGTERM handlers only post a quit event nobody reads: with sound open they
// would leave a program deaf to `kill` and a logout. The sound system leaves the signals alone.
TEST(AudioOutput, OpenSoundLeavesTheTerminationSignalsToTheProgram) {
    TSilentVoice voice;
    ASSERT_TRUE(AttachVoice(&voice));
    for (int signal : {SIGTERM, SIGINT}) {
        struct sigaction action {};
        ASSERT_EQ(::sigaction(signal, nullptr, &action), 0);
        EXPECT_EQ(action.sa_handler, SIG_DFL) << signal;
    }
    DetachVoice(&voice);
}
