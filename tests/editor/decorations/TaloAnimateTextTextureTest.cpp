/*
 * Tests TTaloTextTexture, which lays out a subtitle's characters, draws each distinct glyph into a
 * cell of a texture atlas, and builds textured quads for a progress value from 0 to 1 through
 * Animate or Draw. TBlockText runs it on the recording device with TBlockFont installed through
 * FontMaker, which gives fixed cell sizes (10 × 16 for the Latin letters and 20 wide for the wide
 * character here). LoadText must run before Animate or Draw: it converts the text to code page
 * 936, assigns glyph cells, sets Life and the PhaseIn/PhaseOut split, and reports the duration
 * through OnDuration. Placed reads the vertex positions back into frame pixels to check layout and
 * motion. The final test renders on a real device and inspects the pixels.
 */
#include "TaloAnimateTextTexture.h"

#include "TaloAnimateTextRows.h"

#include "BlockFont.h"
#include "RecordingDx8.h"
#include "TaloExchangeTexture.h"
#include "TaloPublic.h"
#include "TextFrameSettings.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

using namespace TaloAnimate;

namespace {

// A subtitle of block characters on the recording device.
struct TBlockText {
    // The edges are zeroed and FrontBmpFile cleared so that only the glyph fill is drawn. With
    // Sleep 0, no time is spent standing still unless a test sets it.
    explicit TBlockText(const std::string& text, int textureSide = 512)
        : settings(textureSide), dx8(MakeRecordingDx8()) {
        data.PoemText = text;
        data.Style->EdgeLeft = data.Style->EdgeRight = data.Style->EdgeTop =
            data.Style->EdgeBottom = 0;
        data.Style->FrontBmpFile.clear();
        data.Sleep = 0;
        texture = std::make_unique<TTaloTextTexture>(dx8.get(), 352, 288, &data);
        // The maker is replaced before any LoadText call, so every glyph comes from the block
        // font.
        texture->FontMaker = [](const ZonFiles::TFontRecord&) {
            return std::make_unique<TBlockFont>();
        };
    }
    void Load() { texture->LoadText(); }

    // The top left (frame pixels, y up) of every emitted front quad, by the glyph whose cell
    // it shows (found by its texture window), in emission order.
    std::vector<std::pair<int, QPointF>> Placed() const {
        std::vector<std::pair<int, QPointF>> placed;
        // The 352-pixel frame spans 100.2 vertex units, so dividing by this scale converts vertex
        // positions back to pixels.
        const float scale = 100.2f / 352;
        // Effects with back faces emit 12 vertices per character (a front and a back quad); the
        // stride skips the back quad.
        const int stride = EffectRowOf(data.MoveMode).BackFaces ? 12 : 6;
        for (int v = 0; v + 6 <= texture->VertexCount; v += stride) {
            const TTaloTexVertex* quad = &texture->Vertices[size_t(v)];
            int owner = -1;
            // The owner is the glyph whose own cell has the same texture corner as the quad's
            // first vertex. Characters sharing a cell therefore report the owning glyph's index,
            // and −1 means no match was found.
            for (int i = 0; i < texture->GlyphCapacity; ++i)
                if (texture->Glyphs[size_t(i)].CellOwner == i &&
                    texture->Glyphs[size_t(i)].TexLeft == quad[0].u &&
                    texture->Glyphs[size_t(i)].TexBottom == quad[0].v)
                    owner = i;
            // Front triangle 1 runs left bottom, left top, right top.
            placed.push_back({owner, QPointF(quad[1].x / scale, quad[1].y / scale)});
        }
        return placed;
    }

    TTextFrameSettings settings;
    std::unique_ptr<TkvDx8> dx8;
    TTaloPoemData data;
    std::unique_ptr<TTaloTextTexture> texture;
};

bool Finite(const TTaloTexVertex& v) {
    for (float f : {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v})
        if (!std::isfinite(f)) return false;
    return true;
}

} // namespace

TEST(TextTexture, LayoutsPlaceCharactersFromTheirStartPoints) {
    // "AB", CR LF, "C": cells 10 × 16, word space 2, line space 3, area 322 × 258.
    const struct {
        int state;
        QPoint a, b, c;
    } cases[] = {
        {0, {-161, 129}, {-149, 129}, {-161, 110}},    {1, {-11, 129}, {1, 129}, {-5, 110}},
        {2, {139, 129}, {151, 129}, {151, 110}},       {3, {-161, 129}, {-161, 111}, {-148, 129}},
        {4, {151, 129}, {151, 111}, {138, 129}},       {5, {-161, 129}, {-149, 129}, {-137, 129}},
        {6, {-161, -113}, {-149, -113}, {-137, -113}}, {7, {-161, 129}, {-161, 111}, {-161, 93}},
        {8, {151, 129}, {151, 111}, {151, 93}},
    };
    for (const auto& c : cases) {
        TBlockText text("AB\r\nC");
        text.data.State = uint16_t(c.state);
        text.data.WordSpace = 2;
        text.data.LineSpace = 3;
        text.data.MoveMode = 9; // at half time every character stands at its place, full size
        text.Load();
        text.texture->Animate(0.5f);
        const auto placed = text.Placed();
        ASSERT_EQ(placed.size(), 3u) << "layout " << c.state;
        const QPoint expected[] = {c.a, c.b, c.c};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(placed[size_t(i)].second.x(), expected[i].x(), 0.01)
                << "layout " << c.state << " character " << i;
            EXPECT_NEAR(placed[size_t(i)].second.y(), expected[i].y(), 0.01)
                << "layout " << c.state << " character " << i;
        }
    }
}

TEST(TextTexture, ThePageOfEffect18IsLaidOutInTheSurface) {
    TBlockText text("AB\r\nC");
    text.data.State = 1;
    text.data.MoveMode = PageEffect;
    text.Load();
    const auto& g = text.texture->Glyphs;
    // Frame centre (176, 144), pen (-10, 129): y grows downwards in the surface.
    EXPECT_EQ(QPoint(g[0].CellX, g[0].CellY), QPoint(166, 15));
    EXPECT_EQ(QPoint(g[1].CellX, g[1].CellY), QPoint(176, 15));
    EXPECT_EQ(QPoint(g[4].CellX, g[4].CellY), QPoint(171, 31));
    EXPECT_TRUE(text.texture->ComeExchange);
    EXPECT_TRUE(text.texture->GoExchange);
}

TEST(TextTexture, DurationsFollowTheEffect) {
    // Two lines, three characters 10 × 16: SpanX = 20 + 352, SpanY = 32 + 288.
    const struct {
        int effect, speed, life;
    } cases[] = {
        {0, 10, 3700},  {1, 10, 3700},  {10, 10, 3700}, {11, 10, 3700}, {14, 10, 3700},
        {15, 10, 3700}, {2, 10, 4220},  {5, 10, 4220},  {7, 10, 4220},  {12, 10, 4220},
        {13, 10, 4220}, {16, 10, 4220}, {17, 10, 4220}, {8, 10, 1556},  {9, 10, 4020},
        {18, 10, 7540}, {0, 0, 820},    {0, -5, 820},   {19, 10, 7540},
    };
    for (const auto& c : cases) {
        TBlockText text("AB\r\nC");
        text.data.State = 0;
        text.data.MoveMode = c.effect;
        text.data.Speed = c.speed;
        text.data.Sleep = 500;
        int32_t reported = -1;
        text.texture->OnDuration = [&](int32_t ms) { reported = ms; };
        text.Load();
        EXPECT_EQ(text.data.Life, c.life) << "effect " << c.effect << " speed " << c.speed;
        EXPECT_EQ(reported, c.life) << "effect " << c.effect;
        // The moving time is split evenly between arrival and departure: for 3700, PhaseIn = 3200
        // × 0.5 / 3700.
        EXPECT_FLOAT_EQ(text.texture->PhaseIn, (c.life - 500) * 0.5f / c.life);
        EXPECT_FLOAT_EQ(text.texture->PhaseOut, 1 - text.texture->PhaseIn);
    }
}

TEST(TextTexture, PausedProgressStandsAtHome) {
    const struct {
        float p;
        bool still;
        float expected;
    } cases[] = {{0.1f, false, 0.1f}, {0.3f, false, 0.3f}, {0.4f, false, 0.3f}, {0.5f, false, 0.3f},
                 {0.6f, false, 0.4f}, {1.0f, false, 0.8f}, {0.0f, true, 0.3f},  {0.9f, true, 0.3f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(PausedProgress(c.p, 0.3f, 0.2f, c.still), c.expected) << c.p;
}

TEST(TextTexture, ScrollingStandsStillOnlyForTheSleep) {
    // Effect 0 moves every frame without a sleep; with one it stands at its home for a while.
    for (int sleep : {0, 5000}) {
        TBlockText text("AB\r\nC");
        text.data.MoveMode = 0;
        text.data.Sleep = sleep;
        text.Load();
        int still = 0;
        // Starting from NaN means the first frame can never count as standing still.
        float previous = NAN;
        for (int step = 0; step <= 100; ++step) {
            text.texture->Animate(float(step) / 100);
            const auto placed = text.Placed();
            if (placed.empty()) continue;
            // Only the first placed quad is followed. A frame where its y repeats the previous
            // frame's y counts as standing still.
            if (placed[0].second.y() == previous) ++still;
            previous = float(placed[0].second.y());
        }
        if (sleep == 0)
            EXPECT_EQ(still, 0);
        else
            EXPECT_GT(still, 15);
    }
}

TEST(TextTexture, NoEffectGivesAnInvalidVertex) {
    for (int effect = 0; effect < EffectCount; ++effect)
        for (int state : {0, 8})
            for (int sleepCase = 0; sleepCase < 4; ++sleepCase) {
                TBlockText text("上下AB\r\n左右");
                text.data.MoveMode = effect;
                text.data.State = uint16_t(state);
                // Speed 0 together with every combination of come and go modes drives the duration
                // and phase arithmetic to its smallest values.
                text.data.Speed = 0;
                text.data.ComeMode = effect % 9;
                text.data.GoMode = (effect + 4) % 9;
                text.Load();
                // Sleep 0, 1000, equal to Life, and a stored record whose Life is 0.
                const int32_t life = text.data.Life;
                text.data.Sleep = sleepCase == 0 ? 0 : sleepCase == 1 ? 1000 : life;
                // A stored record with Life and Sleep both 0 must still produce finite vertices,
                // even though every phase length is then zero.
                if (sleepCase == 3) text.data.Life = text.data.Sleep = 0;
                for (int step = 0; step <= 50; ++step) {
                    text.texture->Animate(float(step) * 0.02f);
                    const int count = text.texture->VertexCount;
                    ASSERT_EQ(count % 6, 0) << "effect " << effect;
                    for (int v = 0; v < count; ++v)
                        ASSERT_TRUE(Finite(text.texture->Vertices[size_t(v)]))
                            << "effect " << effect << " layout " << state << " sleep case "
                            << sleepCase << " step " << step;
                }
            }
}

TEST(TextTexture, ATextOfNoVisibleCharacterStaysFinite) {
    // Tabs are drawn but not counted: the flight has no time of its own (PhaseIn 0).
    for (int effect : {8, 9}) {
        TBlockText text("\t\t");
        text.data.MoveMode = effect;
        text.data.Sleep = 1000;
        text.Load();
        for (float p : {-1.0f, 0.0f, 0.5f, 1.0f}) {
            text.texture->Animate(p);
            // The tabs still produce quads, so each frame yields vertices whose finiteness can be
            // checked.
            ASSERT_GT(text.texture->VertexCount, 0);
            for (int v = 0; v < text.texture->VertexCount; ++v)
                ASSERT_TRUE(Finite(text.texture->Vertices[size_t(v)])) << effect << " " << p;
        }
    }
}

TEST(TextTexture, FlyingCharactersArriveAndLeaveInTextOrder) {
    for (int come = 0; come <= 8; ++come) {
        TBlockText text("ABCD");
        text.data.State = 5;
        text.data.MoveMode = 8;
        text.data.ComeMode = come;
        text.data.GoMode = 8 - come;
        text.data.Sleep = 1000;
        text.Load();
        // Home: the single line along the top.
        const QPointF home[] = {{-161, 129}, {-151, 129}, {-141, 129}, {-131, 129}};
        std::map<int, int> arrived, left;
        for (int step = 0; step <= 1000; ++step) {
            text.texture->Animate(float(step) / 1000);
            const float scale = 100.2f / 352;
            for (int v = 0; v + 6 <= text.texture->VertexCount; v += 6) {
                const TTaloTexVertex* quad = &text.texture->Vertices[size_t(v)];
                // The cells are 10 texels wide in a 512-texel atlas, so the quad's left texture
                // coordinate gives the character's index.
                const int owner = int(std::lround(quad[0].u * 512 - 1)) / 10;
                const float width = (quad[2].x - quad[0].x) / scale;
                const QPointF at(quad[1].x / scale, quad[1].y / scale);
                const bool atHome = std::abs(width - 10) < 0.01 &&
                                    std::abs(at.x() - home[owner].x()) < 0.01 &&
                                    std::abs(at.y() - home[owner].y()) < 0.01;
                // arrived keeps the first step at which a character stands at its home at full
                // width, and left keeps the last such step. Both must increase in text order.
                if (atHome && !arrived.count(owner)) arrived[owner] = step;
                if (atHome) left[owner] = step;
            }
        }
        ASSERT_EQ(arrived.size(), 4u) << "come " << come;
        for (int i = 1; i < 4; ++i) {
            EXPECT_LT(arrived[i - 1], arrived[i]) << "come " << come << " character " << i;
            EXPECT_LT(left[i - 1], left[i]) << "go " << 8 - come << " character " << i;
        }
    }
}

TEST(TextTexture, TextIsWalkedInCodePage936Pairs) {
    // A character GBK lacks becomes one "?", never a four-byte sequence.
    TBlockText text("a😀上\r\n");
    text.Load();
    EXPECT_EQ(text.texture->Text, "a?\xC9\xCF\r\n");
    // CharCount counts bytes (six), while GlyphCapacity counts characters, with a two-byte pair
    // counting as one.
    EXPECT_EQ(text.texture->CharCount, 6);
    ASSERT_EQ(text.texture->GlyphCapacity, 5);
    const auto& g = text.texture->Glyphs;
    const struct {
        const char* chars;
        uint16_t code;
        int width;
    } expected[] = {{"a", 'a', 10},
                    {"?", '?', 10},
                    {"\xC9\xCF", 0xC9 + 0xCF * 256, 20},
                    {"", 13, 0},
                    {"", 10, 0}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(g[size_t(i)].GlyphChars, expected[i].chars) << i;
        EXPECT_EQ(g[size_t(i)].GlyphCode, expected[i].code) << i;
        EXPECT_EQ(g[size_t(i)].CellWidth, expected[i].width) << i;
        EXPECT_EQ(g[size_t(i)].GlyphIndex, i);
    }
}

TEST(TextTexture, EqualCharactersShareOneCell) {
    TBlockText text("ABA");
    text.Load();
    const auto& g = text.texture->Glyphs;
    EXPECT_EQ(g[0].CellOwner, 0);
    EXPECT_EQ(g[2].CellOwner, 0);
    EXPECT_EQ(g[0].CellUsers, 2);
    // A shares its cell with the later A, so the later A takes no space and B takes the next cell,
    // at x = 10.
    EXPECT_EQ(g[1].CellX, 10);
    // The third character was not drawn into the surface: the cell after B stays black.
    const QImage surface = text.texture->Surface.ToImage();
    for (int x = 20; x < 30; ++x)
        EXPECT_EQ(surface.pixel(x, 8) & 0xFFFFFF, 0u) << x;
    // The first cell holds A's drawn pixels, which shows that the black run at 20 to 29 is an
    // unused cell and not an undrawn surface.
    EXPECT_NE(surface.pixel(5, 8) & 0xFFFFFF, 0u);
}

TEST(TextTexture, ALongTextReusesTheCellsOfCharactersThatLeftTheFrame) {
    // A 32 × 32 atlas holds three 10 × 16 cells in its first row and nothing in its second.
    TBlockText text("ABCDEF上", 32);
    text.data.State = 5;
    text.data.MoveMode = 2; // to the left
    text.Load();
    auto& g = text.texture->Glyphs;
    // The three cells in the first row go to A, B and C, so D starts without a cell.
    ASSERT_EQ(g[3].CellOwner, -1);
    std::set<int> shown;
    bool wideShown = false;
    for (int step = 0; step <= 400; ++step) {
        text.texture->Animate(float(step) / 400);
        for (const auto& [owner, at] : text.Placed()) {
            if (owner >= 3 && owner <= 5) shown.insert(owner);
            if (owner == 6) wideShown = true;
        }
        for (int i = 3; i <= 5; ++i)
            if (g[size_t(i)].CellOwner == i) {
                EXPECT_LT(g[size_t(i)].CellX, 30);
                EXPECT_EQ(g[size_t(i)].CellY, 0);
            }
    }
    EXPECT_EQ(shown, (std::set<int>{3, 4, 5}));
    // The wide character never finds a freed cell large enough.
    EXPECT_FALSE(wideShown);
    EXPECT_EQ(g[6].CellOwner, -1);
}

TEST(TextTexture, AnEmptyTextDrawsNothing) {
    TBlockText text("");
    text.Load();
    text.texture->Animate(0.5f);
    // An empty text builds no vertices, and Draw still succeeds while recording nothing.
    EXPECT_EQ(text.texture->VertexCount, 0);
    text.dx8->BeginFrame();
    EXPECT_TRUE(text.texture->Draw(0.5f));
    text.dx8->EndScene();
    EXPECT_TRUE(Recorder(*text.dx8).Draws().empty());
}

namespace {

class TRecordingPage : public ITaloPageExchange {
public:
    explicit TRecordingPage(std::vector<float>& log) : log_(log) {}
    // Each progress value handed to the page is logged so the test can check the come and go
    // sequences.
    bool Render(float progress) override {
        log_.push_back(progress);
        return true;
    }

private:
    std::vector<float>& log_;
};

} // namespace

TEST(TextTexture, ThePageComesStaysAndGoes) {
    for (bool withCome : {true, false}) {
        TBlockText text("AB");
        text.data.MoveMode = PageEffect;
        text.data.Speed = 10;
        // PhaseIn = (8800 − 1760) × 0.5 / 8800 = 0.4, so the arrival runs over 0 to 0.4 and the
        // departure over 0.6 to 1.
        text.data.Sleep = 1760; // Life 2 × 352 × 10 + 1760 = 8800: PhaseIn 0.4
        text.Load();
        ASSERT_FLOAT_EQ(text.texture->PhaseIn, 0.4f);
        std::vector<float> come, go;
        text.texture->ComeExchange = withCome ? std::make_unique<TRecordingPage>(come) : nullptr;
        text.texture->GoExchange = std::make_unique<TRecordingPage>(go);
        for (float p : {0.0f, 0.2f, 0.5f, 0.8f, 1.0f})
            EXPECT_EQ(text.texture->Draw(p), withCome || p >= 0.4f) << p;
        if (withCome) {
            // The come page receives progress counting down, 1 at p 0 and 0.5 at p 0.2, and then 0
            // while the page stands. The go page receives 0.5 at p 0.8 and 1 at the end.
            ASSERT_EQ(come.size(), 3u);
            EXPECT_FLOAT_EQ(come[0], 1);
            EXPECT_FLOAT_EQ(come[1], 0.5f);
            EXPECT_FLOAT_EQ(come[2], 0); // the page stands whole
            ASSERT_EQ(go.size(), 2u);
            EXPECT_NEAR(go[0], 0.5f, 1e-5);
            EXPECT_FLOAT_EQ(go[1], 1);
        } else {
            ASSERT_EQ(go.size(), 3u);
            // Without a come exchange, the standing page at p 0.5 is rendered by the go page at
            // progress 0.
            EXPECT_FLOAT_EQ(go[0], 0); // the page stands whole, not gone
        }
    }
}

TEST(TextTexture, RenderGlyphRefusesACellPastTheAtlas) {
    TBlockText text("AB", 32);
    text.Load();
    auto& texture = *text.texture;
    const std::vector<uint8_t> before(texture.Texture->Bits(),
                                      texture.Texture->Bits() + 32 * 32 * 4);
    // RenderGlyph writes through the locked texels, so the lock must be held for each call.
    TTaloAtlasLock lock(texture.Texture);
    ASSERT_TRUE(lock.Locked());
    // Cell 10 × 16: (23, 0) reaches column 33 and (0, 17) row 33, though the edges fit.
    EXPECT_FALSE(texture.RenderGlyph(1, 23, 0, lock.Texels));
    EXPECT_FALSE(texture.RenderGlyph(1, 0, 17, lock.Texels));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), texture.Texture->Bits()));
    // (22, 16) fits exactly: 22 + 10 and 16 + 16 both reach 32.
    EXPECT_TRUE(texture.RenderGlyph(1, 22, 16, lock.Texels));
}

TEST(TextTexture, AtlasAndPageViewShareOneTexture) {
    TBlockText text("AB");
    // One count is held by the texture and one by the page view, so the atlas shares a single
    // owner count.
    const long users = text.texture->Texture.use_count();
    EXPECT_EQ(text.texture->PageView->Texture, text.texture->Texture);
    EXPECT_GE(users, 2);
    EXPECT_FLOAT_EQ(text.texture->PageView->uMax, 352.0f / 512);
    // The frame occupies the 352 × 288 corner of the 512 atlas, with v running upward, so the
    // page's window starts at 1 − 288/512.
    EXPECT_FLOAT_EQ(text.texture->PageView->vMin, 1 - 288.0f / 512);
}

TEST(TextTexture, UpperAndLowerCharactersShowUprightInRed) {
    TTextFrameSettings settings;
    // A real rendering device is used here, so the frame's pixels can be inspected.
    auto dx8 = std::make_unique<TkvDx8>(nullptr, false, 352, 288, 0, 0, false, true);
    ASSERT_TRUE(dx8->Ready);
    TTaloPoemData data;
    data.PoemText = "上下";
    data.State = 1;
    data.MoveMode = 9;
    data.Sleep = 0;
    data.Style->EdgeLeft = data.Style->EdgeRight = data.Style->EdgeTop = data.Style->EdgeBottom = 0;
    // TColor keeps red in its low byte, so the glyph edge is drawn in red.
    data.Style->EdgeColor = 0x0000FF;
    data.Style->Font->Size = 48;
    TTaloTextTexture texture(dx8.get(), 352, 288, &data);
    texture.LoadText();
    ASSERT_EQ(texture.GlyphCapacity, 2);

    dx8->ClearColor = 0xFF000000;
    dx8->BeginFrame();
    ASSERT_TRUE(texture.Draw(0.5f));
    dx8->EndScene();
    const QImage frame = dx8->Device->FrameImage();
    // The frame is written to the temporary directory only when an assertion fails, because gtest
    // streams the failure message, and so calls save, only on failure.
    auto save = [&] {
        frame.save(QString::fromStdString(
            (std::filesystem::temp_directory_path() / "upper-lower.png").string()));
    };

    // The cells on screen: the frame's centre is the layout's origin, y down.
    const auto& g = texture.Glyphs;
    // The layout's origin is the frame centre (176, 144), and its y runs upward, hence the
    // subtraction of StartY.
    const QRect cells[] = {
        QRect(176 + texture.StartX, 144 - texture.StartY, g[0].CellWidth, g[0].CellHeight),
        QRect(176 + texture.StartX + g[0].CellWidth, 144 - texture.StartY, g[1].CellWidth,
              g[1].CellHeight)};
    const QRect area = (cells[0] | cells[1]).adjusted(-2, -2, 2, 2);
    int red[2] = {0, 0};
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb pixel = frame.pixel(x, y);
            // Pixels this dark count as background. Any brighter pixel must lie within 2 pixels of
            // the two cells and be clearly red.
            if (qRed(pixel) + qGreen(pixel) + qBlue(pixel) < 24) continue;
            ASSERT_TRUE(area.contains(x, y))
                << "drawn outside the text at " << x << "," << y << (save(), "");
            ASSERT_GT(qRed(pixel), 2 * (qGreen(pixel) + qBlue(pixel)))
                << x << "," << y << (save(), "");
            for (int i = 0; i < 2; ++i)
                if (cells[i].contains(x, y)) ++red[i];
        }
    EXPECT_GT(red[0], 40);
    EXPECT_GT(red[1], 40);
    // Upright: 上 has its longest stroke at the foot, 下 at the head.
    for (int i = 0; i < 2; ++i) {
        int bestRow = -1, bestCount = 0, top = INT32_MAX, bottom = -1;
        for (int y = cells[i].top(); y <= cells[i].bottom(); ++y) {
            int count = 0;
            for (int x = cells[i].left(); x <= cells[i].right(); ++x)
                count += qRed(frame.pixel(x, y)) > 128;
            if (count > 0) top = std::min(top, y), bottom = std::max(bottom, y);
            if (count > bestCount) bestCount = count, bestRow = y;
        }
        // The row with the most bright red pixels must lie in the lower half of 上's ink and the
        // upper half of 下's ink, so a vertically flipped glyph fails.
        const bool lowerHalf = bestRow > (top + bottom) / 2;
        EXPECT_EQ(lowerHalf, i == 0) << "character " << i << (save(), "");
    }
}
