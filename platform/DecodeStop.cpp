/*
 * A per-thread stack of scopes linked through outer_; only the innermost test is asked, and an
 * empty test counts as not stopped.
 */
#include "DecodeStop.h"

namespace talo {
namespace {

thread_local TDecodeStopScope* innermost = nullptr;

} // namespace

TDecodeStopScope::TDecodeStopScope(std::function<bool()> stopped)
    : stopped_(std::move(stopped)), outer_(innermost) {
    innermost = this;
}

TDecodeStopScope::~TDecodeStopScope() {
    innermost = outer_;
}

bool DecodeStopped() {
    return innermost && innermost->stopped_ && innermost->stopped_();
}

} // namespace talo
