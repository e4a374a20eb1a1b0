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
    allowance.Freed.wait(lock, [&] {
        return allowance.Held == 0 || allowance.Held + bytes_ <= DecodingAllowanceBytes;
    });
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

} // namespace talo
