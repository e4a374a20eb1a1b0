// The MPEG formats of making by frame size (which MPEG version, video bit rate and multiplexer
// suit a size) and the settings store keys of the two MPEG encoders. The editor writes the
// encoder settings under these keys before each run; the library reads them there and falls
// back on this table when a setting is missing. Header only, no FFmpeg.
#pragma once

#include <cstdint>

namespace TaloHelp {

// Under HKEY_CLASSES_ROOT: the video encoder's and the audio encoder's settings.
inline constexpr const char* kVideoEncoderKey =
    "CLSID\\{083863F1-70DE-11d0-BD40-00A0C911CE86}"
    "\\Instance\\{6E9E4041-F093-11D3-AEE6-00600857EED8}";
inline constexpr const char* kAudioEncoderKey =
    "CLSID\\{083863F1-70DE-11d0-BD40-00A0C911CE86}"
    "\\Instance\\{FC41CFC1-4927-11D3-AEE3-00600857EED8}";

struct TMpegFormat {
    int Width = 0, Height = 0;
    int BitRate = 1150000;  // video, bit/s
    int Mpeg = 1;           // MPEG version
    int MuxMpeg2Mode = 0;   // 0 plain MPEG, 1 DVD, 2 VCD, 3 SVCD
    int VideoFormat = 1;    // 2 for the 480-line sizes, 1 for the others
    const char* Muxer = ""; // FFmpeg's multiplexer for it
};

// Tested in order; the first match wins.
inline constexpr TMpegFormat kMpegFormats[] = {
    {480, 480, 2500000, 2, 3, 2, "svcd"}, // NTSC super VCD
    {720, 480, 5000000, 2, 1, 2, "dvd"},  // NTSC DVD
    {352, 240, 1150000, 1, 2, 2, "vcd"},  // NTSC VCD
    {480, 576, 2500000, 2, 3, 1, "svcd"}, // PAL super VCD
    {720, 576, 5000000, 2, 1, 1, "dvd"},  // PAL DVD
    {352, 288, 1150000, 1, 2, 1, "vcd"},  // PAL VCD
};
inline constexpr TMpegFormat kOtherSizeFormat{0, 0, 1150000, 1, 0, 1, "mpeg"};

constexpr const TMpegFormat& MpegFormatFor(int width, int height) {
    for (const TMpegFormat& format : kMpegFormats)
        if (format.Width == width && format.Height == height) return format;
    return kOtherSizeFormat;
}

// The NTSC disc sizes: 352 × 240, 480 × 480 and 720 × 480.
constexpr bool IsNtscDiscSize(int width, int height) {
    return MpegFormatFor(width, height).VideoFormat == 2;
}

} // namespace TaloHelp
