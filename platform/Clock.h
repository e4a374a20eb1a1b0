// The millisecond clock and the sleeps of every wait with a pass limit. The clock is replaceable,
// so tests of long waits (10 000 passes of 2 ms and the like) run in no time.
#pragma once

#include <atomic>
#include <cstdint>

namespace talo {

class TClock {
public:
    virtual ~TClock() = default;
    // Milliseconds of a steady clock; wraps like a 32-bit tick count.
    virtual uint32_t TickCount() = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;
};

// The clock every wait uses; the real steady clock until a test installs another.
TClock& Clock();
// Installs `clock` (nullptr restores the real one). The caller keeps it alive while installed.
void SetClock(TClock* clock);

inline uint32_t GetTickCount() { return Clock().TickCount(); }
// Sleep(0) yields the processor, as the waits that poll a flag expect.
inline void Sleep(uint32_t milliseconds) { Clock().Sleep(milliseconds); }

// A clock for tests: time moves only when someone sleeps or the test advances it. Streaming
// threads may share it.
class TManualClock : public TClock {
public:
    uint32_t TickCount() override;
    void Sleep(uint32_t milliseconds) override;
    void Advance(uint32_t milliseconds);
    uint64_t SleepCalls() const;

private:
    std::atomic<uint64_t> now_{0};
    std::atomic<uint64_t> sleeps_{0};
};

// Installs a clock for the lifetime of a scope.
class TScopedClock {
public:
    explicit TScopedClock(TClock& clock) { SetClock(&clock); }
    ~TScopedClock() { SetClock(nullptr); }
    TScopedClock(const TScopedClock&) = delete;
    TScopedClock& operator=(const TScopedClock&) = delete;
};

} // namespace talo
