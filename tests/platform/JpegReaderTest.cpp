#include "JpegReader.h"
#include "FlatJpeg.h"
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

TEST(JpegReader, LargePhotosLoadAtAReducedScaleAndWhatDecodingKeepsIsBounded) {
    // A single-scan file costs the picture it gives at the scale asked for; a progressive one
    // keeps the coefficients of its whole stored picture, whatever the scale (384 MB at most).
    TTempFolder folder;
    ASSERT_TRUE(WriteFlatJpeg(folder / "phone64.jpg", 9248, 6936)); // a phone's 64 MP mode
    ASSERT_TRUE(WriteFlatJpeg(folder / "photo108.jpg", 12000, 9000));
    WriteWithQt(Quadrants(16, 16), folder / "baseline.jpg", "JPG");
    WriteAll(folder / "baseline144.jpg",
             WithStoredSize(ReadAll(folder / "baseline.jpg"), 12000, 12000));
    const std::string progressive = ProgressiveJpeg(Quadrants(16, 16));
    ASSERT_NE(progressive.find("\xFF\xC2"), std::string::npos) << "written progressive";
    // 4:2:0 like the photos: 432 MB of coefficients for 12000 × 12000, 144 MB for 8000 × 6000.
    WriteAll(folder / "bomb.jpg", WithStoredSize(progressive, 12000, 12000, "\xFF\xC2"));
    WriteAll(folder / "progressive48.jpg", WithStoredSize(progressive, 8000, 6000, "\xFF\xC2"));

    const struct {
        const char* file;
        int reduction;
        int width, height; // 0 × 0: refused
        bool flat;         // made whole, so its quadrants show
    } cases[] = {
        {"phone64.jpg", 3, 1156, 867, true},   {"phone64.jpg", 1, 4624, 3468, true},
        {"phone64.jpg", 0, 0, 0, false}, // 64,144,128 pixels at full size
        {"photo108.jpg", 3, 1500, 1125, true}, {"photo108.jpg", 2, 3000, 2250, true},
        {"photo108.jpg", 0, 0, 0, false},      {"baseline144.jpg", 3, 1500, 1500, false},
        {"baseline144.jpg", 0, 0, 0, false},   {"progressive48.jpg", 3, 1000, 750, false},
        {"bomb.jpg", 3, 0, 0, false},          {"bomb.jpg", 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " at 1/" + std::to_string(1 << c.reduction));
        bool asked = false;
        TBitmap picture;
        const TJpegResult result = DecodeJpegFile(
            folder / c.file,
            [&](int, int) {
                asked = true;
                return c.reduction;
            },
            picture);
        if (c.width == 0) {
            EXPECT_FALSE(result.Ok);
            EXPECT_NE(result.Error.find("refused"), std::string::npos) << result.Error;
            EXPECT_TRUE(picture.Empty());
            if (std::string(c.file) == "bomb.jpg") {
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
