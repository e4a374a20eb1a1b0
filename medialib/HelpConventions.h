// What every family of the media library shares: byte Booleans, milliseconds converted to
// 100-nanosecond units in 64 bits, the choice of an instance by slot or player flag, the
// controller's restart rule, and the only way the library touches memory of its caller.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <linux/futex.h>
#include <string_view>
#include <sys/syscall.h>
#include <unistd.h>

namespace TaloHelp {

using TBool = uint8_t;
inline constexpr TBool kFalse = 0;
inline constexpr TBool kTrue = 1;
inline TBool ToBool(bool value) {
    return value ? kTrue : kFalse;
}

// A null name from the caller counts as empty.
inline std::string_view NameArg(const char* name) {
    return name ? name : std::string_view{};
}

// Positions cross the interface in milliseconds and live inside in 100-ns units.
inline constexpr int64_t kUnitsPerMs = 10000;
inline int64_t MsToUnits(int32_t ms) {
    return int64_t{ms} * kUnitsPerMs;
}
inline int32_t UnitsToMs(int64_t units) {
    return static_cast<int32_t>(units / kUnitsPerMs);
}

// Two instances of a family chosen by a slot number: 1 and 2 are valid, anything else is not.
template <class T> class TSlotPair {
public:
    T* At(int32_t slot) {
        if (slot == 1) return &first_;
        if (slot == 2) return &second_;
        return nullptr;
    }
    // Audio preview chooses by a flag: nonzero is player 1, zero player 2.
    T& ByPlayerFlag(int32_t flag) { return flag != 0 ? first_ : second_; }

private:
    T first_{};
    T second_{};
};

// One controller per family instance. A start on a running controller tears it down first, so
// a caller that forgot the end function never leaks the earlier run.
class THelpController {
public:
    virtual ~THelpController() = default;
    bool Running() const { return running_; }

protected:
    void PrepareStart() {
        if (running_) TearDown();
    }
    // Releases everything of the current run and clears the running flag.
    virtual void TearDown() = 0;
    bool running_ = false;
};

// ---- Caller memory: counters, clocks, levels and frame pointers owned by the program ----
// The library reads with acquire and publishes with release, so "write the frame, then move
// the counter" holds on either side.
template <class T> T LoadCaller(T* address) {
    return std::atomic_ref<T>(*address).load(std::memory_order_acquire);
}
template <class T> void StoreCaller(T* address, T value) {
    std::atomic_ref<T>(*address).store(value, std::memory_order_release);
}
// Writes `value` unless the caller's value already is the abort mark -1, which is never undone.
template <class T> bool StoreCallerUnlessAborted(T* address, T value) {
    std::atomic_ref<T> ref(*address);
    T seen = ref.load(std::memory_order_acquire);
    while (seen != T(-1)) {
        if (ref.compare_exchange_weak(seen, value, std::memory_order_acq_rel)) return true;
    }
    return false;
}

// Waiting on a 32-bit counter of the caller: sleeps until the other side announces a change
// with WakeCaller, or for at most `timeout`, so a side that does not announce is seen as a
// poll of that length would see it. Returns at once when the counter no longer holds `seen`.
inline void WaitCallerChange(int32_t* address, int32_t seen, std::chrono::microseconds timeout) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    const timespec span{static_cast<time_t>(seconds.count()),
                        static_cast<long>((timeout - seconds).count() * 1000)};
    ::syscall(SYS_futex, address, FUTEX_WAIT_PRIVATE, seen, &span, nullptr, 0);
}
// Wakes every thread waiting on the counter at `address`; after the new value is stored.
inline void WakeCaller(int32_t* address) {
    ::syscall(SYS_futex, address, FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr, 0);
}

} // namespace TaloHelp
