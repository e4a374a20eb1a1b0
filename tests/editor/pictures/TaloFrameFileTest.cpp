/*
 * Tests reading and writing frame files: a 16-byte window of four little-endian 32-bit values,
 * then MaskBytes of mask, then an optional BMP picture. Reading can stop after the mask, a
 * truncated file fails with an error text and leaves the target frame as it was, and the stored
 * window is put in order and held to the 800 × 600 space on reading.
 */
#include "TaloFrameFile.h"

#include "BmpFile.h"
#include "TestPictures.h"

#include <gtest/gtest.h>

using namespace TaloFrame;
using talo::TBitmap;
using ZonFiles::TMemoryStream;
using ZonFiles::TRect;

namespace {

TFrameFile Sample(bool withPicture) {
    TFrameFile frame;
    frame.Window = {10, 20, 300, 400};
    for (size_t i = 0; i < MaskBytes; ++i)
        frame.Mask[i] = uint8_t(i % 251);
    if (withPicture) frame.Picture = TBitmap::FromImage(testpictures::Quadrants(6, 4));
    return frame;
}

std::vector<uint8_t> Written(const TFrameFile& frame) {
    TMemoryStream out;
    EXPECT_TRUE(WriteFrameFile(out, frame));
    return out.Bytes();
}

} // namespace

TEST(TaloFrameFile, ByteLayout) {
    const std::vector<uint8_t> bytes = Written(Sample(true));
    ASSERT_EQ(int64_t(bytes.size()), HeadBytes + ZonFiles::BmpFileSize(6, 4));
    // 300 is stored as 44 + 1 × 256 and 400 as 144 + 1 × 256.
    const uint8_t window[16] = {10, 0, 0, 0, 20, 0, 0, 0, 44, 1, 0, 0, 144, 1, 0, 0};
    EXPECT_TRUE(std::equal(window, window + 16, bytes.begin()));
    EXPECT_EQ(bytes[16], 0);
    EXPECT_EQ(bytes[16 + 252], 1);                               // mask bytes as stored
    EXPECT_EQ(bytes[HeadBytes], 'B');                            // the picture follows the mask
    EXPECT_EQ(Written(Sample(false)).size(), size_t(HeadBytes)); // a mask file ends there
}

TEST(TaloFrameFile, RoundTrip) {
    for (bool withPicture : {false, true}) {
        TMemoryStream in(Written(Sample(withPicture)));
        TFrameFile read;
        // The third argument asks for the picture; with it the stream must be read to its end.
        ASSERT_TRUE(ReadFrameFile(in, read, true));
        EXPECT_EQ(in.Remaining(), 0);
        EXPECT_EQ(read.Window, (TRect{10, 20, 300, 400}));
        EXPECT_EQ(read.Mask, Sample(false).Mask);
        EXPECT_EQ(read.Picture, Sample(withPicture).Picture);
    }
    TMemoryStream in(Written(Sample(true)));
    TFrameFile maskOnly;
    ASSERT_TRUE(ReadFrameFile(in, maskOnly, false));
    EXPECT_TRUE(maskOnly.Picture.Empty());
    EXPECT_EQ(in.Position(), HeadBytes); // the picture is left unread
}

TEST(TaloFrameFile, TruncatedFileChangesNothing) {
    const std::vector<uint8_t> whole = Written(Sample(true));
    // Cuts fall at the start, in the window, in the mask, at the last mask byte, inside the
    // picture and one byte before the end.
    for (size_t keep : {size_t(0), size_t(10), size_t(16 + 1000), size_t(HeadBytes - 1),
                        size_t(HeadBytes + 20), whole.size() - 1}) {
        TMemoryStream in(std::vector<uint8_t>(whole.begin(), whole.begin() + keep));
        TFrameFile frame;
        // Known values put in first show whether a failed read changed the frame.
        frame.Window = {1, 2, 3, 4};
        frame.Mask.assign(MaskBytes, 7);
        std::string error;
        EXPECT_FALSE(ReadFrameFile(in, frame, true, &error)) << keep;
        EXPECT_FALSE(error.empty()) << keep;
        EXPECT_EQ(frame.Window, (TRect{1, 2, 3, 4})) << keep;
        EXPECT_EQ(frame.Mask[100], 7) << keep;
    }
}

// Per these cases, a window that is empty or wholly outside the space once clamped becomes the
// whole space.
TEST(TaloFrameFile, StoredWindowIsNormalised) {
    const struct {
        TRect stored, used;
    } cases[] = {
        {{100, 50, 300, 250}, {100, 50, 300, 250}},
        {{300, 250, 100, 50}, {100, 50, 300, 250}}, // corners swapped
        {{-50, -20, 900, 700}, {0, 0, 800, 600}},   // held to the space
        {{10, 10, 10, 500}, {0, 0, 800, 600}},      // empty: the whole space
        {{900, 0, 1000, 600}, {0, 0, 800, 600}},    // wholly outside
        {{0, 0, 0, 0}, {0, 0, 800, 600}},
    };
    for (const auto& c : cases) {
        TFrameFile frame = Sample(false);
        frame.Window = c.stored;
        TMemoryStream in(Written(frame));
        TFrameFile read;
        ASSERT_TRUE(ReadFrameFile(in, read, false));
        EXPECT_EQ(read.Window, c.used) << c.stored.Left << "," << c.stored.Top;
    }
}

TEST(TaloFrameFile, FileKinds) {
    // Both a lower-case .so and an upper-case .JPEG are recognised, and .Ho is not taken as a
    // picture name.
    EXPECT_TRUE(IsFrameFileName("/a/b.Hfm"));
    EXPECT_TRUE(IsFrameFileName("b.so"));
    EXPECT_FALSE(IsFrameFileName("b.jpg"));
    EXPECT_TRUE(IsPictureFileName("b.JPEG"));
    EXPECT_FALSE(IsPictureFileName("b.Ho"));
}
