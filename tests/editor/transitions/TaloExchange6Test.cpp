#include "TaloExchange6.h"

#include "RecordingDx8.h"
#include "TaloExchange.h"
#include "TaloExchange8.h"
#include "TaloExchanging.h"
#include "TransitionPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace transitionpictures;

constexpr float kPi = 3.14159265f;
constexpr float W = 66, H = 66 / 1.2222222f, Depth = 66, D = 0.99f * 66;

std::unique_ptr<TTaloExchange6> MakeEngine(TTwoPictures& pictures, int kind,
                                           bool withSecond = true) {
    bool backFace = false;
    return std::make_unique<TTaloExchange6>(pictures.dx8.get(), kind, pictures.first.get(),
                                            withSecond ? pictures.second.get() : nullptr, backFace,
                                            Depth, W, H, false);
}

TaloPublic::TTaloExchangeParameter Parameter(int family, int kind) {
    TaloPublic::TTaloExchangeParameter parameter;
    parameter.Family = int16_t(family);
    parameter.Kind = int16_t(kind);
    return parameter;
}

D3DXVECTOR3 Transform(const D3DXMATRIX& m, float x, float y, float z) {
    D3DXVECTOR4 out;
    const D3DXVECTOR3 in{x, y, z};
    D3DXVec3Transform(&out, &in, &m);
    return {out.x / out.w, out.y / out.w, out.z / out.w};
}

void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
}

const TkvVertex& CornerOf(TTaloExchange6& e, int group, int quad, int corner) {
    static constexpr int cornerSlots[4] = {0, 1, 2, 5};
    return e.Group(group).Vertices()[size_t(6 * quad + cornerSlots[corner])];
}

bool Finite(const TkvVertex& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.nx) &&
           std::isfinite(v.ny) && std::isfinite(v.nz) && std::isfinite(v.u) && std::isfinite(v.v);
}

bool Finite(const D3DMATRIX& m) {
    for (const auto& row : m.m)
        for (float value : row)
            if (!std::isfinite(value)) return false;
    return true;
}

TEST(TTaloExchange6, EdgeCasesOfTheKinds) {
    TTwoPictures pictures(MakeRecordingDx8());
    const struct {
        const char* name;
        std::vector<int> kinds;
        std::function<void(TTaloExchange6&)> check;
    } cases[] = {
        {"pieces flat and whole at D at progress 0",
         [] {
             std::vector<int> kinds;
             for (int k = 4; k <= 28; ++k)
                 kinds.push_back(k);
             return kinds;
         }(),
         [](TTaloExchange6& e) {
             const std::vector<TkvVertex> built = e.Group(0).Vertices();
             e.Step(0.7f);
             e.Step(0);
             const auto& now = e.Group(0).Vertices();
             for (size_t i = 0; i < now.size(); ++i) {
                 EXPECT_NEAR(now[i].x, built[i].x, 1e-4) << i;
                 EXPECT_NEAR(now[i].y, built[i].y, 1e-4) << i;
                 EXPECT_EQ(now[i].z, 0.0f) << i;
                 EXPECT_NEAR(now[i].nz, -1, 1e-6) << i;
             }
             ExpectNear(Transform(e.ExchangeWorld, 0, 0, 0), {0, 0, D});
         }},
        {"the pyramid's flat front whole at D at progress 0",
         {29, 30},
         [](TTaloExchange6& e) {
             const std::vector<TkvVertex> built = e.Group(0).Vertices();
             e.Step(0.7f);
             e.Step(0);
             for (int side = 0; side < 4; ++side)
                 for (int corner = 0; corner < 3; ++corner) {
                     const TkvVertex& v = e.Group(0).Vertices()[size_t(12 * side + corner)];
                     const TkvVertex& b = built[size_t(12 * side + corner)];
                     ExpectNear({v.x, v.y, v.z}, {b.x, b.y, 0});
                     ExpectNear({v.nx, v.ny, v.nz}, {0, 0, -1});
                 }
             ExpectNear(Transform(e.ExchangeWorld, W / 2, H / 2, 0), {W / 2, H / 2, D});
         }},
        {"the box's front at D at progress 0",
         {1, 2, 3},
         [](TTaloExchange6& e) {
             e.Step(0);
             for (int corner = 0; corner < 4; ++corner) {
                 const TkvVertex& v = CornerOf(e, 0, 0, corner);
                 const D3DXVECTOR3 at = Transform(e.ExchangeWorld, v.x, v.y, v.z);
                 EXPECT_NEAR(at.z, D, 1e-3);
                 EXPECT_NEAR(std::fabs(at.x), W / 2, 1e-3);
                 EXPECT_NEAR(std::fabs(at.y), H / 2, 1e-3);
             }
         }},
        {"the box at 1 shows the second picture at D, upright and unmirrored",
         {1, 2, 3},
         [&](TTaloExchange6& e) {
             e.Step(1);
             const TTaloExchangeTexture& t = *pictures.second;
             EXPECT_EQ(e.Groups[1].Texture, t.Texture);
             for (int corner = 0; corner < 4; ++corner) {
                 const TkvVertex& v = CornerOf(e, 1, 0, corner);
                 const D3DXVECTOR3 at = Transform(e.ExchangeWorld, v.x, v.y, v.z);
                 EXPECT_NEAR(at.z, D, 1e-3);
                 EXPECT_NEAR(at.x, v.u == t.uMin ? -W / 2 : W / 2, 1e-3) << corner;
                 EXPECT_NEAR(at.y, v.v == t.vMin ? -H / 2 : H / 2, 1e-3) << corner;
             }
         }},
        {"kind 9 at 0.5: even bands turned by 0.7π, odd bands at rest",
         {9},
         [](TTaloExchange6& e) {
             const std::vector<TkvVertex> built = e.Group(0).Vertices();
             e.Step(0.5f);
             const float a = 0.7f * kPi;
             for (int band = 0; band < 9; ++band) {
                 if (band % 2) {
                     for (int i = 6 * band; i < 6 * band + 6; ++i) {
                         const TkvVertex& v = e.Group(0).Vertices()[size_t(i)];
                         ExpectNear({v.x, v.y, v.z}, {built[size_t(i)].x, built[size_t(i)].y, 0});
                     }
                     continue;
                 }
                 for (int corner : {2, 3}) {
                     const TkvVertex& v = CornerOf(e, 0, band, corner);
                     EXPECT_NEAR(v.x, W * std::cos(a) - W / 2, 1e-3) << band;
                     EXPECT_NEAR(v.z, W * std::sin(a), 1e-3) << band;
                 }
                 EXPECT_NEAR(CornerOf(e, 0, band, 0).x, -W / 2, 1e-4);
                 EXPECT_NEAR(CornerOf(e, 0, band, 1).nx, std::sin(a), 1e-5);
             }
         }},
        {"kind 13 at 1: the nine bands just below the picture's bottom edge",
         {13},
         [](TTaloExchange6& e) {
             e.Step(1);
             for (const TkvVertex& v : e.Group(0).Vertices()) {
                 EXPECT_GE(v.y, -H / 2 - H / 9 - 1e-3);
                 EXPECT_LE(v.y, -H / 2 + 1e-3);
             }
         }},
        {"kinds 29 and 30 at 1 are scaled to a point",
         {29, 30},
         [](TTaloExchange6& e) {
             e.Step(1);
             for (const TkvVertex& v : e.Group(0).Vertices()) {
                 const D3DXVECTOR3 at = Transform(e.ExchangeWorld, v.x, v.y, v.z);
                 EXPECT_NEAR(at.x, 0, 1e-4);
                 EXPECT_NEAR(at.y, 0, 1e-4);
                 EXPECT_NEAR(at.z, D, 1e-4);
             }
         }},
        {"kind 8's halves are not moved rigidly: the left half's bottom edge stretches",
         {8},
         [](TTaloExchange6& e) {
             e.Step(0.5f);
             const TkvVertex &c0 = CornerOf(e, 0, 0, 0), &c3 = CornerOf(e, 0, 0, 3);
             EXPECT_NEAR(c0.x, -H, 1e-3);
             EXPECT_NEAR(c0.y, W, 1e-3);
             EXPECT_NEAR(c3.x, -H, 1e-3);
             EXPECT_NEAR(c3.y, W / 2, 1e-3);
         }},
        {"kind 16 tilts its quarters' normals in y, whatever the hinge",
         {16},
         [](TTaloExchange6& e) {
             e.Step(0.4f); // the first quarter (bottom-left, hinged on its left edge) is done
             const float a = 0.7f * kPi;
             const TkvVertex& v = CornerOf(e, 0, 0, 1);
             EXPECT_NEAR(v.nx, 0, 1e-6);
             EXPECT_NEAR(v.ny, std::sin(a), 1e-5);
             EXPECT_NEAR(v.nz, -std::cos(a), 1e-5);
             EXPECT_NEAR(CornerOf(e, 0, 0, 2).x, -(1 - std::cos(a)) * W / 2, 1e-3);
         }},
        {"kind 26 takes its normal angle as the swing times π/2",
         {26},
         [](TTaloExchange6& e) {
             const float p = 0.4f, s = std::sin(p * kPi - kPi / 2);
             const float c = std::clamp(((s + 1) * 10) / 7, 0.0f, 1.0f);
             const float b = -std::sin(1.5f * kPi * c) * c * kPi / 2;
             e.Step(p);
             const TkvVertex& v = CornerOf(e, 0, 0, 0);
             EXPECT_NEAR(v.y, H / 2 - H * std::cos(b), 1e-3);
             EXPECT_NEAR(v.ny, std::sin(b * kPi / 2), 1e-5);
             EXPECT_NEAR(v.nz, -std::cos(b * kPi / 2), 1e-5);
         }},
        {"the pyramid has a material of its own and its step shrinks it",
         {29},
         [](TTaloExchange6& e) {
             EXPECT_EQ(e.Material.Specular.r, 0.2f);
             EXPECT_EQ(e.Material.Power, 40.0f);
             EXPECT_EQ(e.Material.Ambient.g, e.Material.Diffuse.g);
             // Scaled by one half halfway: a unit vector comes out half as long.
             e.Step(0.5f);
             const D3DXVECTOR3 o = Transform(e.ExchangeWorld, 0, 0, 0),
                               x = Transform(e.ExchangeWorld, 1, 0, 0);
             EXPECT_NEAR(std::hypot(x.x - o.x, x.y - o.y, x.z - o.z), 0.5f, 1e-5);
         }},
    };
    for (const auto& c : cases)
        for (int kind : c.kinds) {
            SCOPED_TRACE(std::string(c.name) + ", kind " + std::to_string(kind));
            auto engine = MakeEngine(pictures, kind);
            c.check(*engine);
        }
}

TEST(TTaloExchange6, PiecesLightAndBackFaceOfEachKind) {
    TTwoPictures pictures(MakeRecordingDx8());
    ASSERT_TRUE(pictures.dx8->BeginScene());
    const struct {
        int firstKind, lastKind;
        std::vector<int> triangles; // per group
        D3DVECTOR light;
    } rows[] = {
        {1, 3, {4, 2}, {0.7f, -0.5f, 0.4f}}, {4, 8, {4}, {-0.8f, 0, 0.6f}},
        {9, 13, {18}, {-0.8f, 0, 0.6f}},     {14, 15, {18}, {0, -0.8f, 0.6f}},
        {16, 19, {8}, {0, -0.8f, 0.6f}},     {20, 21, {18}, {-0.9f, 0, 0.4f}},
        {22, 22, {22}, {0, -0.9f, 0.4f}},    {23, 24, {22}, {-0.9f, 0, 0.4f}},
        {25, 28, {22}, {0, -0.9f, 0.4f}},    {29, 30, {16}, {-0.0f, -0.2f, 0.1f}},
    };
    for (const auto& row : rows)
        for (int kind = row.firstKind; kind <= row.lastKind; ++kind) {
            SCOPED_TRACE("kind " + std::to_string(kind));
            bool backFace = kind < 4; // the engine must write it either way
            TTaloExchange6 engine(pictures.dx8.get(), kind, pictures.first.get(),
                                  pictures.second.get(), backFace, Depth, W, H, false);
            EXPECT_EQ(backFace, kind >= 4);
            ASSERT_EQ(engine.Groups.size(), row.triangles.size());
            for (size_t g = 0; g < row.triangles.size(); ++g)
                EXPECT_EQ(engine.Group(int(g)).TriangleCapacity(), row.triangles[g]);
            Recorder(*pictures.dx8).Forget();
            EXPECT_EQ(engine.Render(0.4f), 1);
            const auto& draws = Recorder(*pictures.dx8).Draws();
            ASSERT_EQ(draws.size(), row.triangles.size());
            EXPECT_EQ(draws[0].State.Light.Direction, row.light);
            EXPECT_EQ(draws[0].State.Texture, pictures.first->Texture.get());
            EXPECT_EQ(draws[0].State.World, engine.ExchangeWorld);
            if (draws.size() > 1) {
                EXPECT_EQ(draws[1].State.Texture, pictures.second->Texture.get());
            }
        }
    // Every triangle as built winds clockwise towards the side its normal points to, so
    // back-face culling hides exactly the sides turned away.
    for (int kind = 1; kind <= 30; ++kind) {
        auto engine = MakeEngine(pictures, kind);
        for (size_t g = 0; g < engine->Groups.size(); ++g) {
            const auto& v = engine->Group(int(g)).Vertices();
            for (size_t t = 0; t + 2 < v.size(); t += 3) {
                const D3DXVECTOR3 a{v[t].x - v[t + 2].x, v[t].y - v[t + 2].y, v[t].z - v[t + 2].z};
                const D3DXVECTOR3 b{v[t + 1].x - v[t + 2].x, v[t + 1].y - v[t + 2].y,
                                    v[t + 1].z - v[t + 2].z};
                const D3DXVECTOR3 n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z,
                                    a.x * b.y - a.y * b.x};
                EXPECT_GT(n.x * v[t].nx + n.y * v[t].ny + n.z * v[t].nz, 0)
                    << "kind " << kind << " group " << g << " triangle " << t / 3;
            }
        }
    }
}

TEST(TTaloExchange6, KindsOutsideFamiliesSixAndEightBuildNothingAndHaveNoBackFace) {
    TTwoPictures pictures(MakeRecordingDx8());
    ASSERT_TRUE(pictures.dx8->BeginScene());
    const std::pair<int, int> kinds[] = {{6, 0}, {6, 31}, {6, -2}, {8, 0}, {8, 3}};
    for (const auto& [family, kind] : kinds) {
        SCOPED_TRACE("family " + std::to_string(family) + " kind " + std::to_string(kind));
        TTaloExchange exchange(pictures.dx8.get(), pictures.first.get(), pictures.second.get(),
                               Parameter(family, kind), Depth, W, H, false);
        ASSERT_TRUE(exchange.Engine);
        EXPECT_TRUE(exchange.Engine->Groups.empty());
        EXPECT_FALSE(exchange.BackFace);
        Recorder(*pictures.dx8).Forget();
        EXPECT_EQ(exchange.Render(0.5f), 0);
        EXPECT_TRUE(Recorder(*pictures.dx8).Draws().empty());
        // The geometric steps fail outside the family; the card's step always succeeds.
        EXPECT_EQ(exchange.Engine->Step(0.5f), family == 8);
    }
}

// The subtitles and the flying picture pass no second picture: the box shows no white face.
TEST(TTaloExchange6, WithoutASecondPictureTheBoxDrawsOnlyTheFirst) {
    TTwoPictures pictures(MakeRecordingDx8());
    ASSERT_TRUE(pictures.dx8->BeginScene());
    for (int kind : {1, 2, 3, 9}) {
        TTaloExchange exchange(pictures.dx8.get(), pictures.first.get(), nullptr,
                               Parameter(6, kind), 100.2f, 100.2f, 80, true);
        Recorder(*pictures.dx8).Forget();
        EXPECT_EQ(exchange.Render(0.5f), 1) << kind;
        const auto& draws = Recorder(*pictures.dx8).Draws();
        // The back face (kinds 4 to 30) draws nothing without its picture.
        ASSERT_EQ(draws.size(), 1u) << kind;
        EXPECT_EQ(draws[0].State.Texture, pictures.first->Texture.get()) << kind;
    }
}

TEST(TTaloExchange6, ProgramFolderShipsAPresetForEveryKindOfFamiliesSixAndEight) {
    const std::string folder = std::string(TALO_PROGRAM_DIR) + "专场特技/淡入淡出/";
    int geometric[31] = {}, sphere[3] = {};
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        TTaloExchanging preset(nullptr, {});
        ASSERT_TRUE(preset.LoadFromFile(entry.path().string())) << entry.path();
        const auto& parameter = *preset.Parameter;
        if (parameter.Family != 6 && parameter.Family != 8) continue;
        const int last = parameter.Family == 6 ? 30 : 2;
        ASSERT_GE(parameter.Kind, 1) << entry.path();
        ASSERT_LE(parameter.Kind, last) << entry.path();
        ++(parameter.Family == 6 ? geometric : sphere)[parameter.Kind];
        EXPECT_EQ(parameter.Color, 0) << entry.path();
        EXPECT_EQ(parameter.TextureCount, 0) << entry.path();
        EXPECT_EQ(preset.FrameCount, 30);
        EXPECT_EQ(preset.Strip.Width(), 80);
        EXPECT_EQ(preset.Strip.Height(), 1800);
    }
    for (int kind = 1; kind <= 30; ++kind)
        EXPECT_EQ(geometric[kind], 1) << "family 6 kind " << kind;
    EXPECT_EQ(sphere[1], 1);
    EXPECT_EQ(sphere[2], 1);
}

// Every kind of families 6 and 8 on the software device between marked pictures: the first
// picture at 0 and the second at 1, upright and unmirrored; finite geometry near the ends; a
// frame the same whatever came before. No kind needs an exception: the petals of family 8 lie
// below or above the card, out of view, at both ends.
TEST(TTaloExchange6, EveryKindOfFamiliesSixAndEightStartsAndEndsOnAPicture) {
    TTwoPictures pictures(MakeSoftwareDx8());
    ASSERT_TRUE(pictures.dx8->Ready);
    std::vector<std::pair<int, int>> kinds;
    for (int kind = 1; kind <= 30; ++kind)
        kinds.push_back({6, kind});
    kinds.push_back({8, 1});
    kinds.push_back({8, 2});
    for (const auto& [family, kind] : kinds) {
        const std::string name = "family" + std::to_string(family) + "-kind" + std::to_string(kind);
        SCOPED_TRACE(name);
        TTaloExchange exchange(pictures.dx8.get(), pictures.first.get(), pictures.second.get(),
                               Parameter(family, kind), Depth, W, H, false);
        ASSERT_TRUE(exchange.Engine);
        auto frameAt = [&](float progress) {
            pictures.dx8->ClearColor = 0xFF00FF00;
            EXPECT_TRUE(pictures.dx8->BeginFrame());
            EXPECT_EQ(exchange.Render(progress), 1);
            pictures.dx8->EndScene();
            return pictures.dx8->Device->FrameImage();
        };
        ExpectShows(frameAt(0), picFirst, name + "-p0");
        ExpectShows(frameAt(1), picSecond, name + "-p1");
        const QImage fresh = frameAt(0.3f);
        frameAt(0.9f);
        EXPECT_EQ(fresh, frameAt(0.3f));
        frameAt(0.1f);
        EXPECT_EQ(fresh, frameAt(0.3f));
        TTaloBaseExchange& engine = *exchange.Engine;
        for (float p : {0.0f, 0.001f, 0.5f, 0.999f, 1.0f}) {
            engine.Step(p);
            EXPECT_TRUE(Finite(engine.ExchangeWorld)) << p;
            if (auto* sphere = dynamic_cast<TTaloExchange8*>(&engine)) {
                for (int n = 0; n < TTaloExchange8::PetalCount; ++n)
                    EXPECT_TRUE(Finite(sphere->PetalWorld(n))) << p;
            }
            for (const TkvGroup& group : engine.Groups)
                for (const TkvVertex& v : group.Group->Vertices())
                    ASSERT_TRUE(Finite(v)) << p;
        }
    }
}

} // namespace
