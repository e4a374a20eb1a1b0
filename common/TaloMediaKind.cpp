#include "TaloMediaKind.h"

#include "Paths.h"
#include "TaloHelp.h"
#include "TaloPublic.h"
#include "ZonFiles.h"

#include <array>

namespace talo {
namespace {

struct TExtensionKind {
    const char* Extension;
    TMediaKind Kind;
};

// ".M1V" is an MPEG-1 video stream like ".MPV"; ".M1A" holds sound alone and is no video.
constexpr std::array<TExtensionKind, 22> kExtensionKinds{{
    {".BMP", mkPicture}, {".JPG", mkPicture}, {".JPEG", mkPicture}, {".GIF", mkPicture},
    {".HFM", mkFrame},   {".SFM", mkFrame},   {".HO", mkMask},      {".SO", mkMask},
    {".MPG", mkVideo},   {".DAT", mkVideo},   {".MPEG", mkVideo},   {".MPV", mkVideo},
    {".M1V", mkVideo},   {".AVI", mkVideo},   {".MP3", mkAudio},    {".WAV", mkAudio},
    {".WAVE", mkAudio},  {".MPA", mkAudio},   {".VOK", mkKaraoke},  {".EXC", mkExchange},
    {".ANI", mkAnimate}, {".FNI", mkAnimate},
}};

// Only these are measured through the media library; video clips of other kinds get their
// length from the video frame reader.
constexpr std::array<const char*, 8> kMeasuredExtensions{".DAT", ".MPG",  ".MPEG", ".MP3",
                                                         ".MPA", ".WAVE", ".WAV",  ".VOK"};

// Files this small hold no playable media.
constexpr int64_t kSmallestMeasuredFile = 513;

// The extension from the last '.' of the file name on, upper-cased.
std::string UpperExtension(std::string_view path) {
    return AsciiUpper(ExtractFileExt(path));
}

TMediaLengthReader& LengthReader() {
    static TMediaLengthReader reader;
    return reader;
}

int64_t ReadMediaLength(const std::string& path) {
    if (const TMediaLengthReader& reader = LengthReader()) return reader(path);
    return GetMediaLength(path.c_str());
}

} // namespace

TMediaKind MediaKindOf(std::string_view path) {
    const std::string extension = UpperExtension(path);
    if (extension.size() < 2) return mkNone;
    for (const TExtensionKind& entry : kExtensionKinds)
        if (extension == entry.Extension) return entry.Kind;
    return mkNone;
}

bool TrackAccepts(int track, TMediaKind kind) {
    switch (track) {
    case 1:
        return kind == mkPicture || kind == mkVideo || kind == mkExchange;
    case 2:
        return kind == mkAudio || kind == mkKaraoke;
    case 3:
        return kind == mkAudio;
    case 4:
        return kind == mkAnimate;
    default:
        return false;
    }
}

std::string FirstLine(std::string_view text) {
    return std::string(text.substr(0, text.find("\r\n")));
}

std::string PopLine(std::string& text) {
    const size_t end = text.find("\r\n");
    std::string line = text.substr(0, end);
    text.erase(0, end == std::string::npos ? std::string::npos : end + 2);
    return line;
}

int32_t MediaLengthOf(const std::string& path) {
    const std::string extension = UpperExtension(path);
    bool measured = false;
    for (const char* candidate : kMeasuredExtensions)
        measured = measured || extension == candidate;
    if (!measured) return 0;

    // A lyric file is measured by its sound file.
    const std::string soundFile =
        extension == ".VOK" ? TaloPublic::FindSoundFile(path) : FindExistingFile(path);
    if (soundFile.empty()) return 0;
    if (ZonFiles::FileSizeOf(soundFile) < kSmallestMeasuredFile) return 0;

    const int64_t units = ReadMediaLength(soundFile);
    if (units < 0) return 0;
    return static_cast<int32_t>(units / 10000);
}

void SetMediaLengthReader(TMediaLengthReader reader) {
    LengthReader() = std::move(reader);
}

} // namespace talo
