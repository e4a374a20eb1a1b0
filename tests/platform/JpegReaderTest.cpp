#include "JpegReader.h"
#include "DecodeStop.h"
#include "DecodingAllowance.h"
#include "FlatJpeg.h"
#include "PeakMemory.h"
#include "TestPictures.h"

#include <array>
#include <ctime>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace talo;
using namespace testpictures;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A script of `count` scans (an even number, at least 8) as `jpegtran -scans` takes one: the DC
// of all three components in two passes, then the AC of each component in bands, each band in a
// first pass and a refining one.
std::vector<jpeg_scan_info> ManyScans(int count) {
    std::vector<jpeg_scan_info> scans = {{3, {0, 1, 2}, 0, 0, 0, 1}, {3, {0, 1, 2}, 0, 0, 1, 0}};
    const int bands = (count - 2) / 2;
    for (int c = 0; c < 3; ++c) {
        const int n = bands / 3 + (c < bands % 3 ? 1 : 0);
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < n; ++i)
                scans.push_back({1, {c}, 1 + i * 63 / n, (i + 1) * 63 / n, pass, 1 - pass});
    }
    return scans;
}

// The processor time this thread has spent, in seconds.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The least processor time of a few decodes of `path` at 1/2^`reduction`, whether it loads
// or not.
double DecodingSeconds(const std::string& path, int reduction) {
    double least = 1e9;
    for (int i = 0; i < 3; ++i) {
        TBitmap picture;
        const double start = ThreadSeconds();
        DecodeJpegFile(
            path, [=](int, int) { return reduction; }, picture);
        least = std::min(least, ThreadSeconds() - start);
    }
    return least;
}

// A JPEG of `width` x `height` pixels in patches side by side, each of the samples `patches`
// gives (the first `components` of them, in the colour space `space`), written as `setUp` sets
// the compressor after its defaults.
std::string PatchJpegBytes(int width, int height, int components, J_COLOR_SPACE space,
                           const std::vector<std::array<JSAMPLE, 4>>& patches,
                           const std::function<void(jpeg_compress_struct&)>& setUp) {
    return testpictures::CompressedJpegBytes([&](jpeg_compress_struct& info) {
        info.image_width = JDIMENSION(width);
        info.image_height = JDIMENSION(height);
        info.input_components = components;
        info.in_color_space = space;
        jpeg_set_defaults(&info);
        setUp(info);
        jpeg_start_compress(&info, TRUE);
        std::vector<JSAMPLE> row(size_t(width) * size_t(components));
        const int count = int(patches.size()), patch = (width + count - 1) / count;
        for (int x = 0; x < width; ++x)
            std::copy_n(patches[size_t(x / patch)].begin(), components,
                        row.begin() + x * components);
        while (info.next_scanline < info.image_height) {
            JSAMPROW line = row.data();
            jpeg_write_scanlines(&info, &line, 1);
        }
        jpeg_finish_compress(&info);
    });
}

// Inks (C, M, Y, K as they are stored) in patches, in CMYK or YCCK, with or without Adobe's
// marker.
std::string InkJpegBytes(int width, int height, const std::vector<std::array<JSAMPLE, 4>>& stored,
                         J_COLOR_SPACE space, bool adobeMarker) {
    return PatchJpegBytes(width, height, 4, JCS_CMYK, stored, [&](jpeg_compress_struct& info) {
        jpeg_set_colorspace(&info, space);
        info.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
        jpeg_set_quality(&info, 95, TRUE);
    });
}

} // namespace

TEST(JpegReader, DecodesAtTheChosenScale) {
    TTempFolder folder;
    const std::string path = folder / "q.jpg";
    WriteWithQt(Quadrants(256, 192), path, "JPG");
    const struct {
        int reduction, width, height;
    } cases[] = {{0, 256, 192}, {1, 128, 96}, {2, 64, 48}, {3, 32, 24}, // the decoder's scales
                 {5, 8, 6},     {6, 4, 3},    {9, 4, 3}, // beyond 1/8, rows averaged up to 1/64
                 {-1, 256, 192}};
    for (const auto& c : cases) {
        int seenWidth = 0, seenHeight = 0;
        TBitmap picture;
        auto choose = [&](int w, int h) {
            seenWidth = w, seenHeight = h;
            return c.reduction;
        };
        ASSERT_TRUE(DecodeJpegFile(path, choose, picture).Ok) << c.reduction;
        EXPECT_EQ(seenWidth, 256);
        EXPECT_EQ(seenHeight, 192);
        EXPECT_EQ(picture.Width(), c.width) << c.reduction;
        EXPECT_EQ(picture.Height(), c.height) << c.reduction;
        ExpectQuadrants(picture, 40);
        SaveOnFailure(picture, "jpeg-scale-" + std::to_string(c.reduction));
    }
}

TEST(JpegReader, DamagedOrForeignFilesFailWithoutHarm) {
    TTempFolder folder;
    WriteWithQt(Quadrants(32, 32), folder / "good.jpg", "JPG");
    const std::string good = ReadAll(folder / "good.jpg");
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"garbage after the start marker", std::string("\xFF\xD8\xFF\x17 not a jpeg at all", 22)},
        {"plain text", "hello"},
        {"empty", ""},
        {"header only", good.substr(0, 20)},
        {"every header, no picture data", HeadersOnly(good)},
        {"every header, no picture data, arithmetic-coded",
         HeadersOnly(FlatJpegBytes(32, 32, {TJpegCoding::Baseline, false, true}))},
    };
    for (const auto& c : cases) {
        WriteAll(folder / "bad.jpg", c.bytes);
        TBitmap picture(3, 3);
        picture.Fill(0x123456);
        const TJpegResult result = DecodeJpegFile(folder / "bad.jpg", nullptr, picture);
        EXPECT_FALSE(result.Ok) << c.name;
        EXPECT_FALSE(result.Error.empty()) << c.name;
        EXPECT_EQ(picture.Width(), 3) << c.name;
        EXPECT_EQ(picture.Pixel(1, 1), 0x123456u) << c.name;
    }
    TBitmap picture;
    EXPECT_FALSE(DecodeJpegFile(folder / "missing.jpg", nullptr, picture).Ok);
}

TEST(JpegReader, TruncatedDataStillGivesThePicture) {
    // libjpeg fills what is missing at the end; the user still sees the rest of the photo.
    TTempFolder folder;
    WriteWithQt(Quadrants(64, 64), folder / "whole.jpg", "JPG");
    const std::string whole = ReadAll(folder / "whole.jpg");
    const size_t scan = whole.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    WriteAll(folder / "cut.jpg", whole.substr(0, scan + (whole.size() - scan) / 2));
    TBitmap picture;
    const TJpegResult result = DecodeJpegFile(folder / "cut.jpg", nullptr, picture);
    ASSERT_TRUE(result.Ok) << result.Error;
    EXPECT_EQ(picture.Width(), 64);
    EXPECT_TRUE(Near(picture.Pixel(16, 8), Red, 40));
}

TEST(JpegReader, ADecodingThatRunsOutOfMemoryFailsAndGivesItsShareBack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator ends the process where memory runs out";
#endif
    TTempFolder folder;
    ASSERT_TRUE(WriteFlatJpeg(folder / "photo.jpg", 8000, 6000)); // 144 MB at full size
    // The process may map 64 MB more than it has: the full-size picture cannot be allocated.
    std::ifstream status("/proc/self/status");
    rlimit unlimited{}, limited{};
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) limited.rlim_cur = std::stoull(line.substr(7)) * 1024;
    ASSERT_GT(limited.rlim_cur, 0u);
    limited.rlim_cur += 64 << 20;
    ASSERT_EQ(getrlimit(RLIMIT_AS, &unlimited), 0);
    limited.rlim_max = unlimited.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);
    TBitmap picture;
    const TJpegResult result = DecodeJpegFile(folder / "photo.jpg", nullptr, picture);
    setrlimit(RLIMIT_AS, &unlimited);
    EXPECT_FALSE(result.Ok);
    EXPECT_NE(result.Error.find("memory"), std::string::npos) << result.Error;
    EXPECT_TRUE(picture.Empty());
    EXPECT_EQ(DecodingBytesHeld(), 0) << "a share kept would make later decodes wait for ever";
    EXPECT_TRUE(DecodeJpegFile(
                    folder / "photo.jpg", [](int, int) { return 3; }, picture)
                    .Ok);
}

TEST(JpegReader, APictureIsRefusedAsHavingNoDataOnlyWhereItsDataEndsBeforeItsFirstRow) {
    // The arithmetic decoder reads on past the end of its data, as its coding means it to: a
    // small picture's data may all be read within its first row. A restart marker met early in
    // a damaged interval ends that interval only, and the rows after it are decoded.
    TTempFolder folder;
    TJpegCoding restarts;
    restarts.RestartRows = 1;
    restarts.Grain = true;
    const std::string restarted = FlatJpegBytes(640, 480, restarts);
    const size_t data = restarted.find("\xFF\xDA") + 14; // past the scan header
    const size_t firstRestart = restarted.find("\xFF\xD0", data);
    ASSERT_NE(firstRestart, std::string::npos);
    ASSERT_GT(firstRestart - data, 400u);
    const size_t middle = (data + firstRestart) / 2;
    std::string damaged = restarted;
    damaged.erase(middle, 200);
    const std::string arithmetic = FlatJpegBytes(640, 480, {TJpegCoding::Baseline, false, true});
    TJpegCoding grainy{TJpegCoding::Baseline, false, true};
    grainy.Grain = true;
    const std::string grainyArithmetic = FlatJpegBytes(640, 480, grainy);
    const struct {
        const char* name;
        std::string bytes;
        bool loads;
    } cases[] = {
        {"arithmetic-coded", arithmetic, true},
        {"arithmetic-coded progressive",
         FlatJpegBytes(640, 480, {TJpegCoding::Progressive, false, true}), true},
        {"arithmetic-coded, its end marker missing", arithmetic.substr(0, arithmetic.size() - 2),
         true},
        {"arithmetic-coded, 4000 x 3000",
         FlatJpegBytes(4000, 3000, {TJpegCoding::Progressive, false, true}), true},
        {"200 bytes missing in the first of its restart intervals", damaged, true},
        {"arithmetic-coded, headers only",
         HeadersOnly(FlatJpegBytes(640, 480, {TJpegCoding::Progressive, false, true})) + "\xFF\xD9",
         false},
        {"cut inside its first row", restarted.substr(0, middle) + "\xFF\xD9", false},
        {"arithmetic-coded, the file ending inside its first row",
         grainyArithmetic.substr(0, grainyArithmetic.find("\xFF\xDA") + 400), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(folder / "picture.jpg", c.bytes);
        TBitmap picture;
        const TJpegResult result = DecodeJpegFile(folder / "picture.jpg", nullptr, picture);
        EXPECT_EQ(result.Ok, c.loads) << result.Error;
        if (!c.loads) {
            EXPECT_NE(result.Error.find("no picture data"), std::string::npos) << result.Error;
            continue;
        }
        if (result.Ok) ExpectQuadrants(picture, 48);
    }
}

TEST(JpegReader, ArithmeticCodedPicturesOfOneColourLoad) {
    // A picture of one colour, as a sky, is a few bytes in arithmetic coding: the decoder may
    // read all of them, and the end marker after them, within its first row of blocks.
    const std::array<JSAMPLE, 4> sky = {0x85, 0xCF, 0xE8, 0};
    const auto oneColour = [&](int width, int height, bool progressive) {
        return PatchJpegBytes(width, height, 3, JCS_RGB, {sky}, [&](jpeg_compress_struct& info) {
            info.arith_code = TRUE;
            if (progressive) jpeg_simple_progression(&info);
        });
    };
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"640 x 480", oneColour(640, 480, false)},
        {"640 x 480, progressive", oneColour(640, 480, true)},
        {"4000 x 3000", oneColour(4000, 3000, false)},
        {"4000 x 3000, progressive", oneColour(4000, 3000, true)},
    };
    TTempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(folder / "sky.jpg", c.bytes);
        TBitmap picture;
        const TJpegResult result = DecodeJpegFile(folder / "sky.jpg", nullptr, picture);
        ASSERT_TRUE(result.Ok) << result.Error;
        for (const int y : {0, picture.Height() / 2, picture.Height() - 1})
            EXPECT_TRUE(Near(picture.Pixel(picture.Width() / 2, y), 0xE8CF85, 3)) << y;
    }
}

TEST(JpegReader, RefusesPicturesAboveThePixelLimitBeforeDecoding) {
    TTempFolder folder;
    WriteWithQt(Quadrants(16, 16), folder / "small.jpg", "JPG");
    WriteAll(folder / "huge.jpg", WithStoredSize(ReadAll(folder / "small.jpg"), 65000, 65000));
    for (int reduction : {0, 3}) { // even at 1/8 it is 8125 × 8125, above 65 megapixels
        TBitmap picture;
        const TJpegResult result = DecodeJpegFile(
            folder / "huge.jpg", [=](int, int) { return reduction; }, picture);
        EXPECT_FALSE(result.Ok);
        EXPECT_NE(result.Error.find("refused"), std::string::npos) << result.Error;
        EXPECT_TRUE(picture.Empty());
    }
}

TEST(JpegReader, LargePhotosLoadAtAReducedScaleAndWhatDecodingKeepsIsBounded) {
    // A single-scan file costs the picture it gives at the scale asked for; a progressive one
    // keeps the coefficients of its whole stored picture, whatever the scale (390 MB at most),
    // and may not walk them more often than a real encoder's scans do. A file whose data ends
    // before its first row holds no picture, and one declaring many times the blocks of the
    // largest photo a phone writes is refused at its header.
    TTempFolder folder;
    ASSERT_TRUE(WriteFlatJpeg(folder / "phone64.jpg", 9248, 6936)); // a phone's 64 MP mode
    ASSERT_TRUE(WriteFlatJpeg(folder / "photo108.jpg", 12000, 9000));
    WriteAll(folder / "over65.jpg", WithStoredSize(FlatJpegBytes(9312, 16), 9312, 6984));
    // Photos of a large stored size with only their first row of blocks written cost what the
    // whole photo costs: the decoder holds and walks the stored size.
    const TJpegCoding progressive{TJpegCoding::Progressive};
    const TJpegCoding fullColour{TJpegCoding::Progressive, true};
    WriteAll(folder / "baseline144.jpg", WithStoredSize(FlatJpegBytes(12000, 16), 12000, 12000));
    WriteAll(folder / "progressive48.jpg",
             WithStoredSize(FlatJpegBytes(8000, 16, progressive), 8000, 6000, "\xFF\xC2"));
    // The 64 MP photo with full colour planes: 385 MB of coefficients.
    WriteAll(folder / "progressive64.jpg",
             WithStoredSize(FlatJpegBytes(9248, 8, fullColour), 9248, 6936, "\xFF\xC2"));
    // 4:2:0 like the photos: 432 MB of coefficients for 12000 × 12000.
    WriteAll(folder / "bomb.jpg",
             WithStoredSize(FlatJpegBytes(16, 16, progressive), 12000, 12000, "\xFF\xC2"));
    // Photos of many scans, each carrying data, as `jpegtran -scans` makes them: 64 scans walk
    // the blocks about 23 times.
    TJpegCoding manyScans;
    manyScans.Grain = true;
    manyScans.Script = ManyScans(64);
    ASSERT_TRUE(WriteFlatJpeg(folder / "scans64.jpg", 1024, 768, manyScans));
    // Hostile files of a few kilobytes: a thousand scans without data, each walking every block
    // of a component; Huffman and arithmetic coded, progressive and one scan a component.
    const auto emptyScans = [&](const char* name, int rows, TJpegCoding coding, const char* sof) {
        coding.FullColour = true;
        WriteAll(folder / name,
                 WithEmptyScans(WithStoredSize(FlatJpegBytes(2048, rows, coding), 2048, 2048, sof),
                                1000));
    };
    emptyScans("scans.jpg", 8, progressive, "\xFF\xC2");
    emptyScans("scans-arithmetic.jpg", 16, {TJpegCoding::Progressive, true, true}, "\xFF\xCA");
    emptyScans("scans-per-component.jpg", 8, {TJpegCoding::ScanPerComponent}, "\xFF\xC0");
    // Over 8000 x 8000 the coefficients would be 384 MB: the scan headers refuse it before.
    WriteAll(folder / "scans8000.jpg",
             WithEmptyScans(
                 WithStoredSize(FlatJpegBytes(8000, 8, fullColour), 8000, 8000, "\xFF\xC2"), 1000));
    // A phone's 200 MP photo holding its first rows: 1/8 of it is 2040 × 1530, which averaging
    // rows keeps small; and the same in arithmetic coding, which may hold that photo's blocks.
    WriteAll(folder / "rows200.jpg", WithStoredSize(FlatJpegBytes(16320, 16), 16320, 12240));
    WriteAll(folder / "arithmetic200.jpg",
             WithStoredSize(FlatJpegBytes(16320, 16, {TJpegCoding::Baseline, false, true}), 16320,
                            12240, "\xFF\xC9"));
    // A picture of 784 megapixels holding its first rows, at 1/64: its 1/8 is 3500 × 3500,
    // 37 MB, which a reader keeping the decoder's whole picture before averaging would hold.
    WriteAll(folder / "rows28000.jpg", WithStoredSize(FlatJpegBytes(28000, 16), 28000, 28000));
    // Pictures of many times its blocks: a baseline file of a few hundred bytes declaring
    // 60000 × 60000, one holding its first rows, and arithmetic-coded ones, whose bytes cannot
    // bound their size (a flat picture of any size is a few bytes, and each of its blocks is
    // decoded): 60000 × 60000 in 211 bytes, and 64000 × 64000 in full colour planes with a
    // restart marker after every block, written for its first row only.
    WriteWithQt(Quadrants(16, 16), folder / "small.jpg", "JPG");
    WriteAll(folder / "declared60000.jpg",
             WithStoredSize(ReadAll(folder / "small.jpg"), 60000, 60000));
    WriteAll(folder / "rows60000.jpg", WithStoredSize(FlatJpegBytes(60000, 16), 60000, 60000));
    WriteAll(folder / "arithmetic60000.jpg",
             WithStoredSize(FlatJpegBytes(16, 16, {TJpegCoding::Baseline, false, true}), 60000,
                            60000, "\xFF\xC9"));
    // Just under the blocks allowed of any picture, but four times the largest photo's, in
    // arithmetic coding with full colour planes.
    WriteAll(folder / "arithmetic19984.jpg",
             WithStoredSize(FlatJpegBytes(16, 16, {TJpegCoding::Baseline, true, true}), 19984,
                            19984, "\xFF\xC9"));
    TJpegCoding restartEveryBlock{TJpegCoding::Baseline, true, true};
    restartEveryBlock.RestartBlocks = 1;
    WriteAll(folder / "arithmetic64000.jpg",
             WithStoredSize(FlatJpegBytes(64000, 8, restartEveryBlock), 64000, 64000, "\xFF\xC9"));

    constexpr int64_t MB = 1 << 20;
    const struct {
        const char* file;
        int reduction;
        int width, height;  // 0 × 0: refused
        const char* reason; // of the refusal
        bool flat;          // made whole, so its quadrants show
        int64_t mostHeld;   // at the peak of the decoding
    } cases[] = {
        {"phone64.jpg", 3, 1156, 867, "", true, 16 * MB},
        {"phone64.jpg", 1, 4624, 3468, "", true, 64 * MB},
        {"phone64.jpg", 0, 9248, 6936, "", true, 200 * MB}, // 64,144,128 pixels: whole
        {"over65.jpg", 0, 0, 0, "refused", false, 16 * MB}, // 65,035,008 pixels
        {"photo108.jpg", 3, 1500, 1125, "", true, 16 * MB},
        {"photo108.jpg", 2, 3000, 2250, "", true, 48 * MB},
        {"photo108.jpg", 0, 0, 0, "refused", false, 16 * MB},
        {"baseline144.jpg", 3, 1500, 1500, "", false, 16 * MB},
        {"baseline144.jpg", 0, 0, 0, "refused", false, 16 * MB},
        {"progressive48.jpg", 3, 1000, 750, "", false, 160 * MB},
        {"progressive64.jpg", 3, 1156, 867, "", false, 400 * MB},
        {"bomb.jpg", 3, 0, 0, "refused", false, 16 * MB},
        {"scans64.jpg", 0, 1024, 768, "", false, 16 * MB},
        {"scans8000.jpg", 3, 0, 0, "scans", false, 16 * MB},
        {"scans.jpg", 3, 0, 0, "scans", false, 40 * MB},
        {"scans-arithmetic.jpg", 3, 0, 0, "scans", false, 40 * MB},
        {"scans-per-component.jpg", 3, 0, 0, "scans", false, 40 * MB},
        {"rows200.jpg", 6, 255, 192, "", false, 16 * MB},
        {"arithmetic200.jpg", 3, 2040, 1530, "", false, 32 * MB},
        {"rows28000.jpg", 6, 438, 438, "", false, 16 * MB},
        {"arithmetic19984.jpg", 3, 0, 0, "larger than any photo", false, 16 * MB},
        {"declared60000.jpg", 6, 0, 0, "larger than any photo", false, 16 * MB},
        {"rows60000.jpg", 6, 0, 0, "larger than any photo", false, 16 * MB},
        {"arithmetic60000.jpg", 6, 0, 0, "larger than any photo", false, 16 * MB},
        {"arithmetic64000.jpg", 6, 0, 0, "larger than any photo", false, 16 * MB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " at 1/" + std::to_string(1 << c.reduction));
        bool asked = false;
        TBitmap picture;
        const testsupport::TPeakMemory peak;
        const TJpegResult result = DecodeJpegFile(
            folder / c.file,
            [&](int, int) {
                asked = true;
                return c.reduction;
            },
            picture);
        EXPECT_LE(peak.Rise(), c.mostHeld);
        EXPECT_EQ(DecodingBytesHeld(), 0) << "the decoding's share is given back";
        if (c.width == 0) {
            EXPECT_FALSE(result.Ok);
            EXPECT_NE(result.Error.find(c.reason), std::string::npos) << result.Error;
            EXPECT_TRUE(picture.Empty());
            if (std::string(c.file) == "bomb.jpg" ||
                std::string(c.reason) == "larger than any photo") {
                EXPECT_FALSE(asked) << "refused from the header, before a scale is chosen";
            }
            continue;
        }
        EXPECT_TRUE(result.Ok) << result.Error;
        if (!result.Ok) continue;
        EXPECT_EQ(picture.Width(), c.width);
        EXPECT_EQ(picture.Height(), c.height);
        if (c.flat) ExpectQuadrants(picture, 8);
    }
}

TEST(JpegReader, ArithmeticCodedFilesCostNoMoreThanAnIntactPhotoInThatCoding) {
    // No camera writes arithmetic coding, and its bytes cannot bound what a file costs: what its
    // decoder makes of noise, and of the zeros it feeds itself after the data, may be blocks as
    // full of detail as a photo's. A few hundred bytes declaring more blocks than the largest
    // photo, and a progressive file of a few kilobytes whose scans go over its blocks more often
    // than a real script does, cost no more than an intact photo of 2 MP in that coding.
    TTempFolder folder;
    TJpegCoding photo{TJpegCoding::Progressive, false, true};
    photo.Grain = true;
    ASSERT_TRUE(WriteFlatJpeg(folder / "intact.jpg", 1600, 1200, photo));
    const TJpegCoding sequential{TJpegCoding::Baseline, true, true};
    TJpegCoding bands{TJpegCoding::Baseline, true, true}; // each plane's AC in one band
    bands.Script = {{3, {0, 1, 2}, 0, 0, 0, 0},
                    {1, {0}, 1, 63, 0, 0},
                    {1, {1}, 1, 63, 0, 0},
                    {1, {2}, 1, 63, 0, 0}};
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"19984 x 19984 in full colour planes",
         WithNoiseInScans(
             WithStoredSize(FlatJpegBytes(16, 16, sequential), 19984, 19984, "\xFF\xC9"), 500)},
        {"16320 x 12256, a row of blocks more than the largest photo",
         WithNoiseInScans(
             WithStoredSize(FlatJpegBytes(16, 16, {TJpegCoding::Baseline, false, true}), 16320,
                            12256, "\xFF\xC9"),
             500)},
        {"9248 x 6936 in full colour planes, each band's scan ten times",
         WithNoiseInScans(WithStoredSize(FlatJpegBytes(16, 16, bands), 9248, 6936, "\xFF\xCA"), 400,
                          10)},
    };
    const double intact = DecodingSeconds(folder / "intact.jpg", 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(folder / "hostile.jpg", c.bytes);
        EXPECT_LT(c.bytes.size(), 16000u);
        TBitmap picture;
        const TJpegResult result = DecodeJpegFile(
            folder / "hostile.jpg", [](int, int) { return 3; }, picture);
        EXPECT_FALSE(result.Ok);
        EXPECT_NE(result.Error.find("refused"), std::string::npos) << result.Error;
        const double hostile = DecodingSeconds(folder / "hostile.jpg", 3);
        EXPECT_LE(hostile, intact) << "hostile " << hostile << " s, intact " << intact << " s";
    }
}

TEST(JpegReader, DecodesSideBySideWaitWhileOthersHoldTheAllowance) {
    // Each of these keeps 230 MB of coefficients, more than half of what decodes may hold
    // together: two decoded at once hold one store at a time, not two.
    TTempFolder folder;
    const TJpegCoding fullColour{TJpegCoding::Progressive, true};
    WriteAll(folder / "photo.jpg",
             WithStoredSize(FlatJpegBytes(6400, 8, fullColour), 6400, 6000, "\xFF\xC2"));
    const testsupport::TPeakMemory peak;
    std::vector<TJpegResult> results(2);
    std::vector<std::thread> decodes;
    for (TJpegResult& result : results)
        decodes.emplace_back([&] {
            TBitmap picture;
            result = DecodeJpegFile(
                folder / "photo.jpg", [](int, int) { return 3; }, picture);
        });
    for (std::thread& decode : decodes)
        decode.join();
    for (const TJpegResult& result : results)
        EXPECT_TRUE(result.Ok) << result.Error;
    EXPECT_LE(peak.Rise(), int64_t(300) << 20);
    EXPECT_EQ(DecodingBytesHeld(), 0);
}

TEST(JpegReader, AFileWhoseDataIsGoneCostsNoMoreThanAnIntactPhotoOfThePictureItGives) {
    // A 12000 x 12000 photo with a restart marker after every block, written for its first 16
    // rows and then ended: the decoder looks for a restart marker at each of its 2.25 million
    // intervals, and the arithmetic decoder decodes each from nothing (12000 x 8000 in that
    // coding, near the most blocks it may have). Decoded at 1/8 it gives 1500 x 1500 (1500 x
    // 1000), and costs no more than an intact photo of that size and coding decoded whole. Its
    // first rows show what its data holds, and every row after them what the decoder gives for
    // intervals without data (the Huffman decoder's grey), as if decoded.
    TTempFolder folder;
    for (const bool arithmetic : {false, true}) {
        SCOPED_TRACE(arithmetic ? "arithmetic-coded" : "Huffman-coded");
        const int height = arithmetic ? 8000 : 12000;
        TJpegCoding coding{TJpegCoding::Baseline, true, arithmetic};
        coding.RestartBlocks = 1;
        coding.Grain = true;
        ASSERT_TRUE(WriteFlatJpeg(folder / "intact.jpg", 1500, height / 8, coding));
        WriteAll(folder / "damaged.jpg",
                 WithStoredSize(FlatJpegBytes(12000, 16, coding), 12000, height,
                                arithmetic ? "\xFF\xC9" : "\xFF\xC0"));
        const double intact = DecodingSeconds(folder / "intact.jpg", 0);
        const double damaged = DecodingSeconds(folder / "damaged.jpg", 3);
        EXPECT_LE(damaged, intact) << "damaged " << damaged << " s, intact " << intact << " s";
        TBitmap picture;
        const TJpegResult result = DecodeJpegFile(
            folder / "damaged.jpg", [](int, int) { return 3; }, picture);
        ASSERT_TRUE(result.Ok) << result.Error;
        ASSERT_EQ(picture.Width(), 1500);
        ASSERT_EQ(picture.Height(), height / 8);
        // Row 0 holds the red and green of the photo's top, row 1 its blue and white.
        EXPECT_TRUE(Near(picture.Pixel(300, 0), Red, 40));
        EXPECT_TRUE(Near(picture.Pixel(1200, 0), Green, 40));
        EXPECT_TRUE(Near(picture.Pixel(300, 1), Blue, 40));
        EXPECT_TRUE(Near(picture.Pixel(1200, 1), White, 40));
        const auto row = [&](int y) {
            const uint8_t* line = picture.ScanLine(y);
            return std::vector<uint8_t>(line, line + 1500 * 3);
        };
        for (const int y : {3, height / 16, height / 8 - 1})
            EXPECT_EQ(row(y), row(2)) << y;
        if (!arithmetic) {
            EXPECT_TRUE(Near(picture.Pixel(750, 2), 0x808080, 2));
        }
        SaveOnFailure(picture, arithmetic ? "jpeg-gone-arithmetic" : "jpeg-gone-huffman");
    }
}

TEST(JpegReader, CmykAndYcckPicturesLoadInTheirColours) {
    // Adobe's programs store inks inverted (255: no ink) and say so with their marker: red is
    // magenta and yellow, half black is a black of 128, dark cyan is cyan with half black.
    const std::vector<std::array<JSAMPLE, 4>> inverted = {
        {255, 0, 0, 255}, {255, 255, 255, 128}, {0, 255, 255, 128}, {255, 255, 255, 255}};
    const std::vector<std::array<JSAMPLE, 4>> plain = {
        {0, 255, 255, 0}, {0, 0, 0, 127}, {255, 0, 0, 127}, {0, 0, 0, 0}};
    const uint32_t expected[4] = {0x0000FF, 0x808080, 0x808000, 0xFFFFFF}; // 0xBBGGRR
    const struct {
        const char* name;
        std::string bytes;
        int reduction;
    } cases[] = {
        {"CMYK, Adobe's marker", InkJpegBytes(128, 32, inverted, JCS_CMYK, true), 0},
        {"YCCK, Adobe's marker", InkJpegBytes(128, 32, inverted, JCS_YCCK, true), 0},
        {"CMYK at 1/2", InkJpegBytes(128, 32, inverted, JCS_CMYK, true), 1},
        {"YCCK at 1/64, rows averaged", InkJpegBytes(512, 256, inverted, JCS_YCCK, true), 6},
        {"CMYK without the marker, inks as they are", InkJpegBytes(128, 32, plain, JCS_CMYK, false),
         0},
    };
    TTempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(folder / "inks.jpg", c.bytes);
        TBitmap picture;
        const TJpegResult result = DecodeJpegFile(
            folder / "inks.jpg", [&](int, int) { return c.reduction; }, picture);
        ASSERT_TRUE(result.Ok) << result.Error;
        ASSERT_GT(picture.Width(), 4);
        for (int i = 0; i < 4; ++i) {
            const uint32_t pixel = picture.Pixel(picture.Width() * (2 * i + 1) / 8, 0);
            EXPECT_TRUE(Near(pixel, expected[i], 6)) << i << ": " << std::hex << pixel;
        }
        SaveOnFailure(picture, "jpeg-inks");
    }
    // Bounded as any JPEG: a CMYK file declaring more than a photo holds is refused before.
    WriteAll(folder / "huge.jpg",
             WithStoredSize(InkJpegBytes(64, 16, inverted, JCS_CMYK, true), 60000, 60000));
    TBitmap picture;
    const TJpegResult result = DecodeJpegFile(
        folder / "huge.jpg", [](int, int) { return 6; }, picture);
    EXPECT_FALSE(result.Ok);
    EXPECT_NE(result.Error.find("refused"), std::string::npos) << result.Error;
}

// A decode whose picture is no longer wanted gives up at the first row after its stop test says
// so, in every coding, and leaves the picture as it was; outside the test's scope the same file
// loads.
TEST(JpegReader, ADecodeStopsBetweenRowsOnceItsPictureIsNoLongerWanted) {
    TTempFolder folder;
    const struct {
        const char* name;
        TJpegCoding coding;
    } cases[] = {
        {"baseline", {}},
        {"progressive", {.Scans = TJpegCoding::Progressive}},
        {"arithmetic", {.Arithmetic = true}},
        {"arithmetic-progressive", {.Scans = TJpegCoding::Progressive, .Arithmetic = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / (std::string(c.name) + ".jpg");
        ASSERT_TRUE(WriteFlatJpeg(path, 64, 4096, c.coding)); // 256 rows of blocks
        TBitmap picture(3, 2);
        int asked = 0;
        {
            const TDecodeStopScope stop([&] { return ++asked > 5; });
            const TJpegResult result = DecodeJpegFile(path, nullptr, picture);
            EXPECT_FALSE(result.Ok);
            EXPECT_EQ(result.Error, DecodeStoppedText);
        }
        EXPECT_EQ(asked, 6) << "asked again after it said stop";
        EXPECT_EQ(picture.Width(), 3);
        ASSERT_TRUE(DecodeJpegFile(path, nullptr, picture).Ok);
        EXPECT_EQ(picture.Height(), 4096);
        EXPECT_EQ(asked, 6) << "a scope that has ended still asked";
    }
}
