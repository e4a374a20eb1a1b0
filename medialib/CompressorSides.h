// The frame sides the AVI video compressors can code. Most take any size the settings offer;
// Microsoft Video 1 and Cinepak code the picture in 4 × 4 blocks and refuse a width or height
// that is not a multiple of 4. The library refuses such a run before it opens the encoder, and the
// editor says why before it asks the library.
#pragma once

#include "Paths.h"

#include <string>
#include <string_view>

namespace TaloHelp {

struct TBlockCompressor {
    const char* FriendlyName;
    int SideMultiple;
};

inline constexpr TBlockCompressor kBlockCompressors[] = {
    {"Microsoft Video 1", 4},
    {"Cinepak Codec", 4},
};

// The multiple a compressor's width and height must be, by its friendly name in any letter case
// (as the compressors are chosen); 1 for a compressor that takes any size.
inline int SideMultipleOf(std::string_view friendlyName) {
    const std::string wanted = talo::AsciiUpper(friendlyName);
    for (const TBlockCompressor& compressor : kBlockCompressors)
        if (wanted == talo::AsciiUpper(compressor.FriendlyName)) return compressor.SideMultiple;
    return 1;
}

// Why the compressor `friendlyName` cannot make a movie of `width` × `height`, naming the sides
// it needs; "" when it can.
inline std::string FrameSizeRefusal(std::string_view friendlyName, int width, int height) {
    const int multiple = SideMultipleOf(friendlyName);
    if (multiple <= 1 || (width % multiple == 0 && height % multiple == 0)) return "";
    return "视频压缩器" + std::string(friendlyName) + "要求画面的宽和高都是" +
           std::to_string(multiple) + "的倍数，不能制作" + std::to_string(width) + "×" +
           std::to_string(height) + "的电影";
}

} // namespace TaloHelp
