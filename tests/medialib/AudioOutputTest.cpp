// The sound output's two locks, taken from many threads at once: voices attached and detached
// while players hold the output off, nested as a caller holding both players does.
#include "AudioOutput.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace TaloHelp;

namespace {

class TSilentVoice : public TAudioVoice {
public:
    void MixInto(int32_t*, int, std::chrono::steady_clock::time_point) override { ++Calls; }
    std::atomic<int> Calls{0};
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
