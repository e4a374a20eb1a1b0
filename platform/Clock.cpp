/*
 * Serves the installed clock, or a steady-clock one while none is installed, with the pointer read
 * and written atomically across threads. TManualClock's time moves only through Sleep or Advance.
 */
#include "Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace talo {
namespace {

class TSteadyClock : public TClock {
public:
    uint32_t TickCount() override {
        using namespace std::chrono;
        auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
        // Keeping only the low 32 bits makes the count wrap after 2^32 ms, about 49.7 days.
        return static_cast<uint32_t>(ms);
    }
    void Sleep(uint32_t milliseconds) override {
        if (milliseconds == 0)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};

TSteadyClock steadyClock;
std::atomic<TClock*> installedClock{nullptr};

} // namespace

TClock& Clock() {
    TClock* clock = installedClock.load(std::memory_order_acquire);
    return clock ? *clock : steadyClock;
}

void SetClock(TClock* clock) { installedClock.store(clock, std::memory_order_release); }

uint32_t TManualClock::TickCount() { return static_cast<uint32_t>(now_.load()); }

void TManualClock::Sleep(uint32_t milliseconds) {
    sleeps_.fetch_add(1);
    // The sleep advances the time by its length instead of waiting, so a loop of 2 ms passes sees
    // its time limit pass at once.
    now_.fetch_add(milliseconds);
    if (milliseconds == 0) std::this_thread::yield();
}

void TManualClock::Advance(uint32_t milliseconds) { now_.fetch_add(milliseconds); }

uint64_t TManualClock::SleepCalls() const { return sleeps_.load(); }

} // namespace talo
