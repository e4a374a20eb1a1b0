// Waiting in a test for what it checks (a counter, a state, a file) instead of for a time: the
// deadline only fails a run that hangs, so a loaded machine merely takes longer.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

namespace testwait {

inline constexpr std::chrono::milliseconds kDeadline{30000};

// Asks `done` until it holds or the deadline passes; whether it held.
template <class TDone> bool WaitUntil(TDone done, std::chrono::milliseconds deadline = kDeadline) {
    const auto giveUp = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= giveUp) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Whether the file at `path` grows to `bytes` before the deadline: a writer that flushes as it
// goes has written that much.
inline bool WaitForFileBytes(const std::string& path, std::uintmax_t bytes,
                             std::chrono::milliseconds deadline = kDeadline) {
    return WaitUntil(
        [&] {
            std::error_code error;
            const std::uintmax_t size = std::filesystem::file_size(path, error);
            return !error && size >= bytes;
        },
        deadline);
}

} // namespace testwait
