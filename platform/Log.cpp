/*
 * Writes each line to standard error after "Talo: ", one caller at a time.
 */
#include "Log.h"

#include <cstdio>
#include <mutex>

namespace talo {

void LogLine(const std::string& line) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fprintf(stderr, "Talo: %s\n", line.c_str());
}

} // namespace talo
