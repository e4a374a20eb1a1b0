#include "JpegReader.h"
#include "TestPictures.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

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

// The stored size of a baseline JPEG rewritten to width × height (frame header patched).
std::string WithStoredSize(std::string jpeg, int width, int height) {
    const size_t sof = jpeg.find("\xFF\xC0");
    EXPECT_NE(sof, std::string::npos);
    jpeg[sof + 5] = char(height >> 8), jpeg[sof + 6] = char(height);
    jpeg[sof + 7] = char(width >> 8), jpeg[sof + 8] = char(width);
    return jpeg;
}

} // namespace

TEST(JpegReader, DecodesAtTheChosenScale) {
    TTempFolder folder;
    const std::string path = folder / "q.jpg";
    WriteWithQt(Quadrants(64, 48), path, "JPG");
    const struct {
        int reduction, width, height;
    } cases[] = {{0, 64, 48}, {1, 32, 24}, {2, 16, 12}, {3, 8, 6}, {5, 8, 6}, {-1, 64, 48}};
    for (const auto& c : cases) {
        int seenWidth = 0, seenHeight = 0;
        TBitmap picture;
        auto choose = [&](int w, int h) {
            seenWidth = w, seenHeight = h;
            return c.reduction;
        };
        ASSERT_TRUE(DecodeJpegFile(path, choose, picture).Ok) << c.reduction;
        EXPECT_EQ(seenWidth, 64);
        EXPECT_EQ(seenHeight, 48);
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

TEST(JpegReader, RefusesPicturesAboveThePixelLimitBeforeDecoding) {
    TTempFolder folder;
    WriteWithQt(Quadrants(16, 16), folder / "small.jpg", "JPG");
    WriteAll(folder / "huge.jpg", WithStoredSize(ReadAll(folder / "small.jpg"), 65000, 65000));
    for (int reduction : {0, 3}) { // even at 1/8 it is 8125 × 8125, above 64 megapixels
        TBitmap picture;
        const TJpegResult result = DecodeJpegFile(
            folder / "huge.jpg", [=](int, int) { return reduction; }, picture);
        EXPECT_FALSE(result.Ok);
        EXPECT_NE(result.Error.find("refused"), std::string::npos) << result.Error;
        EXPECT_TRUE(picture.Empty());
    }
}
