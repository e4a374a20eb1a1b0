#include "ZonGraphic.h"

#include "BmpFile.h"
#include "DecodingAllowance.h"
#include "FlatJpeg.h"
#include "JpegReader.h"
#include "PeakMemory.h"
#include "TestPictures.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

using namespace ZonGraphic;

TEST(ZonGraphic, ColourByteOperations) {
    EXPECT_EQ(AddColor(0xFF000013, 0x202020), 0xFF202033u);
    EXPECT_EQ(SubColor(0xFF000013, 0x202020), 0xFF000000u);
    EXPECT_EQ(AddColor(0x80F0F0F0, 0x80202020), 0xFFFFFFFFu);
    EXPECT_EQ(AddByte(200, 100), 255);
    EXPECT_EQ(SubByte(10, 20), 0);
    EXPECT_EQ(SubByte(20, 10), 10);
}

TEST(ZonGraphic, ThresholdAndSwap) {
    EXPECT_EQ(ThresholdByte(135), 255);
    EXPECT_EQ(ThresholdByte(136), 0);
    EXPECT_EQ(ThresholdColor(0x7F888700), 0x7F00FFFFu); // alpha kept; 0x88 above 135, 0x87 not
    EXPECT_EQ(SwapRB(0x11223344), 0x11443322u);
    EXPECT_EQ(SwapRB(SwapRB(0xA1B2C3D4)), 0xA1B2C3D4u);
}

TEST(ZonGraphic, AlignWidth4) {
    const struct { int in, out; } cases[] = {{0, 0}, {1, 4}, {350, 352}, {352, 352}, {353, 356}};
    for (const auto& c : cases)
        EXPECT_EQ(AlignWidth4(c.in), c.out) << c.in;
}

// ---- Pictures ----

namespace {

using talo::TBitmap;
using namespace testpictures;

ZonFiles::TRect Rect(int l, int t, int r, int b) {
    return {l, t, r, b};
}

} // namespace

TEST(ZonGraphic, FitRect) {
    const struct {
        ZonFiles::TRect target, source, result;
    } cases[] = {
        {Rect(0, 0, 800, 600), Rect(0, 0, 400, 300), Rect(0, 0, 800, 600)},
        {Rect(0, 0, 800, 600), Rect(0, 0, 300, 400), Rect(175, 0, 625, 600)},
        {Rect(10, 20, 110, 70), Rect(0, 0, 200, 50), Rect(10, 32, 110, 57)},
        {Rect(0, 0, 800, 600), Rect(0, 0, 0, 400), Rect(0, 0, 800, 600)},
        {Rect(5, 5, 5, 600), Rect(0, 0, 10, 10), Rect(5, 5, 5, 600)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitRect(c.target, c.source), c.result);
}

TEST(ZonGraphic, AssignScaledCapsLargePictures) {
    const struct {
        int width, height, resultWidth, resultHeight;
    } cases[] = {{2000, 1000, 800, 400},
                 {640, 1000, 640, 1000},
                 {641, 1000, 512, 800},
                 {1000, 1000, 800, 800}};
    for (const auto& c : cases) {
        TBitmap bitmap;
        AssignScaled(TBitmap::FromImage(Quadrants(c.width, c.height)), bitmap);
        EXPECT_EQ(bitmap.Width(), c.resultWidth) << c.width << "x" << c.height;
        EXPECT_EQ(bitmap.Height(), c.resultHeight) << c.width << "x" << c.height;
        ExpectQuadrants(bitmap, 8);
    }
    TBitmap bitmap(5, 5);
    AssignScaled(TBitmap(), bitmap);
    EXPECT_TRUE(bitmap.Empty());
    AssignScaled(TBitmap(2000, 1000), bitmap, false);
    EXPECT_EQ(bitmap.Width(), 2000);
}

TEST(ZonGraphic, JpegReduction) {
    const struct {
        int w, h, wantW, wantH, k;
    } cases[] = {
        {1600, 1200, 400, 300, 2},  {1600, 1200, 50, 37, 5}, {6400, 4800, 1, 1, 6},
        {4000, 3000, 800, 600, 2},  {1600, 1200, 0, 300, 0}, {1600, 1200, 1600, 1200, 0},
        {1600, 1200, 400, 1200, 0}, {801, 601, 400, 300, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JpegReduction(c.w, c.h, c.wantW, c.wantH), c.k) << c.w << " " << c.wantW;
}

TEST(ZonGraphic, CappedJpegReduction) {
    const struct {
        int w, h, k;
    } cases[] = {
        {4000, 3000, 2}, // 1000 × 750 is still capped to 800 × 600
        {1600, 1200, 0}, // 800 × 600 would not be capped: a different size
        {1200, 900, 0},    {8000, 6000, 3}, {20000, 15000, 4}, // 1250 × 938, past the decoder's 1/8
        {60000, 60000, 6}, // 938 × 938: what a declared absurd size keeps
        {3000, 4000, 2},   {801, 2000, 0},  {0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CappedJpegReduction(c.w, c.h), c.k) << c.w << "x" << c.h;
}

TEST(ZonGraphic, FittingJpegReduction) {
    const struct {
        int w, h, k;
    } cases[] = {
        {9248, 6936, 0},   // a phone's 64 MP photo, 64,144,128 pixels: whole
        {12000, 9000, 1},  // 108 MP at 1/2
        {16320, 12240, 1}, // 200 MP at 1/2: 8160 × 6120, 49.9 megapixels
        {16384, 16384, 2}, // 8192² is 67.1 megapixels, over the limit
        {65000, 65000, 4}, // the decoder rounds up: 8125² at 1/8 is over the limit
        {1, 1, 0},         {0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FittingJpegReduction(c.w, c.h), c.k) << c.w << "x" << c.h;
}

// The way that keeps a picture's size (the picture editor, the textures) takes a phone's
// 64 MP photo whole and a larger one at the largest scale that fits, where it refused both.
TEST(ZonGraphic, LargePhotosKeptAtTheirSizeLoadWholeOrAtTheLargestScaleThatFits) {
    TTempFolder folder;
    ASSERT_TRUE(WriteFlatJpeg(folder / "phone64.jpg", 9248, 6936));
    ASSERT_TRUE(WriteFlatJpeg(folder / "photo200.jpg", 16320, 12240));
    const struct {
        const char* name;
        int presetW, presetH, width, height;
    } cases[] = {
        {"phone64.jpg", 0, 0, 9248, 6936},
        {"photo200.jpg", 0, 0, 8160, 6120},
        {"phone64.jpg", 800, 600, 1156, 867}, // a texture's frame: the smallest scale covering it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " preset " + std::to_string(c.presetW));
        TBitmap bitmap(c.presetW, c.presetH);
        TPictureSize size;
        ASSERT_TRUE(LoadPictureFile(bitmap, folder / c.name, size, TPictureBuild::MakeOk));
        EXPECT_EQ(size, (TPictureSize{c.width, c.height}));
        ExpectQuadrants(bitmap);
    }
}

TEST(ZonGraphic, LoadPictureFileSizes) {
    TTempFolder folder;
    WriteWithQt(Quadrants(1600, 1200), folder / "a.jpg", "JPG");
    WriteWithQt(Quadrants(3300, 2500), folder / "large.jpg", "JPG");
    ASSERT_TRUE(
        ZonFiles::SaveBmpFile(folder / "wide.bmp", TBitmap::FromImage(Quadrants(2000, 1000))));
    ASSERT_TRUE(
        ZonFiles::SaveBmpFile(folder / "tall.BMP", TBitmap::FromImage(Quadrants(641, 1000))));
    WriteGif(folder / "big.gif", 1000, 900, QuadrantColours, {QuadrantIndices(1000, 900)});
    WriteWithQt(Quadrants(4000, 3000), folder / "photo.jpg", "JPG");
    const struct {
        const char* name;
        int presetW, presetH, width, height;
        TPictureSize decoded; // by the JPEG decoder, {0, 0} for the other kinds
    } cases[] = {
        {"a.jpg", 400, 300, 400, 300, {400, 300}},      // decoded at 1/4
        {"A.JPG", 50, 37, 50, 38, {50, 38}},            // 1/8, then rows averaged by 4
        {"a.jpg", 0, 0, 800, 600, {1600, 1200}},        // full scale, then capped
        {"large.jpg", 0, 0, 800, 606, {1650, 1250}},    // decoded at 1/2, capped like the full
        {"photo.jpg", 0, 0, 800, 600, {1000, 750}},     // at 1/4
        {"photo.jpg", 800, 600, 800, 600, {1000, 750}}, // composed for 800 × 600: the same
        {"wide.bmp", 0, 0, 800, 400, {}},
        {"tall.bmp", 0, 0, 512, 800, {}},
        {"big.gif", 10, 10, 800, 720, {}}, // capped, as the other kinds are
    };
    for (const auto& c : cases) {
        TBitmap bitmap(c.presetW, c.presetH);
        TPictureSize size, decoded;
        EXPECT_TRUE(LoadPictureFile(bitmap, folder / c.name, size, TPictureBuild::Editor, &decoded))
            << c.name;
        EXPECT_EQ(size, (TPictureSize{c.width, c.height})) << c.name << " " << c.presetW;
        EXPECT_EQ(decoded, c.decoded) << c.name << " " << c.presetW;
        EXPECT_EQ(bitmap.Width(), c.width) << c.name;
        ExpectQuadrants(bitmap);
        SaveOnFailure(bitmap, std::string("load-") + c.name);
    }
    TBitmap uncapped;
    TPictureSize size;
    LoadPictureFile(uncapped, folder / "wide.bmp", size, TPictureBuild::MakeOk);
    EXPECT_EQ(size, (TPictureSize{2000, 1000}));
}

// A large JPEG decoded at a reduced scale gives the picture that decoding it whole and capping
// it gives, within a small tolerance.
TEST(ZonGraphic, ReducedJpegDecodeMatchesTheFullDecode) {
    TTempFolder folder;
    QImage photo(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y,
                           qRgb(x * 255 / 4000, y * 255 / 3000, (x / 250 + y / 250) % 2 * 200));
    WriteWithQt(photo, folder / "photo.jpg", "JPG");
    TBitmap reduced;
    TPictureSize size, decoded;
    ASSERT_TRUE(
        LoadPictureFile(reduced, folder / "photo.jpg", size, TPictureBuild::Editor, &decoded));
    EXPECT_EQ(decoded, (TPictureSize{1000, 750}));
    TBitmap whole, full;
    ASSERT_TRUE(talo::DecodeJpegFile(folder / "photo.jpg", nullptr, whole).Ok);
    ASSERT_EQ(whole.Width(), 4000);
    AssignScaled(std::move(whole), full);
    ASSERT_EQ(full.Width(), reduced.Width());
    ASSERT_EQ(full.Height(), reduced.Height());
    double difference = 0;
    for (int y = 0; y < full.Height(); ++y)
        for (int x = 0; x < full.Width(); ++x)
            for (int shift : {0, 8, 16})
                difference += std::abs(int(full.Pixel(x, y) >> shift & 0xFF) -
                                       int(reduced.Pixel(x, y) >> shift & 0xFF));
    EXPECT_LT(difference / (3.0 * full.Width() * full.Height()), 3.0);
}

TEST(ZonGraphic, LoadPictureFileFailures) {
    TTempFolder folder;
    WriteWithQt(Quadrants(20, 20), folder / "other.png", "PNG");
    std::ofstream(folder / "damaged.jpg", std::ios::binary) << "\xFF\xD8\xFF\xE0 damaged";
    std::ofstream(folder / "damaged.bmp", std::ios::binary) << "BM damaged";
    std::ofstream(folder / "damaged.gif", std::ios::binary) << "GIF89a";
    const struct {
        const char* name;
        int width, height;
    } cases[] = {
        {"missing.jpg", 0, 0},   // a missing file empties the bitmap
        {"other.png", 0, 0},     // another kind releases it
        {"damaged.jpg", 30, 20}, // a damaged picture leaves it as it was
        {"damaged.bmp", 30, 20}, {"damaged.gif", 30, 20},
    };
    for (const auto& c : cases) {
        TBitmap bitmap(30, 20);
        bitmap.Fill(0x445566);
        TPictureSize size{-1, -1};
        EXPECT_FALSE(LoadPictureFile(bitmap, folder / c.name, size)) << c.name;
        EXPECT_EQ(size, (TPictureSize{c.width, c.height})) << c.name;
        EXPECT_EQ(bitmap.Width(), c.width) << c.name;
        if (!bitmap.Empty()) {
            EXPECT_EQ(bitmap.Pixel(3, 3), 0x445566u) << c.name;
        }
    }
}

namespace {

// The ways the programs read a user's picture: capped by the editor, at its size or at a size
// asked for (a thumbnail, a texture's frame).
const struct {
    const char* name;
    TPictureBuild build;
    int presetW, presetH;
} PictureWays[] = {
    {"photo", TPictureBuild::Editor, 0, 0},
    {"thumbnail", TPictureBuild::Editor, 96, 72},
    {"full size", TPictureBuild::MakeOk, 0, 0},
    {"texture", TPictureBuild::MakeOk, 800, 600},
};

// Reads `path` in every way: loaded at `capped` by the editor and at `whole` by the lyric tool's
// ways (without a size asked for), or, where `capped` is 0 x 0, refused before anything is
// allocated.
void ReadInEveryWay(const std::string& path, TPictureSize capped, TPictureSize whole) {
    for (const auto& w : PictureWays) {
        SCOPED_TRACE(path + ", " + w.name);
        TBitmap bitmap(w.presetW, w.presetH);
        TPictureSize size;
        const testsupport::TPeakMemory peak;
        const bool loaded = LoadPictureFile(bitmap, path, size, w.build);
        EXPECT_EQ(loaded, capped.Width > 0);
        if (!loaded) {
            EXPECT_LE(peak.Rise(), 16 << 20) << "refused before decoding";
            continue;
        }
        ExpectQuadrants(bitmap);
        if (w.presetW == 0) {
            EXPECT_EQ(size, w.build == TPictureBuild::Editor ? capped : whole);
        }
    }
}

// A comment extension of `bytes` bytes.
std::string GifComment(size_t bytes) {
    std::string out = "\x21\xFE";
    for (size_t at = 0; at < bytes; at += 255) {
        const size_t n = std::min<size_t>(255, bytes - at);
        out += char(n) + std::string(n, 'c');
    }
    return out + '\0';
}

} // namespace

// A GIF is read as a JPEG is: a few bytes declaring a large picture cost nothing, the editor
// keeps a large one at CappedSide, and the lyric tool's way keeps it whole up to
// MaxPicturePixels.
TEST(ZonGraphic, GifsAreBoundedAsJpegsAre) {
    TTempFolder folder;
    // 35 bytes declaring 5700 × 5700: a two-colour table and a frame of one pixel's codes.
    const std::string declared = OnePixelGif(5700, 5700, 0, 0, 5700, 5700);
    ASSERT_EQ(declared.size(), 35u);
    std::ofstream(folder / "declared.gif", std::ios::binary) << declared;
    WriteGif(folder / "big.gif", 1000, 900, QuadrantColours, {QuadrantIndices(1000, 900)});
    const struct {
        const char* name;
        TPictureBuild build;
        int width, height; // 0 × 0: refused
    } cases[] = {
        {"declared.gif", TPictureBuild::Editor, 0, 0},
        {"declared.gif", TPictureBuild::MakeOk, 0, 0},
        {"big.gif", TPictureBuild::Editor, 800, 720},
        {"big.gif", TPictureBuild::MakeOk, 1000, 900},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) +
                     (c.build == TPictureBuild::Editor ? " editor" : " kept"));
        TBitmap bitmap;
        TPictureSize size;
        const testsupport::TPeakMemory peak;
        EXPECT_EQ(LoadPictureFile(bitmap, folder / c.name, size, c.build), c.width > 0);
        EXPECT_EQ(size, (TPictureSize{c.width, c.height}));
        if (c.width == 0) {
            EXPECT_LE(peak.Rise(), 16 << 20) << "refused before anything is allocated";
            continue;
        }
        ExpectQuadrants(bitmap);
    }
}

// A GIF's or a BMP's decoding takes its share of the allowance that JPEG decodes share, and
// waits while the others hold it all, whatever the file's name.
TEST(ZonGraphic, GifAndBmpDecodesWaitForTheDecodingAllowance) {
    TTempFolder folder;
    WriteGif(folder / "big.gif", 1000, 900, QuadrantColours, {QuadrantIndices(1000, 900)});
    ASSERT_TRUE(
        ZonFiles::SaveBmpFile(folder / "wide.bmp", TBitmap::FromImage(Quadrants(2000, 1000))));
    std::filesystem::copy_file(folder / "wide.bmp", folder / "wide.gif");
    for (const char* name : {"big.gif", "wide.bmp", "wide.gif"}) {
        SCOPED_TRACE(name);
        std::optional<talo::TDecodingShare> others(std::in_place, talo::DecodingAllowanceBytes);
        std::atomic<bool> loaded = false, ended = false;
        std::thread decoding([&] {
            TBitmap bitmap;
            TPictureSize size;
            loaded = LoadPictureFile(bitmap, folder / name, size);
            ended = true;
        });
        // The decode either comes to wait for its share or ends without one.
        while (talo::DecodingSharesWaiting() == 0 && !ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_FALSE(ended) << "decoded while the allowance was held";
        others.reset();
        decoding.join();
        EXPECT_TRUE(loaded);
        EXPECT_EQ(talo::DecodingBytesHeld(), 0);
    }
}

// Qt's GIF decoder allocates the whole logical screen a GIF declares, whatever its first frame
// is: a few bytes declaring a large screen are refused before decoding in every way a picture is
// read, as are those whose screen cannot be read before decoding.
TEST(ZonGraphic, GifsOfFewBytesDeclaringALargeScreenAreRefusedBeforeDecoding) {
    TTempFolder folder;
    const std::string screen = OnePixelGif(8000, 8000, 0, 0, 1, 1);
    ASSERT_EQ(screen.size(), 35u);
    std::string signature = screen;
    signature[3] = '\0';
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"screen.gif", screen},
        {"signature.gif", signature},
        {"empty-frame.gif", OnePixelGif(8000, 8000, 0, 0, 0, 0)},
        {"outside.gif", OnePixelGif(8000, 8000, 9000, 0, 0, 1)},
        // The frame's descriptor is cut off: its screen is unknown until Qt decodes it.
        {"cut.gif", screen.substr(0, 20)},
    };
    for (const auto& f : files) {
        std::ofstream(folder / f.name, std::ios::binary) << f.bytes;
        ReadInEveryWay(folder / f.name, {}, {});
    }
}

namespace {

// `bytes` with its first bytes replaced by `head`.
std::string Headed(const std::string& head, std::string bytes) {
    return bytes.replace(0, head.size(), head);
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// A file is read by the reader its first bytes name, whatever its name says, within that
// reader's bounds: a few bytes declaring a large GIF screen behind a JPEG's, a BMP's or a PNG's
// first bytes, or under another kind's name, are refused before anything is allocated, in every
// way a picture is read. A photo, a BMP or a GIF under another kind's name loads as what it is.
TEST(ZonGraphic, AFileIsReadAsWhatItHolds) {
    TTempFolder folder;
    const std::string screen = OnePixelGif(8000, 4000, 0, 0, 1, 1);
    WriteWithQt(Quadrants(1600, 1200), folder / "photo.jpg", "JPG");
    WriteWithQt(Quadrants(20, 20), folder / "drawing.png", "PNG");
    ASSERT_TRUE(
        ZonFiles::SaveBmpFile(folder / "wide.bmp", TBitmap::FromImage(Quadrants(2000, 1000))));
    WriteGif(folder / "big.gif", 1000, 900, QuadrantColours, {QuadrantIndices(1000, 900)});
    const struct {
        const char* name;
        std::string bytes;
        int width, height;         // as the editor keeps it; 0 x 0: refused
        int fullWidth, fullHeight; // as the lyric tool's ways keep it
    } files[] = {
        {"jpeg-screen.gif", Headed("\xFF\xD8", screen), 0, 0, 0, 0},
        {"bmp-screen.gif", Headed("BM", screen), 0, 0, 0, 0},
        {"png-screen.gif", Headed("\x89PNG\r\n\x1A\n", screen), 0, 0, 0, 0},
        {"screen.jpg", screen, 0, 0, 0, 0},
        {"screen.bmp", screen, 0, 0, 0, 0},
        {"drawing.gif", ReadAll(folder / "drawing.png"), 0, 0, 0, 0},
        {"photo.gif", ReadAll(folder / "photo.jpg"), 800, 600, 1600, 1200},
        {"wide.gif", ReadAll(folder / "wide.bmp"), 800, 400, 2000, 1000},
        {"big.jpg", ReadAll(folder / "big.gif"), 800, 720, 1000, 900},
    };
    for (const auto& f : files) {
        std::ofstream(folder / f.name, std::ios::binary) << f.bytes;
        ReadInEveryWay(folder / f.name, {f.width, f.height}, {f.fullWidth, f.fullHeight});
    }
    // Four at once hold no more than one would.
    const testsupport::TPeakMemory peak;
    std::vector<std::thread> loads;
    std::atomic<int> loaded = 0;
    for (const char* name : {"jpeg-screen.gif", "bmp-screen.gif", "png-screen.gif", "screen.jpg"})
        loads.emplace_back([&, name] {
            TBitmap bitmap;
            TPictureSize size;
            if (LoadPictureFile(bitmap, folder / name, size)) ++loaded;
        });
    for (auto& load : loads)
        load.join();
    EXPECT_EQ(loaded, 0);
    EXPECT_LE(peak.Rise(), 16 << 20);
}

// A GIF whose bytes can hold its screen is counted in the decoding allowance by what its decoder
// allocates, not by its first frame: the whole screen, and a copy of the frame's part of it when
// that part is to be restored after the frame. Four of them loaded at once hold no more than
// the allowance.
TEST(ZonGraphic, FourGifsAtOnceStayWithinTheDecodingAllowance) {
    TTempFolder folder;
    const std::string restoreAfterTheFrame = std::string("\x21\xF9\x04\x0C\0\0\0\0", 8);
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"screen.gif", OnePixelGif(7000, 7000, 0, 0, 1, 1, GifComment(5000))},
        {"restored.gif",
         OnePixelGif(5000, 5000, 0, 0, 5000, 5000, restoreAfterTheFrame + GifComment(3000))},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        std::ofstream(folder / f.name, std::ios::binary) << f.bytes;
        constexpr int Count = 4;
        std::atomic<int> ready = 0, loaded = 0;
        const testsupport::TPeakMemory peak;
        std::vector<std::thread> loads;
        for (int i = 0; i < Count; ++i)
            loads.emplace_back([&] {
                ++ready;
                while (ready < Count)
                    std::this_thread::yield();
                TBitmap bitmap;
                TPictureSize size;
                if (LoadPictureFile(bitmap, folder / f.name, size) &&
                    size == TPictureSize{CappedSide, CappedSide})
                    ++loaded;
            });
        for (auto& load : loads)
            load.join();
        EXPECT_EQ(loaded, Count) << "each loaded at the screen's size, capped";
        EXPECT_LE(peak.Rise(), talo::DecodingAllowanceBytes + (32 << 20));
        EXPECT_EQ(talo::DecodingBytesHeld(), 0);
    }
}

// A GIF whose first frame is smaller than its screen, as animations often are, loads at the
// screen's size with the frame in its place.
TEST(ZonGraphic, GifsWithAFrameSmallerThanTheScreenLoadAtTheScreensSize) {
    TTempFolder folder;
    WriteGif(folder / "frame.gif", 500, 450, QuadrantColours, {QuadrantIndices(500, 450)});
    std::string bytes;
    {
        std::ifstream in(folder / "frame.gif", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const size_t descriptor = 13 + 12; // after the header and the four-colour table
    ASSERT_EQ(bytes[descriptor], '\x2C');
    bytes.replace(6, 4, GifWord(1000) + GifWord(900));
    bytes.replace(descriptor + 1, 4, GifWord(250) + GifWord(225));
    std::ofstream(folder / "screen.gif", std::ios::binary) << bytes;
    const struct {
        TPictureBuild build;
        int width, height;
    } cases[] = {{TPictureBuild::Editor, 800, 720}, {TPictureBuild::MakeOk, 1000, 900}};
    for (const auto& c : cases) {
        TBitmap bitmap;
        TPictureSize size;
        ASSERT_TRUE(LoadPictureFile(bitmap, folder / "screen.gif", size, c.build));
        EXPECT_EQ(size, (TPictureSize{c.width, c.height}));
        // The frame's quadrants, at its place on the screen.
        auto at = [&](int x, int y) {
            return bitmap.Pixel(x * c.width / 1000, y * c.height / 900);
        };
        EXPECT_TRUE(Near(at(375, 337), Red, 24));
        EXPECT_TRUE(Near(at(625, 337), Green, 24));
        EXPECT_TRUE(Near(at(375, 562), Blue, 24));
        EXPECT_TRUE(Near(at(625, 562), White, 24));
    }
    // A small frame on a large, mostly empty screen, as a sprite cropped out of a transparent
    // canvas is written: few bytes, and a screen filled rather than decoded.
    std::ofstream(folder / "canvas.gif", std::ios::binary)
        << OnePixelGif(3000, 2000, 1500, 1000, 1, 1);
    TBitmap bitmap;
    TPictureSize size;
    EXPECT_TRUE(LoadPictureFile(bitmap, folder / "canvas.gif", size, TPictureBuild::MakeOk));
    EXPECT_EQ(size, (TPictureSize{3000, 2000}));
}

TEST(ZonGraphic, LoadPictureFileTakesTheFirstFrameOfAGif) {
    TTempFolder folder;
    const std::vector<uint8_t> red(64, 0), blue(64, 2);
    WriteGif(folder / "two.gif", 8, 8, QuadrantColours, {red, blue});
    TBitmap bitmap;
    TPictureSize size;
    ASSERT_TRUE(LoadPictureFile(bitmap, folder / "two.gif", size));
    EXPECT_TRUE(Near(bitmap.Pixel(4, 4), Red, 8));
}

TEST(ZonGraphic, CreateDIBCanvasRoundsTheWidthUp) {
    int width = 350;
    TBitmap canvas;
    EXPECT_TRUE(CreateDIBCanvas(width, 288, canvas));
    EXPECT_EQ(width, 352);
    EXPECT_EQ(canvas.Width(), 352);
    EXPECT_EQ(canvas.Height(), 288);
    EXPECT_EQ(canvas.ByteSize(), size_t(352 * 288 * 3));
    FreeDIBCanvas(canvas);
    EXPECT_TRUE(canvas.Empty());
}
