// The media browsers' shared page cache: "OldFile.obl" holds a counter and a text of records,
// one per folder, mask and browse mode, each naming what its page showed and the page bitmap
// "<counter>.obl" beside it. A page is reused only when everything it shows is unchanged. The
// file is private to this program: its text has a 32-bit length, and only "<digits>.obl" files
// inside the cache folder are ever deleted, whatever a damaged or foreign cache file names.
#pragma once

#include "Bitmap.h"
#include "TaloFileInfo.h"
#include "ZonFiles.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TaloBrowser {

inline constexpr const char* CacheFileName = "OldFile.obl";
// A cache text longer than this is refused when read (a damaged length).
constexpr int64_t MaxCacheText = 64 * 1024 * 1024;

// "[dir--->" folder "|-mask->" mask "<-mask-|-BrowMode->" mode "<-BrowMode-|" "<---dir]"
std::string CacheSignature(const std::string& folder, const std::string& upperMask, int mode);

// What a page shows besides its signature.
struct TPageContent {
    const std::vector<TTaloFileInfo>* Entries = nullptr;
    int Width = 0, Height = 0;
    std::string TileFile;
    ZonFiles::TColor FormColor = 0;
    bool MediaLength = false;
};
// From "[s--->" to "<--BrowMediaLength]".
std::string CacheBody(const TPageContent& content);
std::string CacheRecord(const std::string& signature, const std::string& body,
                        const std::string& pageFile);

// The record of a signature in a cache text: from "[Info---->" + signature to the next
// "<----Info]" (inclusive); npos start when there is none.
struct TRecordSpan {
    size_t Start = std::string::npos, Length = 0;
    bool Found() const { return Start != std::string::npos; }
};
TRecordSpan FindRecord(const std::string& text, const std::string& signature);
// The page file a record names ("" when none).
std::string PageFileOf(const std::string& record);

// Whether `path` is a page file this cache may delete: "<digits>.obl" directly inside
// `cacheFolder`.
bool IsOwnPageFile(const std::string& cacheFolder, const std::string& path);

struct TCacheFile {
    int32_t Counter = 0;
    std::string Text;
};
// Reads a cache file; a missing or damaged one reads as counter 0 and an empty text.
TCacheFile ReadCacheFile(const std::string& path);
// Reads from a stream (the reader behind ReadCacheFile); false for a damaged stream.
bool ReadCache(ZonFiles::TStream& stream, TCacheFile& cache);
void WriteCache(ZonFiles::TStream& stream, const TCacheFile& cache);
// Replaces the cache file only when it was written completely.
bool WriteCacheFile(const std::string& path, const TCacheFile& cache);

// One browser's view of the shared cache.
class TTaloBrowserCache {
public:
    // The cache folder: `tempFolder` when it exists, else `programFolder`.
    TTaloBrowserCache(const std::string& tempFolder, const std::string& programFolder);

    const std::string& Folder() const { return folder_; }
    const std::string& FilePath() const { return file_; }

    // The page stored for this signature and body; none when there is no usable one. A record
    // whose body differs has its page file deleted.
    std::optional<talo::TBitmap> TryCache(const std::string& signature, const std::string& body);
    // Stores `page` as the new page of the signature, replacing the old record and page file.
    bool SavePage(const std::string& signature, const std::string& body, const talo::TBitmap& page);
    // Deletes the page files of the folder that the cache text no longer names.
    void CleanCache();

private:
    void DeleteOwnPage(const std::string& path) const;

    std::string folder_; // ends in '/'
    std::string file_;
};

} // namespace TaloBrowser
