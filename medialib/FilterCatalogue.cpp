/*
 * Builds the catalogue's lists from what FFmpeg and SDL offer at call time; nothing is cached, so
 * each ListFilters call probes again. Compressor tables map friendly names to FFmpeg encoders and
 * keep an entry only when the AVI muxer takes that codec. Audio devices come from SDL by index. A
 * kit name appears when every encoder, muxer or protocol it needs exists. FindFilter resolves a
 * category and a friendly name, ignoring letter case, or asks the user; FilterListText and
 * CopyFilterList turn a list into accent-ended names in a caller's buffer.
 */
#include "FilterCatalogue.h"

#include "AudioOutput.h"
#include "FFmpegOwn.h"
#include "HelpUi.h"
#include "Paths.h"

#include <SDL.h>
#include <algorithm>
#include <array>
#include <cstring>

namespace TaloHelp {
namespace {

struct TCategoryName {
    const char* Name;
    TFilterCategory Category;
};

// Matched exactly, letter case included, in CategoryByName.
constexpr std::array<TCategoryName, 8> kCategoryNames{{
    {"Audio Input", TFilterCategory::AudioInput},
    {"Audio Compressor", TFilterCategory::AudioCompressor},
    {"Audio Renderer", TFilterCategory::AudioRenderer},
    {"LegacyAm Filter", TFilterCategory::LegacyFilter},
    {"Midi Renderer", TFilterCategory::MidiRenderer},
    {"Video Input", TFilterCategory::VideoInput},
    {"Video Compressor", TFilterCategory::VideoCompressor},
    {"Active Movie", TFilterCategory::ActiveMovie},
}};

struct TCompressor {
    const char* FriendlyName;
    const char* Encoder;
    const char* AviTag;
};

// "DivX Codec 4.0" and "MPEG Layer-3" are the defaults of the settings tool.
constexpr TCompressor kVideoCompressors[] = {
    {"DivX Codec 4.0", "mpeg4", "DX50"},
    {"Xvid MPEG-4 Codec", "libxvid", "XVID"},
    {"Motion JPEG", "mjpeg", ""},
    {"Microsoft Video 1", "msvideo1", ""},
    {"Cinepak Codec", "cinepak", ""},
    {"Huffyuv", "huffyuv", ""},
    {"FFV1", "ffv1", ""},
    {"Full Frames (Uncompressed)", "rawvideo", ""},
};

// Table order is list order, so "AnyOne" takes PCM whenever its encoder is present.
constexpr TCompressor kAudioCompressors[] = {
    {"PCM", "pcm_s16le", ""},           {"MPEG Layer-3", "libmp3lame", ""},
    {"MPEG Layer-2", "mp2", ""},        {"Microsoft ADPCM", "adpcm_ms", ""},
    {"IMA ADPCM", "adpcm_ima_wav", ""},
};

bool HasEncoder(const char* name) {
    return avcodec_find_encoder_by_name(name) != nullptr;
}
bool HasMuxer(const char* name) {
    return av_guess_format(name, nullptr, nullptr) != nullptr;
}

// Present when FFmpeg has the encoder and the AVI muxer takes its output.
template <size_t N> std::vector<TFilterEntry> PresentCompressors(const TCompressor (&table)[N]) {
    // Without an AVI muxer, every compressor is left out.
    const AVOutputFormat* avi = av_guess_format("avi", nullptr, nullptr);
    std::vector<TFilterEntry> present;
    for (const TCompressor& compressor : table) {
        const AVCodec* codec = avcodec_find_encoder_by_name(compressor.Encoder);
        // avformat_query_codec gives 1 only when the muxer is known to take the codec; 0 or an
        // error both exclude it.
        if (!codec || !avi || avformat_query_codec(avi, codec->id, FF_COMPLIANCE_NORMAL) != 1)
            continue;
        present.push_back({compressor.FriendlyName, compressor.Encoder, compressor.AviTag});
    }
    return present;
}

std::vector<TFilterEntry> AudioDevices(bool capture) {
    std::vector<TFilterEntry> devices;
    // A nonzero result gives an empty list, and SDL_QuitSubSystem is reached only after a zero
    // result.
    if (HoldSoundSystem() != 0) return devices;
    const int count = SDL_GetNumAudioDevices(capture ? 1 : 0);
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, capture ? 1 : 0);
        // The SDL index is kept in Device; skipped unnamed devices leave gaps in the indices.
        if (name && *name) devices.push_back({name, "", "", i});
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return devices;
}

bool HasFileOutput() {
    void* opaque = nullptr;
    // The second argument 1 enumerates output protocols.
    while (const char* name = avio_enum_protocols(&opaque, 1))
        if (std::strcmp(name, "file") == 0) return true;
    return false;
}

// The MPEG kit's filters under their names, each where FFmpeg has what replaces it.
std::vector<TFilterEntry> KitFilters() {
    // Each name needs all of its checks, so "AXMPEGAV" needs all four muxers.
    const struct {
        const char* Name;
        bool Present;
    } kit[] = {
        {"MPEG1RTCompress", HasEncoder("mpeg1video") && HasEncoder("mpeg2video")},
        {"WaveToMPA", HasEncoder("mp2")},
        {"AXMPEGAV", HasMuxer("vcd") && HasMuxer("svcd") && HasMuxer("dvd") && HasMuxer("mpeg")},
        {"MPG1FileRender", HasFileOutput()},
    };
    std::vector<TFilterEntry> present;
    for (const auto& filter : kit)
        if (filter.Present) present.push_back({filter.Name, "", ""});
    return present;
}

std::vector<TFilterEntry> CategoryNames() {
    std::vector<TFilterEntry> names;
    // "Active Movie" leaves itself out, listing the other seven names.
    for (const TCategoryName& category : kCategoryNames)
        if (category.Category != TFilterCategory::ActiveMovie)
            names.push_back({category.Name, "", ""});
    return names;
}

bool SameName(std::string_view a, std::string_view b) {
    return talo::AsciiUpper(a) == talo::AsciiUpper(b);
}

} // namespace

std::optional<TFilterCategory> CategoryByName(std::string_view name) {
    for (const TCategoryName& category : kCategoryNames)
        if (name == category.Name) return category.Category;
    return std::nullopt;
}

std::vector<TFilterEntry> ListFilters(TFilterCategory category) {
    switch (category) {
    case TFilterCategory::VideoCompressor:
        return PresentCompressors(kVideoCompressors);
    case TFilterCategory::AudioCompressor:
        return PresentCompressors(kAudioCompressors);
    case TFilterCategory::AudioInput:
        return AudioDevices(true);
    case TFilterCategory::AudioRenderer:
        return AudioDevices(false);
    case TFilterCategory::LegacyFilter:
        return KitFilters();
    case TFilterCategory::ActiveMovie:
        return CategoryNames();
    case TFilterCategory::MidiRenderer:
    case TFilterCategory::VideoInput:
        return {};
    }
    return {};
}

std::optional<TFoundFilter> FindFilter(std::string_view category, std::string_view wanted) {
    std::optional<TFilterCategory> known = CategoryByName(category);
    if (!known) return std::nullopt;
    std::vector<TFilterEntry> filters = ListFilters(*known);
    if (filters.empty()) return std::nullopt;

    std::string name(wanted);
    bool chosen = false;
    if (name.empty()) {
        std::optional<std::string> choice = HelpUi().ChooseCompressor(FilterListText(filters));
        // A cancelled or empty choice finds nothing.
        if (!choice || choice->empty()) return std::nullopt;
        name = *choice;
        chosen = true;
    }
    // The list was checked non-empty above, so front() is valid.
    if (SameName(name, "AnyOne")) return TFoundFilter{filters.front(), chosen};
    for (const TFilterEntry& filter : filters)
        if (SameName(filter.FriendlyName, name)) return TFoundFilter{filter, chosen};
    return std::nullopt;
}

std::string FilterListText(const std::vector<TFilterEntry>& filters) {
    std::string list;
    for (const TFilterEntry& filter : filters)
        list += filter.FriendlyName + '`';
    return list;
}

size_t CopyFilterList(std::string_view list, char* buffer, size_t limit) {
    if (!buffer) return 0;
    size_t length = list.size();
    if (length > limit) {
        // Cut after the last whole name: its accent is the last one within the limit.
        size_t accent = list.rfind('`', limit - 1);
        length = accent == std::string_view::npos ? 0 : accent + 1;
    }
    // No terminator is written.
    std::memcpy(buffer, list.data(), length);
    return length;
}

void FindFilters(std::string_view category, char* buffer) {
    std::optional<TFilterCategory> known = CategoryByName(category);
    if (!known) return;
    // An unknown category leaves the buffer untouched.
    CopyFilterList(FilterListText(ListFilters(*known)), buffer);
}

bool FindCFilter() {
    // In the order the kit is created: video and audio encoder, multiplexer, file writer, then
    // the stream splitter and the MPEG audio decoder of extraction.
    std::vector<TFilterEntry> kit = KitFilters();
    // All four kit names must be present.
    if (kit.size() != 4) return false;
    // The extraction side needs the program-stream demuxer and an MP2 decoder.
    if (!av_find_input_format("mpeg")) return false;
    return avcodec_find_decoder(AV_CODEC_ID_MP2) != nullptr;
}

} // namespace TaloHelp
