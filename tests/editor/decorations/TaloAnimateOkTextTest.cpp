#include "TaloAnimateOkText.h"

#include "BlockFont.h"
#include "RecordingDx8.h"
#include "TextCodec.h"
#include "TextFrameSettings.h"

#include <gtest/gtest.h>

#include <QRectF>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

using namespace TaloAnimate;

namespace {

std::string Gbk(const char* utf8) {
    return talo::Utf8ToGbkOnly(utf8);
}

// One emitted front quad: its rectangle in frame pixels (y up) and its texture window.
struct TQuad {
    float Left, Top, Right, Bottom;
    float U0, V0, U1, V1; // left bottom and right top
};

// Karaoke text of block glyphs on the recording device: a two-byte glyph is 20 × 16 plus the
// 5-pixel edges of the default styles, so its cell is 30 × 26.
struct TOkText {
    explicit TOkText(int textureSide = 512, int frameWidth = 352)
        : settings(textureSide), dx8(MakeRecordingDx8()), styles(TTaloOkType::TSource::BuiltIn) {
        for (auto& style : styles.Styles)
            style->FrontBmpFile.clear();
        Make(frameWidth);
    }
    void Make(int frameWidth) {
        texture = std::make_unique<TTaloTextOKTexture>(dx8.get(), frameWidth,
                                                       frameWidth * 288 / 352, &styles);
        texture->FontMaker = [this](const ZonFiles::TFontRecord& font) {
            fontSizes.push_back(font.Size);
            return std::make_unique<TBlockFont>();
        };
    }

    std::vector<TQuad> Quads() const {
        std::vector<TQuad> quads;
        const float scale = 100.1f / float(texture->FrameWidth());
        for (int v = 0; v + 6 <= texture->VertexCount; v += 6) {
            // Front triangle 1 runs left bottom, left top, right top.
            const TTaloTexVertex* q = &texture->Vertices[size_t(v)];
            quads.push_back({q[0].x / scale, q[1].y / scale, q[2].x / scale, q[0].y / scale, q[0].u,
                             q[0].v, q[2].u, q[2].v});
        }
        return quads;
    }
    // Texel (column, surface row counted from the top) as B, G, R, A.
    std::array<uint8_t, 4> Texel(int x, int y) const {
        TTaloAtlasLock lock(texture->Texture);
        const uint8_t* t = lock.Texels.Bits +
                           size_t(lock.Texels.Height - 1 - y) * size_t(lock.Texels.Pitch) +
                           size_t(x) * 4;
        return {t[0], t[1], t[2], t[3]};
    }
    std::vector<uint8_t> AtlasBytes() const {
        TTaloAtlasLock lock(texture->Texture);
        return {lock.Texels.Bits,
                lock.Texels.Bits + size_t(lock.Texels.Pitch) * size_t(lock.Texels.Height)};
    }

    TTextFrameSettings settings;
    std::unique_ptr<TkvDx8> dx8;
    TTaloOkType styles;
    std::unique_ptr<TTaloTextOKTexture> texture;
    std::vector<int> fontSizes;
};

bool Shows(const TQuad& quad, const TTaloTextData& glyph) {
    return quad.U0 == glyph.TexLeft && quad.V0 == glyph.TexBottom;
}

} // namespace

TEST(OkText, GlyphsAreTwoByteCharactersOrPairsOfSingleBytes) {
    const std::string nan = Gbk("男"), zhao = Gbk("照");
    const struct {
        std::string text;
        std::vector<std::string> glyphs;
    } cases[] = {
        {"ab", {"ab"}},
        {"a" + nan, {"a", nan}},
        {"abc", {"ab", "c"}},
        {nan + ":" + zhao, {nan, ":", zhao}},
        {"a:b", {"a:", "b"}},
        {"ab\r\ncd", {"ab"}},
        {"a\rb", {"a"}},
        {nan + "\n" + zhao, {nan}},
        {std::string("x\xC4"), {"x", "\xC4"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> glyphs;
        for (std::string_view g : SplitOkGlyphs(c.text))
            glyphs.emplace_back(g);
        EXPECT_EQ(glyphs, c.glyphs) << c.text;
    }
}

TEST(OkText, TheSpeakerPartIsDrawnInTheSpeakerStyle) {
    TOkText text;
    text.texture->SetLines("", Gbk("男:照在家乡照在边关"), "", 0, 0, 0, 0);
    const auto& upper = text.texture->Lines[olUpper];
    EXPECT_EQ(upper.SpeakerCount, 2);
    EXPECT_EQ(upper.GlyphCount, 10);
    // Cell centres: yellow speaker glyphs, then the blue unsung and the red sung lyric.
    auto ink = [&](const TTaloTextData& g) { return text.Texel(g.CellX + 8, g.CellY + 10); };
    EXPECT_EQ(ink(upper.Unsung[0]), (std::array<uint8_t, 4>{0, 255, 255, 255}));
    EXPECT_EQ(ink(upper.Unsung[1]), (std::array<uint8_t, 4>{0, 255, 255, 255}));
    EXPECT_EQ(ink(upper.Unsung[2]), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(ink(upper.Sung[1]), (std::array<uint8_t, 4>{0, 255, 255, 255}));
    EXPECT_EQ(ink(upper.Sung[2]), (std::array<uint8_t, 4>{0, 0, 255, 255}));
}

TEST(OkText, BandsAreSixthsOfTheAtlas) {
    const struct {
        int side;
        int upper, upperSung, lower, lowerSung, title;
    } cases[] = {{512, 0, 85, 170, 255, 341}, {1024, 0, 170, 341, 511, 682}};
    for (const auto& c : cases) {
        TOkText text(c.side);
        text.texture->SetLines("ab", "cd", "ef", 0, 0, 0, 0);
        const auto& lines = text.texture->Lines;
        EXPECT_EQ(lines[olUpper].Unsung[0].CellY, c.upper) << c.side;
        EXPECT_EQ(lines[olUpper].Sung[0].CellY, c.upperSung) << c.side;
        EXPECT_EQ(lines[olLower].Unsung[0].CellY, c.lower) << c.side;
        EXPECT_EQ(lines[olLower].Sung[0].CellY, c.lowerSung) << c.side;
        EXPECT_EQ(lines[olTitle].Unsung[0].CellY, c.title) << c.side;
        for (int line : {olTitle, olUpper, olLower})
            EXPECT_EQ(lines[size_t(line)].Unsung[0].CellX, 0);
    }
}

TEST(OkText, CountdownMarksAreDiscsInTheRightmostColumns) {
    TOkText text;
    const auto& marks = text.texture->Marks;
    const struct {
        int mark;
        std::array<uint8_t, 3> bgr;
    } cases[] = {{0, {0, 255, 0}},
                 {1, {0, 255, 255}},
                 {2, {0, 0, 255}},
                 {3, {255, 0, 0}},
                 {4, {255, 0, 255}}};
    for (const auto& c : cases) {
        const TTaloTextData& mark = marks[size_t(c.mark)];
        EXPECT_EQ(mark.CellX, 512 - 32);
        EXPECT_EQ(mark.CellY, 512 - 32 - 32 * c.mark);
        const auto centre = text.Texel(mark.CellX + 16, mark.CellY + 16);
        EXPECT_EQ((std::array<uint8_t, 3>{centre[0], centre[1], centre[2]}), c.bgr) << c.mark;
        EXPECT_EQ(centre[3], 255);
        EXPECT_EQ(text.Texel(mark.CellX + 16 + 10, mark.CellY + 16)[3], 255 - 160);
        EXPECT_EQ(text.Texel(mark.CellX + 16 + 3, mark.CellY + 16 + 4)[3], 255 - 80);
        EXPECT_EQ(text.Texel(mark.CellX, mark.CellY)[3], 0);
    }
    EXPECT_LT(marks[5].CellOwner, 0);
    EXPECT_EQ(OkMarkAlpha(0), 255);
    EXPECT_EQ(OkMarkAlpha(0.5), 247);
    EXPECT_EQ(OkMarkAlpha(15.9), 1);
    EXPECT_EQ(OkMarkAlpha(16), 0);
    EXPECT_EQ(OkMarkAlpha(30), 0);
}

TEST(OkText, ACountdownShowsItsMarkAboveTheFirstLyricGlyph) {
    const std::string line = Gbk("男:照在家乡");
    const struct {
        int count, mark; // -1 none
    } cases[] = {{-1, 0}, {-2, 1}, {-5, 4}, {-6, -1}, {-40, -1}};
    for (const auto& c : cases) {
        TOkText text;
        text.texture->SetLines("", line, "", c.count, 0, 0, 0);
        const auto& upper = text.texture->Lines[olUpper];
        const auto quads = text.Quads();
        // Two speaker glyphs, the mark when there is one, four lyric glyphs.
        ASSERT_EQ(quads.size(), c.mark < 0 ? 6u : 7u) << c.count;
        if (c.mark < 0) continue;
        const TQuad& mark = quads[2];
        const TQuad& first = quads[3];
        EXPECT_TRUE(Shows(mark, text.texture->Marks[size_t(c.mark)])) << c.count;
        EXPECT_TRUE(Shows(first, upper.Unsung[2]));
        EXPECT_NEAR(mark.Left, first.Left, 0.01);
        EXPECT_NEAR(mark.Bottom, first.Top, 0.01);
        EXPECT_NEAR(mark.Top - mark.Bottom, 32, 0.01);
    }
}

TEST(OkText, TheBoundaryGlyphIsWipedByItsProgress) {
    // "ab", "cd", "ef": three glyphs 30 wide; the second is being sung.
    const struct {
        float progress;
        int sungWidth; // frame pixels of the sung piece; the unsung piece has the rest
    } cases[] = {{0, 1}, {0.5f, 16}, {0.98f, 30}, {1, 30}};
    for (const auto& c : cases) {
        TOkText text;
        text.texture->SetLines("", "abcdef", "", 2, 0, c.progress, 0);
        const auto& upper = text.texture->Lines[olUpper];
        const auto quads = text.Quads();
        const bool whole = c.sungWidth == 30;
        ASSERT_EQ(quads.size(), whole ? 3u : 4u) << c.progress;
        EXPECT_TRUE(Shows(quads[0], upper.Sung[0]));
        const TQuad& sung = quads[1];
        EXPECT_TRUE(Shows(sung, upper.Sung[1]));
        EXPECT_NEAR(sung.Right - sung.Left, c.sungWidth, 0.01) << c.progress;
        EXPECT_NEAR(sung.U1 - sung.U0, float(c.sungWidth - 1) / 512, 1e-6) << c.progress;
        if (!whole) {
            const TQuad& unsung = quads[2];
            EXPECT_NEAR(unsung.Left, sung.Right, 0.01);
            EXPECT_NEAR(unsung.Right - unsung.Left, 30 - c.sungWidth, 0.01);
            EXPECT_NEAR(unsung.U1, upper.Unsung[1].TexRight, 1e-6);
        }
        // The glyph after it is unsung, one advance (30 - 7) on.
        const TQuad& last = quads.back();
        EXPECT_TRUE(Shows(last, upper.Unsung[2]));
        EXPECT_NEAR(last.Left - quads[0].Left, 46, 0.01);
    }
}

// The sung style in a larger face than the unsung one: the wipe shows its share of the sung
// glyph, up to all of it, and the line runs on from where both pieces end.
TEST(OkText, TheWipeCoversTheSungGlyphInItsOwnFont) {
    const struct {
        float progress;
        int sungWidth, unsungWidth; // frame pixels of the two pieces
    } cases[] = {{0, 1, 29}, {0.5f, 26, 14}, {1, 50, 0}};
    for (const auto& c : cases) {
        TOkText text;
        text.styles.Styles[okUpperSung]->Font->Size = 40;
        text.Make(352);
        // "ab" is 30 wide unsung (20 + the edges) and 50 sung (40 + the edges).
        text.texture->FontMaker = [](const ZonFiles::TFontRecord& font) {
            return font.Size > 30 ? std::make_unique<TBlockFont>(40, 24)
                                  : std::make_unique<TBlockFont>();
        };
        text.texture->SetLines("", "abcdef", "", 2, 0, c.progress, 0);
        const auto& upper = text.texture->Lines[olUpper];
        ASSERT_EQ(upper.Sung[1].CellWidth, 50);
        ASSERT_EQ(upper.Unsung[1].CellWidth, 30);
        const auto quads = text.Quads();
        ASSERT_EQ(quads.size(), c.unsungWidth > 0 ? 4u : 3u) << c.progress;
        const TQuad& sung = quads[1];
        EXPECT_TRUE(Shows(sung, upper.Sung[1]));
        EXPECT_NEAR(sung.Right - sung.Left, c.sungWidth, 0.01) << c.progress;
        EXPECT_NEAR(sung.Left - quads[0].Left, 50 - 7, 0.01);
        if (c.unsungWidth > 0) {
            const TQuad& unsung = quads[2];
            EXPECT_NEAR(unsung.Left, sung.Right, 0.01);
            EXPECT_NEAR(unsung.Right - unsung.Left, c.unsungWidth, 0.01) << c.progress;
            EXPECT_NEAR(unsung.U1, upper.Unsung[1].TexRight, 1e-6);
        } else {
            EXPECT_NEAR(sung.U1, upper.Sung[1].TexRight, 1e-6);
        }
        // The unsung glyph after it follows both pieces, one word space (-7) on.
        const TQuad& last = quads.back();
        EXPECT_TRUE(Shows(last, upper.Unsung[2]));
        EXPECT_NEAR(last.Left - sung.Left, c.sungWidth + c.unsungWidth - 7, 0.01) << c.progress;
    }
}

TEST(OkText, VerticalLinesAreWipedDownwards) {
    TOkText text;
    text.styles.Styles[okUpper]->State = 3;
    text.Make(352);
    text.texture->SetLines("", "abcd", "", 1, 0, 0.5f, 0);
    const auto quads = text.Quads();
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_NEAR(quads[0].Top - quads[0].Bottom, 14, 0.01); // round(0.5 × 26) + 1
    EXPECT_NEAR(quads[1].Top, quads[0].Bottom, 0.01);
    EXPECT_NEAR(quads[1].Top - quads[1].Bottom, 12, 0.01);
}

TEST(OkText, TheSungCountIsHeldToTheLyricGlyphs) {
    TOkText text;
    // Eight bytes, four glyphs, two of them the speaker part: at most two are sung.
    text.texture->SetLine(olUpper, Gbk("男:照在"), true, 100, 1);
    EXPECT_EQ(text.texture->Lines[olUpper].SungCount, 2);
    const auto quads = text.Quads();
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_TRUE(Shows(quads[2], text.texture->Lines[olUpper].Sung[2]));
    EXPECT_TRUE(Shows(quads[3], text.texture->Lines[olUpper].Sung[3]));
    // A count within the bytes but past the glyphs, on a line that stays.
    text.texture->SetLine(olUpper, Gbk("男:照在"), false, 7, 1);
    EXPECT_EQ(text.texture->Lines[olUpper].SungCount, 2);
    EXPECT_EQ(text.Quads().size(), 4u);
}

TEST(OkText, ANewTitleKeepsTheLowerSpeakerOutOfTheWipe) {
    TOkText text;
    const std::string lower = Gbk("女:照在家乡");
    text.texture->SetLines("ab", "", lower, 0, 1, 0, 1);
    text.texture->SetLines("cdef", "", lower, 0, 1, 0, 1);
    const auto& line = text.texture->Lines[olLower];
    EXPECT_EQ(line.SpeakerCount, 2);
    const auto quads = text.Quads();
    // Title two glyphs, then the lower line: two speaker glyphs unsung, its first lyric glyph
    // sung whole, three unsung.
    ASSERT_EQ(quads.size(), 2u + 6u);
    EXPECT_TRUE(Shows(quads[2], line.Unsung[0]));
    EXPECT_TRUE(Shows(quads[3], line.Unsung[1]));
    EXPECT_TRUE(Shows(quads[4], line.Sung[2]));
    EXPECT_TRUE(Shows(quads[5], line.Unsung[3]));
}

TEST(OkText, ALongLineShowsTheGlyphsThatFitTheAtlas) {
    TOkText text;
    std::string forty;
    for (int i = 0; i < 40; ++i)
        forty += Gbk("照");
    const auto before = text.AtlasBytes();
    text.texture->SetLines("", forty, "", 39, 0, 0.5f, 0);
    const auto& upper = text.texture->Lines[olUpper];
    EXPECT_EQ(upper.GlyphCount, 40);
    int drawn = 0;
    for (const TTaloTextData& g : upper.Unsung)
        if (g.CellOwner >= 0) {
            ++drawn;
            EXPECT_LE(g.CellX + g.CellWidth, 512);
            EXPECT_LE(g.CellY + g.CellHeight, 512);
        }
    EXPECT_EQ(drawn, 512 / 30);
    // Past the last cell the band's texels are as they were.
    const auto after = text.AtlasBytes();
    for (int y = 0; y < 26; ++y)
        for (int x = drawn * 30; x < 512; ++x) {
            const size_t at = size_t(511 - y) * 512 * 4 + size_t(x) * 4;
            ASSERT_EQ(after[at + 3], before[at + 3]) << x << "," << y;
        }
    // The sung part stops where the cells end.
    EXPECT_EQ(text.Quads().size(), size_t(drawn));
}

TEST(OkText, ALongLineWithTheTextLayerFontStaysInsideTheAtlas) {
    TOkText text;
    text.texture->FontMaker = MakeTextLayerFont;
    std::string forty;
    for (int i = 0; i < 40; ++i)
        forty += Gbk("照");
    text.texture->SetLines(forty, forty, forty, 20, 40, 0.5f, 1);
    for (const auto& line : text.texture->Lines)
        for (const auto* glyphs : {&line.Unsung, &line.Sung})
            for (const TTaloTextData& g : *glyphs)
                if (g.CellOwner >= 0) {
                    EXPECT_LE(g.CellX + g.CellWidth, 512);
                    EXPECT_LE(g.CellY + g.CellHeight, 512);
                }
    EXPECT_TRUE(text.texture->Draw(0));
}

TEST(OkText, FontSizesKeepTheirProportionToTheFrame) {
    const struct {
        int frameWidth, lyricSize, titleSize;
    } cases[] = {{352, 24, 58}, {480, 33, 80}, {720, 50, 120}};
    for (const auto& c : cases) {
        TOkText text(1024, c.frameWidth);
        text.fontSizes.clear();
        text.texture->SetLines("ab", "cd", "", 0, 0, 0, 0);
        ASSERT_GE(text.fontSizes.size(), 2u);
        EXPECT_EQ(text.fontSizes.front(), c.titleSize) << c.frameWidth;
        EXPECT_EQ(text.fontSizes.back(), c.lyricSize) << c.frameWidth;
    }
}

TEST(OkText, LinesArePlacedByTheirStylesLayout) {
    // "abcd" at 352: two glyphs 30 × 26, word space -7, so the line is 53 wide.
    const struct {
        int state, widthSpace, heightSpace;
        int x, y;
    } cases[] = {
        {0, 10, 40, 10, 222}, {1, 10, 40, 149, 222}, {2, 10, 40, 289, 222}, {3, 10, 40, 10, 40},
        {4, 10, 40, 312, 40}, {7, 10, 40, 176, 144}, {1, 10, 300, 149, 0},
    };
    for (const auto& c : cases) {
        TOkText text;
        TTaloTextType& style = *text.styles.Styles[okLower];
        style.State = uint16_t(c.state);
        style.WidthSpace = int16_t(c.widthSpace);
        style.HeightSpace = int16_t(c.heightSpace);
        text.Make(352);
        text.texture->SetLines("", "", "abcd", 0, 0, 0, 0);
        const auto& lower = text.texture->Lines[olLower];
        EXPECT_EQ(lower.X, c.x) << c.state;
        EXPECT_EQ(lower.Y, c.y) << c.state;
        const auto quads = text.Quads();
        ASSERT_EQ(quads.size(), 2u);
        EXPECT_NEAR(quads[0].Left, c.x - 176, 0.01);
        EXPECT_NEAR(quads[0].Top, 144 - c.y, 0.01);
    }
}

// With the default styles and the installed faces, the lyric lines stand apart at the
// smallest and the largest frame: the upper line's cells end above the lower line's.
TEST(OkText, TheDefaultLyricLinesStandApart) {
    const std::string upper = Gbk("照在家乡照在边关"), lower = Gbk("男:照在家乡");
    for (const auto& [frameWidth, textureSide] : {std::pair{352, 512}, {720, 1024}}) {
        TOkText text(textureSide, frameWidth);
        text.texture->FontMaker = MakeTextLayerFont;
        text.texture->SetLines("", upper, lower, 0, 0, 0, 0);
        const int upperGlyphs = text.texture->Lines[olUpper].GlyphCount;
        const auto quads = text.Quads();
        ASSERT_EQ(quads.size(), size_t(upperGlyphs + text.texture->Lines[olLower].GlyphCount));
        float upperBottom = 1e9f, lowerTop = -1e9f;
        for (size_t i = 0; i < quads.size(); ++i) {
            if (int(i) < upperGlyphs)
                upperBottom = std::min(upperBottom, quads[i].Bottom);
            else
                lowerTop = std::max(lowerTop, quads[i].Top);
        }
        EXPECT_GT(upperBottom - lowerTop, 0) << frameWidth;
        EXPECT_GE(text.texture->Lines[olUpper].Y, 0) << frameWidth;
    }
}

// A lower style with a taller face or wider edges pushes the upper line up, and the upper line
// stands where it stands whether the lower line shows text or not.
TEST(OkText, TheUpperLineKeepsClearOfTheLowerStyle) {
    for (const int lowerSize : {20, 60}) {
        TOkText text;
        text.styles.Styles[okLower]->Font->Size = int16_t(lowerSize);
        text.styles.Styles[okLower]->EdgeTop = 12;
        text.Make(352);
        text.texture->FontMaker = [](const ZonFiles::TFontRecord& font) {
            return std::make_unique<TBlockFont>(20, std::max(16, int(font.Size)));
        };
        text.texture->SetLines("", "abcd", "", 0, 0, 0, 0);
        const int alone = text.texture->Lines[olUpper].Y;
        text.texture->SetLines("", "abcd", "efgh", 0, 0, 0, 0);
        const auto& placed = text.texture->Lines;
        EXPECT_EQ(placed[olUpper].Y, alone) << lowerSize;
        // Both lines in reference pixels, y down: the upper one ends above the lower one.
        EXPECT_LT(placed[olUpper].Y + placed[olUpper].Height, placed[olLower].Y) << lowerSize;
    }
}

TEST(OkText, ASpacingChangeMovesLinesWithoutRedrawing) {
    TOkText text;
    text.texture->SetLines(Gbk("歌名"), "abcd", "efgh", 1, 1, 0.5f, 0.5f);
    const auto atlas = text.AtlasBytes();
    const int x = text.texture->Lines[olUpper].X;
    TTaloOkType changed = text.styles;
    changed.Styles[okUpper]->State = 0;
    changed.Styles[okUpper]->WidthSpace = 12;
    text.texture->ApplyStyle(changed, okUpper, false);
    EXPECT_EQ(text.AtlasBytes(), atlas);
    EXPECT_NE(text.texture->Lines[olUpper].X, x);
    EXPECT_EQ(text.texture->Lines[olUpper].X, 12);

    changed.Styles[okUpper]->Font->Color = 0x00FF00;
    text.texture->ApplyStyle(changed, okUpper, true);
    EXPECT_NE(text.AtlasBytes(), atlas);
    const TTaloTextData& g = text.texture->Lines[olUpper].Unsung[0];
    EXPECT_EQ(text.Texel(g.CellX + 10, g.CellY + 13), (std::array<uint8_t, 4>{0, 255, 0, 255}));
}

TEST(OkText, AnEmptyLineCanCountDown) {
    TOkText text;
    text.texture->SetLines("", "", "", -1, -2, 0, 0);
    const auto quads = text.Quads();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_TRUE(Shows(quads[0], text.texture->Marks[0]));
    EXPECT_TRUE(Shows(quads[1], text.texture->Marks[1]));
    EXPECT_TRUE(text.texture->Draw(0));
}

// At every frame size, with the installed faces and the default styles, the title and both
// lyric lines get their cells, each inside its own band of the atlas: the fonts follow the
// frame's width, so a frame with fewer lines (NTSC) needs the bands of the PAL one.
TEST(OkText, EveryFrameSizeHasRoomForTheTitleAndTheLyricBands) {
    const std::string title = Gbk("月亮船"), upper = Gbk("男:月亮弯弯像小船"),
                      lower = Gbk("女:载着星星过山川");
    const struct {
        int width, height;
    } cases[] = {{352, 288}, {352, 240}, {480, 576}, {480, 480},
                 {720, 576}, {720, 480}, {640, 480}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // The frame and the texture sides the settings derive from it.
        TTextFrameSettings settings(int(std::bit_ceil(unsigned(c.height))));
        TaloPublic::AviFrameWidth = c.width;
        TaloPublic::AviFrameHeight = c.height;
        TaloPublic::TextureWidth = int(std::bit_ceil(unsigned(c.width)));
        auto dx8 = MakeRecordingDx8(c.width, c.height);
        TTaloOkType styles(TTaloOkType::TSource::BuiltIn);
        TTaloTextOKTexture text(dx8.get(), c.width, c.height, &styles);
        text.SetLines(title, upper, lower, 3, 2, 0.5f, 0.5f);

        const auto& lines = text.Lines;
        EXPECT_EQ(lines[olTitle].GlyphCount, 3);
        EXPECT_EQ(lines[olUpper].GlyphCount, 9);
        EXPECT_EQ(lines[olLower].GlyphCount, 9);
        const int upperSung = text.BandRow(olUpper, true);
        const struct {
            const std::vector<TTaloTextData>* glyphs;
            int count, top, bottom; // band rows
        } bands[] = {
            {&lines[olUpper].Unsung, lines[olUpper].GlyphCount, 0, upperSung},
            {&lines[olUpper].Sung, lines[olUpper].GlyphCount, upperSung,
             text.BandRow(olLower, false)},
            {&lines[olLower].Unsung, lines[olLower].GlyphCount, text.BandRow(olLower, false),
             text.BandRow(olLower, true)},
            {&lines[olLower].Sung, lines[olLower].GlyphCount, text.BandRow(olLower, true),
             text.BandRow(olTitle, false)},
            {&lines[olTitle].Unsung, lines[olTitle].GlyphCount, text.BandRow(olTitle, false),
             text.TextureHeight},
        };
        for (const auto& band : bands) {
            for (int i = 0; i < band.count; ++i) {
                const TTaloTextData& g = (*band.glyphs)[size_t(i)];
                if (g.CellOwner < 0) {
                    ADD_FAILURE() << "no cell in the band from " << band.top << ", glyph " << i;
                    continue;
                }
                EXPECT_EQ(g.CellY, band.top);
                EXPECT_LE(g.CellY + g.CellHeight, band.bottom) << "band from " << band.top;
            }
        }
        // Every glyph reaches the quads, the wiped one of each lyric line in two pieces.
        EXPECT_EQ(text.VertexCount, (3 + 10 + 10) * 6);
    }
}
