// The catalogue that stands in for the system's device enumerator: the categories by name, the
// compressors (FFmpeg encoders that the AVI muxer takes, under friendly names), the audio
// devices of SDL, and the names of the MPEG kit, each listed only when it is present here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace TaloHelp {

enum class TFilterCategory {
    AudioInput,
    AudioCompressor,
    AudioRenderer,
    LegacyFilter,
    MidiRenderer,
    VideoInput,
    VideoCompressor,
    ActiveMovie,
};

struct TFilterEntry {
    std::string FriendlyName;
    std::string Encoder; // FFmpeg encoder of a compressor; "" for other filters
    std::string AviTag;  // FourCC written into AVI files; "" leaves it to the muxer
    int Device = -1;     // SDL device index of an audio device
};

// "Audio Input", "Video Compressor", ...; any other name is no category.
std::optional<TFilterCategory> CategoryByName(std::string_view name);
// The filters of a category present now, in enumeration order.
std::vector<TFilterEntry> ListFilters(TFilterCategory category);

struct TFoundFilter {
    TFilterEntry Entry;
    bool ChosenByUser = false; // picked in the choice dialog: its settings are shown next
};

// The filter of `category` whose friendly name equals `wanted` ignoring letter case; "AnyOne"
// takes the first. An empty `wanted` lets the user choose from the category. Nothing for an
// unknown category, an empty one, a cancelled choice or a name not present.
std::optional<TFoundFilter> FindFilter(std::string_view category, std::string_view wanted);

// The list format of the interface: every name followed by '`'.
std::string FilterListText(const std::vector<TFilterEntry>& filters);

// Callers pass 1024-byte buffers and the interface carries no size: at most this many bytes are
// written, so a zeroed buffer stays terminated.
inline constexpr size_t kFilterListLimit = 1023;
// Copies `list` without a terminating zero, cut after the last whole name that fits in `limit`
// bytes. Result: the bytes written.
size_t CopyFilterList(std::string_view list, char* buffer, size_t limit = kFilterListLimit);

// The names of `category` into `buffer` (see CopyFilterList); nothing for an unknown category.
void FindFilters(std::string_view category, char* buffer);
// True when FFmpeg offers everything MPEG making and audio extraction need.
bool FindCFilter();

} // namespace TaloHelp
