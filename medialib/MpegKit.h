// The MPEG encoders and multiplexer of making (kind 13) on FFmpeg: mpeg1video or mpeg2video
// and mp2 sound in the VCD, super VCD, DVD or plain MPEG program stream chosen by the frame
// size, with the settings the editor writes to the settings store before each run. A missing
// setting falls back to the value the editor writes for the size by default; a disc's video
// keeps to its standard's peak rate and buffer.
#pragma once

#include "MovieWriter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace TaloHelp {

// The encoders' settings as stored; missing values stay empty.
struct TKitValues {
    std::optional<uint32_t> BitRate, FrameRate, GopSize, IPDistance, MinQ, Mpeg, Vbr;
    std::optional<uint32_t> AudioBitRate;
};

// Reads the video encoder's and the audio encoder's keys (HKEY_CLASSES_ROOT).
TKitValues ReadKitValues();

// `values` with every missing setting (but the frame rate) filled with what a run of
// `width` × `height` falls back to.
TKitValues FilledKitValues(TKitValues values, int width, int height);

// The plan of a movie of `width` × `height` at `rate` frames a second into `path`; nothing when
// MPEG has no such frame rate.
std::optional<TMoviePlan> PlanMpegMovie(const TKitValues& values, const std::string& path,
                                        int width, int height, int rate);

// How a multiplexer of making packs the streams (0, -1: the muxer's own).
struct TMuxPacking {
    int PacketSize = 0;
    int MuxRate = 0; // bit/s
    int PreloadUs = -1;
};
TMuxPacking MuxPackingFor(std::string_view muxer);

// Whether MPEG video knows the rate (24000/1001, 24, 25, 30000/1001, 30, 50, 60).
bool IsMpegFrameRate(TFrameRate rate);

} // namespace TaloHelp
