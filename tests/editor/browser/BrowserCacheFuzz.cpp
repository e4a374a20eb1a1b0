// The fuzz target of the media browser's cache reader: any bytes as "OldFile.obl". Built for
// libFuzzer with -DTALO_FUZZ_MAIN (the entry point only); here it also runs as a CTest test that
// replays a corpus of damaged cache files made below.
#include "TaloBrowserCache.h"

#include "BmpFile.h"
#include "TestPictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace TaloBrowser;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZonFiles::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    TCacheFile cache;
    if (!ReadCache(stream, cache)) return 0;
    const std::string sig = CacheSignature("/p", ".BMP", 2);
    const TRecordSpan span = FindRecord(cache.Text, sig);
    if (span.Found() && span.Start + span.Length <= cache.Text.size())
        IsOwnPageFile("/tmp/cache/", PageFileOf(cache.Text.substr(span.Start, span.Length)));
    return 0;
}

namespace {

std::vector<uint8_t> Bytes(const TCacheFile& cache) {
    ZonFiles::TMemoryStream stream;
    WriteCache(stream, cache);
    return stream.Bytes();
}

// Damaged variants of a sound cache file naming a page outside the cache folder.
std::vector<std::vector<uint8_t>> Corpus(const std::string& outsider) {
    const std::string sig = CacheSignature("/p", ".BMP", 2);
    const std::vector<uint8_t> good = Bytes({3, CacheRecord(sig, "b", outsider)});
    std::vector<std::vector<uint8_t>> corpus = {good, {}, {1, 0, 0}};
    for (size_t cut : {4ul, 7ul, 8ul, good.size() / 2, good.size() - 1})
        corpus.emplace_back(good.begin(), good.begin() + cut);
    for (int32_t length : {-1, 0x7FFFFFFF, 1 << 30}) {
        std::vector<uint8_t> bad = good;
        std::memcpy(bad.data() + 4, &length, 4);
        corpus.push_back(bad);
    }
    corpus.push_back(Bytes({-7, "[Info---->" + sig})); // negative counter, open record
    corpus.push_back(Bytes({1, "[Info---->" + sig + "[BmpFile--->" + outsider}));
    corpus.push_back(Bytes({1, CacheRecord(sig, "b", "../" + outsider)}));
    return corpus;
}

TEST(BrowserCacheFuzz, DamagedCacheFilesDeleteNothingOutside) {
    testpictures::TTempFolder cacheFolder, outside;
    const std::string outsider = outside / "keep.obl";
    talo::TBitmap page(4, 4);
    ASSERT_TRUE(ZonFiles::SaveBmpFile(outsider, page));
    const std::string sig = CacheSignature("/p", ".BMP", 2);
    for (const auto& bytes : Corpus(outsider)) {
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        {
            std::ofstream file(cacheFolder / CacheFileName, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        TTaloBrowserCache cache(cacheFolder / "", "");
        EXPECT_FALSE(cache.TryCache(sig, "b").has_value());
        EXPECT_FALSE(cache.TryCache(sig, "other").has_value());
        EXPECT_TRUE(cache.SavePage(sig, "other", page));
        cache.CleanCache();
        EXPECT_TRUE(fs::exists(outsider)) << bytes.size();
        // The cache is whole again afterwards.
        EXPECT_TRUE(cache.TryCache(sig, "other").has_value());
    }
}

} // namespace
