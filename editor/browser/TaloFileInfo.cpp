/*
 * Decides which files a browser lists. MaskTakes tests an extension against the mask, AddEntry
 * applies the MaxEntries limit and keeps sorted order, and ListFolder walks one folder level,
 * stats each file that matches and passes it to AddEntry until the listing overflows.
 */
#include "TaloFileInfo.h"

#include "Paths.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace TaloBrowser {

std::string TooManyFilesText() {
    return "最多只能浏览" + std::to_string(MaxEntries) + "个文件\n\r请将文件分开目录保存";
}

bool MaskTakes(const std::string& upperMask, const std::string& extension) {
    // An empty extension would be "found" at the start of every mask.
    if (extension.empty() || extension == ".") return false;
    return upperMask.find(talo::AsciiUpper(extension)) != std::string::npos;
}

bool IsStripFile(const std::string& extension) {
    const std::string upper = talo::AsciiUpper(extension);
    return upper == ".EXC" || upper == ".ANI" || upper == ".FNI";
}

// Sorted insertion searches from the end for the last name that is not greater, so equal names
// keep the order they came in; "b.bmp" added to "A.bmp", "C.bmp" lands between them.
bool AddEntry(TListing& listing, TTaloFileInfo entry, const std::string& upperMask, bool sorted) {
    if (!MaskTakes(upperMask, entry.Extension)) return false;
    if (int(listing.Entries.size()) >= MaxEntries) {
        listing.Overflow = true;
        return false;
    }
    if (IsStripFile(entry.Extension)) listing.HasStripFiles = true;
    auto& entries = listing.Entries;
    if (!sorted) {
        entries.push_back(std::move(entry));
        return true;
    }
    const std::string name = talo::AsciiUpper(entry.Name);
    auto at = std::find_if(entries.rbegin(), entries.rend(), [&](const TTaloFileInfo& e) {
        return talo::AsciiUpper(e.Name) <= name;
    });
    entries.insert(at.base(), std::move(entry));
    return true;
}

// Time and size are cut to 32 bits, as the listing stores them; when stat fails the outputs are
// left unchanged, which is 0 for a new entry.
bool StatFile(const std::string& path, int32_t& time, int32_t& size) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    time = static_cast<int32_t>(info.st_mtime);
    size = static_cast<int32_t>(info.st_size);
    return true;
}

TListing ListFolder(const std::string& folder, const std::string& upperMask, bool sorted) {
    TListing listing;
    std::error_code error;
    for (fs::directory_iterator it(fs::path(folder), error), end; !error && it != end;
         it.increment(error)) {
        std::error_code typeError;
        // Sub-folders, and entries whose type cannot be read, are skipped.
        if (!it->is_regular_file(typeError)) continue;
        TTaloFileInfo entry;
        entry.Name = it->path().filename().string();
        entry.Extension = talo::ExtractFileExt(entry.Name);
        if (!MaskTakes(upperMask, entry.Extension)) continue;
        StatFile(it->path().string(), entry.Time, entry.Size);
        // The mask was already tested, so a false here is almost always overflow, which ends the
        // walk at the first matching file past the limit.
        if (!AddEntry(listing, std::move(entry), upperMask, sorted) && listing.Overflow) break;
    }
    return listing;
}

} // namespace TaloBrowser
