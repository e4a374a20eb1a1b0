// Whether the picture a decode on this thread is making is still wanted. Whoever decodes beside
// the window (thumbnails, previews) sets a stop test for the decodes its thread runs; the
// readers ask it between rows and give up once it answers true, so a picture nobody waits for
// any more costs no more time than the rows read so far.
#pragma once

#include <functional>

namespace talo {

// The reason a stopped decode gives.
constexpr const char* DecodeStoppedText = "stopped: the picture is no longer wanted";

// While it lives, `stopped` is the stop test of this thread's decodes; the test before comes
// back when it goes.
class TDecodeStopScope {
public:
    explicit TDecodeStopScope(std::function<bool()> stopped);
    ~TDecodeStopScope();
    TDecodeStopScope(const TDecodeStopScope&) = delete;
    TDecodeStopScope& operator=(const TDecodeStopScope&) = delete;

private:
    friend bool DecodeStopped();
    std::function<bool()> stopped_;
    TDecodeStopScope* outer_;
};

// Whether the decode running on this thread is to stop now; false outside any scope.
bool DecodeStopped();

} // namespace talo
