/*
 * Tests the family-8 exchange engine against a recording Direct3D 8 device. A card is turned half
 * a turn while it recedes and returns, and six lit petals built from one lune mesh are drawn
 * around it. MakeEngine builds the engine from a TTwoPictures fixture. Transform maps model points
 * through the engine's world matrices so positions and normals can be checked in world space.
 * Tests that render call BeginScene once, then clear the recorder before Render so that only that
 * call's draws are counted.
 */
#include "TaloExchange8.h"

#include "RecordingDx8.h"
#include "TaloExchange.h"
#include "TransitionPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace transitionpictures;

constexpr float kPi = 3.14159265f;
// H is W divided by the given ratio, which gives 54. D is 0.99 of Depth, 65.34, the z at which the
// tests expect the card's centre at rest.
constexpr float W = 66, H = 66 / 1.2222222f, Depth = 66, D = 0.99f * 66;

// The colour defaults to 255, which gives pure red. The random source is only needed when the
// colour is 0.
std::unique_ptr<TTaloExchange8> MakeEngine(TTwoPictures& pictures, int kind, int32_t color = 255,
                                           std::function<D3DCOLOR()> random = nullptr) {
    return std::make_unique<TTaloExchange8>(pictures.dx8.get(), kind, pictures.first.get(),
                                            pictures.second.get(), color, Depth, W, H, false,
                                            random);
}

// D3DXVec3Transform takes the point with w = 1. The divide by w keeps the result right even for a
// projective matrix.
D3DXVECTOR3 Transform(const D3DXMATRIX& m, float x, float y, float z) {
    D3DXVECTOR4 out;
    const D3DXVECTOR3 in{x, y, z};
    D3DXVec3Transform(&out, &in, &m);
    return {out.x / out.w, out.y / out.w, out.z / out.w};
}

TEST(TTaloExchange8, TheCardTurnsHalfATurnWhileItMovesBackAndReturns) {
    TTwoPictures pictures(MakeRecordingDx8());
    auto engine = MakeEngine(pictures, 1);
    const struct {
        float p, z, turn;
    } cases[] = {{0, D, 0}, {0.5f, D + 1.4f * H, kPi / 2}, {1, D, kPi}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p);
        engine->Step(c.p);
        const D3DXVECTOR3 centre = Transform(engine->ExchangeWorld, 0, 0, 0);
        EXPECT_NEAR(centre.z, c.z, 1e-3);
        // The card's normal (0, 0, -1) turned by the progress.
        const D3DXVECTOR3 normal = Transform(engine->ExchangeWorld, 0, 0, -1);
        // Subtracting the transformed centre removes the translation. The normal (0, 0, -1),
        // turned about y, becomes (-sin, 0, -cos), for example (-1, 0, 0) at a quarter turn.
        EXPECT_NEAR(normal.x - centre.x, -std::sin(c.turn), 1e-5);
        EXPECT_NEAR(normal.z - centre.z, -std::cos(c.turn), 1e-5);
    }
    // At 1 the back shows the second picture unmirrored and upright, facing the viewer.
    engine->Step(1);
    const TTaloExchangeTexture& t = *pictures.second;
    EXPECT_EQ(engine->Groups[1].Texture, t.Texture);
    const auto& back = engine->Groups[1].Group->Vertices();
    for (const TkvVertex& v : back) {
        const D3DXVECTOR3 at = Transform(engine->ExchangeWorld, v.x, v.y, v.z);
        // A vertex carrying uMin must land on the left edge and one carrying vMin on the bottom
        // edge. This is what shows the picture unmirrored and upright.
        EXPECT_NEAR(at.x, v.u == t.uMin ? -W / 2 : W / 2, 1e-3);
        EXPECT_NEAR(at.y, v.v == t.vMin ? -H / 2 : H / 2, 1e-3);
        EXPECT_NEAR(at.z, D, 1e-3);
        const D3DXVECTOR3 o = Transform(engine->ExchangeWorld, 0, 0, 0),
                          n = Transform(engine->ExchangeWorld, v.nx, v.ny, v.nz);
        // After the half turn the back's normal points to -z, toward the viewer.
        EXPECT_NEAR(n.z - o.z, -1, 1e-5);
    }
}

TEST(TTaloExchange8, MaterialFromTheColourAndLightOfEachKind) {
    TTwoPictures pictures(MakeRecordingDx8());
    const auto red = MakeEngine(pictures, 1, 255);
    // Channels are divided by 256, not 255, so 255 gives 255/256. The emissive term is the diffuse
    // one divided by 1.5.
    EXPECT_EQ(red->Material.Diffuse.r, 255.0f / 256);
    EXPECT_EQ(red->Material.Diffuse.g, 0.0f);
    EXPECT_EQ(red->Material.Diffuse.b, 0.0f);
    EXPECT_EQ(red->Material.Diffuse.a, 1.0f);
    EXPECT_EQ(red->Material.Ambient, red->Material.Diffuse);
    EXPECT_FLOAT_EQ(red->Material.Emissive.r, 255.0f / 256 / 1.5f);
    EXPECT_EQ(red->Material.Specular.r, 0.8f);
    EXPECT_EQ(red->Material.Power, 40.0f);
    // Kind 1 lights from y -0.7. Kind 2, checked below, flips this to +0.7.
    EXPECT_EQ(red->Light.Direction, (D3DVECTOR{0.4f, -0.7f, 0.5f}));

    // Colour 0 takes a random one, its bytes read with red in the lowest.
    int asked = 0;
    const auto random = MakeEngine(pictures, 2, 0, [&] {
        ++asked;
        return D3DCOLOR(0xFF102030);
    });
    EXPECT_EQ(asked, 1);
    // 0xFF102030 is read low byte first: red 0x30, green 0x20, blue 0x10.
    EXPECT_EQ(random->Material.Diffuse.r, 0x30 / 256.0f);
    EXPECT_EQ(random->Material.Diffuse.g, 0x20 / 256.0f);
    EXPECT_EQ(random->Material.Diffuse.b, 0x10 / 256.0f);
    EXPECT_EQ(random->Light.Direction, (D3DVECTOR{0.4f, 0.7f, 0.5f}));
    // A nonzero colour must not call the random source, so the count stays at 1.
    MakeEngine(pictures, 1, 0x00FF00, [&] { return ++asked, D3DCOLOR(0); });
    EXPECT_EQ(asked, 1);
}

TEST(TTaloExchange8, ThePetalIsALuneWithAnOuterAndAnInnerSurface) {
    TTwoPictures pictures(MakeRecordingDx8());
    auto engine = MakeEngine(pictures, 1);
    ASSERT_EQ(engine->Groups.size(), 3u);
    const TkvTriangleGroup& petal = *engine->Groups[2].Group;
    // The triangles are not indexed: 224 triangles take 3 × 224 vertices.
    EXPECT_EQ(petal.TriangleCapacity(), 224);
    EXPECT_EQ(petal.VertexCount(), 3 * 224);
    EXPECT_FALSE(engine->Groups[2].Texture);
    const float r = H / 2;
    const auto& v = petal.Vertices();
    for (size_t i = 0; i < v.size(); ++i) {
        EXPECT_NEAR(std::hypot(v[i].nx, v[i].ny, v[i].nz), 1, 1e-5) << i;
        // On the ellipsoid (0.6R across, R high about (0, R, 0)).
        const float ex = v[i].x / (0.6f * r), ey = (v[i].y - r) / r, ez = v[i].z / (0.6f * r);
        EXPECT_NEAR(ex * ex + ey * ey + ez * ez, 1, 1e-4) << i;
        // Only the half with x ≥ 0 is built. The small tolerance allows for rounding at x = 0.
        EXPECT_GE(v[i].x, -1e-4) << i; // facing +x
        EXPECT_EQ(v[i].u, 0.0f);
    }
    // Every point of one surface is a point of the other, with the normal negated.
    int twins = 0;
    // This is a quadratic search. The break makes each vertex count once, even if several twins
    // match it.
    for (const TkvVertex& a : v)
        for (const TkvVertex& b : v)
            if (a.x == b.x && a.y == b.y && a.z == b.z && a.nx == -b.nx && a.ny == -b.ny &&
                a.nz == -b.nz) {
                ++twins;
                break;
            }
    EXPECT_EQ(twins, int(v.size()));
}

TEST(TTaloExchange8, DrawsTheCardThenSixPetalsAndSetsTheCardBack) {
    TTwoPictures pictures(MakeRecordingDx8());
    ASSERT_TRUE(pictures.dx8->BeginScene());
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        auto engine = MakeEngine(pictures, kind);
        Recorder(*pictures.dx8).Forget();
        EXPECT_EQ(engine->Render(0.3f), 1);
        const auto& draws = Recorder(*pictures.dx8).Draws();
        // The eight draws are the two faces of the card followed by six petals.
        ASSERT_EQ(draws.size(), 8u);
        EXPECT_EQ(draws[0].State.Texture, pictures.second->Texture.get());
        EXPECT_EQ(draws[1].State.Texture, pictures.first->Texture.get());
        EXPECT_EQ(draws[1].State.World, engine->ExchangeWorld);
        EXPECT_EQ(draws[1].State.TSS(D3DTSS_COLORARG1), D3DTA_TEXTURE);
        for (int n = 0; n < 6; ++n) {
            const TkvPipelineState& s = draws[2 + size_t(n)].State;
            EXPECT_EQ(s.Texture, nullptr);
            EXPECT_EQ(s.TSS(D3DTSS_COLOROP), D3DTOP_SELECTARG1);
            EXPECT_EQ(s.TSS(D3DTSS_COLORARG1), D3DTA_DIFFUSE);
            EXPECT_EQ(s.TSS(D3DTSS_ALPHAOP), D3DTOP_SELECTARG1);
            EXPECT_EQ(s.TSS(D3DTSS_ALPHAARG1), D3DTA_DIFFUSE);
            EXPECT_EQ(s.RS(D3DRS_LIGHTING), 1u);
            // Each petal is drawn with its own world matrix from PetalWorld(n).
            EXPECT_EQ(s.World, engine->PetalWorld(n));
            EXPECT_EQ(draws[2 + size_t(n)].PrimitiveCount, 224u);
        }
        // Render leaves the device's world matrix at the card's matrix.
        EXPECT_EQ(pictures.dx8->Device->State().World, engine->ExchangeWorld);
    }
    // The petals of kind 1 stand round the card's bottom edge, those of kind 2 round its top.
    for (int kind : {1, 2}) {
        auto engine = MakeEngine(pictures, kind);
        engine->Step(0);
        const D3DXVECTOR3 foot = Transform(engine->PetalWorld(0), 0, 0, 0);
        // At progress 0 the foot of petal 0 is at y = -27 for kind 1 and +27 for kind 2, in the
        // card's plane z = D.
        EXPECT_NEAR(foot.y, kind == 1 ? -H / 2 : H / 2, 1e-3);
        EXPECT_NEAR(foot.z, D, 1e-3);
    }
}

// The subtitles and the flying picture pass no second picture: no white card back, the petals
// as ever.
TEST(TTaloExchange8, WithoutASecondPictureTheCardBackIsNotDrawn) {
    TTwoPictures pictures(MakeRecordingDx8());
    ASSERT_TRUE(pictures.dx8->BeginScene());
    // This goes through the generic TTaloExchange with family 8 and no second texture. The result
    // is seven draws: the first picture's card, then six untextured petals.
    TaloPublic::TTaloExchangeParameter parameter;
    parameter.Family = 8, parameter.Kind = 1, parameter.Color = 0x00FF00;
    TTaloExchange exchange(pictures.dx8.get(), pictures.first.get(), nullptr, parameter, 100.2f,
                           100.2f, 80, true);
    Recorder(*pictures.dx8).Forget();
    EXPECT_EQ(exchange.Render(0.7f), 1);
    const auto& draws = Recorder(*pictures.dx8).Draws();
    ASSERT_EQ(draws.size(), 7u);
    EXPECT_EQ(draws[0].State.Texture, pictures.first->Texture.get());
    for (size_t n = 1; n < draws.size(); ++n) {
        EXPECT_EQ(draws[n].State.Texture, nullptr);
        EXPECT_EQ(draws[n].State.TSS(D3DTSS_COLORARG1), D3DTA_DIFFUSE);
    }
}

} // namespace
