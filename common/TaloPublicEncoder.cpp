#include "TaloPublicEncoder.h"

#include "TaloPublic.h"

#include "Log.h"
#include "Registry.h"

#include "MpegFormats.h"
#include "TaloHelp.h"

#include <algorithm>
#include <array>
#include <functional>

namespace TaloPublic {

std::vector<std::string> MissingFilters;

namespace {

// Opens a key with creation allowed, writes it and saves it; a key that cannot be opened or
// saved is skipped and the others are still written.
void WriteKey(talo::TRegRoot root, const std::string& key,
              const std::function<void(talo::TRegistry&)>& write) {
    talo::TRegistry store(root);
    if (!store.OpenKey(key, true)) {
        talo::LogLine("encoder settings: key " + key + " cannot be opened");
        return;
    }
    write(store);
    store.CloseKey();
}

void WriteVideoEncoder(talo::TRegistry& store, const TEncoderSettings& s) {
    store.WriteInteger("Bitrate", s.BitRate);
    store.WriteInteger("FrameRate", static_cast<uint32_t>(AviFrameRate * 1000));
    store.WriteInteger("GOPSize", s.GopSize);
    store.WriteInteger("Interlaced", 0);
    store.WriteInteger("IPDistance", 3);
    store.WriteInteger("MinQ", s.MoveSpeed);
    store.WriteInteger("Mode", 0);
    store.WriteInteger("MPEG", s.Mpeg);
    store.WriteInteger("OutputFormat", 0);
    store.WriteInteger("Realtime", 0);
    store.WriteInteger("Search", 10);
    store.WriteInteger("TopFieldFirst", 0);
    store.WriteInteger("VBR", 0);
}

void WriteAudioEncoder(talo::TRegistry& store) {
    store.WriteInteger("Bitrate", AudioBitRate);
}

} // namespace

TEncoderSettings EncoderSettingsFor(int width, int height, int frameRate, int moveSpeed) {
    TEncoderSettings s;
    const TaloHelp::TMpegFormat& format = TaloHelp::MpegFormatFor(width, height);
    s.BitRate = format.BitRate;
    s.Mpeg = format.Mpeg;
    s.MuxMpeg2Mode = format.MuxMpeg2Mode;
    s.VideoFormat = format.VideoFormat;
    s.MoveSpeed = static_cast<int16_t>(std::max<int>(moveSpeed, LowestMoveSpeed));
    s.GopSize = s.MoveSpeed > 10 ? 25 : s.MoveSpeed >= 7 ? 16 : 13;
    switch (frameRate) {
    case 23:
        s.FrameRateCode = 1;
        break;
    case 24:
        s.FrameRateCode = 2;
        break;
    case 25:
        s.FrameRateCode = 3;
        break;
    case 29:
        s.FrameRateCode = 4;
        break;
    default:
        s.FrameRateCode = 5;
        break;
    }
    return s;
}

void WriteEncoderSettings() {
    TEncoderSettings s = EncoderSettingsFor(MakeWidth, MakeHeight, AviFrameRate, MoveSpeed);
    MoveSpeed = s.MoveSpeed;
    GopSize = s.GopSize;
    using talo::HKEY_CLASSES_ROOT, talo::HKEY_CURRENT_USER, talo::HKEY_LOCAL_MACHINE;
    const std::string machine = MachineClassesPrefix;

    WriteKey(HKEY_CLASSES_ROOT, VideoEncoderKey, [&](auto& key) { WriteVideoEncoder(key, s); });
    WriteKey(HKEY_CLASSES_ROOT, AudioEncoderKey, WriteAudioEncoder);
    WriteKey(HKEY_LOCAL_MACHINE, machine + VideoEncoderKey,
             [&](auto& key) { WriteVideoEncoder(key, s); });
    WriteKey(HKEY_LOCAL_MACHINE, machine + AudioEncoderKey, WriteAudioEncoder);
    WriteKey(HKEY_CURRENT_USER, InterVideoAudioKey, [](auto& key) {
        key.WriteInteger("MPEGAudioSystemLayer", 2);
        key.WriteInteger("MPEGAudioSamplingFreq", 44100);
        key.WriteInteger("MPEGAudioBitRate", AudioBitRate / 1000);
        key.WriteInteger("MPEGAudioSystemMode", 0);
        key.WriteInteger("MPEGAudioQuality", 75);
        key.WriteInteger("MPEGAudioRealtimeEncode", 1);
    });
    WriteKey(HKEY_CURRENT_USER, InterVideoFileKey,
             [](auto& key) { key.WriteString("FileBoundary", "4261412863"); });
    WriteKey(HKEY_CURRENT_USER, InterVideoMuxKey, [&](auto& key) {
        key.WriteInteger("MuxMpeg2Mode", s.MuxMpeg2Mode);
        key.WriteInteger("MuxPackSize", 2324);
        key.WriteInteger("MuxPacketsPerPack", 1);
        key.WriteInteger("MuxFixedPack", 1);
        key.WriteInteger("MuxAddPadPacket", 1);
        key.WriteInteger("MuxRealtimeEncode", 0);
    });
    WriteKey(HKEY_CURRENT_USER, InterVideoVideoKey, [&](auto& key) {
        key.WriteInteger("VideoFrameRate", s.FrameRateCode);
        key.WriteInteger("VideoAspectRatio", 2);
        key.WriteInteger("VideoFormat", s.VideoFormat);
        key.WriteInteger("VideoMPEG2", s.MuxMpeg2Mode % 2);
        key.WriteInteger("VideoBitRate", s.BitRate / 1000);
        key.WriteInteger("VideoGOPSize", s.GopSize);
        key.WriteInteger("VideoSubGOPSize", 3);
        key.WriteInteger("VideoMotionVectorH", 8);
        key.WriteInteger("VideoMotionVectorV", 8);
        key.WriteInteger("VideoSeqHdr", 0);
        key.WriteInteger("VideoTopLine", 2);
    });
}

void RegisterFilters() {
    MissingFilters.clear();
    // The media library lists each MPEG filter that FFmpeg can stand in for.
    std::array<char, 1024> buffer{};
    FindFilters("LegacyAm Filter", buffer.data());
    std::string present = "`" + std::string(buffer.data());
    for (const char* filter : {"MPEG1RTCompress", "WaveToMPA", "AXMPEGAV", "MPG1FileRender"}) {
        if (present.find("`" + std::string(filter) + "`") == std::string::npos) {
            MissingFilters.push_back(filter);
            talo::LogLine(std::string("MPEG making is not possible: FFmpeg offers nothing for ") +
                          filter);
        }
    }
}

} // namespace TaloPublic
