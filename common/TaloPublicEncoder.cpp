/*
 * Works out the MPEG encoder settings for a making run and publishes them in the settings store,
 * then checks at start-up which MPEG filters are missing. EncoderSettingsFor takes the bit rate,
 * MPEG version, multiplexer mode and video format from the format chosen for the frame size. It
 * holds the motion-speed parameter at its lowest value, then derives the GOP size and frame-rate
 * code from it. WriteEncoderSettings applies this to the global make size, copies the held values
 * back into MoveSpeed and GopSize, and writes one key set per root. RegisterFilters rebuilds
 * MissingFilters on each call.
 */
#include "TaloPublicEncoder.h"

#include "TaloPublic.h"

#include "Log.h"
#include "Registry.h"

#include "MpegFormats.h"
#include "TaloHelp.h"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

namespace TaloPublic {

// Cleared and refilled by each RegisterFilters call, so it lists the result of the latest check
// only.
std::vector<std::string> MissingFilters;

namespace {

// One integer value of a key; the registry stores its low 32 bits.
struct TIntegerValue {
    const char* Name;
    // Sixty-four bits let the braced lists take both int fields and uint32_t values without
    // narrowing; only the low 32 bits reach the store.
    int64_t Value;
};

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
    // Every key is closed before the next is opened, so WriteEncoderSettings never holds two keys
    // open.
    store.CloseKey();
}

void WriteIntegers(talo::TRegRoot root, const std::string& key,
                   const std::vector<TIntegerValue>& values) {
    WriteKey(root, key, [&](talo::TRegistry& store) {
        for (const TIntegerValue& value : values)
            store.WriteInteger(value.Name, static_cast<uint32_t>(value.Value));
    });
}

std::vector<TIntegerValue> VideoEncoderValues(const TEncoderSettings& s) {
    return {{"Bitrate", s.BitRate},
            {"FrameRate", static_cast<uint32_t>(AviFrameRate * 1000)},
            {"GOPSize", s.GopSize},
            {"Interlaced", 0},
            {"IPDistance", 3},
            {"MinQ", s.MoveSpeed},
            {"Mode", 0},
            {"MPEG", s.Mpeg},
            {"OutputFormat", 0},
            {"Realtime", 0},
            {"Search", 10},
            {"TopFieldFirst", 0},
            {"VBR", 0}};
}

} // namespace

TEncoderSettings EncoderSettingsFor(int width, int height, int frameRate, int moveSpeed) {
    TEncoderSettings s;
    const TaloHelp::TMpegFormat& format = TaloHelp::MpegFormatFor(width, height);
    s.BitRate = format.BitRate;
    s.Mpeg = format.Mpeg;
    s.MuxMpeg2Mode = format.MuxMpeg2Mode;
    s.VideoFormat = format.VideoFormat;
    // Held only from below: 2 becomes 4, while 40 stays 40.
    s.MoveSpeed = static_cast<int16_t>(std::max<int>(moveSpeed, LowestMoveSpeed));
    // Seven to ten gives 16, eleven and above 25, and the held lowest values 13. Example: 8 gives
    // 16.
    s.GopSize = s.MoveSpeed > 10 ? 25 : s.MoveSpeed >= 7 ? 16 : 13;
    // Only these four rates have their own codes; 30, 60 or any other rate falls to 5.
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
    // Written back so that the globals match the values in the store; GopSize stays 0 until this
    // runs once.
    MoveSpeed = s.MoveSpeed;
    GopSize = s.GopSize;
    using talo::HKEY_CLASSES_ROOT, talo::HKEY_CURRENT_USER, talo::HKEY_LOCAL_MACHINE;
    const std::string machine = MachineClassesPrefix;

    const std::vector<TIntegerValue> video = VideoEncoderValues(s);
    const std::vector<TIntegerValue> audio = {{"Bitrate", AudioBitRate}};
    WriteIntegers(HKEY_CLASSES_ROOT, VideoEncoderKey, video);
    WriteIntegers(HKEY_CLASSES_ROOT, AudioEncoderKey, audio);
    // The same two value lists again, under the machine root with the classes prefix.
    WriteIntegers(HKEY_LOCAL_MACHINE, machine + VideoEncoderKey, video);
    WriteIntegers(HKEY_LOCAL_MACHINE, machine + AudioEncoderKey, audio);
    WriteIntegers(HKEY_CURRENT_USER, InterVideoAudioKey,
                  {{"MPEGAudioSystemLayer", 2},
                   {"MPEGAudioSamplingFreq", 44100},
                   {"MPEGAudioBitRate", AudioBitRate / 1000},
                   {"MPEGAudioSystemMode", 0},
                   {"MPEGAudioQuality", 75},
                   {"MPEGAudioRealtimeEncode", 1}});
    WriteKey(HKEY_CURRENT_USER, InterVideoFileKey,
             [](auto& key) { key.WriteString("FileBoundary", "4261412863"); });
    WriteIntegers(HKEY_CURRENT_USER, InterVideoMuxKey,
                  {{"MuxMpeg2Mode", s.MuxMpeg2Mode},
                   {"MuxPackSize", 2324},
                   {"MuxPacketsPerPack", 1},
                   {"MuxFixedPack", 1},
                   {"MuxAddPadPacket", 1},
                   {"MuxRealtimeEncode", 0}});
    WriteIntegers(HKEY_CURRENT_USER, InterVideoVideoKey,
                  {{"VideoFrameRate", s.FrameRateCode},
                   {"VideoAspectRatio", 2},
                   {"VideoFormat", s.VideoFormat},
                   {"VideoMPEG2", s.MuxMpeg2Mode % 2},
                   {"VideoBitRate", s.BitRate / 1000},
                   {"VideoGOPSize", s.GopSize},
                   {"VideoSubGOPSize", 3},
                   {"VideoMotionVectorH", 8},
                   {"VideoMotionVectorV", 8},
                   {"VideoSeqHdr", 0},
                   {"VideoTopLine", 2}});
}

void RegisterFilters() {
    MissingFilters.clear();
    // The media library lists each MPEG filter that FFmpeg can stand in for.
    std::array<char, 1024> buffer{};
    // Zero-filled, so the text is terminated even when nothing is written into it.
    FindFilters("LegacyAm Filter", buffer.data());
    // The leading backtick lets the first name in the list match the same "`name`" pattern as the
    // rest.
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
