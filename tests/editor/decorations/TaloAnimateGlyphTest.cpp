/*
 * Tests ConvertGlyphCell, which turns one rectangular cell of a 24-bit surface, where a set red
 * byte marks ink, into BGRA texels of a texture of the same size whose rows are stored bottom-up.
 * TCanvas pairs such a surface with a texel buffer and reads texels back by surface coordinates,
 * and Style builds a glyph style with the same edge on every side. The tests cover the fading
 * outline, fill modes 0, 1 and 2, the row flip, the rejection of cells that reach past the
 * texture, and walks that stay inside their cell.
 */
#include "TaloAnimateGlyph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace TaloAnimate;

namespace {

// Colours are given as blue, green, red, the order in which Color reads texel bytes.
constexpr TTaloBgr kRed{0, 0, 255}, kWhite{255, 255, 255}, kYellow{0, 255, 255};

// A surface and a texture of one size: ink is painted into the surface with upright
// coordinates, texels are read back with the texture's row order (row 0 = v 0).
struct TCanvas {
    // The buffer holds four bytes per texel, and the fill byte lets a test tell written texels
    // from untouched ones.
    explicit TCanvas(int width = 32, int height = 32, uint8_t fill = 0)
        : surface(width, height), bits(size_t(width) * size_t(height) * 4, fill) {}

    void Ink(int left, int top, int width, int height) {
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x) {
                // Surface pixels are three bytes with blue first, so index 2 is the red byte.
                uint8_t* pixel = surface.ScanLine(y) + x * 3;
                pixel[2] = 255; // red, as glyphs are drawn
            }
    }
    TTaloTexels Texels() {
        return {bits.data(), surface.Width() * 4, surface.Width(), surface.Height()};
    }
    // The texel that shows surface pixel (x, y).
    const uint8_t* Texel(int x, int y) const {
        // Surface row y lives in texel row Height − 1 − y, so on an 8-high canvas row 1 is texel
        // row 6.
        return bits.data() + size_t(surface.Height() - 1 - y) * size_t(surface.Width()) * 4 +
               size_t(x) * 4;
    }
    int Alpha(int x, int y) const { return Texel(x, y)[3]; }
    TTaloBgr Color(int x, int y) const {
        const uint8_t* t = Texel(x, y);
        return {t[0], t[1], t[2]};
    }

    talo::TBitmap surface;
    std::vector<uint8_t> bits;
};

TTaloGlyphStyle Style(int edges, int fillMode, TTaloBgr outline = kWhite) {
    TTaloGlyphStyle style;
    style.EdgeTop = style.EdgeBottom = style.EdgeLeft = style.EdgeRight = edges;
    style.FillMode = fillMode;
    style.Outline = outline;
    style.First = kRed;
    style.Second = kYellow;
    return style;
}

} // namespace

TEST(GlyphCell, AnOutlineOfFourFallsInThreeStepsAndLeavesTheFourthTexel) {
    TCanvas canvas;
    canvas.Ink(12, 10, 4, 8); // columns 12..15, rows 10..17
    ASSERT_TRUE(ConvertGlyphCell(canvas.surface, 2, 2, 28, 28, Style(4, 0), canvas.Texels()));
    // Row 14 and column 13 lie inside the ink, so each walk starts on the texel just beyond one
    // side: column 11 or 16, row 9 or 18.
    const int row = 14, column = 13;
    const struct {
        const char* side;
        int x0, y0, dx, dy;
    } walks[] = {{"left", 11, row, -1, 0},
                 {"right", 16, row, 1, 0},
                 {"up", column, 9, 0, -1},
                 {"down", column, 18, 0, 1}};
    for (const auto& w : walks) {
        // The expected alphas equal 255 × (3 − k) / 4 with the fraction dropped, e.g. 255 × 3 / 4
        // = 191.25 gives 191, falling to 0 at the fourth texel out.
        const int expected[] = {191, 127, 63, 0};
        for (int k = 0; k < 4; ++k) {
            const int x = w.x0 + k * w.dx, y = w.y0 + k * w.dy;
            EXPECT_EQ(canvas.Alpha(x, y), expected[k]) << w.side << " texel " << k + 1;
            // Outline texels carry the outline colour, and only their alpha fades.
            EXPECT_EQ(canvas.Color(x, y), kWhite) << w.side << " texel " << k + 1;
        }
    }
    EXPECT_EQ(canvas.Alpha(13, 14), 255);
    EXPECT_EQ(canvas.Color(13, 14), kRed);
    // The corners glow too, less than along the sides.
    EXPECT_GT(canvas.Alpha(11, 9), 0);
    EXPECT_LT(canvas.Alpha(11, 9), 191);
}

TEST(GlyphCell, SingleColourWithoutEdgesIsOpaqueInkOnATransparentGround) {
    TCanvas canvas;
    canvas.Ink(8, 8, 5, 9);
    canvas.Ink(20, 4, 2, 2);
    ASSERT_TRUE(ConvertGlyphCell(canvas.surface, 0, 0, 32, 32, Style(0, 0), canvas.Texels()));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool ink =
                (x >= 8 && x < 13 && y >= 8 && y < 17) || (x >= 20 && x < 22 && y >= 4 && y < 6);
            ASSERT_EQ(canvas.Alpha(x, y), ink ? 255 : 0) << x << "," << y;
            // Ground texels keep the outline colour, white, even though their alpha is 0.
            ASSERT_EQ(canvas.Color(x, y), ink ? kRed : kWhite) << x << "," << y;
        }
}

TEST(GlyphCell, RaisedFillRunsFromTheFirstColourAtTheRimToTheSecondInside) {
    TCanvas canvas;
    canvas.Ink(6, 6, 11, 11); // deepest texel 6 in from every side
    ASSERT_TRUE(ConvertGlyphCell(canvas.surface, 0, 0, 32, 32, Style(0, 1), canvas.Texels()));
    // Texels on the block's rim take the first colour, red.
    EXPECT_EQ(canvas.Color(6, 11), kRed);
    EXPECT_EQ(canvas.Color(11, 6), kRed);
    // Green climbs towards yellow row by row into the block, and every ink texel is opaque.
    int previous = -1;
    for (int y = 6; y <= 11; ++y) {
        EXPECT_EQ(canvas.Alpha(11, y), 255);
        EXPECT_GT(canvas.Color(11, y).G, previous) << "row " << y;
        previous = canvas.Color(11, y).G;
        // Red stays 255 because red and yellow share a full red byte, so only green changes with
        // depth.
        EXPECT_EQ(canvas.Color(11, y).R, 255);
    }
    EXPECT_GT(canvas.Color(11, 11).G, 200);
    EXPECT_EQ(canvas.Alpha(2, 2), 0);
}

TEST(GlyphCell, RaisedFillWithTheOutlineInTheFontColourKeepsTheGroundTransparent) {
    for (int edges : {0, 3}) {
        TCanvas canvas;
        canvas.Ink(10, 10, 8, 8);
        ASSERT_TRUE(
            ConvertGlyphCell(canvas.surface, 0, 0, 32, 32, Style(edges, 1, kRed), canvas.Texels()));
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const bool ink = x >= 10 && x < 18 && y >= 10 && y < 18;
                // The glow box reaches edges texels beyond the ink; with edges 0 it is the ink
                // itself, so every other texel must stay at alpha 0.
                const bool glow =
                    x >= 10 - edges && x < 18 + edges && y >= 10 - edges && y < 18 + edges;
                if (ink)
                    ASSERT_EQ(canvas.Alpha(x, y), 255) << x << "," << y;
                else if (!glow)
                    ASSERT_EQ(canvas.Alpha(x, y), 0)
                        << "edges " << edges << " at " << x << "," << y;
                else
                    ASSERT_LT(canvas.Alpha(x, y), 255) << x << "," << y;
            }
    }
}

TEST(GlyphCell, PictureFillTilesAnOddWidthPictureFromTheBottomLeft) {
    // 3 × 2 pixels: 9 bytes a row and 3 of padding.
    talo::TBitmap picture(3, 2);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column) {
            uint8_t* pixel = picture.Row(row) + column * 3;
            pixel[0] = uint8_t(10 + column);
            pixel[1] = uint8_t(20 + row);
            pixel[2] = 30;
        }
    TCanvas canvas(16, 16);
    canvas.Ink(0, 0, 16, 16);
    TTaloGlyphStyle style = Style(0, 2);
    style.FillPicture = &picture;
    ASSERT_TRUE(ConvertGlyphCell(canvas.surface, 0, 0, 16, 16, style, canvas.Texels()));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Texel rows count from the cell's bottom, so the picture row follows the distance
            // from the bottom and the column follows x from the left: at x 4, y 15 the expected
            // colour is picture.Row(0), column 1.
            const int memoryRow = 15 - y;
            const TTaloBgr expected{uint8_t(10 + x % 3), uint8_t(20 + memoryRow % 2), 30};
            ASSERT_EQ(canvas.Color(x, y), expected) << x << "," << y;
            ASSERT_EQ(canvas.Alpha(x, y), 255);
        }
    // Without a picture the ink takes the first colour.
    TCanvas plain(16, 16);
    plain.Ink(0, 0, 16, 16);
    // Fill mode 2 without a FillPicture falls back to the first colour.
    ASSERT_TRUE(ConvertGlyphCell(plain.surface, 0, 0, 16, 16, Style(0, 2), plain.Texels()));
    EXPECT_EQ(plain.Color(5, 5), kRed);
}

TEST(GlyphCell, TextureRowsRunBottomUp) {
    TCanvas canvas(8, 8);
    canvas.Ink(2, 1, 1, 1); // near the top
    ASSERT_TRUE(ConvertGlyphCell(canvas.surface, 0, 0, 8, 8, Style(0, 0), canvas.Texels()));
    // Byte 3 of each texel is its alpha.
    EXPECT_EQ(canvas.bits[size_t(6 * 8 + 2) * 4 + 3], 255); // texel row 6 = surface row 1
    EXPECT_EQ(canvas.bits[size_t(1 * 8 + 2) * 4 + 3], 0);
}

TEST(GlyphCell, ACellReachingPastTheTextureFailsAndWritesNothing) {
    const struct {
        int x, y, width, height;
        bool fits;
    } cases[] = {
        {24, 24, 8, 8, true}, {25, 0, 8, 8, false}, {0, 25, 8, 8, false}, {-1, 0, 8, 8, false},
        {0, -1, 8, 8, false}, {0, 0, 33, 1, false}, {0, 0, 32, 32, true},
    };
    // A cell fits only when it lies within 0..32 on both axes: 24 + 8 = 32 fits, 25 + 8 = 33 does
    // not, and negative origins fail.
    for (const auto& c : cases) {
        // Every byte starts at 0xAB, so a rejected call can be seen to write nothing.
        TCanvas canvas(32, 32, 0xAB);
        canvas.Ink(0, 0, 32, 32);
        const std::vector<uint8_t> before = canvas.bits;
        EXPECT_EQ(ConvertGlyphCell(canvas.surface, c.x, c.y, c.width, c.height, Style(4, 1),
                                   canvas.Texels()),
                  c.fits)
            << c.x << "," << c.y << " " << c.width << "x" << c.height;
        if (!c.fits) {
            EXPECT_EQ(canvas.bits, before);
        }
    }
}

TEST(GlyphCell, WalksStayInsideTheCell) {
    TCanvas canvas(32, 32, 0xAB);
    canvas.Ink(0, 0, 32, 32); // ink everywhere: the neighbours' ink must not be walked into
    // One pixel inside the cell is cleared so the walks have somewhere to run; with edges 6 they
    // could reach the ink around the cell, which they must not.
    canvas.surface.ScanLine(12)[12 * 3 + 2] = 0;
    const std::vector<uint8_t> before = canvas.bits;
    ASSERT_TRUE(ConvertGlyphCell(canvas.surface, 8, 8, 10, 10, Style(6, 1), canvas.Texels()));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            if (x >= 8 && x < 18 && y >= 8 && y < 18) continue;
            // This is the same bottom-up offset as TCanvas::Texel, for a 32-wide texture.
            const size_t at = size_t(31 - y) * 32 * 4 + size_t(x) * 4;
            ASSERT_TRUE(std::equal(before.begin() + long(at), before.begin() + long(at) + 4,
                                   canvas.bits.begin() + long(at)))
                << x << "," << y;
        }
}
