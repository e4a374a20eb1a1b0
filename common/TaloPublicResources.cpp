/*
 * Builds the resource lists by scanning folders and sorting each file into a list by its
 * extension. The scan's frame and transition lists are swapped through a file-level target, which
 * the resource panel's folder scans point at the alternative lists only while they run. The random
 * pickers read these lists together with the active flags. The file also names temporary composed
 * pictures and converts between milliseconds and ruler units, recording the scale in
 * PixelsPerSecond.
 */
#include "TaloPublicResources.h"

#include "TaloPublic.h"

#include "Leftovers.h"
#include "Paths.h"
#include "ZonFiles.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace TaloPublic {

std::vector<std::string> FrameListH, FrameListS, PictureList, MaskListH, MaskListS;
std::vector<std::string> ExchangeList, AnimateList;
std::vector<std::string> AltFrameListH, AltFrameListS, AltExchangeList;
// Updated by every MsToUnits and UnitsToMs call from the current ruler unit.
float PixelsPerSecond = 0;

namespace {

// The lists a scan fills with frames and transitions: the main ones, or while a folder scan of
// the resource panel runs, the alternative ones.
struct TScanTargets {
    std::vector<std::string>* FramesH = &FrameListH;
    std::vector<std::string>* FramesS = &FrameListS;
    std::vector<std::string>* Exchanges = &ExchangeList;
};
// Point at the main lists except inside a TScopedTargets lifetime.
TScanTargets targets;

class TScopedTargets {
public:
    // The old targets are restored when the scope ends, whichever way the scan leaves it.
    explicit TScopedTargets(const TScanTargets& scoped) : saved_(targets) { targets = scoped; }
    ~TScopedTargets() { targets = saved_; }

private:
    TScanTargets saved_;
};

// Takes the upper-case extension with its dot; a file of any other extension is counted by
// ScanFolder but listed nowhere.
std::vector<std::string>* ListForExtension(const std::string& upperExt) {
    if (upperExt == ".BMP" || upperExt == ".JPG") return &PictureList;
    if (upperExt == ".HFM") return targets.FramesH;
    if (upperExt == ".SFM") return targets.FramesS;
    if (upperExt == ".HO") return &MaskListH;
    if (upperExt == ".SO") return &MaskListS;
    if (upperExt == ".EXC") return targets.Exchanges;
    if (upperExt == ".ANI") return &AnimateList;
    return nullptr;
}

// Entries of a folder in name order, so that a scan gives the same lists on every machine.
std::vector<fs::directory_entry> SortedEntries(const std::string& folder) {
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    // An error stops the listing, so a missing or unreadable folder gives no entries.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(*it);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.path().filename() < b.path().filename();
    });
    return entries;
}

bool IsHidden(const fs::path& path) {
    // Names beginning with a dot count as hidden.
    return path.filename().string().rfind('.', 0) == 0;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The <= also takes the text after the last newline; CR LF endings are trimmed and empty lines
    // dropped, so "a\r\n\r\nb" gives {"a", "b"}.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::string ExistingFolder(const std::string& folder) {
    std::string found = talo::FindExistingFile(folder);
    std::error_code error;
    // A path that exists but is not a folder gives "".
    return !found.empty() && fs::is_directory(found, error) ? found : "";
}

// Scans each existing folder named by a line of `folders`, or `fallback` when there are none.
void ScanFolders(const std::string& folders, const std::string& fallback, const char* mask) {
    if (folders.empty()) {
        // The fallback is used only when no folders are set; if every set folder is missing,
        // nothing is scanned.
        ScanTree(fallback, mask, true, true);
        return;
    }
    for (const std::string& line : Lines(folders)) {
        if (std::string found = ExistingFolder(line); !found.empty())
            ScanTree(found, mask, true, true);
    }
}

const std::string& RandomEntry(const std::vector<std::string>& list) {
    // The list must not be empty: Random(n) returns 0 to n - 1.
    return list[static_cast<size_t>(Random(static_cast<int>(list.size())))];
}

// The timeline scale as a fraction of pixels over seconds, so that conversions round exactly.
struct TScale {
    int64_t Pixels, Seconds;
};

// Pixels per second for each ruler unit; unit 3 (one frame) and any out-of-range value use one
// pixel per frame.
TScale RulerScale() {
    switch (RulerUnit) {
    case 1:
        return {10, 1};
    case 2:
        return {20, 1};
    case 4:
        return {1, 1};
    case 5:
        return {1, 10};
    default:
        return {AviFrameRate, 1};
    }
}

// numerator / denominator (denominator > 0) to the nearest integer, halves to the even one.
int64_t RoundedQuotient(int64_t numerator, int64_t denominator) {
    int64_t quotient = numerator / denominator;
    int64_t remainder = numerator % denominator;
    if (remainder < 0) {
        remainder += denominator;
        --quotient;
    }
    // Halves round to even: 7/2 gives 4, 5/2 gives 2, and -7/2 gives -4.
    if (2 * remainder > denominator || (2 * remainder == denominator && quotient % 2 != 0))
        ++quotient;
    return quotient;
}

} // namespace

// The mask is ignored and files are listed by extension; the count includes files that fit no
// list.
int ScanFolder(const std::string& folder, const std::string& /*mask*/, bool withPath) {
    std::string prefix = withPath ? ZonFiles::AddBackslash(folder) : "";
    int count = 0;
    for (const fs::directory_entry& entry : SortedEntries(folder)) {
        std::error_code error;
        if (!entry.is_regular_file(error)) continue;
        ++count;
        std::string name = entry.path().filename().string();
        if (auto* list = ListForExtension(ZonFiles::UpperExt(name))) list->push_back(prefix + name);
    }
    return count;
}

int ScanTree(const std::string& folder, const std::string& mask, bool withPath, bool recursive) {
    int count = ScanFolder(folder, mask, withPath);
    if (!recursive) return count;
    for (const fs::directory_entry& entry : SortedEntries(folder)) {
        std::error_code error;
        // Links to folders are not followed: they can make a loop.
        if (entry.is_symlink(error) || !entry.is_directory(error) || IsHidden(entry.path()))
            continue;
        count += ScanTree(entry.path().string(), mask, withPath, recursive);
    }
    return count;
}

void ScanResources() {
    // The alternative lists are cleared too, so a rescan drops any panel folder scan.
    for (auto* list :
         {&FrameListH, &FrameListS, &PictureList, &MaskListH, &MaskListS, &ExchangeList,
          &AnimateList, &AltFrameListH, &AltFrameListS, &AltExchangeList})
        list->clear();
    ScanFolders(AutoFmDirectory, FrameDirectory, "*.Hfm;*.Sfm;*.So;*.Ho;*.bmp;*.jpg;");
    ScanFolders(AutoExcDirectory, ExchangeDirectory, "*.Exc;");
}

void ScanFrameFolder(const std::string& folder) {
    AltFrameListH.clear();
    AltFrameListS.clear();
    std::string found = ExistingFolder(folder);
    if (found.empty()) return;
    // Only the frame lists are redirected; pictures, masks, decorations and transitions found here
    // still go to the main lists.
    TScopedTargets scoped({&AltFrameListH, &AltFrameListS, &ExchangeList});
    ScanTree(found, "*.Hfm;*.Sfm;", true, true);
}

void ScanExchangeFolder(const std::string& folder) {
    AltExchangeList.clear();
    std::string found = ExistingFolder(folder);
    if (found.empty()) return;
    // Only the transition list is redirected; anything else found goes to the main lists.
    TScopedTargets scoped({&FrameListH, &FrameListS, &AltExchangeList});
    ScanTree(found, "*.Exc;", true, true);
}

void RandomFrameFile(bool landscape, std::string& frame, std::string& mask) {
    const auto& altFrames = landscape ? AltFrameListH : AltFrameListS;
    const auto& frames = landscape ? FrameListH : FrameListS;
    const auto& masks = landscape ? MaskListH : MaskListS;
    frame.clear();
    mask.clear();
    // While alternative frames are active, an empty alternative list gives empty names, with no
    // fall back to the main lists.
    if (AltFramesActive) {
        if (!altFrames.empty()) frame = mask = RandomEntry(altFrames);
    } else if (!frames.empty()) {
        // A frame file holds its picture and its mask.
        frame = mask = RandomEntry(frames);
    } else if (!masks.empty() && !PictureList.empty()) {
        // Picture and mask are picked independently of each other.
        frame = RandomEntry(PictureList);
        mask = RandomEntry(masks);
    }
}

std::string RandomExchangeFile() {
    const auto& list = AltExchangesActive ? AltExchangeList : ExchangeList;
    return list.empty() ? "" : RandomEntry(list);
}

std::string NewTempBmpName() {
    std::error_code error;
    // A creation failure is not reported; the write check below decides which folder is used.
    fs::create_directories(TempDirectory, error);
    // A temporary folder the user cannot write to (a shared or read-only program folder) is
    // replaced by the user's own one.
    std::string folder = TempDirectory;
    if (::access(folder.c_str(), W_OK) != 0) {
        folder = talo::UserDataFolder() + "temp";
        fs::create_directories(folder, error);
    }
    // What a killed run leaves of them is removed at the next start.
    talo::RecordComposedPictures(folder);
    std::string name =
        ZonFiles::AddBackslash(folder) + talo::ComposedPictureName(TempPictureCounter);
    // Each call gets a new number, so names within a run never repeat.
    ++TempPictureCounter;
    return name;
}

int MsToUnits(int ms) {
    TScale s = RulerScale();
    PixelsPerSecond = static_cast<float>(s.Pixels) / static_cast<float>(s.Seconds);
    // Example: at unit 1 (10 px/s), 1250 ms gives 12.5, which rounds to 12.
    return static_cast<int>(RoundedQuotient(int64_t{ms} * s.Pixels, 1000 * s.Seconds));
}

int UnitsToMs(int pixels) {
    TScale s = RulerScale();
    PixelsPerSecond = static_cast<float>(s.Pixels) / static_cast<float>(s.Seconds);
    // Guards the division when the frame rate is 0 or negative.
    if (s.Pixels <= 0) return 0;
    // Example: 12 units at 10 px/s give 1200 ms.
    return static_cast<int>(RoundedQuotient(int64_t{pixels} * 1000 * s.Seconds, s.Pixels));
}

std::string TwoDigits(int n) {
    // Meant for 0 to 99: 7 gives "07".
    return std::to_string(n / 10) + std::to_string(n % 10);
}

std::string FormatTime(int ms) {
    // Minutes, seconds and tenths: 75432 ms gives "1:15.4".
    return std::to_string(ms / 60000) + ":" + TwoDigits(ms / 1000 % 60) + "." +
           std::to_string(ms % 1000 / 100);
}

} // namespace TaloPublic
