#include "kvPixelRows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KV_HAVE_SSSE3_PATH 1
#endif

namespace {

void RgbaToBgrScalar(const uint8_t* from, uint8_t* to, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, from += 4, to += 3) {
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
    }
}

#ifdef KV_HAVE_SSSE3_PATH
// Four pixels a shuffle. Each store writes 16 bytes of which 12 are pixels, so the loop stops
// while 16 bytes of the row are left and the rest is done one by one.
__attribute__((target("ssse3"))) void RgbaToBgrSsse3(const uint8_t* from, uint8_t* to,
                                                     size_t pixels) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    size_t i = 0;
    for (; i + 6 <= pixels; i += 4) {
        const __m128i rgba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 3 * i), _mm_shuffle_epi8(rgba, order));
    }
    RgbaToBgrScalar(from + 4 * i, to + 3 * i, pixels - i);
}
#endif

} // namespace

void kvRgbaToBgr(const uint8_t* from, uint8_t* to, size_t pixels) {
#ifdef KV_HAVE_SSSE3_PATH
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3) return RgbaToBgrSsse3(from, to, pixels);
#endif
    RgbaToBgrScalar(from, to, pixels);
}
