// The MPEG encoder settings of a making run, chosen by the output frame size and written to the
// settings store before each run, where the media library reads them; and the start-up check
// that FFmpeg offers the encoders and multiplexers that making needs.
#pragma once

#include "MpegFormats.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TaloPublic {

// Settings store keys of the video and audio encoder (under HKEY_CLASSES_ROOT, and again
// under HKEY_LOCAL_MACHINE with the machine prefix) and of the multiplexer family (under
// HKEY_CURRENT_USER).
inline constexpr const char* VideoEncoderKey = TaloHelp::kVideoEncoderKey;
inline constexpr const char* AudioEncoderKey = TaloHelp::kAudioEncoderKey;
inline constexpr const char* MachineClassesPrefix = "Software\\CLASSES\\";
inline constexpr const char* InterVideoAudioKey = "Software\\InterVideo\\Common\\Audio";
inline constexpr const char* InterVideoFileKey = "Software\\InterVideo\\Common\\File";
inline constexpr const char* InterVideoMuxKey = "Software\\InterVideo\\Common\\Mux";
inline constexpr const char* InterVideoVideoKey = "Software\\InterVideo\\Common\\Video";

// The lowest motion-speed parameter: it is written as the encoder's minimum quantiser, whose
// MPEG scale starts at 1; the settings tool offers 4 and above.
constexpr int16_t LowestMoveSpeed = 4;
constexpr int AudioBitRate = 224000;

struct TEncoderSettings {
    int BitRate = 1150000; // video, bit/s
    int Mpeg = 1;          // MPEG version
    int MuxMpeg2Mode = 0;  // 0 plain MPEG, 1 DVD, 2 VCD, 3 SVCD
    int VideoFormat = 1;   // 1 for the 576- and 288-line (and other) sizes, 2 for 480 lines
    int16_t MoveSpeed = LowestMoveSpeed; // after the hold
    int16_t GopSize = 13;
    int FrameRateCode = 5; // 23 -> 1, 24 -> 2, 25 -> 3, 29 -> 4, otherwise 5
};

// The settings for a frame size, frame rate and motion-speed parameter.
TEncoderSettings EncoderSettingsFor(int width, int height, int frameRate, int moveSpeed);
// Settings for MakeWidth x MakeHeight at AviFrameRate: holds MoveSpeed to its lowest value,
// sets GopSize and writes every key; a key that cannot be written is skipped and logged.
void WriteEncoderSettings();

// The MPEG filters of making ("MPEG1RTCompress", "WaveToMPA", "AXMPEGAV", "MPG1FileRender")
// for which this FFmpeg lacks the encoders or multiplexers; filled by RegisterFilters at
// start-up, which also logs them.
extern std::vector<std::string> MissingFilters;
void RegisterFilters();

} // namespace TaloPublic
