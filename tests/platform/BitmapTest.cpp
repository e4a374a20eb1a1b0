#include "Bitmap.h"
#include "TestPictures.h"

#include <gtest/gtest.h>

using namespace talo;

using namespace testpictures;

TEST(Bitmap, RowsAreBottomUpAndPaddedToFourBytes) {
    const struct {
        int width, stride;
    } cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {350, 1052}};
    for (const auto& c : cases) {
        TBitmap bitmap(c.width, 3);
        EXPECT_EQ(bitmap.Stride(), c.stride) << c.width;
        EXPECT_EQ(bitmap.ByteSize(), size_t(c.stride) * 3) << c.width;
    }
    TBitmap bitmap(2, 3);
    bitmap.ScanLine(0)[0] = 0x11;          // top row, blue byte of the left pixel
    EXPECT_EQ(bitmap.Bits()[2 * 8], 0x11); // stored last
    EXPECT_EQ(bitmap.Row(2), bitmap.ScanLine(0));
    EXPECT_EQ(bitmap.Pixel(0, 0), 0x110000u);
}

TEST(Bitmap, FillUsesClassLibraryColourOrder) {
    TBitmap bitmap(3, 2);
    bitmap.Fill(0x00332211); // red 0x11, green 0x22, blue 0x33
    EXPECT_EQ(bitmap.Bits()[0], 0x33);
    EXPECT_EQ(bitmap.Bits()[1], 0x22);
    EXPECT_EQ(bitmap.Bits()[2], 0x11);
    EXPECT_EQ(bitmap.Bits()[9], 0); // padding stays zero
    EXPECT_EQ(bitmap.Pixel(2, 1), 0x332211u);
}

TEST(Bitmap, SizeZeroReleases) {
    TBitmap bitmap(10, 10);
    bitmap.SetSize(0, 10);
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
    EXPECT_EQ(bitmap.ByteSize(), 0u);
}

TEST(Bitmap, PainterDrawsUpright) {
    TBitmap bitmap(40, 30);
    bitmap.Fill(0x000000);
    {
        TBitmapPainter painter(bitmap);
        painter->fillRect(QRect(0, 0, 40, 10), QColor(255, 0, 0)); // the top third
    }
    EXPECT_EQ(bitmap.Pixel(5, 2), 0x0000FFu);
    EXPECT_EQ(bitmap.Pixel(5, 20), 0u);
    EXPECT_EQ(bitmap.ScanLine(0)[2], 255); // red byte of the top row
    EXPECT_EQ(bitmap.Row(0)[2], 0);        // bottom row untouched
    SaveOnFailure(bitmap, "bitmap-painter");
}

TEST(Bitmap, ImageRoundTripKeepsOrientation) {
    QImage image(5, 4, QImage::Format_RGB32);
    image.fill(Qt::black);
    image.setPixel(1, 0, qRgb(10, 20, 30));
    TBitmap bitmap = TBitmap::FromImage(image);
    EXPECT_EQ(bitmap.Pixel(1, 0), 0x1E140Au);
    EXPECT_EQ(bitmap.ToImage().pixel(1, 0), qRgb(10, 20, 30));
}

TEST(Bitmap, StretchKeepsHalvesInPlace) {
    // Top half green, bottom half blue, left column red; stretched 4x and halved.
    TBitmap src(20, 20);
    {
        TBitmapPainter painter(src);
        painter->fillRect(QRect(0, 0, 20, 10), QColor(0, 255, 0));
        painter->fillRect(QRect(0, 10, 20, 10), QColor(0, 0, 255));
    }
    for (int size : {80, 10}) {
        TBitmap dst(size, size);
        StretchDraw(dst, src);
        EXPECT_TRUE(Near(dst.Pixel(size / 2, size / 8), 0x00FF00, 8)) << size;
        EXPECT_TRUE(Near(dst.Pixel(size / 2, size - 1 - size / 8), 0xFF0000, 8)) << size;
        SaveOnFailure(dst, "bitmap-stretch-" + std::to_string(size));
    }
}

TEST(Bitmap, StretchIntoPartOfTargetClipsAtItsEdges) {
    TBitmap src(10, 10);
    src.Fill(0x0000FF);
    TBitmap dst(20, 20);
    dst.Fill(0xFFFFFF);
    StretchDraw(dst, QRect(15, -5, 10, 10), src, QRect(0, 0, 10, 10));
    EXPECT_EQ(dst.Pixel(15, 0), 0x0000FFu);
    EXPECT_EQ(dst.Pixel(19, 4), 0x0000FFu);
    EXPECT_EQ(dst.Pixel(14, 0), 0xFFFFFFu);
    EXPECT_EQ(dst.Pixel(15, 5), 0xFFFFFFu);
    SaveOnFailure(dst, "bitmap-clip");
}

// A part of the source is stretched from its own pixels, wherever it lies: as the part cut out
// of a copy and scaled by itself (bottom row first, as the bitmaps run), within the rounding of
// Qt's scaling, which may split the work differently (one step).
TEST(Bitmap, StretchOfAPartReadsThatPart) {
    TBitmap src = TBitmap::FromImage(Quadrants(37, 29));
    for (int y = 0; y < src.Height(); ++y)
        for (int x = 0; x < src.Width(); ++x)
            src.ScanLine(y)[x * 3] = uint8_t(x * 7 + y * 29); // a row apart differs by 29
    const QRect parts[] = {{0, 0, 37, 29}, {0, 0, 37, 10}, {0, 19, 37, 10},
                           {0, 5, 20, 17}, {3, 4, 25, 20}, {36, 28, 1, 1}};
    const QSize sizes[] = {{74, 58}, {11, 9}, {0, 0}}; // (0, 0): the part's own size
    for (const QRect& part : parts)
        for (QSize size : sizes) {
            if (size.isEmpty()) size = part.size();
            TBitmap dst(size.width(), size.height());
            StretchDraw(dst, QRect(QPoint(0, 0), size), src, part);
            const TBitmap expected = TBitmap::FromImage(
                src.ToImage()
                    .copy(part)
                    .mirrored(false, true)
                    .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .mirrored(false, true));
            int differing = 0;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    differing += Near(dst.Pixel(x, y), expected.Pixel(x, y), 1) ? 0 : 1;
            EXPECT_EQ(differing, 0)
                << part.x() << "," << part.y() << " " << part.width() << "x" << part.height()
                << " to " << size.width() << "x" << size.height();
        }
}
