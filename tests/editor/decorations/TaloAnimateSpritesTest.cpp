/*
 * Tests the sprite decorations that CreateAnimate builds for decoration types 16 to 34. They cover
 * default picture lists, picture lists read from the par, meshes, render states, motion bounds
 * with replay from a seed, and pixels on the software device. Most tests build a par with ParOf
 * and turn it into a decoration with Make. Frame then drives it one frame at a time: it clears the
 * recording device, runs one Update inside a scene and returns that frame's draws.
 * TaloPublic::RandSeed is set before a decoration is made wherever results must repeat, and
 * TWorkFolder swaps the global work folder for one scope. The pixel tests wrap a sprite class in
 * THeld so that its particle sits still before the viewer.
 */
#include "TaloAnimateSprites.h"
#include "TaloAnimatePacked.h"
#include "TaloAnimateTypes.h"

#include "RecordingDx8.h"
#include "TaloPublic.h"
#include "TransitionPictures.h"
#include "kvD3DX.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

using namespace TaloAnimate;

namespace {

// The decoration types looped over by the tests that cover every sprite; 30 is not among them, and
// 32 is the rainbow, whose texture is built rather than loaded.
const int SpriteTypes[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31, 32, 33, 34};

// A picture of 128 × 128: a disc of `colour` and radius 40 in the middle, black round it.
QImage DiscPicture(QRgb colour) {
    // RGB32 has no alpha channel of its own, so only the colours, black round a disc, carry the
    // shape.
    QImage image(128, 128, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(colour));
    // The disc's radius is 40 of the 64-pixel half-width. On a sprite 38 pixels in half-size on
    // screen it covers about 38 × 40 / 64 ≈ 24 pixels, and on one of 87 pixels about 54, as the
    // pixel tests assume.
    painter.drawEllipse(QPointF(64, 64), 40, 40);
    return image;
}

// A texture list of `count` pictures written into `folder`, each name ended by CR LF.
std::string PictureList(const testpictures::TTempFolder& folder, int count,
                        QRgb colour = qRgb(255, 255, 255)) {
    std::string list;
    // Names run p1.bmp to p<count>.bmp, and the path WriteBmp returns is the list entry. The last
    // name is also ended by CR LF, so tests wanting an unended last name cut two characters off.
    for (int i = 1; i <= count; ++i)
        list += transitionpictures::WriteBmp(folder, "p" + std::to_string(i) + ".bmp",
                                             DiscPicture(colour)) +
                "\r\n";
    return list;
}

// An empty texture list leaves the class's own default list in place, as the first test checks;
// type and count are narrowed to int16_t.
TaloPublic::TTaloAnimatePar ParOf(int type, int count, const std::string& textures = "") {
    TaloPublic::TTaloAnimatePar par;
    par.DecorationType = int16_t(type);
    par.Count = int16_t(count);
    par.Textures = textures;
    return par;
}

// The source holds only a pointer to par, so par must stay alive while CreateAnimate runs.
// Temporaries passed from the tests last to the end of that full expression. Duration defaults to
// 60000; the firework tests pass 600000.
std::unique_ptr<TTaloBaseAnimate> Make(TkvDx8& dx8, const TaloPublic::TTaloAnimatePar& par,
                                       uint32_t duration = 60000) {
    TTaloAnimateSource source;
    source.Dx8 = &dx8;
    source.Duration = duration;
    source.Par = &par;
    return CreateAnimate(source);
}

// One frame inside a scene; the draws it made.
std::vector<TkvRecordedDraw> Frame(TkvDx8& dx8, TTaloBaseAnimate& decoration, uint32_t time,
                                   bool* result = nullptr) {
    // Forget drops the draws of earlier frames, so the returned list holds this frame's draws
    // only.
    Recorder(dx8).Forget();
    dx8.BeginFrame();
    // Update runs between BeginFrame and EndScene, as the drawing code needs an open scene; its
    // result is handed back through result when one is asked for.
    const bool drawn = decoration.Update(time);
    dx8.EndScene();
    if (result) *result = drawn;
    return Recorder(dx8).Draws();
}

TTaloSnow& SpriteOf(std::unique_ptr<TTaloBaseAnimate>& decoration) {
    // dynamic_cast also accepts subclasses, so the rainbow and bubble decorations pass here too. A
    // decoration of another kind records a failure.
    auto* sprite = dynamic_cast<TTaloSnow*>(decoration.get());
    EXPECT_TRUE(sprite);
    return *sprite;
}

// The work folder pointed elsewhere for a test.
struct TWorkFolder {
    // Saves the old folder first, so the destructor can restore it and later tests see the global
    // unchanged.
    explicit TWorkFolder(const std::string& folder) : old(TaloPublic::WorkDirectory) {
        TaloPublic::WorkDirectory = folder;
    }
    ~TWorkFolder() { TaloPublic::WorkDirectory = old; }
    std::string old;
};

} // namespace

TEST(Sprites, DefaultPicturesSizeAndPackedFlagPerClass) {
    auto dx8 = MakeRecordingDx8();
    // No default picture exists under this folder, so every row below expects TextureCount 0 while
    // its default list is still built.
    TWorkFolder work("/nowhere/");
    const struct {
        int type;
        const char* base;
        int count;
        float size;
        bool packed;
    } rows[] = {
        {16, "Snow", 4, 1.1f, false},    {17, "Xi", 1, 1.7f, false},
        {18, "Ball", 9, 1.7f, false},    {19, "Lamp", 2, 2.5f, false},
        {20, "Xi", 2, 2.5f, false},      {21, "Leaf", 3, 2.5f, false},
        {22, "Leaf", 3, 2.5f, false},    {23, "Flower", 20, 1.5f, false},
        {24, "Flower", 20, 1.5f, false}, {25, "Butter", 10, 1.5f, false},
        {26, "Butter", 10, 1.5f, false}, {27, "Flare", 6, 6.1f, true},
        {28, "Shine", 10, 6.1f, true},   {29, "Shine", 10, 6.1f, true},
        {31, "Flare", 3, 6.1f, true},    {33, "Bubble", 1, 6.1f, true},
        {34, "Bubble", 1, 0.61f, true},
    };
    // Each row gives a type's default list: base name and count, built by MakeNameList under
    // <work>/Animate/. It also gives the size factor and whether its pictures are packed.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        auto decoration = Make(*dx8, ParOf(row.type, 1));
        TTaloSnow& sprite = SpriteOf(decoration);
        // For example type 18 expects nine names Ball… under /nowhere/Animate/ with ".bmp", and
        // CountLines of that list must also give 9.
        EXPECT_EQ(sprite.TextureList,
                  MakeNameList(std::string("/nowhere/Animate/") + row.base, ".bmp", row.count));
        EXPECT_EQ(CountLines(sprite.TextureList), row.count);
        EXPECT_FLOAT_EQ(sprite.SizeFactor, row.size);
        EXPECT_EQ(sprite.PackedTextures, row.packed);
        EXPECT_EQ(sprite.TextureCount, 0); // none of them exists
    }
    // The rainbow makes its one texture whatever it is given.
    auto rainbow = Make(*dx8, ParOf(32, 1, "some.bmp\r\nother.bmp\r\n"));
    // The rainbow ignores the two given names and reports one built texture under the list
    // "No.bmp\r\n".
    EXPECT_EQ(SpriteOf(rainbow).TextureList, "No.bmp\r\n");
    EXPECT_EQ(SpriteOf(rainbow).TextureCount, 1);
    EXPECT_FLOAT_EQ(SpriteOf(rainbow).SizeFactor, 6.1f);
    EXPECT_EQ(SpriteOf(rainbow).PackedTextures, 0);
}

TEST(Sprites, TheRecordsListReplacesTheDefaultsAndItsLinesCountThePictures) {
    testpictures::TTempFolder folder;
    auto dx8 = MakeRecordingDx8();
    // Three real pictures, each line ended by CR LF.
    const std::string three = PictureList(folder, 3);
    // Cutting the final CR LF leaves two ended lines, so only two pictures are tried.
    const std::string lastUnended = three.substr(0, three.size() - 2);
    const struct {
        std::string list;
        int loaded;
    } cases[] = {
        {three, 3},
        {lastUnended, 2},                             // two CR LF pairs: two pictures tried
        {three.substr(0, three.find('\r')), 0},       // one name, no CR LF at all
        {folder / "missing.bmp" + "\r\n" + three, 0}, // the first is missing
    };
    for (int type : {16, 20, 25, 27}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(type) + ": " + c.list);
            // Reset before each Make so particle setup, including each particle's picture choice,
            // is repeatable per case.
            TaloPublic::RandSeed = 3;
            auto decoration = Make(*dx8, ParOf(type, 8, c.list));
            TTaloSnow& sprite = SpriteOf(decoration);
            EXPECT_EQ(sprite.TextureList, c.list);
            EXPECT_EQ(sprite.TextureCount, c.loaded);
            // Every particle's picture is one that loaded; without any, nothing is drawn.
            for (const TTaloParticle& p : sprite.Particles)
                EXPECT_TRUE(c.loaded == 0 ? p.TextureIndex == 0
                                          : p.TextureIndex >= 0 && p.TextureIndex < c.loaded);
            bool result = false;
            // Twenty-six frames, 1000 to 2000 ms in 40 ms steps.
            for (uint32_t time = 1000; time <= 2000; time += 40) {
                const auto draws = Frame(*dx8, *decoration, time, &result);
                // Update reports true even on a frame that draws nothing.
                EXPECT_TRUE(result);
                if (c.loaded == 0) {
                    EXPECT_TRUE(draws.empty());
                }
                // Any draw that happens must have a texture bound.
                for (const TkvRecordedDraw& draw : draws)
                    EXPECT_NE(draw.State.Texture, nullptr);
            }
        }
    }
}

TEST(Sprites, EverySpriteWithoutPicturesDrawsNothingAndKeepsRunning) {
    auto dx8 = MakeRecordingDx8();
    for (int type : SpriteTypes) {
        if (type == 32) continue; // the rainbow's texture is made, not loaded
        SCOPED_TRACE(type);
        // A bare name with no CR LF counts as no picture, so each type has nothing to draw for ten
        // frames yet still runs.
        auto decoration = Make(*dx8, ParOf(type, 10, "Snow1.bmp"));
        for (uint32_t time = 40; time <= 400; time += 40) {
            bool result = false;
            EXPECT_TRUE(Frame(*dx8, *decoration, time, &result).empty());
            EXPECT_TRUE(result);
        }
    }
}

TEST(Sprites, RainbowBandTexels) {
    auto dx8 = MakeRecordingDx8();
    TaloPublic::RandSeed = 1;
    auto decoration = Make(*dx8, ParOf(32, 1));
    TTaloSnow& rainbow = SpriteOf(decoration);
    ASSERT_EQ(rainbow.TextureCount, 1);
    // The band is read straight from the texture's bits: 64 wide, 128 high, 4 bytes a texel.
    const IDirect3DTexture8& band = *rainbow.Textures[0];
    ASSERT_EQ(band.Width(), 64u);
    ASSERT_EQ(band.Height(), 128u);
    // Texel (row, column) starts at (row × 64 + column) × 4; bytes are blue, green, red, alpha, as
    // the checks below read them.
    auto texel = [&](int row, int column) { return band.Bits() + (row * 64 + column) * 4; };
    const struct {
        int row, column;
        int red, green, blue, alpha;
    } texels[] = {
        {15, 0, 255, 0, 0, 7},      {15, 20, 255, 0, 0, 120},  {15, 63, 255, 0, 0, 7},
        {31, 20, 255, 240, 0, 120}, {47, 20, 15, 240, 0, 120}, {63, 20, 15, 240, 240, 120},
    };
    for (const auto& t : texels) {
        const uint8_t* p = texel(t.row, t.column);
        EXPECT_EQ(p[2], t.red) << t.row << "," << t.column;
        EXPECT_EQ(p[1], t.green) << t.row << "," << t.column;
        EXPECT_EQ(p[0], t.blue) << t.row << "," << t.column;
        EXPECT_EQ(p[3], t.alpha) << t.row << "," << t.column;
    }
    // The top and bottom rows are fully clear.
    for (int row : {0, 127})
        for (int column = 0; column < 64; ++column)
            ASSERT_EQ(texel(row, column)[3], 0) << row << "," << column;
    // The arc: 40 triangles in one list, 20 steps from 135 to 45 degrees.
    const auto& arc = rainbow.Sprite;
    // The whole arc is one primitive list.
    ASSERT_EQ(arc.size(), 1u);
    EXPECT_EQ(arc[0].PrimitiveCount(), 40u);
    // The first vertex lies at 135 degrees from the x axis, where the arc begins.
    EXPECT_NEAR(std::atan2(arc[0].Vertices[0].y, arc[0].Vertices[0].x), 135 * Pi / 180, 1e-5);
    const auto* sprite = dynamic_cast<TTaloRainBow*>(&rainbow);
    ASSERT_TRUE(sprite);
    // The inner radius is drawn at random; with seed 1 it must land between 10 and 12.
    EXPECT_GE(sprite->InnerRadius, 10);
    EXPECT_LE(sprite->InnerRadius, 12);
}

TEST(Sprites, AOneSparkFireworkRisesStopsFallsAndStartsAgain) {
    auto dx8 = MakeRecordingDx8();
    TaloPublic::RandSeed = 9;
    auto decoration = Make(*dx8, ParOf(29, 1), 600000);
    TTaloSnow& firework = SpriteOf(decoration);
    TTaloParticle& p = firework.Particles[0];
    // The spark starts below the view at -(SizeFactor + 153) = -159.1, with upward speed 3.1.
    const float start = -(6.1f + 153);
    EXPECT_FLOAT_EQ(p.Y, start);
    EXPECT_FLOAT_EQ(p.VY, 3.1f);
    enum { rising, falling } phase = rising;
    float top = start, lastY = p.Y;
    bool restarted = false;
    uint32_t time = 0;
    // At most 2000 frames of 40 ms, stopping once a restart is seen.
    for (int frame = 0; frame < 2000 && !restarted; ++frame) {
        const float vyBefore = p.VY;
        Frame(*dx8, *decoration, time += 40);
        // A return to speed 3.1 marks a restart. Frame 0 is skipped so a first step that still
        // shows the starting speed is not taken for one.
        if (p.VY == 3.1f && frame > 0) { // started again
            // Once its speed has dropped to -1 (one step earlier it was above).
            EXPECT_GT(vyBefore, -1);
            EXPECT_LT(vyBefore, -0.95f);
            EXPECT_FLOAT_EQ(p.Y, start);
            EXPECT_EQ(phase, falling);
            restarted = true;
            break;
        }
        if (phase == rising) {
            EXPECT_GT(p.Y, lastY);
            // The first negative speed ends the climb; Y at that frame is taken as the top.
            if (p.VY < 0) phase = falling, top = p.Y;
        } else {
            // The small tolerance lets a falling frame keep its height without failing.
            EXPECT_LT(p.Y, lastY + 1e-4f);
        }
        lastY = p.Y;
    }
    EXPECT_TRUE(restarted);
    EXPECT_GT(top, 0); // it climbed into the view
}

TEST(Sprites, TheRocketAloneIsDrawnWhileItClimbs) {
    testpictures::TTempFolder folder;
    auto dx8 = MakeRecordingDx8();
    TaloPublic::RandSeed = 4;
    // Six particles with two pictures; particle 0 is the rocket, and its speed tells the phase.
    auto decoration = Make(*dx8, ParOf(29, 6, PictureList(folder, 2)), 600000);
    TTaloSnow& firework = SpriteOf(decoration);
    uint32_t time = 0;
    int climbing = 0, bursting = 0;
    for (int frame = 0; frame < 300; ++frame) {
        const auto draws = Frame(*dx8, *decoration, time += 40);
        // A frame that ends at speed 3.1 drew the sparks before restarting, so it fits neither
        // count.
        if (firework.Particles[0].VY == 3.1f) continue; // drawn as sparks, then started again
        // Above speed 0.3 the rocket still climbs and is drawn alone; otherwise all six particles
        // are drawn as sparks.
        if (firework.Particles[0].VY > 0.3f) {
            EXPECT_EQ(draws.size(), 1u) << frame;
            ++climbing;
        } else {
            EXPECT_EQ(draws.size(), 6u) << frame;
            ++bursting;
        }
    }
    // Both phases must each last more than 50 of the 300 frames.
    EXPECT_GT(climbing, 50);
    EXPECT_GT(bursting, 50);
}

TEST(Sprites, ButterfliesStayNearerThan30AndFadeAtBothLimits) {
    auto dx8 = MakeRecordingDx8();
    TaloPublic::RandSeed = 12;
    auto decoration = Make(*dx8, ParOf(25, 40));
    TTaloSnow& butterflies = SpriteOf(decoration);
    const float s = butterflies.SizeFactor;
    uint32_t time = 0;
    for (int frame = 0; frame < 1500; ++frame) {
        // Every hundredth frame (7, 107, …) jumps 250 ms, to test larger steps.
        Frame(*dx8, *decoration, time += frame % 100 == 7 ? 250 : 40);
        for (const TTaloParticle& p : butterflies.Particles) {
            ASSERT_LE(p.Z, 30);
            // The lower bound allows SizeFactor plus 0.1 × 10 below depth 5.
            ASSERT_GE(p.Z, 5 - s - 0.1f * 10);
        }
    }
    // The alpha at a depth, with the decoration fully faded in and no time passing.
    butterflies.FadeAlpha = 1;
    butterflies.StepFactor = 0;
    const struct {
        float z, alpha;
    } depths[] = {
        {5 - s, 0},      {5 - s + 1.5f * s, 0.5f},  {5 + 2 * s, 1}, {17, 1},
        {27 - 2 * s, 1}, {30 - s - 1.5f * s, 0.5f}, {30 - s, 0},    {30, 0},
    };
    for (const auto& d : depths) {
        butterflies.Particles[0].Z = d.z;
        ASSERT_TRUE(butterflies.MoveParticle(0));
        // Materials[0] holds particle 0's alpha after the move.
        EXPECT_NEAR(butterflies.Materials[0].Diffuse.a, d.alpha, 1e-5f) << d.z;
    }
}

TEST(Sprites, ABubbleOverTheTopStartsAgainAtTheSource) {
    auto dx8 = MakeRecordingDx8();
    TaloPublic::RandSeed = 21;
    auto decoration = Make(*dx8, ParOf(34, 1));
    auto& bubble = dynamic_cast<TTaloBubble&>(*decoration);
    TTaloParticle& p = bubble.Particles[0];
    // h is the half-height of the view at the bubble's depth, plus the bubble's size: the line
    // above which it counts as gone.
    const float h = TanEighthPi * (p.Z + 3) + bubble.SizeFactor;
    int moved = 0;
    for (int round = 0; round < 40; ++round) {
        const float oldSource = bubble.SourceX;
        // Set just under the top at speed 0.5, one step carries it past h.
        p.X = 3, p.Y = h - 0.01f, p.VY = 0.5f;
        bubble.StepFactor = 1;
        ASSERT_TRUE(bubble.MoveParticle(0));
        // A bubble past the top restarts at -h under the source, with a fresh speed between 0.005
        // and 0.01.
        EXPECT_FLOAT_EQ(p.Y, -h);
        EXPECT_FLOAT_EQ(p.X, bubble.SourceX);
        EXPECT_GE(p.VY, 0.005f);
        EXPECT_LE(p.VY, 0.01f);
        // Counts the rounds in which the restart chose a new source.
        moved += bubble.SourceX != oldSource;
    }
    // The source moves now and then (a chance of one in five).
    EXPECT_GT(moved, 0);
    // With 40 rounds, both no move and more than 29 moves are out of range.
    EXPECT_LT(moved, 30);
    // A bubble below the top rises on, faster each step.
    p.Y = 0, p.VY = 0.1f;
    const float x = p.X;
    ASSERT_TRUE(bubble.MoveParticle(0));
    // Below the top the speed grows by 1% each step: 0.1 becomes 0.101, and Y moves by the new
    // speed from 0 to 0.101; X drifts by at most 0.03.
    EXPECT_FLOAT_EQ(p.VY, 0.101f);
    EXPECT_FLOAT_EQ(p.Y, 0.101f);
    EXPECT_NEAR(p.X, x, 0.03f);
}

TEST(Sprites, AOneParticleFlareIsTheLightSourceAtDepth100) {
    testpictures::TTempFolder folder;
    auto dx8 = MakeRecordingDx8();
    TaloPublic::RandSeed = 5;
    // One flare particle and two pictures over 200 frames.
    auto decoration = Make(*dx8, ParOf(27, 1, PictureList(folder, 2)));
    TTaloSnow& flare = SpriteOf(decoration);
    uint32_t time = 0;
    for (int frame = 0; frame < 200; ++frame) {
        const auto draws = Frame(*dx8, *decoration, time += 40);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_FLOAT_EQ(flare.Particles[0].Z, 100);
        // Row 3, column 2 of the world matrix is the z translation, so the draw sits at depth 100
        // like the particle.
        EXPECT_FLOAT_EQ(draws[0].State.World.m[3][2], 100);
        EXPECT_EQ(draws[0].Type, D3DPT_TRIANGLEFAN); // the front fan only
        // The light's axis leans at most 0.5 sideways and at least 0.6 upward.
        EXPECT_LE(std::fabs(flare.Particles[0].AxisX), 0.5f);
        EXPECT_GE(flare.Particles[0].AxisY, 0.6f);
        // The shine is cleared when the flare is first drawn, and holds from the next frame on.
        EXPECT_FLOAT_EQ(draws[0].State.Material.Specular.g, frame == 0 ? 0.8f : 0.0f);
    }
}

namespace {

// The cross product (b − a) × (c − a): its direction follows the triangle's winding.
std::array<float, 3> FrontOf(const TkvRecordedVertex& a, const TkvRecordedVertex& b,
                             const TkvRecordedVertex& c) {
    const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    return {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
}

} // namespace

// For each type: draw count, primitive kind, total triangles, largest u, and whether every
// triangle's winding agrees with its vertex normals.
TEST(Sprites, Meshes) {
    testpictures::TTempFolder folder;
    const std::string list = PictureList(folder, 1);
    const D3DPRIMITIVETYPE L = D3DPT_TRIANGLELIST, F = D3DPT_TRIANGLEFAN;
    const struct {
        int type;
        D3DPRIMITIVETYPE kind;
        int draws, triangles;
        float maxU;
        bool frontsFaceNormals;
    } cases[] = {
        {16, F, 2, 4, 1, true},   {18, F, 6, 12, 1, true}, {19, F, 24, 48, 1, true},
        {20, F, 24, 48, 2, true}, {25, F, 4, 8, 1, true},  {27, F, 1, 2, 1, true},
        {31, L, 1, 40, 1, false}, {32, L, 1, 40, 1, true}, {34, F, 1, 2, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto dx8 = MakeRecordingDx8();
        TaloPublic::RandSeed = 2;
        auto decoration = Make(*dx8, ParOf(c.type, 1, list));
        const auto draws = Frame(*dx8, *decoration, 5000);
        ASSERT_EQ(int(draws.size()), c.draws);
        int triangles = 0, wrongFaces = 0;
        float maxU = 0;
        for (const TkvRecordedDraw& draw : draws) {
            EXPECT_EQ(draw.Type, c.kind);
            // 32 bytes per vertex: position, normal and two texture coordinates, all floats.
            EXPECT_EQ(draw.Stride, 32u);
            EXPECT_EQ(draw.State.FVF, kvFVF_PosNormalTex);
            const auto& v = draw.Vertices;
            // A list's triangle i uses vertices 3i to 3i+2; a fan's shares vertex 0 with i+1 and
            // i+2.
            for (UINT i = 0; i < draw.PrimitiveCount; ++i) {
                const bool list = draw.Type == D3DPT_TRIANGLELIST;
                const auto& a = list ? v[3 * i] : v[0];
                const auto& b = list ? v[3 * i + 1] : v[i + 1];
                const auto& d = list ? v[3 * i + 2] : v[i + 2];
                ++triangles;
                const auto front = FrontOf(a, b, d);
                // Dot product of the face direction with the summed vertex normals; zero or less
                // counts as a face turned the wrong way.
                const float toward = front[0] * (a.nx + b.nx + d.nx) +
                                     front[1] * (a.ny + b.ny + d.ny) +
                                     front[2] * (a.nz + b.nz + d.nz);
                wrongFaces += toward <= 0;
            }
            for (const auto& vertex : v)
                maxU = std::max(maxU, vertex.u);
        }
        EXPECT_EQ(triangles, c.triangles);
        if (c.frontsFaceNormals) {
            EXPECT_EQ(wrongFaces, 0);
        }
        EXPECT_FLOAT_EQ(maxU, c.maxU);
    }
    // The snow's square, corner by corner.
    auto dx8 = MakeRecordingDx8();
    auto snow = Make(*dx8, ParOf(16, 1, list));
    const auto& front = SpriteOf(snow).Sprite[0].Vertices;
    // SizeFactor 1.1 gives corners at ±1.1. Normals lean ±0.2 toward each corner around −1 in z,
    // and u and v run from 0 to 1, corners in the order (−,−), (−,+), (+,+), (+,−).
    const TTaloTexVertex expected[4] = {
        MakeTexVertex(-1.1f, -1.1f, 0, -0.2f, -0.2f, -1, 0, 0),
        MakeTexVertex(-1.1f, 1.1f, 0, -0.2f, 0.2f, -1, 0, 1),
        MakeTexVertex(1.1f, 1.1f, 0, 0.2f, 0.2f, -1, 1, 1),
        MakeTexVertex(1.1f, -1.1f, 0, 0.2f, -0.2f, -1, 1, 0),
    };
    ASSERT_EQ(front.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(front[size_t(i)].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(front[size_t(i)].y, expected[i].y) << i;
        EXPECT_FLOAT_EQ(front[size_t(i)].nx, expected[i].nx) << i;
        EXPECT_FLOAT_EQ(front[size_t(i)].ny, expected[i].ny) << i;
        EXPECT_FLOAT_EQ(front[size_t(i)].nz, expected[i].nz) << i;
        EXPECT_FLOAT_EQ(front[size_t(i)].u, expected[i].u) << i;
        EXPECT_FLOAT_EQ(front[size_t(i)].v, expected[i].v) << i;
    }
}

TEST(Sprites, StatesPerFamilyAndNoLeakIntoTheNextDecoration) {
    testpictures::TTempFolder folder;
    const std::string list = PictureList(folder, 2);
    auto dx8 = MakeRecordingDx8();
    const struct {
        int type;
        // Per family: alpha test on or off, the colour source, depth writes and specular, as the
        // table's notes name them.
        DWORD alphaTest, colourArg, depthWrites, specular;
    } families[] = {
        {16, 1, D3DTA_DIFFUSE, 1, 1}, // snow: the picture's shape in the lit colour
        {21, 1, D3DTA_TEXTURE, 1, 1}, // leaf: the picture's colours
        {26, 1, D3DTA_DIFFUSE, 1, 1}, // the second butterflies: the lit colour again
        {27, 0, D3DTA_DIFFUSE, 0, 1}, // flare: soft, no depth writes
        {32, 0, D3DTA_TEXTURE, 0, 0}, // rainbow: the band's colours, no shine
    };
    TaloPublic::RandSeed = 8;
    // A paper (type 1) made once and drawn after each sprite, to show the sprite's states do not
    // carry over.
    auto paper = Make(*dx8, ParOf(1, 1));
    for (const auto& f : families) {
        SCOPED_TRACE(f.type);
        auto decoration = Make(*dx8, ParOf(f.type, 3, list));
        const auto draws = Frame(*dx8, *decoration, 5000);
        ASSERT_FALSE(draws.empty());
        auto* sprite = dynamic_cast<TTaloSnow*>(decoration.get());
        for (const TkvRecordedDraw& draw : draws) {
            const TkvPipelineState& s = draw.State;
            EXPECT_EQ(s.FVF, kvFVF_PosNormalTex);
            EXPECT_EQ(s.TSS(D3DTSS_MAGFILTER), DWORD(D3DTEXF_LINEAR));
            EXPECT_EQ(s.TSS(D3DTSS_MINFILTER), DWORD(D3DTEXF_LINEAR));
            EXPECT_EQ(s.TSS(D3DTSS_ALPHAOP), DWORD(D3DTOP_MODULATE));
            EXPECT_EQ(s.TSS(D3DTSS_ALPHAARG1), D3DTA_TEXTURE);
            EXPECT_EQ(s.TSS(D3DTSS_ALPHAARG2), D3DTA_DIFFUSE);
            EXPECT_EQ(s.TSS(D3DTSS_COLOROP), DWORD(D3DTOP_SELECTARG1));
            EXPECT_EQ(s.TSS(D3DTSS_COLORARG1), f.colourArg);
            EXPECT_EQ(s.RS(D3DRS_ALPHATESTENABLE), f.alphaTest);
            if (f.alphaTest) {
                EXPECT_EQ(s.RS(D3DRS_ALPHAREF), 1u);
                EXPECT_EQ(s.RS(D3DRS_ALPHAFUNC), DWORD(D3DCMP_GREATEREQUAL));
            }
            EXPECT_EQ(s.RS(D3DRS_ALPHABLENDENABLE), 1u);
            EXPECT_EQ(s.RS(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
            EXPECT_EQ(s.RS(D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCALPHA));
            EXPECT_EQ(s.RS(D3DRS_ZWRITEENABLE), f.depthWrites);
            EXPECT_EQ(s.RS(D3DRS_SPECULARENABLE), f.specular);
            EXPECT_EQ(s.RS(D3DRS_LIGHTING), 1u);
            // The bound texture must be one of the sprite's own.
            const bool known =
                std::any_of(sprite->Textures.begin(), sprite->Textures.end(),
                            [&](const LPDIRECT3DTEXTURE8& t) { return t.get() == s.Texture; });
            EXPECT_TRUE(known);
        }
        // The next decoration, a paper, draws with its own states.
        const auto next = Frame(*dx8, *paper, 5000);
        ASSERT_EQ(next.size(), 1u);
        const TkvPipelineState& s = next[0].State;
        EXPECT_EQ(s.FVF, kvFVF_PosNormal);
        EXPECT_EQ(s.RS(D3DRS_ZWRITEENABLE), 1u);
        EXPECT_EQ(s.RS(D3DRS_ALPHATESTENABLE), 0u);
        EXPECT_EQ(s.RS(D3DRS_SPECULARENABLE), 1u);
        EXPECT_EQ(s.TSS(D3DTSS_ALPHAOP), DWORD(D3DTOP_SELECTARG1));
        EXPECT_EQ(s.TSS(D3DTSS_ALPHAARG1), D3DTA_DIFFUSE);
        EXPECT_EQ(s.TSS(D3DTSS_COLORARG1), D3DTA_DIFFUSE);
    }
}

namespace {

// False as soon as any position, speed, turn, tilt, axis or angle value is NaN or infinite.
bool Finite(const TTaloParticle& p) {
    for (float v : {p.X, p.Y, p.Z, p.VX, p.VY, p.VZ, p.Turn, p.TurnSpeed, p.Tilt, p.AxisX, p.AxisY,
                    p.AxisZ, p.AxisSpeedX, p.AxisSpeedY, p.AxisSpeedZ, p.Angle, p.AngleSpeed})
        if (!std::isfinite(v)) return false;
    return true;
}

// Where each motion keeps its particles; `light` is particle 0.
std::string OutOfBounds(int type, const TTaloParticle& p, const TTaloParticle& light, bool first,
                        float s) {
    const float a = TaloPublic::ViewAspect, margin = 0.5f;
    auto between = [](float v, float lo, float hi) { return v >= lo - 1e-3f && v <= hi + 1e-3f; };
    auto inView = [&](float extra) {
        // The view's half-height at depth Z, measured from z = −3 at a half-angle of π/8, widened
        // by extra and a 0.5 margin; widths scale by the aspect.
        const float h = TanEighthPi * (p.Z + 3) + extra + margin;
        return between(p.X, -h * a, h * a) && between(p.Y, -h, h);
    };
    switch (type) {
    case 19:
    case 20:
        // Types 19 and 20 keep depth 20 to 100 and stay in view with their size added.
        return between(p.Z, 20, 100) && inView(s) ? "" : "rising";
    case 22:
    case 23:
        if (!between(p.Z, 21, 99)) return "drift depth";
        if (!between(p.AxisX, -1, 1) || !between(p.AxisY, -1, 1)) return "drift axis";
        return inView(0) ? "" : "drift side";
    case 24:
        if (!between(p.Z, 36, 52)) return "sway depth";
        if (!between(p.AxisX, -0.5f * s, 0.5f * s) || !between(p.AxisY, -0.5f * s, 0.5f * s))
            return "sway radius";
        return between(p.Angle, -0.1f, 0.1f) ? "" : "sway nod";
    case 25:
    case 26:
        if (!between(p.Z, 5 - s, 30)) return "butterfly depth";
        return between(p.AxisY, -0.5f, 0.5f) && between(p.AxisZ, -0.1f, 0.1f) ? "" : "heading";
    case 27:
    case 28:
        if (first)
            return p.Z == 100 && between(p.AxisX, -0.5f, 0.5f) && between(p.AxisY, 0.6f, 1)
                       ? ""
                       : "light source";
        if (!between(p.Z, 20, 100)) return "flare depth";
        // Every other flare particle lies on the light's line: X = (Z − light.Z) × light.AxisX +
        // light.X.
        return std::fabs(p.X - ((p.Z - light.Z) * light.AxisX + light.X)) < 1e-3f ? ""
                                                                                  : "off the line";
    case 29: // the sparks may fall far while the slowest one is still on its way
        // The rocket's Turn stays within ±0.7 × 150 × 0.45 = ±47.25.
        if (!between(light.Turn, -0.7f * 150 * 0.45f, 0.7f * 150 * 0.45f)) return "burst";
        return p.VY <= 3.1f ? "" : "firework speed";
    case 32:
        // The rainbow is fixed at depth 20 and height −6, its angle within ±0.1π.
        return between(p.Angle, -0.1f * Pi, 0.1f * Pi) && p.Z == 20 && p.Y == -6 ? "" : "rainbow";
    case 33:
        return inView(s) ? "" : "balloon";
    case 34: { // a bubble starts again at the source, which another bubble may have chosen
        // source bounds where a restarted bubble may appear: 0.7 of the view's width at depth 100.
        // At shallow depths it can exceed h × a, hence the larger of the two.
        const float h = TanEighthPi * (p.Z + 3) + s, source = 0.7f * (TanEighthPi * 103 + s) * a;
        return between(p.Y, -h, h) &&
                       between(p.X, -std::max(h * a, source), std::max(h * a, source))
                   ? ""
                   : "bubble";
    }
    default: {
        // The falling types left to the default (16, 17, 18, 21 and 31) keep depth 23 to 97 inside
        // a view widened by four sizes.
        const float h = TanEighthPi * (4 * s + p.Z) + margin;
        if (!between(p.Z, 23, 97)) return "fall depth";
        if (!between(p.X, -h * a, h * a) || !between(p.Y, -h, h)) return "fall side";
        if (!between(p.AxisX, -1, 1) || !between(p.AxisY, -1, 1) || !between(p.AxisZ, -1, 1))
            return "axis";
        return "";
    }
    }
}

// 750 frames of 40 ms with a frame of no time and one of 250 ms every 100; every particle
// checked; the sum of the drawn transforms and alphas.
double RunChecked(int type, const std::string& list) {
    auto dx8 = MakeRecordingDx8();
    TaloPublic::RandSeed = 1234;
    auto decoration = Make(*dx8, ParOf(type, 12, list));
    auto* sprite = dynamic_cast<TTaloSnow*>(decoration.get());
    if (!sprite) {
        ADD_FAILURE() << "not a sprite";
        return 0;
    }
    double sum = 0;
    uint32_t time = 0;
    for (int frame = 0; frame < 750; ++frame) {
        // Frame 50 of each hundred jumps 250 ms and frame 51 adds no time, to test both large and
        // zero steps.
        time += frame % 100 == 50 ? 250 : frame % 100 == 51 ? 0 : 40;
        bool drawn = false;
        const auto draws = Frame(*dx8, *decoration, time, &drawn);
        EXPECT_TRUE(drawn) << "frame " << frame;
        for (size_t i = 0; i < sprite->Particles.size(); ++i) {
            const TTaloParticle& p = sprite->Particles[i];
            if (!Finite(p)) {
                ADD_FAILURE() << "not finite at frame " << frame;
                // The first broken particle ends the run with a failure, so one fault does not
                // flood the log.
                return sum;
            }
            const std::string problem =
                OutOfBounds(type, p, sprite->Particles[0], i == 0, sprite->SizeFactor);
            if (!problem.empty()) {
                ADD_FAILURE() << problem << " at frame " << frame << ", particle " << i << ": "
                              << p.X << ", " << p.Y << ", " << p.Z;
                return sum;
            }
            // With no pictures the only allowed index is 0.
            if (p.TextureIndex < 0 || p.TextureIndex >= std::max(sprite->TextureCount, 1)) {
                ADD_FAILURE() << "picture " << p.TextureIndex << " at frame " << frame;
                return sum;
            }
        }
        for (const TkvRecordedDraw& draw : draws) {
            for (const auto& row : draw.State.World.m)
                for (float v : row) {
                    if (!std::isfinite(v)) {
                        ADD_FAILURE() << "transform not finite at frame " << frame;
                        return sum;
                    }
                    // The sum of every world matrix entry and draw alpha is a fingerprint of the
                    // whole run, compared between two runs.
                    sum += v;
                }
            sum += draw.State.Material.Diffuse.a;
        }
    }
    return sum;
}

} // namespace

TEST(Sprites, MotionsStayFiniteAndInsideTheirBoundsAndReplayFromASeed) {
    testpictures::TTempFolder folder;
    const std::string list = PictureList(folder, 3);
    for (int type : SpriteTypes) {
        SCOPED_TRACE("type " + std::to_string(type));
        const double first = RunChecked(type, list);
        // The same seed must replay the same run exactly, and the sum must be nonzero, so
        // something was drawn.
        EXPECT_EQ(first, RunChecked(type, list));
        EXPECT_NE(first, 0);
    }
}

// ---- Pixels on the software device ----

namespace {

// A sprite held still, facing the viewer, at `Depth` in the middle of the view.
template <class T> class THeld : public T {
public:
    using T::T;
    // Replaces the motion: full alpha and a still translation to (0, 0, Depth), so every frame
    // draws the same picture in the middle of the view.
    bool MoveParticle(int index) override {
        this->Materials[size_t(index)].Diffuse.a = 1;
        D3DMATRIX world;
        D3DXMatrixTranslation(&world, 0, 0, Depth);
        return this->SetWorld(world);
    }
    // Depth in view units; the lamp test sets 12.
    float Depth = 10;
};

TaloPublic::TTaloAnimatePar Red(const std::string& list) {
    TaloPublic::TTaloAnimatePar par = ParOf(16, 1, list);
    // One material colour for a type 16 par; the snow test expects to see it as red where the disc
    // is.
    par.Colors = {0x0000FF};
    return par;
}

QImage DrawHeld(TkvDx8& dx8, TTaloBaseAnimate& sprite) {
    // Clears to green so IsBackground can tell where nothing was drawn.
    dx8.ClearColor = 0xFF00FF00; // green
    dx8.BeginFrame();
    EXPECT_TRUE(sprite.Update(5000));
    dx8.EndScene();
    return dx8.Device->FrameImage();
}

// The frame of a held sprite of kind T on the software device, red in its material, its one
// picture a blue disc; null when there is no software device.
template <class T> QImage DrawHeldWithBlueDisc() {
    testpictures::TTempFolder folder;
    auto dx8 = transitionpictures::MakeSoftwareDx8();
    if (!dx8->Ready) {
        ADD_FAILURE() << "no software device";
        return {};
    }
    auto sprite =
        CreateParticles<THeld<T>>(dx8.get(), 10000, Red(PictureList(folder, 1, qRgb(0, 0, 255))));
    return DrawHeld(*dx8, *sprite);
}

void SaveOnFailure(const QImage& frame, const char* name) {
    // Only after a failure is the frame written under the temp folder, for looking at by hand.
    if (::testing::Test::HasFailure())
        frame.save(
            QString::fromStdString((std::filesystem::temp_directory_path() / name).string()));
}

bool IsBackground(QRgb p) {
    // Mostly green with little red or blue: the cleared colour shows through.
    return qGreen(p) > 200 && qRed(p) < 40 && qBlue(p) < 40;
}

} // namespace

TEST(SpritePixels, SnowShowsTheMaterialInsideItsShapeAndTheBackgroundOutside) {
    // The snow shows only the disc's shape, in the material's red.
    const QImage frame = DrawHeldWithBlueDisc<TTaloSnow>();
    ASSERT_FALSE(frame.isNull());
    // The square's half-size is 1.1 at depth 10: 38 pixels; the disc's radius 24.
    const QRgb middle = frame.pixel(176, 144);
    EXPECT_GT(qRed(middle), 150);
    EXPECT_LT(qGreen(middle), qRed(middle) - 60);
    EXPECT_LT(qBlue(middle), qRed(middle) - 60);
    // 33 pixels along both axes lies inside the 38-pixel square but about 47 pixels from the
    // middle, beyond the 24-pixel disc, so the alpha test lets the background through.
    EXPECT_TRUE(IsBackground(frame.pixel(176 + 33, 144 + 33)));
    EXPECT_TRUE(IsBackground(frame.pixel(176 - 33, 144 - 33)));
    EXPECT_TRUE(IsBackground(frame.pixel(20, 20)));
    SaveOnFailure(frame, "snow.png");
}

TEST(SpritePixels, ALeafShowsItsPicturesColours) {
    const QImage frame = DrawHeldWithBlueDisc<TTaloLeaf1>();
    ASSERT_FALSE(frame.isNull());
    const QRgb middle = frame.pixel(176, 144);
    EXPECT_GT(qBlue(middle), 200);
    EXPECT_LT(qRed(middle), qBlue(middle) - 100);
    EXPECT_LT(qGreen(middle), qBlue(middle) - 100);
    // The leaf's half-size is 2.5: 87 pixels; the disc's radius 54.
    EXPECT_TRUE(IsBackground(frame.pixel(176 + 70, 144 + 70)));
    EXPECT_TRUE(IsBackground(frame.pixel(176 - 70, 144 + 70)));
    SaveOnFailure(frame, "leaf.png");
}

TEST(SpritePixels, ALanternsPictureWrapsTwiceAroundIt) {
    testpictures::TTempFolder folder;
    auto dx8 = transitionpictures::MakeSoftwareDx8();
    ASSERT_TRUE(dx8->Ready);
    // The picture's left half is solid, its right half empty.
    QImage half(128, 128, QImage::Format_RGB32);
    half.fill(Qt::black);
    // Left half white, right half black, so only u within each turn's first half shows.
    QPainter(&half).fillRect(0, 0, 64, 128, Qt::white);
    const std::string list = transitionpictures::WriteBmp(folder, "half.bmp", half) + "\r\n";
    auto lamp = CreateParticles<THeld<TTaloLamp>>(dx8.get(), 10000, Red(list));
    lamp->Depth = 12;
    const QImage frame = DrawHeld(*dx8, *lamp);
    // Radius 2.5 at depth 12 is about 72 pixels. The half facing the viewer runs over u = 1..2
    // (the second turn), so its left side shows the picture and its right side does not.
    for (int dy : {-30, 0, 30}) {
        const QRgb left = frame.pixel(176 - 36, 144 + dy), right = frame.pixel(176 + 36, 144 + dy);
        EXPECT_FALSE(IsBackground(left)) << dy;
        EXPECT_GT(qRed(left), 100) << dy;
        EXPECT_TRUE(IsBackground(right)) << dy;
    }
    SaveOnFailure(frame, "lamp.png");
}

TEST(Sprites, TheGlowsTakeAMaskBesideTheirPictureAndTheOthersDoNot) {
    testpictures::TTempFolder folder;
    auto dx8 = MakeRecordingDx8();
    const std::string picture = transitionpictures::WriteBmp(
        folder, "glow.bmp", DiscPicture(qRgb(255, 255, 255)).scaled(64, 64));
    TPackedAlpha mask;
    // A mask of PackedMaskBytes zeros with one byte, index 5, set to 77, to find in the loaded
    // texture.
    mask.Alpha.assign(PackedMaskBytes, 0);
    mask.Alpha[5] = 77;
    // Written as glow.bbb beside glow.bmp and committed, so the glow types can find it next to
    // their picture.
    ZonFiles::TSafeFileWriter out(folder / "glow.bbb");
    ASSERT_TRUE(WritePackedAlpha(out, mask));
    ASSERT_TRUE(out.Commit());
    const struct {
        int type;
        UINT width; // 128: the mask; 64: the picture
    } cases[] = {{27, 128}, {28, 128}, {31, 128}, {33, 128}, {16, 64}, {21, 64}, {25, 64}};
    for (const auto& c : cases) {
        auto decoration = Make(*dx8, ParOf(c.type, 1, picture + "\r\n"));
        TTaloSnow& sprite = SpriteOf(decoration);
        ASSERT_EQ(sprite.TextureCount, 1) << c.type;
        EXPECT_EQ(sprite.Textures[0]->Width(), c.width) << c.type;
        if (c.width == 128) {
            // Texel 5's alpha byte, at 5 × 4 + 3, must carry the mask's 77.
            EXPECT_EQ(sprite.Textures[0]->Bits()[5 * 4 + 3], 77) << c.type;
        }
    }
}
