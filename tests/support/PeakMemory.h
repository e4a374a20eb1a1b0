// The rise of this process's peak resident memory (the kernel's VmHWM) over a span of a test: the
// peak is set back to what the process holds when the span starts, so a test can bound what one
// call held at its height, whatever ran before it.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace testsupport {

class TPeakMemory {
public:
    TPeakMemory() {
        std::ofstream("/proc/self/clear_refs") << "5"; // resets VmHWM
        start_ = Kilobytes("VmRSS:");
        measurable_ = start_ > 0 && Kilobytes("VmHWM:") <= start_ + 1024;
    }
    // False where the kernel does not let the peak be set back: Rise() then says nothing.
    bool Measurable() const { return measurable_; }
    int64_t Rise() const { return measurable_ ? (Kilobytes("VmHWM:") - start_) * 1024 : 0; }

private:
    static int64_t Kilobytes(const std::string& field) {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind(field, 0) == 0) return std::stoll(line.substr(field.size()));
        return -1;
    }
    int64_t start_ = 0;
    bool measurable_ = false;
};

} // namespace testsupport
