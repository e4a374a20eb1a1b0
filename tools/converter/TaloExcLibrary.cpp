/*
 * Holds the function table the extraction run calls, which starts as the media library's own
 * functions. The pointer is loaded and stored atomically, so a replacement table can be installed
 * at any time.
 */
#include "TaloExcLibrary.h"

#include <atomic>

namespace {

const TTaloExcLibrary kMediaLibrary{::GetMediaLength, ::SetFiler,         ::ClearFiler, ::PlayFiler,
                                    ::StopFiler,      ::GetFilerPlayying, ::GetFilerPos};

std::atomic<const TTaloExcLibrary*>& Installed() {
    static std::atomic<const TTaloExcLibrary*> library{&kMediaLibrary};
    return library;
}

} // namespace

const TTaloExcLibrary& ExcLibrary() {
    return *Installed().load();
}

void SetExcLibrary(const TTaloExcLibrary* library) {
    Installed().store(library ? library : &kMediaLibrary);
}
