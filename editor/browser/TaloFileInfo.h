// TTaloFileInfo and the media browser's listing: which files of a folder an extension mask
// takes, in which order, and the limit of 1024 entries a browser shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TTaloFileInfo {
    std::string Name;      // relative to the browser folder; a full path without folder
    std::string Extension; // with its dot, as the file has it
    int32_t Time = 0;      // the file's modification time (seconds), 0 for listed names
    int32_t Size = 0;      // bytes, 0 for listed names
    int32_t Length = 0;    // play length in ms when lengths are shown
    bool operator==(const TTaloFileInfo&) const = default;
};

namespace TaloBrowser {

constexpr int MaxEntries = 1024;

// The message when a folder holds more matching files than a browser shows.
std::string TooManyFilesText();

// Whether an upper-case mask (".BMP;.JPG") takes a file with this extension: its upper-case
// form occurs anywhere in the mask, so ".MP" is taken by ".MP3"; no extension is never taken.
bool MaskTakes(const std::string& upperMask, const std::string& extension);

// True for ".Exc", ".Ani" and ".Fni" files, which are shown by their preview strips.
bool IsStripFile(const std::string& extension);

struct TListing {
    std::vector<TTaloFileInfo> Entries;
    bool HasStripFiles = false;
    bool Overflow = false; // a further matching file was left out
};

// Adds an entry the mask takes: sorted, after the last entry whose upper-case name is not
// greater; else at the end. False when the mask does not take it or the listing is full (then
// Overflow is set).
bool AddEntry(TListing& listing, TTaloFileInfo entry, const std::string& upperMask, bool sorted);

// The files of `folder` (hidden ones too, no sub-folders) that the mask takes; an empty
// listing for a folder that does not exist. Stops at MaxEntries with Overflow set.
TListing ListFolder(const std::string& folder, const std::string& upperMask, bool sorted);

// The file's size and modification time as the listing records them; false when missing.
bool StatFile(const std::string& path, int32_t& time, int32_t& size);

} // namespace TaloBrowser
