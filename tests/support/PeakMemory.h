// The rise of this process's peak memory over a span of a test: the peak is set back to what the
// process holds when the span starts, so a test can bound what one call held at its height,
// whatever ran before it. In a plain build it is the kernel's peak resident memory (VmHWM). Under
// AddressSanitizer that would count the sanitizer's shadow memory, redzones and quarantine with
// the program's own; there it is the peak of the blocks the program has allocated, as the
// sanitizer's allocator reports them.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define TALO_PEAK_MEMORY_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALO_PEAK_MEMORY_FROM_HEAP 1
#endif
#endif

#ifdef TALO_PEAK_MEMORY_FROM_HEAP
#include <atomic>
#include <cstddef>

// The sanitizer's allocator interface (GCC installs no header of it).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*allocated)(const volatile void*, size_t),
                                              void (*freed)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* block);
}
#endif

namespace testsupport {

#ifdef TALO_PEAK_MEMORY_FROM_HEAP

// The bytes of the blocks allocated and not yet freed, and their peak, kept by the allocator's
// hooks (installed once, by the first span measured).
class THeapCount {
public:
    static void Start() {
        static const bool installed = [] {
            __sanitizer_install_malloc_and_free_hooks(Allocated, Freed);
            return true;
        }();
        (void)installed;
        peak_ = held_.load();
    }
    static int64_t Held() { return held_; }
    static int64_t Peak() { return peak_; }

private:
    static void Allocated(const volatile void*, size_t size) {
        const int64_t now = held_ += int64_t(size);
        for (int64_t peak = peak_; now > peak && !peak_.compare_exchange_weak(peak, now);) {
        }
    }
    // Called before the block is freed, while its size can still be asked.
    static void Freed(const volatile void* block) {
        held_ -= int64_t(__sanitizer_get_allocated_size(block));
    }
    static inline std::atomic<int64_t> held_ = 0, peak_ = 0;
};

class TPeakMemory {
public:
    TPeakMemory() {
        THeapCount::Start();
        start_ = THeapCount::Held();
    }
    bool Measurable() const { return true; }
    int64_t Rise() const { return THeapCount::Peak() - start_; }

private:
    int64_t start_ = 0;
};

#else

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

#endif

} // namespace testsupport
