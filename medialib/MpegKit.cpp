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
// The sequence header counts the buffer in units of 16 kbit.
constexpr int kBufferUnitBits = 16 * 1024;

// What a disc standard allows its video stream: the peak rate and the decoder's buffer. The
// VCD's rate is fixed: constant, exactly its peak.
struct TDiscVideoLimits {
    std::string_view Muxer;
    int64_t MaxRate;
    int BufferBits;
    bool FixedRate;
};
constexpr TDiscVideoLimits kDiscVideoLimits[] = {
    {"vcd", 1150000, kMpeg1BufferBits, true},
    {"svcd", 2516000, kMpeg2BufferBits, false},
    {"dvd", 9000000, kMpeg2BufferBits, false},
};

const TDiscVideoLimits* DiscVideoLimits(std::string_view muxer) {
    for (const TDiscVideoLimits& limits : kDiscVideoLimits)
        if (limits.Muxer == muxer) return &limits;
    return nullptr;
}

// A picture of a constant-rate stream tells its decoder how long to fill the buffer before it
// is shown, in 16 bits of 90 kHz ticks. The largest buffer, in whole units, whose fill time at
// `rate` those bits still hold; a larger one would leave every picture's delay unknown.
int DelayableBufferBits(int64_t rate) {
    const int64_t bits = rate * 0xFFFF / 90000 + 1;
    return int(std::max<int64_t>(bits / kBufferUnitBits, 1) * kBufferUnitBits);
}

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
    const TFrameRate exact = MakingFrameRate(true, width, height, rate);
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
    const TDiscVideoLimits* limits = DiscVideoLimits(muxer);
    if (limits) {
        const int64_t wanted = video.BitRate;
        video.BitRate = limits->FixedRate ? limits->MaxRate : std::min(wanted, limits->MaxRate);
        if (video.BitRate != wanted)
            talo::LogLine("MPEG making: the stored bit rate " + std::to_string(wanted) +
                          " does not suit the disc; " + std::to_string(video.BitRate) + " holds");
    }
    const int versionBufferBits = mpeg == 1 ? kMpeg1BufferBits : kMpeg2BufferBits;
    const int bufferBits =
        limits ? std::min(limits->BufferBits, versionBufferBits) : versionBufferBits;
    // Constant bit rate unless the settings ask for a variable one, which may reach the disc's
    // peak rate, or half as much again off disc. A constant rate's buffer is held to what its
    // pictures' delays can tell.
    const bool variable = values.Vbr.value_or(0) != 0 && !(limits && limits->FixedRate);
    if (variable) {
        video.MaxRate = limits ? limits->MaxRate : video.BitRate * 3 / 2;
        video.MinRate = 0;
        video.BufferSize = bufferBits;
    } else {
        video.MaxRate = video.MinRate = video.BitRate;
        video.BufferSize = std::min(bufferBits, DelayableBufferBits(video.BitRate));
    }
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
    video.SampleAspect = FourToThreeAspect(video.Width, video.Height);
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
