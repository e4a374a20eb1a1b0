/*
 * Checks how TTextFont maps stored face names to installed families, turns points and GDI heights
 * into pixel sizes, measures text given as Qt strings or as GBK bytes, and draws into a TBitmap.
 * Each drawing test fills a fresh bitmap, draws one or two characters in red, then scans every
 * pixel to check which colours landed and where. Mono drawing must leave only full ink or
 * untouched pixels, while antialiased drawing may blend. Underline, strike-out, clipping and
 * system colour codes are checked by comparing bitmaps or tallying ink pixels.
 */
#include "TextLayer.h"

#include "SystemColors.h"
#include "TestApp.h"

#include <QFontDatabase>
#include <gtest/gtest.h>

using namespace talo;

namespace {

class TextLayer : public ::testing::Test {
protected:
    // Every test builds fonts or bitmaps, so the application is ensured before each one rather
    // than once per suite.
    void SetUp() override { testapp::EnsureApp(); }
    // Saves the bitmap beside the test programs when the running test has failed.
    static void SaveIfFailed(const TBitmap& bitmap, const char* name) {
        // HasFailure only sees failures recorded so far in the running test, so each test calls
        // this after its checks.
        if (::testing::Test::HasFailure())
            bitmap.ToImage().save(QString("failed-TextLayer-%1.png").arg(name));
    }
};

constexpr uint32_t kRed = 0x0000FF; // 0x00BBGGRR

TEST_F(TextLayer, EveryTableFaceResolvesToAnInstalledFamily) {
    const char* faces[] = {"宋体",   "黑体",     "华文彩云", "楷体_GB2312", "隶书", "MS Sans Serif",
                           "System", "未知字体", ""};
    const QStringList installed = QFontDatabase::families();
    for (const char* face : faces) {
        const QString family = InstalledFamily(QString::fromUtf8(face));
        EXPECT_TRUE(installed.contains(family)) << face << " -> " << family.toStdString();
    }
    EXPECT_EQ(InstalledFamily("宋体"), "AR PL UMing CN");
    EXPECT_EQ(InstalledFamily("隶书"), "AR PL UKai CN");
    EXPECT_EQ(InstalledFamily("华文彩云"), "WenQuanYi Zen Hei");
    // A face that is neither installed nor in the table falls back to the same family as 华文彩云.
    EXPECT_EQ(InstalledFamily("Courier of Nowhere"), "WenQuanYi Zen Hei");
    // An installed face is drawn as itself; the stored name is never rewritten.
    EXPECT_EQ(InstalledFamily("DejaVu Serif"), "DejaVu Serif");
    // Only drawing uses the mapped family; the spec a font reports keeps the face it was given.
    EXPECT_EQ(TTextFont(TFontSpec::FromPoints("宋体", 9)).Spec().Face, "宋体");
}

TEST_F(TextLayer, PointsAreMeasuredAtNinetySixPixelsAnInch) {
    // The pixel size is points times 96 over 72, rounded to nearest: 20 gives 26.67, so 27; 8
    // gives 10.67, so 11; 9 gives exactly 12.
    const struct { int points, pixels; } cases[] = {{20, 27}, {12, 16}, {8, 11}, {9, 12}};
    for (const auto& c : cases)
        EXPECT_EQ(TTextFont(TFontSpec::FromPoints("宋体", c.points)).PixelSize(), c.pixels)
            << c.points;
    // A negative height is taken as the pixel size by its magnitude.
    EXPECT_EQ(TTextFont(TFontSpec::FromHeight("宋体", -16)).PixelSize(), 16);
}

// A positive GDI height is the whole cell, so track titles of height 18 fit their bands.
TEST_F(TextLayer, PositiveHeightIsTheWholeCell) {
    for (const char* face : {"宋体", "华文彩云", "MS Sans Serif"})
        for (int height : {12, 18, 42, 46}) {
            const TTextFont font(TFontSpec::FromHeight(QString::fromUtf8(face), height));
            EXPECT_LE(font.CellHeight(), height) << face << " " << height;
            // The cell may fall short of the height by at most 3 pixels and never exceeds it: a
            // height of 18 allows cells of 15 to 18.
            EXPECT_GE(font.CellHeight(), height - 3) << face << " " << height;
            EXPECT_LE(font.PixelSize(), height) << face << " " << height;
            // An extent's height is the cell height, whatever the text.
            EXPECT_EQ(font.Extent("背景音乐").Height, font.CellHeight());
        }
}

TEST_F(TextLayer, ExtentOfGbkBytesMatchesTheText) {
    const TTextFont font(TFontSpec::FromPoints("宋体", 20));
    const TTextExtent one = font.ExtentGbk("\xD6\xD0"); // 中
    EXPECT_EQ(one, font.Extent("中"));
    EXPECT_GT(one.Width, 20);
    // Widths add with nothing between repeats: two characters measure exactly twice one.
    EXPECT_EQ(font.ExtentGbk("\xD6\xD0\xD6\xD0").Width, 2 * one.Width);
    EXPECT_GT(font.ExtentGbk("a").Width, 0);
    EXPECT_LT(font.ExtentGbk("a").Width, one.Width);
}

// Settings may hold system colour codes (top byte set): filling and text draw the colour the
// system colour table gives, never the code's low bytes.
TEST_F(TextLayer, SystemColourCodesDrawTheirTableColour) {
    // Both are system colour codes; the low byte of highlight, 0x0D, is the index 13 compared
    // below.
    constexpr uint32_t window = 0x80000000 | COLOR_WINDOW, highlight = 0xFF00000D;
    const TTextFont font(TFontSpec::FromPoints("宋体", 20));
    TBitmap bitmap(48, 64);
    bitmap.Fill(window);
    font.Draw(bitmap, 0, 0, "中", highlight, TTextQuality::Mono);
    int ink = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            const uint32_t pixel = bitmap.Pixel(x, y);
            // Mono quality blends nothing, so each pixel is either the table's background colour
            // or its text colour.
            ASSERT_TRUE(pixel == GetSysColor(COLOR_WINDOW) || pixel == GetSysColor(13))
                << x << "," << y << " " << std::hex << pixel;
            ink += pixel == GetSysColor(13);
        }
    EXPECT_GT(ink, 20);
    SaveIfFailed(bitmap, "SystemColour");
}

TEST_F(TextLayer, MonoTextIsInkOrUntouchedInTheTopRows) {
    const TTextFont font(TFontSpec::FromPoints("宋体", 20));
    TBitmap bitmap(48, 64);
    font.Draw(bitmap, 0, 0, "中", kRed, TTextQuality::Mono);
    int ink = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            const uint32_t pixel = bitmap.Pixel(x, y);
            // A new bitmap reads as 0, so any other value than red would be a blended or stray
            // write.
            ASSERT_TRUE(pixel == 0 || pixel == kRed) << x << "," << y << " " << std::hex << pixel;
            if (pixel == kRed) {
                ++ink;
                EXPECT_LT(y, font.CellHeight()) << x << "," << y;
            }
        }
    EXPECT_GT(ink, 20);
    // Upright row 0 is the last stored row of the bottom-up bitmap.
    bool inLastStoredRows = false;
    // With three bytes per pixel, the test expects byte 2 to hold the red channel, found in the
    // last CellHeight stored rows.
    for (int row = bitmap.Height() - font.CellHeight(); row < bitmap.Height(); ++row)
        for (int x = 0; x < bitmap.Width(); ++x)
            inLastStoredRows |= bitmap.Row(row)[3 * x + 2] == 0xFF;
    EXPECT_TRUE(inLastStoredRows);
    SaveIfFailed(bitmap, "Mono");
}

TEST_F(TextLayer, AntialiasedTextHasIntermediateValues) {
    const TTextFont font(TFontSpec::FromPoints("宋体", 20));
    TBitmap bitmap(48, 48);
    font.Draw(bitmap, 0, 0, "中", kRed, TTextQuality::Antialiased);
    int partial = 0, full = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            const uint32_t pixel = bitmap.Pixel(x, y);
            // Masking off the red byte leaves blue and green, which blending must never touch.
            EXPECT_EQ(pixel & 0xFFFF00, 0u); // only red ever lands
            partial += pixel != 0 && pixel != kRed;
            full += pixel == kRed;
        }
    EXPECT_GT(partial, 0);
    EXPECT_GT(full, 0);
    SaveIfFailed(bitmap, "Antialiased");
}

// The rows where `styled` has ink that `plain` lacks, and whether each such row is inked
// across the whole of [x, x + width).
std::vector<int> FullRunRows(const TBitmap& plain, const TBitmap& styled, int x, int width) {
    std::vector<int> rows;
    for (int y = 0; y < plain.Height(); ++y) {
        bool added = false, full = true;
        for (int c = 0; c < plain.Width(); ++c)
            added |= styled.Pixel(c, y) != plain.Pixel(c, y);
        for (int c = x; c < x + width; ++c)
            full &= styled.Pixel(c, y) == kRed;
        // A row counts only when the style added ink somewhere and every column of the text's
        // extent is red.
        if (added && full) rows.push_back(y);
    }
    return rows;
}

TEST_F(TextLayer, UnderlineAndStrikeOutRunAcrossTheExtent) {
    const QString text = "中a";
    TFontSpec spec = TFontSpec::FromPoints("宋体", 20);
    const TTextFont plainFont(spec);
    TBitmap plain(80, 48);
    plainFont.Draw(plain, 4, 2, text, kRed, TTextQuality::Mono);
    const int width = plainFont.Extent(text).Width;
    for (int style = 0; style < 2; ++style) {
        TFontSpec styledSpec = spec;
        (style == 0 ? styledSpec.Underline : styledSpec.StrikeOut) = true;
        TBitmap styled(80, 48);
        TTextFont(styledSpec).Draw(styled, 4, 2, text, kRed, TTextQuality::Mono);
        const std::vector<int> rows = FullRunRows(plain, styled, 4, width);
        ASSERT_FALSE(rows.empty()) << style;
        // The text's top is at y 2, so its baseline is at 2 plus the ascent.
        const int baseline = 2 + plainFont.Ascent();
        if (style == 0)
            EXPECT_GE(rows.front(), baseline) << "underline below the baseline";
        else
            EXPECT_LT(rows.back(), baseline) << "strike-out above the baseline";
        // The pixel one past the extent on the first run row must stay untouched.
        EXPECT_EQ(styled.Pixel(4 + width, rows.front()), 0u) << "the run ends with the extent";
        SaveIfFailed(styled, style == 0 ? "Underline" : "StrikeOut");
    }
}

TEST_F(TextLayer, NothingLandsOutsideTheClip) {
    TFontSpec spec = TFontSpec::FromPoints("黑体", 20);
    spec.Underline = true;
    const TTextFont font(spec);
    for (auto quality : {TTextQuality::Mono, TTextQuality::Antialiased}) {
        TBitmap bitmap(64, 40);
        // The clip covers x 10 to 29 and y 8 to 21; text starting at x 2 crosses its left edge.
        const QRect clip(10, 8, 20, 14);
        font.Draw(bitmap, 2, 0, "中中", kRed, quality, &clip);
        int inside = 0;
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x) {
                if (clip.contains(x, y))
                    inside += bitmap.Pixel(x, y) != 0;
                else
                    EXPECT_EQ(bitmap.Pixel(x, y), 0u) << x << "," << y;
            }
        EXPECT_GT(inside, 0);
        // Text partly or wholly outside the bitmap is cut at its edges.
        font.Draw(bitmap, -30, -10, "中中", kRed, quality);
        font.Draw(bitmap, 60, 30, "中中", kRed, quality);
        font.Draw(bitmap, 500, 500, "中中", kRed, quality);
    }
}

} // namespace
