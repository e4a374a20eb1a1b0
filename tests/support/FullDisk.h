// A full disk for one test: while a TFullDisk lives, no file of this process can grow past
// `bytes` (the kernel's file size limit), so writes fail part-way as they do when the disk
// fills up. Works without mounting anything; the signal the limit raises is ignored.
#pragma once

#include <csignal>
#include <sys/resource.h>

namespace testsupport {

class TFullDisk {
public:
    explicit TFullDisk(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFullDisk() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    TFullDisk(const TFullDisk&) = delete;
    TFullDisk& operator=(const TFullDisk&) = delete;

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

} // namespace testsupport
