/*
 * Holds two divisors of the pass limits, each starting from TALO_HELP_PASS_SCALE or 1;
 * SetPassScale sets both, SetCopyPassScale only the copy one.
 */
#include "WaitPolicy.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace TaloHelp {
namespace {

int ScaleFromEnvironment() {
    const char* text = std::getenv("TALO_HELP_PASS_SCALE");
    if (!text) return 1;
    int value = std::atoi(text);
    // A missing, non-numeric, zero or negative value gives 1, leaving the limits whole.
    return value > 0 ? value : 1;
}

std::atomic<int>& Scale() {
    static std::atomic<int> scale{ScaleFromEnvironment()};
    return scale;
}

std::atomic<int>& CopyScale() {
    static std::atomic<int> scale{ScaleFromEnvironment()};
    return scale;
}

} // namespace

int ScaledPasses(int passes) {
    // Integer division floored at one pass: 10000 at scale 3 gives 3333, and at scale 20000 gives
    // 1 rather than 0.
    return std::max(1, passes / Scale().load());
}

int ScaledCopyPasses(int passes) {
    return std::max(1, passes / CopyScale().load());
}

void SetPassScale(int divisor) {
    Scale().store(std::max(1, divisor));
    CopyScale().store(std::max(1, divisor));
}

void SetCopyPassScale(int divisor) {
    CopyScale().store(std::max(1, divisor));
}

} // namespace TaloHelp
