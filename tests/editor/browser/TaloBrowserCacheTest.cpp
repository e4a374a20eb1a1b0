/*
 * Tests the media browser's page cache. Signatures, bodies and records are built as bracketed
 * text, and FindRecord locates a record by its full signature. TTaloBrowserCache saves each page
 * as a numbered .obl file named in a record, and TryCache returns the page only when both
 * signature and body match, dropping a stale page when they don't. IsOwnPageFile decides which
 * files the cache may delete. The later tests feed damaged cache files and check that nothing
 * outside the cache folder is ever deleted.
 */
#include "TaloBrowserCache.h"

#include "BmpFile.h"
#include "TestPictures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using namespace TaloBrowser;

// An 8 × 6 bitmap of one colour, so two pages compare equal only when their colours match.
talo::TBitmap Page(uint32_t colour) {
    talo::TBitmap page(8, 6);
    page.Fill(colour);
    return page;
}

TEST(TaloBrowserCache, RecordPieces) {
    const std::vector<TTaloFileInfo> entries = {{"a.bmp", ".bmp", 7, 70}, {"b.jpg", ".jpg", 8, 80}};
    TPageContent content{&entries, 240, 300, "/skin/23.bmp", 0xECC6A2, true};
    const std::string signature = CacheSignature("/photos", ".BMP;.JPG", 2);
    EXPECT_EQ(signature,
              "[dir--->/photos|-mask->.BMP;.JPG<-mask-|-BrowMode->2<-BrowMode-|<---dir]");
    // The colour 0xECC6A2 is written in decimal: 236·65536 + 198·256 + 162 = 15517346. The final
    // true is written as 1.
    EXPECT_EQ(CacheBody(content), "[s--->[a.bmp;7;70][b.jpg;8;80]<---s][Size--->240;300<---Size]"
                                  "[BackBmp--->/skin/23.bmp<---BackBmp][BackColor--->15517346"
                                  "<---BackColor][BrowMediaLength-->1<--BrowMediaLength]");
    const std::string record = CacheRecord(signature, "BODY", "/t/3.obl");
    EXPECT_EQ(record, "[Info---->" + signature + "BODY[BmpFile--->/t/3.obl<---BmpFile]<----Info]");
    // Junk comes before the record and a second record follows it, so FindRecord has to find the
    // match inside the text by its whole signature rather than read from the start.
    const std::string text = "junk" + record + CacheRecord("[dir--->x", "B2", "/t/4.obl");
    const TRecordSpan span = FindRecord(text, signature);
    ASSERT_TRUE(span.Found());
    EXPECT_EQ(text.substr(span.Start, span.Length), record);
    EXPECT_EQ(PageFileOf(record), "/t/3.obl");
    // The mask ".BMP" is shorter than ".BMP;.JPG", so a partial signature must not match.
    EXPECT_FALSE(FindRecord(text, CacheSignature("/photos", ".BMP", 2)).Found());
}

TEST(TaloBrowserCache, OnlyOwnNumberedPagesAreDeletable) {
    testpictures::TTempFolder folder;
    const std::string cache = folder / "";
    const struct {
        std::string path;
        bool own;
    } cases[] = {
        {cache + "12.obl", true},     {cache + "12.OBL", true}, {cache + "OldFile.obl", false},
        {cache + "x12.obl", false},   {cache + ".obl", false},  {cache + "sub/12.obl", false},
        {cache + "../12.obl", false}, {"/etc/passwd", false},   {cache + "12.bmp", false},
    };
    // Only a stem of digits with an .obl extension, in either case, lying directly in the cache
    // folder counts as the cache's own. The cache file, prefixed or empty stems, subfolders,
    // parent steps, outside paths and other extensions are all refused.
    for (const auto& c : cases)
        EXPECT_EQ(IsOwnPageFile(cache, c.path), c.own) << c.path;
}

TEST(TaloBrowserCache, SaveReplacesAndReuses) {
    testpictures::TTempFolder folder;
    TTaloBrowserCache cache(folder / "", "/nonexistent");
    EXPECT_EQ(cache.Folder(), folder / "");
    const std::string sig = CacheSignature("/p", ".BMP", 2);
    EXPECT_FALSE(cache.TryCache(sig, "body1").has_value()); // no cache file yet
    ASSERT_TRUE(cache.SavePage(sig, "body1", Page(0x0000FF)));
    // The first save takes number 1 from the counter.
    EXPECT_TRUE(fs::exists(folder / "1.obl"));
    auto page = cache.TryCache(sig, "body1");
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(*page, Page(0x0000FF));
    // Another body: the old page goes.
    EXPECT_FALSE(cache.TryCache(sig, "body2").has_value());
    EXPECT_FALSE(fs::exists(folder / "1.obl"));
    ASSERT_TRUE(cache.SavePage(sig, "body2", Page(0x00FF00)));
    // The counter goes on to 2 rather than reusing the freed 1.
    EXPECT_TRUE(fs::exists(folder / "2.obl"));
    const TCacheFile file = ReadCacheFile(cache.FilePath());
    EXPECT_EQ(file.Counter, 2);
    EXPECT_EQ(file.Text, CacheRecord(sig, "body2", folder / "2.obl")); // one record per signature
}

TEST(TaloBrowserCache, ForeignPageNamesAreLeftAlone) {
    testpictures::TTempFolder folder, outside;
    const std::string victim = outside / "precious.bmp";
    ASSERT_TRUE(ZonFiles::SaveBmpFile(victim, Page(0xFFFFFF)));
    const std::string sig = CacheSignature("/p", ".BMP", 2);
    // A planted record naming a file outside the cache folder, with counter 5.
    TCacheFile planted{5, CacheRecord(sig, "old body", victim)};
    ASSERT_TRUE(WriteCacheFile(folder / CacheFileName, planted));
    TTaloBrowserCache cache(folder / "", "");
    EXPECT_FALSE(cache.TryCache(sig, "old body").has_value()); // never shown either
    EXPECT_FALSE(cache.TryCache(sig, "new body").has_value());
    ASSERT_TRUE(cache.SavePage(sig, "new body", Page(0)));
    EXPECT_TRUE(fs::exists(victim));
}

TEST(TaloBrowserCache, LongTextRoundTrips) {
    testpictures::TTempFolder folder;
    // A text of 70003 characters, past 64 KiB, must come back whole along with its counter.
    TCacheFile cache{9, std::string(70000, 'x') + "end"};
    ASSERT_TRUE(WriteCacheFile(folder / CacheFileName, cache));
    const TCacheFile read = ReadCacheFile(folder / CacheFileName);
    EXPECT_EQ(read.Counter, 9);
    EXPECT_EQ(read.Text, cache.Text);
}

TEST(TaloBrowserCache, CleanKeepsNamedPagesAndTheCacheFile) {
    testpictures::TTempFolder folder;
    TTaloBrowserCache cache(folder / "", "");
    const std::string sig = CacheSignature("/p", ".BMP", 2);
    ASSERT_TRUE(cache.SavePage(sig, "b", Page(0)));                    // 1.obl, named
    ASSERT_TRUE(ZonFiles::SaveBmpFile(folder / "11.obl", Page(0)));    // not named
    ASSERT_TRUE(ZonFiles::SaveBmpFile(folder / "notes.obl", Page(0))); // not ours
    // Deletes the numbered page that no record names and keeps notes.obl, which IsOwnPageFile
    // refuses.
    cache.CleanCache();
    EXPECT_TRUE(fs::exists(folder / "1.obl"));
    EXPECT_TRUE(fs::exists(folder / CacheFileName));
    EXPECT_FALSE(fs::exists(folder / "11.obl"));
    EXPECT_TRUE(fs::exists(folder / "notes.obl"));
}

// Serialises through an in-memory stream, so the variants start from exactly what WriteCache
// produces.
std::vector<uint8_t> Bytes(const TCacheFile& cache) {
    ZonFiles::TMemoryStream stream;
    WriteCache(stream, cache);
    return stream.Bytes();
}

// Damaged variants of a sound cache file naming a page outside the cache folder.
std::vector<std::vector<uint8_t>> DamagedVariants(const std::string& outsider) {
    const std::string sig = CacheSignature("/p", ".BMP", 2);
    const std::vector<uint8_t> good = Bytes({3, CacheRecord(sig, "b", outsider)});
    // The intact file, an empty one and a three-byte one.
    std::vector<std::vector<uint8_t>> corpus = {good, {}, {1, 0, 0}};
    // Truncations at 4, 7 and 8 bytes, at half the size, and one byte short.
    for (size_t cut : {4ul, 7ul, 8ul, good.size() / 2, good.size() - 1})
        corpus.emplace_back(good.begin(), good.begin() + cut);
    for (int32_t length : {-1, 0x7FFFFFFF, 1 << 30}) {
        std::vector<uint8_t> bad = good;
        // Bytes 4 to 7 are overwritten, in host byte order, with a length of -1, INT32_MAX or
        // 2^30.
        std::memcpy(bad.data() + 4, &length, 4);
        corpus.push_back(bad);
    }
    corpus.push_back(Bytes({-7, "[Info---->" + sig})); // negative counter, open record
    // A record that is never closed, naming the outside file.
    corpus.push_back(Bytes({1, "[Info---->" + sig + "[BmpFile--->" + outsider}));
    // A closed record whose page path steps out of the folder with "../".
    corpus.push_back(Bytes({1, CacheRecord(sig, "b", "../" + outsider)}));
    return corpus;
}

TEST(TaloBrowserCache, DamagedCacheFilesDeleteNothingOutside) {
    testpictures::TTempFolder cacheFolder, outside;
    const std::string outsider = outside / "keep.obl";
    talo::TBitmap page(4, 4);
    ASSERT_TRUE(ZonFiles::SaveBmpFile(outsider, page));
    const std::string sig = CacheSignature("/p", ".BMP", 2);
    for (const auto& bytes : DamagedVariants(outsider)) {
        {
            // Truncation stops bytes of the previous, longer variant from surviving. The block
            // closes the stream before the cache reads the file.
            std::ofstream file(cacheFolder / CacheFileName, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        TTaloBrowserCache cache(cacheFolder / "", "");
        // This fails even for the intact variant, because its page lies outside the cache folder.
        EXPECT_FALSE(cache.TryCache(sig, "b").has_value());
        EXPECT_FALSE(cache.TryCache(sig, "other").has_value());
        // Saving must still succeed, rewriting the cache file over the damaged one.
        EXPECT_TRUE(cache.SavePage(sig, "other", page));
        cache.CleanCache();
        EXPECT_TRUE(fs::exists(outsider)) << bytes.size();
        // The cache is whole again afterwards.
        EXPECT_TRUE(cache.TryCache(sig, "other").has_value());
    }
}

TEST(TaloBrowserCache, CounterAtItsLimitStartsAgain) {
    testpictures::TTempFolder folder;
    // A counter already at INT32_MAX, with no records.
    ASSERT_TRUE(WriteCacheFile(folder / CacheFileName, {INT32_MAX, ""}));
    TTaloBrowserCache cache(folder / "", "");
    const std::string sig = CacheSignature("/p", ".BMP", 2);
    ASSERT_TRUE(cache.SavePage(sig, "b", Page(0x123456)));
    // The next save wraps the counter back to 1 rather than overflowing past INT32_MAX.
    EXPECT_EQ(ReadCacheFile(folder / CacheFileName).Counter, 1);
    EXPECT_TRUE(fs::exists(folder / "1.obl"));
    EXPECT_TRUE(cache.TryCache(sig, "b").has_value());
}

} // namespace
