#include "MpegKit.h"

#include "Log.h"
#include "MpegFormats.h"
#include "Registry.h"

#include <algorithm>
#include <string_view>

namespace TaloHelp {
namespace {

// What the editor writes by default (motion speed 6).
constexpr int kDefaultGopSize = 13;
constexpr int kDefaultIPDistance = 3;
constexpr int kDefaultMinQ = 6;
constexpr int kDefaultAudioBitRate = 224000;
constexpr int kDvdSampleRate = 48000;

// Video buffer verifier sizes: MPEG-1 constrained parameters (VCD) and MPEG-2 main level.
constexpr int kMpeg1BufferBits = 40 * 1024 * 8;
constexpr int kMpeg2BufferBits = 224 * 1024 * 8;

// Disc players expect a group of pictures of at most half a second or so: 15 pictures at the
// PAL rate, 18 at the NTSC rates.
int DiscGopLimit(TFrameRate rate) {
    return rate.Num == 25 * rate.Den || rate.Num == 50 * rate.Den ? 15 : 18;
}

bool ValidMp2BitRate(uint32_t rate) {
    return rate >= 32000 && rate <= 384000;
}

} // namespace

TKitValues ReadKitValues() {
    TKitValues values;
    talo::TRegistry store(talo::HKEY_CLASSES_ROOT);
    if (store.OpenKeyReadOnly(kVideoEncoderKey)) {
        values.BitRate = store.ReadInteger("Bitrate");
        values.FrameRate = store.ReadInteger("FrameRate");
        values.GopSize = store.ReadInteger("GOPSize");
        values.IPDistance = store.ReadInteger("IPDistance");
        values.MinQ = store.ReadInteger("MinQ");
        values.Mpeg = store.ReadInteger("MPEG");
        values.Vbr = store.ReadInteger("VBR");
    }
    if (store.OpenKeyReadOnly(kAudioEncoderKey)) values.AudioBitRate = store.ReadInteger("Bitrate");
    return values;
}

TKitValues FilledKitValues(TKitValues values, int width, int height) {
    const TMpegFormat& format = MpegFormatFor(width, height);
    if (!values.BitRate) values.BitRate = uint32_t(format.BitRate);
    if (!values.GopSize) values.GopSize = kDefaultGopSize;
    if (!values.IPDistance) values.IPDistance = kDefaultIPDistance;
    if (!values.MinQ) values.MinQ = kDefaultMinQ;
    if (!values.Mpeg) values.Mpeg = uint32_t(format.Mpeg);
    if (!values.Vbr) values.Vbr = 0;
    if (!values.AudioBitRate) values.AudioBitRate = kDefaultAudioBitRate;
    return values;
}

TMuxPacking MuxPackingFor(std::string_view muxer) {
    TMuxPacking packing;
    if (muxer == "vcd" || muxer == "svcd") packing.PacketSize = 2324;
    if (muxer == "vcd") {
        packing.MuxRate = 2352 * 75 * 8; // one CD sector stream
        packing.PreloadUs = 440000;
    }
    if (muxer == "dvd") {
        packing.PacketSize = 2048;
        packing.MuxRate = 10080000;
    }
    return packing;
}

bool IsMpegFrameRate(TFrameRate rate) {
    const TFrameRate known[] = {{24000, 1001}, {24, 1}, {25, 1}, {30000, 1001},
                                {30, 1},       {50, 1}, {60, 1}};
    return std::any_of(std::begin(known), std::end(known), [&](TFrameRate k) {
        return int64_t{k.Num} * rate.Den == int64_t{rate.Num} * k.Den;
    });
}

std::optional<TMoviePlan> PlanMpegMovie(const TKitValues& values, const std::string& path,
                                        int width, int height, int rate) {
    if (rate <= 0) return std::nullopt;
    const TFrameRate exact = ExactFrameRate(rate);
    if (!IsMpegFrameRate(exact)) return std::nullopt;
    if (values.FrameRate && *values.FrameRate != uint32_t(rate) * 1000)
        talo::LogLine("MPEG making: the stored frame rate " + std::to_string(*values.FrameRate) +
                      " differs from the run's " + std::to_string(rate) + "; the run's holds");

    const TMpegFormat& format = MpegFormatFor(width, height);
    const int mpeg = values.Mpeg == 2u ? 2 : values.Mpeg == 1u ? 1 : format.Mpeg;
    const std::string_view muxer = format.Muxer;
    const bool disc = muxer != "mpeg";

    TMoviePlan plan;
    plan.Path = path;
    plan.Muxer = format.Muxer;
    TVideoPlan& video = plan.Video;
    video.Encoder = mpeg == 2 ? "mpeg2video" : "mpeg1video";
    video.Width = width;
    video.Height = height;
    video.Rate = exact;
    video.BitRate = values.BitRate.value_or(format.BitRate);
    if (video.BitRate <= 0) video.BitRate = format.BitRate;
    // Constant bit rate unless the settings ask for a variable one, which may reach half as
    // much again.
    const bool variable = values.Vbr.value_or(0) != 0;
    video.MaxRate = variable ? video.BitRate * 3 / 2 : video.BitRate;
    video.MinRate = variable ? 0 : video.BitRate;
    video.BufferSize = mpeg == 1 ? kMpeg1BufferBits : kMpeg2BufferBits;
    int gop = int(values.GopSize.value_or(kDefaultGopSize));
    if (gop <= 0) gop = kDefaultGopSize;
    if (disc) gop = std::min(gop, DiscGopLimit(exact));
    const int distance = int(values.IPDistance.value_or(kDefaultIPDistance));
    video.BFrames = std::clamp(distance - 1, 0, 2);
    // Closed groups end on a reference picture: one I, then whole runs of B pictures and
    // their P picture, so the length is rounded down to that.
    video.GopSize = 1 + (gop - 1) / (video.BFrames + 1) * (video.BFrames + 1);
    video.FixedGop = true;
    const int minQ = int(values.MinQ.value_or(kDefaultMinQ));
    video.QMin = minQ > 0 ? std::clamp(minQ, 1, 31) : 0;
    video.FourToThree = true;
    video.ScanOffset = muxer == "svcd";

    plan.Audio.Encoder = "mp2";
    const uint32_t audioRate = values.AudioBitRate.value_or(kDefaultAudioBitRate);
    plan.Audio.BitRate = ValidMp2BitRate(audioRate) ? audioRate : kDefaultAudioBitRate;
    // DVD-Video allows MPEG audio only at 48 kHz; the discs of CD size keep 44.1 kHz.
    if (muxer == "dvd") plan.Audio.SampleRate = kDvdSampleRate;

    const TMuxPacking packing = MuxPackingFor(muxer);
    plan.PacketSize = packing.PacketSize;
    plan.MuxRate = packing.MuxRate;
    plan.PreloadUs = packing.PreloadUs;
    return plan;
}

} // namespace TaloHelp
