/*
 * Holds the project's shared path globals and the helpers that use them. RelocateFile finds a
 * stored file that is missing by matching its path against the folders the project was saved from
 * and loaded from, then against the saved and current work directories. The random helpers share
 * one seed, RandSeed, which Random advances for Random, RandomFloat, the colour helpers, the
 * random table and CopySurfaceToFrame alike. A given seed and the same order of calls therefore
 * replay the same values. RandomTable returns zeros until FillRandomTable has run.
 */
#include "TaloPublic.h"

#include "Paths.h"
#include "SystemColors.h"
#include "TaloMediaKind.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace TaloPublic {

// RelocateFile compares the folder of SavedFilePath with that of LoadedFilePath, then
// SavedWorkDirectory with WorkDirectory, when a stored path is missing.
std::string WorkDirectory;
std::string SavedWorkDirectory;
std::string SavedFilePath;
std::string LoadedFilePath;
std::string FileVersion = CurrentVersion;
std::string CreativeReserved;

// ---- Relinking ----

namespace {

// A path as its root ("D:", "/" or "") and its folder and file names, whichever separator
// the file that stored it used.
struct TPathParts {
    std::string Root;
    std::vector<std::string> Names;

    bool Empty() const { return Root.empty() && Names.empty(); }
    // The parent of a bare root keeps its root, so parts that have a root never become Empty.
    TPathParts Parent() const {
        TPathParts parent = *this;
        if (!parent.Names.empty()) parent.Names.pop_back();
        return parent;
    }
};

TPathParts SplitPath(const std::string& path) {
    TPathParts parts;
    size_t start = 0;
    // A drive letter is upper-cased, so "d:\x\y.bmp" gives Root "D:" and, with backslash as
    // separator, Names [x, y.bmp]. A leading '/' or '\' gives Root "/".
    if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
        parts.Root = std::string(1, static_cast<char>(std::toupper(path[0]))) + ":";
        start = 2;
    } else if (!path.empty() && (path[0] == '/' || path[0] == '\\')) {
        parts.Root.assign(1, '/'); // assign, not "=", keeps GCC 12 from a false -Wrestrict
    }
    // A path of this system's own ("/...") has names that may hold a backslash.
    const bool own = talo::IsOwnPath(path);
    std::string name;
    for (size_t i = start; i <= path.size(); ++i) {
        // Backslash separates names unless talo::IsOwnPath claims the path. Empty names are
        // dropped, so doubled or trailing separators add nothing.
        if (i == path.size() || path[i] == '/' || (path[i] == '\\' && !own)) {
            if (!name.empty()) parts.Names.push_back(name);
            name.clear();
        } else {
            name += path[i];
        }
    }
    return parts;
}

// The remainder of `path` after `prefix` when the folder names agree, else nothing.
std::optional<std::vector<std::string>> RestAfter(const TPathParts& path,
                                                  const TPathParts& prefix) {
    // Roots and names must match exactly, letter case included.
    if (path.Root != prefix.Root || path.Names.size() < prefix.Names.size()) return std::nullopt;
    if (!std::equal(prefix.Names.begin(), prefix.Names.end(), path.Names.begin()))
        return std::nullopt;
    return std::vector<std::string>(path.Names.begin() + prefix.Names.size(), path.Names.end());
}

// `base` joined with `rest`, found on disk ignoring case; "" when it does not exist.
std::string FindJoined(const TPathParts& base, const std::vector<std::string>& rest) {
    // A drive root is followed by a backslash and the names by '/'; an empty root leaves the
    // result relative.
    std::string joined = base.Root == "/" ? "/" : base.Root.empty() ? "" : base.Root + "\\";
    bool first = true;
    for (const auto* names : {&base.Names, &rest}) {
        for (const auto& name : *names) {
            if (!first) joined += '/';
            joined += name;
            first = false;
        }
    }
    return talo::FindExistingFile(joined);
}

} // namespace

std::string RelocateFile(const std::string& path) {
    // An existing path is returned as found; only a missing one is relinked.
    if (std::string found = talo::FindExistingFile(path); !found.empty()) return found;
    TPathParts stored = SplitPath(path);
    TPathParts oldFolder = SplitPath(talo::ExtractFileDir(SavedFilePath));
    TPathParts newFolder = SplitPath(talo::ExtractFileDir(LoadedFilePath));

    // Saved at D:\A\B with stored D:\A\B\img\c.bmp and loaded from /home/u/B, the first round
    // tries /home/u/B/img/c.bmp. The next round tries D:\A against /home/u with rest B/img/c.bmp,
    // and so on, for at most 17 rounds.
    for (int round = 0; round < 17; ++round) {
        if (oldFolder.Empty() || newFolder.Empty()) return path;
        if (auto rest = RestAfter(stored, oldFolder)) {
            if (std::string found = FindJoined(newFolder, *rest); !found.empty()) return found;
        }
        oldFolder = oldFolder.Parent();
        newFolder = newFolder.Parent();
    }
    // Last, the path is tried relative to the saved work directory and rebuilt under the current
    // one; if all fail, the path comes back unchanged.
    TPathParts savedWork = SplitPath(SavedWorkDirectory);
    if (savedWork.Empty()) return path;
    if (auto rest = RestAfter(stored, savedWork)) {
        if (std::string found = FindJoined(SplitPath(WorkDirectory), *rest); !found.empty())
            return found;
    }
    return path;
}

// ---- Random values ----

uint32_t RandSeed = 0;

namespace {

std::array<TRandomRecord, RandomTableSide * RandomTableSide> randomRecords{};

} // namespace

void Randomize() {
    using namespace std::chrono;
    RandSeed = static_cast<uint32_t>(
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

int Random(int range) {
    // The seed advances even for a range of 0 or less, so the sequence stays in step whatever
    // ranges callers ask for.
    RandSeed = RandSeed * 134775813u + 1u;
    if (range <= 0) return 0;
    // The high 32 bits of seed × range fall in 0..range-1; with RandSeed = 2^31 and range 10 the
    // result is 5.
    return static_cast<int>((static_cast<uint64_t>(RandSeed) * static_cast<uint32_t>(range)) >> 32);
}

float RandomFloat(float hi, float lo) {
    // The span in millionths is rounded half to even, the processor's default, so a seed replays
    // the same values on every machine.
    int steps = static_cast<int>(std::nearbyint((static_cast<double>(hi) - lo) * 1000000.0));
    // hi comes first, then lo. RandomFloat(1, 0) uses 1000000 steps and returns 0 to 0.999999.
    return static_cast<float>(lo + Random(steps) / 1000000.0);
}

D3DCOLOR RandomD3DColor() {
    // v is n's low byte, and the next byte s picks the pattern: s = 0 and s = 1 each come up 1
    // time in 256, and the third form takes the rest. With n = 259: v = 3, s = 1, w = 253, giving
    // ARGB(255, 0, 3, 253).
    int n = Random(16777216);
    uint32_t v = n % 256;
    uint32_t s = (n / 256) % 256;
    uint32_t w = (256 - v) % 256;
    if (s == 0) return D3DCOLOR_ARGB(255, v, w, 0);
    if (s == 1) return D3DCOLOR_ARGB(255, 0, v, w);
    return D3DCOLOR_ARGB(255, w, 0, v);
}

void RandomMaterialColor(D3DCOLORVALUE& color) {
    int k = Random(3);
    int byte = Random(256);
    float b = byte / 256.0f;
    // b + c always equals 255/256, one channel stays 0, and alpha is 255/256.
    float c = (255 - byte) / 256.0f;
    switch (k) {
    case 0:
        color = {b, c, 0, 0.99609375f};
        break;
    case 1:
        color = {0, b, c, 0.99609375f};
        break;
    default:
        color = {c, 0, b, 0.99609375f};
        break;
    }
}

void ColorToD3DColor(ZonFiles::TColor color, D3DCOLORVALUE& out) {
    color = talo::ColorToRGB(color);
    // Each byte is divided by 256, so 255 gives 0.99609375 and no channel reaches 1.
    out.r = static_cast<float>(color & 0xFF) / 256.0f;
    out.g = static_cast<float>((color >> 8) & 0xFF) / 256.0f;
    out.b = static_cast<float>((color >> 16) & 0xFF) / 256.0f;
    out.a = 1.0f;
}

void FillRandomTable(std::optional<uint32_t> seed) {
    if (seed)
        RandSeed = *seed;
    else
        Randomize();
    // Records and floats are filled in order from one seed, so the same seed gives the same table.
    // Float 13 of every record is 0.
    for (auto& record : randomRecords) {
        for (int i = 0; i < RandomTableFloats; ++i)
            record[i] = i == 13 ? 0.0f : RandomFloat(1, 0);
    }
}

const TRandomRecord& RandomTable(int record) {
    int last = RandomTableSide * RandomTableSide - 1;
    // A record number out of range is clamped to the first or last record.
    return randomRecords[std::clamp(record, 0, last)];
}

std::string FindSoundFile(const std::string& lyricFile) {
    // The first sound file found, in this order of extensions, wins.
    for (const char* extension : {".Mp3", ".WAV", ".WAVE", ".MPA", ".MPG", ".DAT"}) {
        std::string found = talo::FindExistingFile(talo::ChangeFileExt(lyricFile, extension));
        if (!found.empty()) return found;
    }
    return "";
}

bool IsVideoFile(const std::string& fileName) {
    return talo::MediaKindOf(fileName) == talo::mkVideo;
}

void CopySurfaceToFrame(const uint8_t* surface, int surfaceWidth, int surfaceHeight,
                        uint8_t* buffer, int width, int height) {
    // Null buffers or a frame with no width or height leave everything untouched. The buffer holds
    // width × height pixels of 3 bytes each.
    if (!surface || !buffer || width <= 0 || height <= 0) return;
    // Every border pixel is written r1, r3, r2; r2 and r3 stay fixed, while r1 steps by one for
    // each inner row.
    int r1 = Random(255);
    const int r2 = Random(255), r3 = Random(255);
    const size_t stride = size_t(width) * 3;
    auto border = [&](uint8_t* pixel) {
        pixel[0] = uint8_t(r1);
        pixel[1] = uint8_t(r3);
        pixel[2] = uint8_t(r2);
    };
    auto borderRow = [&](int row) {
        for (int x = 0; x < width; ++x)
            border(buffer + row * stride + 3 * x);
    };
    borderRow(0);
    // The columns that come from the surface: all but the outermost of the narrower picture.
    const int inner = std::max(0, std::min(width, surfaceWidth) - 2);
    for (int row = 1; row <= height - 2; ++row) {
        r1 = (r1 + 1) % 256;
        uint8_t* out = buffer + row * stride;
        // Rows counted from the top, so the picture keeps its top edge.
        const int y = height - 1 - row;
        // from = row - (height - surfaceHeight). With height 10 and surfaceHeight 6, rows 1 to 3
        // give -3 to -1 and become all border, and row 4 takes surface row 0.
        const int from = surfaceHeight - 1 - y;
        const bool inside = from >= 0 && from < surfaceHeight;
        if (!inside) {
            borderRow(row);
            continue;
        }
        // With width 8 and surfaceWidth 6, inner is 4: surface columns 1 to 4 fill frame columns 1
        // to 4, and columns 0 and 5 to 7 become border.
        if (inner > 0)
            std::memcpy(out + 3, surface + size_t(from) * surfaceWidth * 3 + 3, size_t(inner) * 3);
        // Only the pixels beside the copied ones: column 0 and those right of them.
        border(out);
        for (int x = inner + 1; x < width; ++x)
            border(out + 3 * x);
    }
    // A frame one row high had its only row drawn by borderRow(0).
    if (height >= 2) borderRow(height - 1);
}

} // namespace TaloPublic
