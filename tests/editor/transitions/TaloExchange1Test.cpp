#include "TaloExchange1.h"

#include "FiniteGeometry.h"
#include "RecordingDx8.h"
#include "TaloExchange.h"
#include "TransitionPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using finitegeometry::Finite;
using namespace transitionpictures;

constexpr float kPi = 3.14159265f;
constexpr float W = 66, H = 66 / 1.2222222f, D = 0.99f * 66;

// The values a new transition item starts with in the dialog.
TaloPublic::TTaloExchangeParameter MeshParameter(int kind, int pattern = 0) {
    TaloPublic::TTaloExchangeParameter parameter;
    parameter.Family = 1;
    parameter.Kind = int16_t(kind);
    parameter.Columns = 20, parameter.Rows = 15, parameter.Spread = 15;
    parameter.Variant = 1, parameter.Pattern = int16_t(pattern);
    return parameter;
}

std::unique_ptr<TTaloExchange> MakeExchange(TTwoPictures& pictures,
                                            const TaloPublic::TTaloExchangeParameter& parameter) {
    return std::make_unique<TTaloExchange>(pictures.dx8.get(), pictures.first.get(),
                                           pictures.second.get(), parameter, 66, W, H, false);
}

// The draws of one render of the engine alone (no back face).
std::vector<TkvRecordedDraw> EngineDraws(TTwoPictures& pictures, TTaloExchange1& engine, float p) {
    Recorder(*pictures.dx8).Forget();
    engine.Render(p);
    return Recorder(*pictures.dx8).Draws();
}

TTaloExchange1 MakeEngine(TTwoPictures& pictures, int kind, int pattern, int columns = 20,
                          int rows = 15, int spread = 15, int variant = 1) {
    bool backFace = false;
    return TTaloExchange1(pictures.dx8.get(), kind, pictures.first.get(), pattern, variant, spread,
                          columns, rows, false, false, backFace, 66, W, H, false);
}

void ExpectMatrixNear(const D3DMATRIX& a, const D3DMATRIX& b, const std::string& name) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(a.m[i][j], b.m[i][j], 1e-3f) << name << " [" << i << "][" << j << "]";
}

TEST(TTaloExchange1, FieldsFromTheParameter) {
    TTwoPictures pictures(MakeRecordingDx8());
    const struct {
        int pattern, variant, expectedPattern, expectedTileType;
    } cases[] = {{0, 1, 0, 0}, {12, 7, 12, 6}, {13, 8, 13, 7}, {40, 0, 13, 7}, {-1, -3, 13, 7}};
    for (const auto& c : cases) {
        TTaloExchange1 engine = MakeEngine(pictures, 3, c.pattern, 20, 15, 15, c.variant);
        EXPECT_EQ(engine.Pattern, c.expectedPattern);
        EXPECT_EQ(engine.TileType, c.expectedTileType);
        EXPECT_FLOAT_EQ(engine.D, D);
    }
    // Columns 0 and rows 200 give one column of 30 rows.
    TTaloExchange1 clamped = MakeEngine(pictures, 3, 0, 0, 200);
    EXPECT_EQ(clamped.Face->Columns, 1);
    EXPECT_EQ(clamped.Face->Rows, 30);
    for (int kind = 0; kind < 45; ++kind) {
        const bool oneSided =
            kind == 0 || kind == 1 || kind == 2 || kind == 5 || kind == 6 || kind == 36;
        EXPECT_EQ(MakeEngine(pictures, kind, 0).Face->TwoSided, !oneSided) << kind;
    }
}

TEST(TTaloExchange1, TilesOfPatternThirteenMoveTogether) {
    TTwoPictures pictures(MakeRecordingDx8());
    TTaloExchange1 engine = MakeEngine(pictures, 0, 13);
    ASSERT_TRUE(pictures.dx8->BeginScene());
    const auto draws = EngineDraws(pictures, engine, 0.5f);
    ASSERT_EQ(draws.size(), 300u); // one per cell, the grid itself is not drawn
    const D3DMATRIX& first = draws[0].State.World;
    EXPECT_NE(first.m[0][0], 1.0f); // turned
    for (const auto& draw : draws) {
        // The same turn and the same depth for every cell; only the pivot differs.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(draw.State.World.m[i][j], first.m[i][j], 1e-5f);
        EXPECT_NEAR(draw.State.World.m[3][2], first.m[3][2], 1e-3f);
        EXPECT_EQ(draw.PrimitiveCount, 2u);
    }
}

TEST(TTaloExchange1, WorldPlacementsOfTheRows) {
    TTwoPictures pictures(MakeRecordingDx8());
    ASSERT_TRUE(pictures.dx8->BeginScene());
    auto world = [&](int kind, int pattern, float p) {
        TTaloExchange1 engine = MakeEngine(pictures, kind, pattern);
        return EngineDraws(pictures, engine, p).at(0).State.World;
    };
    auto placed = [](float x, float y, float z, float rx, float ry, float rz) {
        D3DXMATRIX m, r, t;
        D3DXMatrixRotationX(&m, rx);
        D3DXMatrixMultiply(&m, &m, D3DXMatrixRotationY(&r, ry));
        D3DXMatrixMultiply(&m, &m, D3DXMatrixRotationZ(&r, rz));
        D3DXMatrixMultiply(&m, &m, D3DXMatrixTranslation(&t, x, y, z));
        return m;
    };
    // Slide pattern 12 ends at the lower right.
    ExpectMatrixNear(world(2, 12, 1), placed(W, -H, D, 0, 0, 0), "kind 2");
    // Spin pattern 10 turns about the viewing axis only, and recedes.
    const float a = 0.25f;
    ExpectMatrixNear(world(3, 10, 0.5f), placed(0, 0, D + a * (220 + H - D), 0, 0, 2 * kPi * a),
                     "kind 3 pattern 10");
    ExpectMatrixNear(world(3, 9, 0.5f),
                     placed(0, 0, D + a * (220 + H - D), 2 * kPi * a, 2 * kPi * a, 2 * kPi * a),
                     "kind 3 pattern 9");
    // Rows that name no depth keep the face at its resting depth, not at the eye.
    const struct {
        int kind, pattern;
        float p;
    } restingDepth[] = {{10, 0, 0.75f}, {11, 0, 0.5f}, {12, 0, 0.7f}, {14, 0, 0.5f}, {16, 0, 0.75f},
                        {18, 0, 0.8f},  {19, 0, 0.8f}, {23, 0, 0.8f}, {25, 0, 0.3f}, {29, 0, 0.7f},
                        {32, 0, 0.2f},  {34, 0, 0.9f}, {39, 0, 0.8f}};
    for (const auto& c : restingDepth)
        EXPECT_FLOAT_EQ(world(c.kind, c.pattern, c.p).m[3][2], D) << "kind " << c.kind;
}

TEST(TTaloExchange1, SecondPhaseOfKind41MovesTheSwungPictureRight) {
    TTwoPictures pictures(MakeRecordingDx8());
    TTaloExchange1 engine = MakeEngine(pictures, 41, 0);
    ASSERT_TRUE(pictures.dx8->BeginScene());
    const auto atOne = EngineDraws(pictures, engine, 0.5f);
    const auto later = EngineDraws(pictures, engine, 0.75f);
    ASSERT_EQ(atOne.size(), later.size());
    for (size_t d = 0; d < atOne.size(); ++d) {
        const auto &a = atOne[d].Vertices, &b = later[d].Vertices;
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].x, b[i].x);
            EXPECT_EQ(a[i].z, b[i].z);
        }
    }
    D3DMATRIX moved = atOne[0].State.World;
    moved.m[3][0] += 2.8f * W * 0.25f;
    ExpectMatrixNear(later[0].State.World, moved, "kind 41");
}

TEST(TTaloExchange1, FacadeBackFaceAndOneShotMatrix) {
    TTwoPictures pictures(MakeRecordingDx8());
    ASSERT_TRUE(pictures.dx8->BeginScene());
    // Even the fade has the incoming picture behind it.
    auto fade = MakeExchange(pictures, MeshParameter(1));
    ASSERT_TRUE(fade->Engine1);
    ASSERT_TRUE(fade->BackFace);
    EXPECT_EQ(fade->BackFace->Texture, pictures.second.get());

    auto slide = MakeExchange(pictures, MeshParameter(2));
    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, 0.5f);
    slide->SetWorldMatrix(&turn);
    Recorder(*pictures.dx8).Forget();
    EXPECT_EQ(slide->Render(0.2f), 1);
    EXPECT_EQ(slide->Render(0.2f), 1);
    const auto& draws = Recorder(*pictures.dx8).Draws();
    ASSERT_EQ(draws.size(), 14u); // the opaque grid in six calls and the back face, twice
    EXPECT_EQ(draws[0].State.World, turn);
    EXPECT_EQ(draws[5].State.World, turn);
    EXPECT_EQ(draws[6].State.Texture, pictures.second->Texture.get());
    EXPECT_NE(draws[7].State.World, turn);
    EXPECT_FLOAT_EQ(draws[7].State.World.m[3][0], -0.2f * W);

    // The same for the tiles, which put the matrix after each cell's own.
    auto tiles = MakeExchange(pictures, MeshParameter(0));
    D3DXMATRIX shift;
    D3DXMatrixTranslation(&shift, 5, 0, 0);
    tiles->SetWorldMatrix(&shift);
    Recorder(*pictures.dx8).Forget();
    tiles->Render(0);
    tiles->Render(0);
    const auto& cells = Recorder(*pictures.dx8).Draws();
    ASSERT_EQ(cells.size(), 2u + 2 * 300);
    EXPECT_FLOAT_EQ(cells[0].State.World.m[3][0], 5);
    EXPECT_FLOAT_EQ(cells[301].State.World.m[3][0], 0);
}

// A face that hides what lies behind it is drawn before the back face, which then costs the
// renderer only where it shows; the frame is the one drawn back face first, to the bit. A face
// that fades, or a picture that is not opaque, lets the back face show through and comes second.
TEST(TTaloExchange1, AnOpaqueFaceComesBeforeTheBackFaceWithTheSameFrame) {
    TTwoPictures pictures(MakeSoftwareDx8());
    ASSERT_TRUE(pictures.dx8->Ready);
    TkvDx8& dx8 = *pictures.dx8;
    for (int kind : {0, 2, 5, 23, 40}) {
        auto exchange = MakeExchange(pictures, MeshParameter(kind));
        ASSERT_TRUE(exchange->Engine1->HidesWhatLiesBehind()) << kind;
        for (float p : {0.3f, 0.7f}) {
            const QImage facade = RenderedFrame(dx8, *exchange, p);
            dx8.ClearColor = 0xFF00FF00;
            ASSERT_TRUE(dx8.BeginFrame());
            exchange->BackFace->Render();
            exchange->Engine1->Render(p);
            dx8.EndScene();
            EXPECT_EQ(facade, dx8.Device->FrameImage()) << "kind " << kind << " at " << p;
        }
    }

    TTwoPictures recorded(MakeRecordingDx8());
    ASSERT_TRUE(recorded.dx8->BeginScene());
    const auto firstDraw = [&](TTaloExchange& exchange) {
        Recorder(*recorded.dx8).Forget();
        exchange.Render(0.5f);
        const auto& draws = Recorder(*recorded.dx8).Draws();
        return draws.empty() ? nullptr : draws.front().State.Texture;
    };
    const auto* backFace = recorded.second->Texture.get();
    auto fade = MakeExchange(recorded, MeshParameter(1));
    EXPECT_FALSE(fade->Engine1->HidesWhatLiesBehind());
    EXPECT_EQ(firstDraw(*fade), backFace);
    auto tiles = MakeExchange(recorded, MeshParameter(0));
    EXPECT_NE(firstDraw(*tiles), backFace);
    recorded.first->Opaque = false; // a keyed or translucent picture
    EXPECT_FALSE(tiles->Engine1->HidesWhatLiesBehind());
    EXPECT_EQ(firstDraw(*tiles), backFace);
}

TEST(TTaloExchange1, KindsOutsideTheTableDrawOnlyTheBackFace) {
    TTwoPictures pictures(MakeRecordingDx8());
    ASSERT_TRUE(pictures.dx8->BeginScene());
    for (int kind : {45, 100, -1}) {
        auto exchange = MakeExchange(pictures, MeshParameter(kind));
        Recorder(*pictures.dx8).Forget();
        EXPECT_EQ(exchange->Render(0.5f), 0) << kind;
        const auto& draws = Recorder(*pictures.dx8).Draws();
        ASSERT_EQ(draws.size(), 1u) << kind;
        EXPECT_EQ(draws[0].State.Texture, pictures.second->Texture.get());
    }
}

TEST(TTaloExchange1, WithoutAFirstPictureOnlyTheSecondShows) {
    TTwoPictures pictures(MakeRecordingDx8());
    ASSERT_TRUE(pictures.dx8->BeginScene());
    for (int kind : {0, 2, 23}) {
        TTaloExchange exchange(pictures.dx8.get(), nullptr, pictures.second.get(),
                               MeshParameter(kind), 66, W, H, false);
        Recorder(*pictures.dx8).Forget();
        EXPECT_EQ(exchange.Render(0.5f), 0) << kind;
        const auto& draws = Recorder(*pictures.dx8).Draws();
        ASSERT_EQ(draws.size(), 1u) << kind;
        EXPECT_EQ(draws[0].State.Texture, pictures.second->Texture.get());
    }
}

TEST(TTaloExchange1, RenderReportsAFailedDraw) {
    TTwoPictures pictures(MakeRecordingDx8());
    ASSERT_TRUE(pictures.dx8->BeginScene());
    TTaloExchange1 engine = MakeEngine(pictures, 7, 0);
    EXPECT_EQ(engine.Render(0.5f), 1);
    Recorder(*pictures.dx8).Fail("Draw");
    EXPECT_EQ(engine.Render(0.5f), 0);
    TTaloExchange1 tiles = MakeEngine(pictures, 0, 0);
    EXPECT_EQ(tiles.Render(0.5f), 0);
}

// The face vertex at grid point (column j, row i) of the 20 × 15 grid: the bottom-left corner
// of cell (j, i), vertex 6 (i × 20 + j) (the first corner of the cell's first triangle). The
// tiles draw six vertices a cell in the same order; there the row's vertex is corner 4 (top
// right) of cell (j, i), which shows the tile's turn about its bottom-left corner.
int PinnedVertex(int kind, int j, int i) {
    return 6 * (i * 20 + j) + (kind == 0 ? 4 : 0);
}

// One vertex of every kind, worked out by hand from the kind table and the kernels for W = 66,
// H = 54, D = 65.34, F = 220 on the dialog's grid (20 × 15 cells of 3.3 × 3.6, spread 15,
// variant 1, pattern as given), and where the engine draws it: the recorded vertex through its
// draw's world. Grid point (15, 10) rests at (16.5, 9), (5, 10) at (−16.5, 9). At p = 0.5,
// q = 1 and s = 0 (the second phase has just begun); rows at 0.75 (q = 1.5, s = 0.25) pin a
// second phase, rows at 0.25 (q = 0.5) a first phase or a motion that p = 0.5 shows only at
// its end. A rest world is (0, 0, D); a row that names no z keeps the face at D. Normals are
// compared as directions: several kernels write them unnormalised.
TEST(TTaloExchange1, OneVertexOfEveryKindFollowsItsMotion) {
    struct TPinned {
        int kind, pattern;
        float progress;
        int column, row; // of the grid point, or of the tile's cell
        D3DXVECTOR3 at;
        std::optional<D3DXVECTOR3> normal{};
        std::optional<D3DCOLOR> diffuse{};
    };
    using V = D3DXVECTOR3;
    const TPinned rows[] = {
        // Tiles (type 7: a full turn about z, linear): cell (9, 0) at 1 − p = 0.5 has sweep place
        // 0 + 15 × 10 = 150, u = 0.5 × 315 − 150 = 7.5, t = 0.5; pivot (−3.3, −27, 0.5 × 154.66);
        // its top-right corner (0, −23.4) is (3.3, 3.6) from the pivot, turned by π to
        // (−3.3, −3.6): (−6.6, −30.6, 2 × 77.33 + D).
        {0, 0, 0.5f, 9, 0, {-6.6f, -30.6f, 220}},
        // p = 0.25: cell (4, 5), place 5 + 15 × 15 = 230, u = 0.75 × 315 − 230 = 6.25,
        // t = 0.58333: pivot z = 90.2183; corner (3.3, 3.6) from the pivot (−19.8, −9) turned by
        // 1.16667π: (−1.0579, −4.7677) → (−20.8579, −13.7677, 2 × 90.2183 + D).
        {0, 0, 0.25f, 4, 5, {-20.8579f, -13.7677f, 245.7767f}},
        // Fade: grid point (10, 8) on the 21 × 16 point grid, place 8 + 16 × 10 = 168,
        // u = 0.5 × 351 − 168 = 7.5: alpha 0.5 × 255 → 127.
        {1, 0, 0.5f, 10, 8, {0, 1.8f, 65.34f}, {}, 0x7F000000},
        // Pattern 2: grid point (0, 8), place 0 + 21 × 8 = 168: alpha 127.
        {6, 2, 0.5f, 0, 8, {-33, 1.8f, 65.34f}, {}, 0x7F000000},
        // Slide pattern 0: x = −pW = −33.
        {2, 0, 0.5f, 15, 10, {-16.5f, 9, 65.34f}},
        // Spin pattern 0: a = 0.25, ry = π/2, z = D + 0.25 × (220 + 54 − D) = 117.505;
        // (16.5, 9, 0) turns to (0, 9, −16.5).
        {3, 0, 0.5f, 15, 10, {0, 9, 101.005f}},
        // Flip pattern 0: ry = π/2, z = D + 110.
        {4, 0, 0.5f, 15, 10, {0, 9, 158.84f}},
        // Arc pattern 0: b = π/2, d = 77.33: z = D + d, x = −0.2d = −15.466.
        {5, 0, 0.5f, 15, 10, {1.034f, 9, 142.67f}},
        // Curl direction 0, r = 10.8: A = 66 × 1.2 × 0.5 − 33 = 6.6; (−16.5, 9) is 23.1 behind,
        // θ = 2.13889: x = 6.6 − 10.8 × 0.84293, z = −10.8 × (1 + 0.53803); n = (sin θ, 0, −cos θ).
        {7, 0, 0.5f, 5, 10, {-2.5036f, 9, 48.7293f}, V{0.84293f, 0, 0.53803f}},
        // Globe at 1, R = 54: φ = π × 9 / 54 = π/6, λ = 2π × 16.5 / 66 = π/2: (54 cos φ, 27, 0),
        // n = (0.86603, 0.5, 0); ry = 2π, x = 0.3 × 154.66, z = 220.
        {8, 0, 0.5f, 15, 10, {93.1634f, 27, 220}, V{0.86603f, 0.5f, 0}},
        // p = 0.25: the same globe turned by ry = π to (−46.7654, 27, 0), then
        // x = 0.3 × 154.66 × (1 − 0.70711) = 13.5897, z = D + 154.66 × 0.70711 = 174.7011.
        {8, 0, 0.25f, 15, 10, {-33.1757f, 27, 174.7011f}, V{0.86603f, 0.5f, 0}},
        // Globe recede: the globe of kind 8, ry = 2π, z = D + 1.3 × 0.5 × 154.66 = 165.869.
        {9, 0, 0.5f, 15, 10, {46.7654f, 27, 165.869f}, V{0.86603f, 0.5f, 0}},
        // p = 0.25: wrap at 0.5, c = 0.0625, R = 108: φ = 1.13385 × 9 / 108 = 0.09449,
        // λ = 1.25880 × 16.5 / 108 = 0.19232: (20.5503, 10.1895, −6.5960) turned by π,
        // z + D + 0.325 × 154.66.
        {9, 0, 0.25f, 15, 10, {-20.5503f, 10.1895f, 122.2005f}, V{0.19028f, 0.09435f, -0.97719f}},
        // Twist mode 0 at s = 1: o = 0.5, C = (33 − 16.5) × 2π / 66 = π/2: y = 9 cos C = 0,
        // z = 9; q = (18 / 54)^¼ = 0.75984, n = (0.8q, 0.7, 0); world rest.
        {10, 0, 0.5f, 15, 10, {16.5f, 0, 74.34f}, V{0.65567f, 0.75505f, 0}},
        // p = 0.75: o = 1; for (−16.5, 9) C = (66 + 16.5) × 2π / 66 = 2.5π: y = 0, z = 9;
        // world x = −0.5 × 66.
        {10, 0, 0.75f, 5, 10, {-49.5f, 0, 74.34f}, V{0.65567f, 0.75505f, 0}},
        // Fold across columns: t = 0.5 × 3.3 = 1.65, u = π/4; odd grid column 5: (−8.25, 9,
        // −1.65), n = (0.70711, 0, −0.70711) (odd cell column); rx = π/4: y = (9 + 1.65) ×
        // 0.70711, z = (9 − 1.65) × 0.70711 + D.
        {11, 0, 0.5f, 5, 10, {-8.25f, 7.5307f, 70.5372f}, V{0.70711f, 0, -0.70711f}},
        // Even column 6 (−13.2, 9): (−6.6, 9, +1.65), n's x negated on the even cell column.
        {11, 0, 0.5f, 6, 10, {-6.6f, 5.1972f, 72.8707f}, V{-0.70711f, 0, -0.70711f}},
        // Cone (10.8, −10.8, 10.8, 10.8) at 1: y = −10.8 + 21.6 × 36 / 54 = 3.6, R = (10.8 −
        // 3.6) × 10.8 / 21.6 = 3.6, w = π/2: (3.6, 3.6, 0); C = atan(2) + π/2, e = cos C;
        // n = (e, −sin C, 0) = (−0.89443, −0.44721, 0); ry = π → (−3.6, 3.6, 0).
        {12, 0, 0.5f, 15, 10, {-3.6f, 3.6f, 65.34f}, V{-0.89443f, -0.44721f, 0}},
        // p = 0.75: ry = 1.5π → (0, 3.6, 3.6), y = −0.7 × 54 × 0.5 = −18.9.
        {12, 0, 0.75f, 15, 10, {0, -15.3f, 68.94f}, V{-0.89443f, -0.44721f, 0}},
        // Cone flight (27, −10.8, 10.8, 0) at 0.84: y = 9 + 0.84 × (3.6 − 9) = 4.464,
        // R = (0 − 4.464) × 27 / 10.8 = −11.16: x = 16.5 + 0.84 × (−11.16 − 16.5) = −6.7344,
        // z = 0; rx = π/2, ry = π → (6.7344, 0, −4.464), z + D + 0.5 × 220.66.
        {13, 0, 0.5f, 15, 10, {6.7344f, 0, 171.206f}, V{0.36483f, 0.91208f, -0.18711f}},
        // e = 1.5, h = 0.5: cone (0.35H, −0.3H, 0.3H, 0.3H) at 1: y = −16.2 + 32.4 × 2/3 = 5.4,
        // R = 10.8 × 18.9 / 32.4 = 6.3: (6.3, 5.4, 0); rx = −π/4: y = 3.8184, z = −3.8184 + D.
        {14, 0, 0.5f, 15, 10, {6.3f, 3.8184f, 61.5216f}, V{-0.86378f, -0.50387f, 0}},
        // p = 0.75, d = 0.25: cone (H, −0.8H, −0.2H, 0.3H): y = −43.2 + 32.4 × 2/3 = −21.6,
        // R = 37.8 × 54 / 59.4 = 34.3636: (34.3636, −21.6, 0); rx = −π/2 → (34.3636, 0, 21.6).
        {14, 0, 0.75f, 15, 10, {34.3636f, 0, 86.94f}, V{-0.73994f, -0.67267f, 0}},
        // Cone (0.2H, −0.3H, 0.3H, 0) at 1: y = 5.4, R = −5.4 × 10.8 / 16.2 = −3.6: (−3.6, 5.4,
        // 0); the apex lies below, so e and n's y change sign.
        {15, 0, 0.5f, 15, 10, {-3.6f, 5.4f, 65.34f}, V{0.83205f, 0.5547f, 0}},
        // p = 0.75: rx = 2π × 0.25 = π/2 → (−3.6, 0, 5.4), z + D + 0.5 × (27 + 154.66).
        {15, 0, 0.75f, 15, 10, {-3.6f, 0, 161.57f}, V{0.83205f, 0.5547f, 0}},
        // Cone (0.2H, −0.2H, 0.2H, 100H) at 1: y = 3.6, R = (5400 − 3.6) × 10.8 / 5410.8 =
        // 10.77126.
        {16, 0, 0.5f, 15, 10, {10.7713f, 3.6f, 65.34f}, V{-1, -0.002f, 0}},
        // p = 0.75: ry = π/4 → (7.6164, 3.6, −7.6164), y − 0.8 × 0.5 × 54.
        {16, 0, 0.75f, 15, 10, {7.6164f, -18, 57.7236f}, V{-1, -0.002f, 0}},
        // Revolve at 1: h = 2/3, m = π/3, A = π/2; profile 0, r = 0.4H × 2/3 = 14.4,
        // v = r sin m = 12.4708: (12.4708, r cos m = 7.2, 0); n = (−sin m, −cos m, 0).
        {17, 0, 0.5f, 15, 10, {12.4708f, 7.2f, 65.34f}, V{-0.86603f, -0.5f, 0}},
        // p = 0.75: rx = −1.5π × 0.25 = −0.375π: y = 7.2 × 0.38268 = 2.7553,
        // z = −7.2 × 0.92388 + D + 1.2 × 0.25 × 154.66.
        {17, 0, 0.75f, 15, 10, {12.4708f, 2.7553f, 105.0861f}, V{-0.86603f, -0.5f, 0}},
        // Profile 1 (0.3H, −0.1H): r = −5.4 + 21.6 × (2/3)³ = 1: (0.86603, 0.5, 0).
        {18, 0, 0.5f, 15, 10, {0.866f, 0.5f, 65.34f}, V{-0.86603f, -0.5f, 0}},
        // p = 0.75: ry = π/4 → (0.61237, 0.5, −0.61237), y + 0.6 × 0.25 × 54 = 8.1.
        {18, 0, 0.75f, 15, 10, {0.6124f, 8.6f, 64.7276f}, V{-0.86603f, -0.5f, 0}},
        // Profile 1 (0.3H, 0.1H): r = 5.4 + 10.8 × 8/27 = 8.6: (7.4478, 4.3, 0).
        {19, 0, 0.5f, 15, 10, {7.4478f, 4.3f, 65.34f}, V{-0.86603f, -0.5f, 0}},
        // p = 0.75: ry = π/4 → (5.2664, 4.3, −5.2664), y + 0.63 × 0.25 × 54 = 8.505.
        {19, 0, 0.75f, 15, 10, {5.2664f, 12.805f, 60.0736f}, V{-0.86603f, -0.5f, 0}},
        // Revolve of kind 17 at q = 1; rx = π/2 → (12.4708, 0, 7.2), z + D + 0.6 × 154.66.
        {20, 0, 0.5f, 15, 10, {12.4708f, 0, 165.336f}, V{-0.86603f, -0.5f, 0}},
        // p = 0.75, kernel at 1.5: (16.5 + 1.5 × (12.4708 − 16.5), 9 + 1.5 × (7.2 − 9), 1.5 × 0)
        // = (10.4561, 6.3, 0); rx = 1.125π: y = −6.3 × 0.92388, z = −6.3 × 0.38268 + D + 0.9 ×
        // 154.66; n = (−1.5 × 0.86603, −0.75, 0.5).
        {20, 0, 0.75f, 15, 10, {10.4561f, -5.8204f, 202.1231f}, V{-0.82158f, -0.47434f, 0.31623f}},
        // Profile 2 (0.3H, 0.1H): r = 5.4 + 10.8 × sin(2π/3) = 14.7531, v = 12.7765,
        // r cos m = 7.3765; rx = π/2 → (12.7765, 0, 7.3765), z + D + 0.6 × 154.66.
        {21, 0, 0.5f, 15, 10, {12.7765f, 0, 165.5125f}, V{-0.86603f, -0.5f, 0}},
        // Profile 2 (0.3H, 0.4H) at 2: r = 21.6 − 5.4 × 0.86603 = 16.9235, v = 14.6561,
        // r cos m = 8.4617: (16.5 + 2 × (14.6561 − 16.5), 9 + 2 × (8.4617 − 9), 0) =
        // (12.8123, 7.9235, 0); rx = π/2, z + D + 0.7 × 154.66; n = (−1.73205, −1, 1).
        {22, 0, 0.5f, 15, 10, {12.8123f, 0, 181.5255f}, V{-0.7746f, -0.44721f, 0.44721f}},
        // p = 0.25, kernel at 1: (14.6561, 8.4617, 0); rx = π/8: y = 8.4617 × 0.92388 = 7.8176,
        // z = 8.4617 × 0.38268 + D + 0.35 × 154.66.
        {22, 0, 0.25f, 15, 10, {14.6561f, 7.8176f, 122.7092f}, V{-0.86603f, -0.5f, 0}},
        // Torus, fr = 2/3, fc = 0.75. Kind 23: u = π/3, B = π/2, v = 0.5 × 2.754 + 10.8 = 12.177:
        // (12.177, 0.86603 × 2.754 + 8.1 = 10.485, 0); n = (−cos u, −sin u, 0).
        {23, 0, 0.5f, 15, 10, {12.177f, 10.485f, 65.34f}, V{-0.5f, -0.86603f, 0}},
        // p = 0.75: ry = π/2 → (0, 10.485, −12.177), y + 0.25 × 54.
        {23, 0, 0.75f, 15, 10, {0, 23.985f, 53.163f}, V{-0.5f, -0.86603f, 0}},
        // Kind 24: u = π/3, B = π/4, v = 0.81 + 10.8 = 11.61: (8.2095, 1.4030, 8.2095).
        {24, 0, 0.5f, 15, 10, {8.2095f, 1.403f, 73.5495f}, V{-0.35355f, -0.86603f, -0.35355f}},
        // p = 0.75: ring 0.4H = 21.6, tube 1.215: v = 22.2075, y = 1.0522; ry = π/2 →
        // (15.7031, 1.0522, −15.7031).
        {24, 0, 0.75f, 15, 10, {15.7031f, 1.0522f, 49.6369f}, V{-0.35355f, -0.86603f, -0.35355f}},
        // Kind 25: u = π/6, B = π/4, v = 1.40296 + 10.8 = 12.203: (8.6288, 0.81, 8.6288);
        // rx = π/4: y = (0.81 − 8.6288) × 0.70711, z = (0.81 + 8.6288) × 0.70711 + D.
        {25, 0, 0.5f, 15, 10, {8.6288f, -5.5287f, 72.0142f}, V{-0.61237f, -0.5f, -0.61237f}},
        // p = 0.75: longitudes ±π, latitudes ±3π/8: u = π/8, B = π/2, v = 1.4967 + 10.8:
        // (12.2967, 0.6199, 0); rx = 3π/8.
        {25, 0, 0.75f, 15, 10, {12.2967f, 0.2372f, 65.9128f}, V{-0.92388f, -0.38268f, 0}},
        // Kind 26: u = π/6, B = π/8, v = 21.6 × 0.86603 + 27 = 45.7061: (17.491, 10.8, 42.227).
        {26, 0, 0.5f, 15, 10, {17.491f, 10.8f, 107.567f}, V{-0.33141f, -0.5f, -0.8001f}},
        // p = 0.75, b = 0.375π: u = 13π/24, B = π/8, v = 24.1806: (9.2535, 21.4152, 22.34),
        // y − 0.85 × 0.25 × 54.
        {26, 0, 0.75f, 15, 10, {9.2535f, 9.9402f, 87.68f}, V{0.04995f, -0.99144f, 0.12059f}},
        // Kind 27: u = 2π/3, B = π/4, v = −2.16 + 27 = 24.84: (17.5645, 3.7412, 17.5645);
        // rx = −π/2 → (17.5645, 17.5645, −3.7412).
        {27, 0, 0.5f, 15, 10, {17.5645f, 17.5645f, 61.5988f}, V{0.35355f, -0.86603f, 0.35355f}},
        // p = 0.75: left longitude −π/4, B = 5π/16: (20.6537, 3.7412, 13.8004); rx = −π/2 →
        // (20.6537, 13.8004, −3.7412).
        {27, 0, 0.75f, 15, 10, {20.6537f, 13.8004f, 61.5988f}, V{0.41573f, -0.86603f, 0.27779f}},
        // p = 0.25, first phase: kernel at q² = 0.25 towards (17.5645, 3.7412, 17.5645):
        // (16.7661, 7.6853, 4.3911); rx = −π/8: y = 7.1003 + 1.6804, z = −2.9410 + 4.0569 + D;
        // n = (0.08839, −0.21651, −0.66161).
        {27, 0, 0.25f, 15, 10, {16.7661f, 8.7807f, 66.4558f}, V{0.12596f, -0.30853f, -0.94284f}},
        // Kind 28: u = 2π/3, B = 1.5π, v = −8.1 + 16.2 = 8.1: (−8.1, 14.0296, 0); rx = π/2 →
        // (−8.1, 0, 14.0296).
        {28, 0, 0.5f, 15, 10, {-8.1f, 0, 79.3696f}, V{-0.5f, -0.86603f, 0}},
        // p = 0.75: right longitude 1.5π, B = 1.125π: (8.1 sin B, 14.0296, 8.1 cos B) =
        // (−3.0997, 14.0296, −7.4834); rx = π/2.
        {28, 0, 0.75f, 15, 10, {-3.0997f, 7.4834f, 79.3696f}, V{-0.19134f, -0.86603f, -0.46194f}},
        // p = 0.25: kernel at 0.25 towards (−8.1, 14.0296, 0): (10.35, 10.2574, 0); rx = π/8.
        {28, 0, 0.25f, 15, 10, {10.35f, 9.4766f, 69.2653f}, V{-0.15811f, -0.27386f, -0.94868f}},
        // Kind 29: u = 2π/3, B = π/4, v = 8.1: (5.7276, 14.0296, 5.7276); rx = −π/2 →
        // (5.7276, 5.7276, −14.0296), y − 16.2.
        {29, 0, 0.5f, 15, 10, {5.7276f, -10.4724f, 51.3104f}, V{0.35355f, -0.86603f, 0.35355f}},
        // p = 0.75, a = 0.75: longitudes ±3π/8, B = 3π/16: (4.5001, 14.0296, 6.7349), turned
        // as at 0.5.
        {29, 0, 0.75f, 15, 10, {4.5001f, -9.4651f, 51.3104f}, V{0.27779f, -0.86603f, 0.41573f}},
        // p = 0.25: kernel at 0.25 towards (5.7276, 14.0296, 5.7276): (13.8069, 10.2574,
        // 1.4319); rx = −π/8, y − 0.3 × 0.25 × 54.
        {29, 0, 0.25f, 15, 10, {13.8069f, 5.9746f, 62.7376f}, V{0.12596f, -0.30853f, -0.94284f}},
        // Kind 30: u = π/3, B = π/4, v = 10.8 + 16.2 = 27: (19.0919, 18.7061, 19.0919).
        {30, 0, 0.5f, 15, 10, {19.0919f, 18.7061f, 84.4319f}, V{-0.35355f, -0.86603f, -0.35355f}},
        // p = 0.75: left longitude −π/4, B = 5π/16: (22.4497, 18.7061, 15.0004).
        {30, 0, 0.75f, 15, 10, {22.4497f, 18.7061f, 80.3404f}, V{-0.41573f, -0.86603f, -0.27779f}},
        // Kind 31: ring = tube = 2.7: u = π/3, B = π/2, v = 1.35 + 2.7 = 4.05: (4.05, 2.3383, 0).
        {31, 0, 0.5f, 15, 10, {4.05f, 2.3383f, 65.34f}, V{-0.5f, -0.86603f, 0}},
        // p = 0.75: m = 2.025, offsets ±4.05: v = 3.0375, y = 1.7537 + 2.025 = 3.7787; ry = π/2
        // → (0, 3.7787, −3.0375), y + 6.75.
        {31, 0, 0.75f, 15, 10, {0, 10.5287f, 62.3025f}, V{-0.5f, -0.86603f, 0}},
        // Relief 0 at 1 − s = 1: both-even grid point (16, 10) at (19.8, 9) to z = 0.3 × 54;
        // rx = −π/2 → (19.8, 16.2, −9), y − 0.7 × 54.
        {32, 0, 0.5f, 16, 10, {19.8f, -21.6f, 56.34f}},
        // p = 0.75: relief at 0.75, z = 12.15 → y = 12.15 − 37.8.
        {32, 0, 0.75f, 16, 10, {19.8f, -25.65f, 56.34f}},
        // p = 0.25: relief at q = 0.5, z = 8.1; rx = −π/4: y = (9 + 8.1) × 0.70711 − 0.7 × 0.5 ×
        // 54, z = (8.1 − 9) × 0.70711 + D.
        {32, 0, 0.25f, 16, 10, {19.8f, -6.8085f, 64.7036f}},
        // Relief 1: (15, 10) has exactly one odd index: z = 54.
        {33, 0, 0.5f, 15, 10, {16.5f, 9, 119.34f}},
        // p = 0.75: x + 1.5 × 66 × 0.25.
        {33, 0, 0.75f, 15, 10, {41.25f, 9, 119.34f}},
        // Relief 2 at 0.7: (15, 11) both odd, z = 0.7 × 54.
        {34, 0, 0.5f, 15, 11, {16.5f, 12.6f, 103.14f}},
        {34, 0, 0.75f, 15, 11, {41.25f, 12.6f, 103.14f}},
        // Relief 5: (16, 8) both ≡ 0 mod 4: (19.8, 1.8) × 1.3, z = 54; rx = π → (25.74, −2.34,
        // −54), z + D + 0.5 × 154.66.
        {35, 0, 0.5f, 16, 8, {25.74f, -2.34f, 88.67f}},
        // (14, 6) both ≡ 2 mod 4: (13.2, −5.4) × 1.3, z = −54 → (17.16, 7.02, 54).
        {35, 0, 0.5f, 14, 6, {17.16f, 7.02f, 196.67f}},
        // p = 0.75: rx = 1.5π → (25.74, 54, −2.34), x + 2.5 × 66 × 0.25.
        {35, 0, 0.75f, 16, 8, {66.99f, 54, 140.33f}},
        // p = 0.25: relief at 0.5: (19.8, 1.8) × 1.15, z = 27; rx = π/2 → (22.77, −27, 2.07),
        // z + D + 0.25 × 154.66.
        {35, 0, 0.25f, 16, 8, {22.77f, -27, 106.075f}},
        // Pin push at 1 − p = 0.5: grid point (10, 8) place 168 of the 21 × 16 points as in the
        // fade: 0.5 × 4H = 108 back.
        {36, 0, 0.5f, 10, 8, {0, 1.8f, 173.34f}},
        // Pin push mode 4 at 1: grid point (1, 1) at (−29.7, −23.4), k = 1 − 53.1 / 66 = 0.19545:
        // z = 43.2 − k × (1 + 108 q) > 0 for any q, so 0; rx = π/2 → (−29.7, 0, −23.4), y −
        // 0.6 × 54, z + D + 0.2 × 154.66.
        {37, 0, 0.5f, 1, 1, {-29.7f, -32.4f, 72.872f}},
        // p = 0.75: then ry = 1.5π × 0.25 = 0.375π: x = −29.7 × 0.38268 − 23.4 × 0.92388 + 1.6 ×
        // 66 × 0.25 = −6.5845, z = 29.7 × 0.92388 − 23.4 × 0.38268 + 96.272.
        {37, 0, 0.75f, 1, 1, {-6.5845f, -32.4f, 114.7564f}},
        // p = 0.25: z = 43.2 − 0.5k × (1 + 108 q) > 0, so 0; rx = π/4: (−29.7, −16.5463,
        // −16.5463), y − 0.3 × 54, z + D + 0.1 × 154.66.
        {37, 0, 0.25f, 1, 1, {-29.7f, -32.7463f, 64.2597f}},
        // Bend at 1: α = π/4, fr = 2/3: bottom (23.3345, −23.3345), top (17.8595, −10.1166):
        // (19.6845, −14.5225, 0); rz = π/4 → (24.1880, 3.6500, 0), + (0.3W, H, D + 0.8 × 154.66).
        {38, 0, 0.5f, 15, 10, {43.988f, 57.65f, 189.068f}},
        // p = 0.75: x + 2.6 × 0.25 × 66.
        {38, 0, 0.75f, 15, 10, {86.888f, 57.65f, 189.068f}},
        // p = 0.25: bend at 0.5: (18.0922, −2.7613, 0); rz = π/8 → (17.7717, 4.3725, 0),
        // + (9.9, 27, D + 0.4 × 154.66).
        {38, 0, 0.25f, 15, 10, {27.6718f, 31.3725f, 127.204f}},
        // Open bend: top y = 0: (19.6845, −7.7782, 0), y + 27.
        {39, 0, 0.5f, 15, 10, {19.6845f, 19.2218f, 65.34f}},
        // p = 0.75: rz = π/4 → (19.4190, 8.4190, 0), y + 27.
        {39, 0, 0.75f, 15, 10, {19.419f, 35.419f, 65.34f}},
        // p = 0.25: open bend at 0.5: (18.0922, 0.6109, 0), y + 13.5.
        {39, 0, 0.25f, 15, 10, {18.0922f, 14.1109f, 65.34f}},
        // Swing 0: l = 0.49π = 1.53938: (−16.5 × 0.03141, 9, −16.5 × 0.99951); rx = π/4, z + D +
        // 0.5 × 154.66; n = (sin l, 0, −cos l).
        {40, 0, 0.5f, 5, 10, {-0.5183f, 18.0255f, 137.3725f}, V{0.99951f, 0, -0.03141f}},
        // Swing 2 at 1: k = 0.5 − 0.51 = −0.01, l' = 3.07876 + 0.007π × sin(1/6) = 3.08241:
        // (16.5 × −0.99825, 9, −16.5 × 0.05915); rx = π/2, y − 27, z + D + 77.33.
        {41, 0, 0.5f, 15, 10, {-16.4711f, -26.024f, 151.67f}, V{-0.05915f, 0, 0.99825f}},
        // p = 0.75: x + 2.8 × 66 × 0.25.
        {41, 0, 0.75f, 15, 10, {29.7289f, -26.024f, 151.67f}, V{-0.05915f, 0, 0.99825f}},
        // p = 0.25: swing at 0.5, k = 0.49, l' = 1.53938 − 0.343π × sin(1/6) = 1.36062:
        // (3.4425, 9, −16.1369); rx = π/4, y − 13.5, z + D + 0.25 × 154.66.
        {41, 0, 0.25f, 15, 10, {3.4425f, 4.2745f, 98.9585f}, V{-0.97799f, 0, -0.20864f}},
        // Swing 3: m = 0.245π, k = 0.49, r = m − 0.196π × sin(1/6) = 0.66754: (16.5 × 0.78535,
        // 9, −16.5 × 0.61906); n = (−cos(r − π/2), 0, sin(r − π/2)); rx = π/4, y − 1.5 × 0.25 ×
        // 54, z + D + 0.25 × 154.66.
        {42, 0, 0.5f, 15, 10, {12.9582f, -6.6634f, 103.1463f}, V{-0.61906f, 0, -0.78535f}},
        // The left side: x negated, and n's x the other sign.
        {42, 0, 0.5f, 5, 10, {-12.9582f, -6.6634f, 103.1463f}, V{0.61906f, 0, -0.78535f}},
        // Clock sweep at π: (16.5, 9) at angle 1.07145 has collapsed onto the pivot;
        // (−16.5, 9) at 5.21174 stays.
        {43, 0, 0.5f, 15, 10, {0, 0, 65.34f}},
        {43, 0, 0.5f, 5, 10, {-16.5f, 9, 65.34f}},
        // Fan sweep at π/2 about (0, −27): (−16.5, 9) at angle acos(16.5 / 39.6) = 1.14103 has
        // collapsed onto the pivot; (16.5, 9) at 2.00056 stays.
        {44, 0, 0.5f, 5, 10, {0, -27, 65.34f}},
        {44, 0, 0.5f, 15, 10, {16.5f, 9, 65.34f}},
    };
    TTwoPictures pictures(MakeRecordingDx8());
    ASSERT_TRUE(pictures.dx8->BeginScene());
    for (const TPinned& pin : rows) {
        SCOPED_TRACE("kind " + std::to_string(pin.kind) + " pattern " +
                     std::to_string(pin.pattern) + " at " + std::to_string(pin.progress) +
                     ", grid point " + std::to_string(pin.column) + ", " + std::to_string(pin.row));
        TTaloExchange1 engine = MakeEngine(pictures, pin.kind, pin.pattern);
        const auto draws = EngineDraws(pictures, engine, pin.progress);
        // The vertex counted over the draws in order.
        size_t index = size_t(PinnedVertex(pin.kind, pin.column, pin.row)), d = 0;
        while (d < draws.size() && index >= draws[d].Vertices.size())
            index -= draws[d++].Vertices.size();
        ASSERT_LT(d, draws.size());
        ExpectDrawnVertex(draws[d], index, pin.at, pin.normal);
        if (pin.diffuse) {
            EXPECT_EQ(draws[d].Vertices[index].diffuse, *pin.diffuse);
        }
    }
}

bool Finite(const TkvRecordedVertex& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.nx) &&
           std::isfinite(v.ny) && std::isfinite(v.nz);
}

// Geometry and matrices only: each engine picks its own random material colour.
void ExpectSameGeometry(const std::vector<TkvRecordedDraw>& a,
                        const std::vector<TkvRecordedDraw>& b, const std::string& name) {
    ASSERT_EQ(a.size(), b.size()) << name;
    for (size_t d = 0; d < a.size(); ++d) {
        EXPECT_EQ(a[d].State.World, b[d].State.World) << name;
        ASSERT_EQ(a[d].Vertices.size(), b[d].Vertices.size()) << name;
        for (size_t i = 0; i < a[d].Vertices.size(); ++i) {
            const TkvRecordedVertex &u = a[d].Vertices[i], &v = b[d].Vertices[i];
            ASSERT_TRUE(u.x == v.x && u.y == v.y && u.z == v.z && u.nx == v.nx && u.ny == v.ny &&
                        u.nz == v.nz && u.diffuse == v.diffuse)
                << name << " draw " << d << " vertex " << i;
        }
    }
}

// Every kind and a few patterns: finite geometry at the ends and in between, and a frame that
// depends on the progress alone.
TEST(TTaloExchange1, EveryKindIsFiniteAndAFunctionOfTheProgress) {
    TaloPublic::FillRandomTable(5);
    TTwoPictures pictures(MakeRecordingDx8());
    ASSERT_TRUE(pictures.dx8->BeginScene());
    for (int kind = 0; kind < 45; ++kind)
        for (int pattern : {0, 3, 8, 12, 13}) {
            const std::string name =
                "kind " + std::to_string(kind) + " pattern " + std::to_string(pattern);
            TTaloExchange1 engine = MakeEngine(pictures, kind, pattern);
            for (float p : {0.0f, 0.001f, 0.5f, 0.999f, 1.0f}) {
                const auto draws = EngineDraws(pictures, engine, p);
                ASSERT_FALSE(draws.empty()) << name;
                for (const auto& draw : draws) {
                    ASSERT_TRUE(Finite(draw.State.World)) << name << " p " << p;
                    for (const auto& v : draw.Vertices)
                        ASSERT_TRUE(Finite(v)) << name << " p " << p;
                }
            }
            TTaloExchange1 fresh = MakeEngine(pictures, kind, pattern);
            const auto expected = EngineDraws(pictures, fresh, 0.3f);
            for (float before : {0.9f, 0.1f}) {
                EngineDraws(pictures, engine, before);
                ExpectSameGeometry(EngineDraws(pictures, engine, 0.3f), expected,
                                   name + " after " + std::to_string(before));
            }
        }
}

// On the software device: the first picture whole at progress 0, the second uncovered at 1,
// both upright and unmirrored; every kind with the dialog's values, and the kinds that read the
// pattern with each of their patterns. A kind whose own motion keeps it from an end state is
// listed with the reason.
TEST(TTaloExchange1, EveryKindStartsWithTheFirstPictureAndEndsWithTheSecond) {
    struct TCase {
        int kind, pattern;
    };
    std::vector<TCase> cases;
    for (int kind = 0; kind < 45; ++kind)
        cases.push_back({kind, 0});
    const struct {
        int kind;
        std::vector<int> patterns;
    } byPattern[] = {
        {2, {1, 2, 3, 4, 5, 6, 12}},
        {3, {1, 2, 3, 9, 10, 11}},
        {4, {1, 2, 3}},
        {5, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {7, {1, 2, 3, 4, 5, 6, 7, 8, 12, 13}},
        {10, {1, 2, 3, 4, 8}},
        {11, {1, 2, 3}},
        {1, {4, 9, 12}},
        {36, {2, 8, 13}},
    };
    for (const auto& row : byPattern)
        for (int pattern : row.patterns)
            cases.push_back({row.kind, pattern});
    struct TException {
        int kind, pattern;
        bool start, end;
        const char* reason;
    };
    const TException exceptions[] = {
        {7, 12, false, false,
         "the blow-away curl has the top-left corner blown off already at 0, and at 1 the "
         "page, scaled by 1 - 0.1 s, is scattered across the whole view"},
    };

    TTwoPictures pictures(MakeSoftwareDx8());
    ASSERT_TRUE(pictures.dx8->Ready);
    pictures.dx8->ClearColor = 0xFF00FF00;
    auto frame = [&](TTaloExchange& exchange, float p) {
        EXPECT_TRUE(pictures.dx8->BeginFrame());
        exchange.Render(p);
        pictures.dx8->EndScene();
        return pictures.dx8->Device->FrameImage();
    };
    for (const TCase& c : cases) {
        bool start = true, end = true;
        for (const TException& e : exceptions)
            if (e.kind == c.kind && e.pattern == c.pattern) start = e.start, end = e.end;
        auto exchange = MakeExchange(pictures, MeshParameter(c.kind, c.pattern));
        const std::string name =
            "kind" + std::to_string(c.kind) + "-pattern" + std::to_string(c.pattern);
        if (start) ExpectShows(frame(*exchange, 0), picFirst, name + "-p0");
        if (end) ExpectShows(frame(*exchange, 1), picSecond, name + "-p1");
    }
}

} // namespace
