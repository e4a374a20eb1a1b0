/*
 * Stores and reuses the browsers' painted pages. Free functions build a record (signature, body
 * and page path between fixed markers), find a record in the cache text, and read and write the
 * cache file as a counter, a byte length and the text. TTaloBrowserCache builds on them: TryCache
 * looks a page up, SavePage replaces a record and writes a new numbered page bitmap, and
 * CleanCache deletes page files no record names. TryCache, SavePage and CleanCache each reread the
 * cache file from disk, and every deletion passes IsOwnPageFile first.
 */
#include "TaloBrowserCache.h"

#include "BmpFile.h"
#include "Log.h"
#include "Paths.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>

namespace fs = std::filesystem;

namespace TaloBrowser {

namespace {

// The markers are searched as plain substrings by FindRecord, PageFileOf and CleanCache, so their
// exact text is part of the file format.
constexpr const char* InfoStart = "[Info---->";
constexpr const char* InfoEnd = "<----Info]";
constexpr const char* PageStart = "[BmpFile--->";
constexpr const char* PageEnd = "<---BmpFile]";

bool IsFolder(const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::is_directory(fs::path(path), error);
}

std::string WithSeparator(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

} // namespace

// FindRecord looks for this text right after InfoStart, so records differ only by folder, mask and
// mode; folder "a/", mask ".BMP" and mode 1 give
// "[dir--->a/|-mask->.BMP<-mask-|-BrowMode->1<-BrowMode-|<---dir]".
std::string CacheSignature(const std::string& folder, const std::string& upperMask, int mode) {
    return "[dir--->" + folder + "|-mask->" + upperMask + "<-mask-|-BrowMode->" +
           std::to_string(mode) + "<-BrowMode-|" + "<---dir]";
}

// Each entry adds "[name;time;size]", so a change in any listed file's name, time or size, in the
// picture size, tile, form colour or length setting gives a different body and TryCache misses;
// null Entries gives an empty list.
std::string CacheBody(const TPageContent& content) {
    std::string body = "[s--->";
    if (content.Entries)
        for (const TTaloFileInfo& e : *content.Entries)
            body +=
                "[" + e.Name + ";" + std::to_string(e.Time) + ";" + std::to_string(e.Size) + "]";
    body +=
        "<---s][Size--->" + std::to_string(content.Width) + ";" + std::to_string(content.Height);
    body += "<---Size][BackBmp--->" + content.TileFile;
    body += "<---BackBmp][BackColor--->" + std::to_string(content.FormColor);
    body += "<---BackColor][BrowMediaLength-->" + std::string(content.MediaLength ? "1" : "0") +
            "<--BrowMediaLength]";
    return body;
}

std::string CacheRecord(const std::string& signature, const std::string& body,
                        const std::string& pageFile) {
    return InfoStart + signature + body + PageStart + pageFile + PageEnd + InfoEnd;
}

TRecordSpan FindRecord(const std::string& text, const std::string& signature) {
    TRecordSpan span;
    const size_t start = text.find(InfoStart + signature);
    if (start == std::string::npos) return span;
    // The end marker is searched from this record's start, so it is this record's own end; with no
    // end marker the span runs to the end of the text.
    const size_t end = text.find(InfoEnd, start);
    span.Start = start;
    // For "xx[Info---->S…<----Info]" the span starts at 2 and its length takes in the whole end
    // marker.
    span.Length =
        (end == std::string::npos ? text.size() : end + std::string(InfoEnd).size()) - start;
    return span;
}

// Empty when either page marker is missing; DeleteOwnPage then does nothing.
std::string PageFileOf(const std::string& record) {
    const size_t start = record.find(PageStart);
    if (start == std::string::npos) return "";
    const size_t from = start + std::string(PageStart).size();
    const size_t end = record.find(PageEnd, from);
    if (end == std::string::npos) return "";
    return record.substr(from, end - from);
}

// Both sides are made canonical so that "a/./b" and "a/b" compare equal; weakly_canonical works
// even when the file itself no longer exists.
bool IsOwnPageFile(const std::string& cacheFolder, const std::string& path) {
    const fs::path file(path);
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(fs::path(cacheFolder), error);
    if (error) return false;
    const fs::path parent = fs::weakly_canonical(file.parent_path(), error);
    if (error || parent != folder) return false;
    const std::string name = file.filename().string();
    // The name needs at least one character before ".obl", compared without case: "7.OBL" passes,
    // ".obl" fails.
    if (name.size() < 5 || talo::AsciiUpper(name.substr(name.size() - 4)) != ".OBL") return false;
    // Everything before the extension must be ASCII digits, the form of the names SavePage makes
    // from its counter.
    return std::all_of(name.begin(), name.end() - 4,
                       [](unsigned char c) { return std::isdigit(c); });
}

// Reads into a local value and assigns only on success, so a failed read leaves `cache` unchanged.
// The length is checked against MaxCacheText and the bytes left before any allocation, so a
// damaged length cannot make it allocate a huge text.
bool ReadCache(ZonFiles::TStream& stream, TCacheFile& cache) {
    TCacheFile read;
    read.Counter = ZonFiles::ReadInteger(stream);
    const int32_t length = ZonFiles::ReadInteger(stream);
    if (!stream.ok() || length < 0 || length > MaxCacheText || length > stream.Remaining())
        return false;
    read.Text.resize(size_t(length));
    if (length > 0) stream.Read(read.Text.data(), size_t(length));
    // A negative counter counts as damage too, since SavePage numbers its pages from it.
    if (!stream.ok() || read.Counter < 0) return false;
    cache = std::move(read);
    return true;
}

// The same layout as ReadCache: counter, byte length, then the raw text with no terminator; a
// failed write only marks the stream, for the caller to test.
void WriteCache(ZonFiles::TStream& stream, const TCacheFile& cache) {
    ZonFiles::WriteInteger(stream, cache.Counter);
    ZonFiles::WriteInteger(stream, int32_t(cache.Text.size()));
    stream.Write(cache.Text.data(), cache.Text.size());
}

// A file that does not open gives the empty cache silently; only a file that opened but did not
// read back is logged.
TCacheFile ReadCacheFile(const std::string& path) {
    TCacheFile cache;
    ZonFiles::TStreamReader in(path);
    if (!in.ok()) return cache;
    if (!ReadCache(in, cache)) {
        talo::LogLine("media browser: damaged cache file " + path + " is started anew");
        return TCacheFile{};
    }
    return cache;
}

// Written to a temporary file first, so when Commit fails the old cache file stays as it was.
bool WriteCacheFile(const std::string& path, const TCacheFile& cache) {
    ZonFiles::TSafeFileWriter out(path);
    WriteCache(out, cache);
    return out.Commit();
}

// The folder is chosen once; WithSeparator makes folder_ end in '/', so the cache file and page
// names are simply appended to it.
TTaloBrowserCache::TTaloBrowserCache(const std::string& tempFolder,
                                     const std::string& programFolder)
    : folder_(WithSeparator(IsFolder(tempFolder) ? tempFolder : programFolder)),
      file_(folder_ + CacheFileName) {}

// Page paths come from the cache text, which may be damaged, so deletion is limited to numbered
// pages in this folder; a failed remove is ignored.
void TTaloBrowserCache::DeleteOwnPage(const std::string& path) const {
    if (path.empty()) return;
    if (!IsOwnPageFile(folder_, path)) {
        talo::LogLine("media browser: cache names a foreign file, left alone: " + path);
        return;
    }
    std::error_code error;
    fs::remove(fs::path(path), error);
}

// The record must contain the whole current body. A record whose body is stale loses its page file
// here, but the record stays in the text until SavePage replaces it.
std::optional<talo::TBitmap> TTaloBrowserCache::TryCache(const std::string& signature,
                                                         const std::string& body) {
    const TCacheFile cache = ReadCacheFile(file_);
    const TRecordSpan span = FindRecord(cache.Text, signature);
    if (!span.Found()) return std::nullopt;
    const std::string record = cache.Text.substr(span.Start, span.Length);
    const std::string page = PageFileOf(record);
    if (record.find(body) == std::string::npos) {
        DeleteOwnPage(page);
        return std::nullopt;
    }
    // Only our own page files are shown, so a foreign cache cannot show any picture.
    if (!IsOwnPageFile(folder_, page)) return std::nullopt;
    talo::TBitmap picture;
    // A page that does not load, or loads empty, counts as a miss.
    if (!ZonFiles::LoadBmpFile(page, picture) || picture.Empty()) return std::nullopt;
    return picture;
}

bool TTaloBrowserCache::SavePage(const std::string& signature, const std::string& body,
                                 const talo::TBitmap& page) {
    // Order: remove the old record and its page and write the file, then raise the counter, add
    // the new record in memory, save the page bitmap, and only then write the cache. If the page
    // save fails the function returns before that last write, so no record names the missing page.
    TCacheFile cache = ReadCacheFile(file_);
    const TRecordSpan span = FindRecord(cache.Text, signature);
    if (span.Found()) {
        DeleteOwnPage(PageFileOf(cache.Text.substr(span.Start, span.Length)));
        cache.Text.erase(span.Start, span.Length);
        WriteCacheFile(file_, cache);
    }
    // The counter starts again rather than overflow; a reused number replaces that page.
    cache.Counter = cache.Counter < INT32_MAX ? cache.Counter + 1 : 1;
    // A counter of 41 gives the page "<folder>42.obl".
    const std::string pageFile = folder_ + std::to_string(cache.Counter) + ".obl";
    cache.Text += CacheRecord(signature, body, pageFile);
    if (!ZonFiles::SaveBmpFile(pageFile, page)) return false;
    return WriteCacheFile(file_, cache);
}

// The paths are collected first and removed afterwards, so the folder is not changed while it is
// walked.
void TTaloBrowserCache::CleanCache() {
    const TCacheFile cache = ReadCacheFile(file_);
    std::error_code error;
    std::vector<std::string> unused;
    for (fs::directory_iterator it(fs::path(folder_), error), end; !error && it != end;
         it.increment(error)) {
        const std::string path = it->path().string();
        const std::string name = it->path().filename().string();
        // The cache file itself and any file IsOwnPageFile refuses are never removed.
        if (name == CacheFileName || !IsOwnPageFile(folder_, path)) continue;
        // The whole page path as a record names it, so "1.obl" is not kept by "11.obl".
        if (cache.Text.find(folder_ + name + PageEnd) == std::string::npos) unused.push_back(path);
    }
    for (const std::string& path : unused)
        fs::remove(fs::path(path), error);
}

} // namespace TaloBrowser
