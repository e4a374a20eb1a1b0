/*
 * Keeps one process-wide count of held bytes under a mutex. A share adds its clamped bytes when
 * made, waiting until they fit, and subtracts them when destroyed, waking every waiter to check
 * again.
 */
#include "DecodingAllowance.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace talo {
namespace {

struct TAllowance {
    std::mutex Mutex;
    std::condition_variable Freed;
    int64_t Held = 0;
    int Waiting = 0;
};

TAllowance& Shared() {
    static TAllowance allowance;
    return allowance;
}

} // namespace

TDecodingShare::TDecodingShare(int64_t bytes)
    : bytes_(std::clamp<int64_t>(bytes, 0, DecodingAllowanceBytes)) {
    TAllowance& allowance = Shared();
    std::unique_lock lock(allowance.Mutex);
    auto fits = [&] {
        // Nothing held lets any share through, so a lone decode always goes ahead; otherwise the
        // total must stay within the allowance: with half held, the other half fits and one byte
        // more waits.
        return allowance.Held == 0 || allowance.Held + bytes_ <= DecodingAllowanceBytes;
    };
    if (!fits()) {
        ++allowance.Waiting;
        allowance.Freed.wait(lock, fits);
        --allowance.Waiting;
    }
    allowance.Held += bytes_;
}

TDecodingShare::~TDecodingShare() {
    TAllowance& allowance = Shared();
    {
        std::lock_guard lock(allowance.Mutex);
        allowance.Held -= bytes_;
    }
    allowance.Freed.notify_all();
}

int64_t DecodingBytesHeld() {
    TAllowance& allowance = Shared();
    std::lock_guard lock(allowance.Mutex);
    return allowance.Held;
}

int DecodingSharesWaiting() {
    TAllowance& allowance = Shared();
    std::lock_guard lock(allowance.Mutex);
    return allowance.Waiting;
}

} // namespace talo
