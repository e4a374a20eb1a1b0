#include "TaloExchange1.h"

#include "RecordingDx8.h"
#include "TaloExchange.h"
#include "TransitionPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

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
    ASSERT_EQ(draws.size(), 14u); // back face and the grid in six calls, twice
    EXPECT_EQ(draws[1].State.World, turn);
    EXPECT_EQ(draws[6].State.World, turn);
    EXPECT_NE(draws[8].State.World, turn);
    EXPECT_FLOAT_EQ(draws[8].State.World.m[3][0], -0.2f * W);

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
    EXPECT_FLOAT_EQ(cells[1].State.World.m[3][0], 5);
    EXPECT_FLOAT_EQ(cells[302].State.World.m[3][0], 0);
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

bool Finite(const TkvRecordedVertex& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.nx) &&
           std::isfinite(v.ny) && std::isfinite(v.nz);
}

bool Finite(const D3DMATRIX& m) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!std::isfinite(m.m[i][j])) return false;
    return true;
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
