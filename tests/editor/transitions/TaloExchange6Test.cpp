#include "TaloExchange6.h"

#include "FiniteGeometry.h"
#include "RecordingDx8.h"
#include "TaloExchange.h"
#include "TaloExchange8.h"
#include "TaloExchanging.h"
#include "TransitionPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace finitegeometry;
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

// Where a vertex sits in its group: corner k of quad q (the first copy of corners 0 and 2;
// corner 3 is stored last), and the moving tip of one of the pyramid's
// triangles (side 0 left, 1 top, 2 right, 3 bottom; triangle 0 flat front, 1 flat back, 2 raised
// front, 3 raised back), which is corner 2 of a front and corner 1 of a back.
constexpr int Corner(int quad, int corner) {
    return 6 * quad + (corner == 3 ? 5 : corner);
}
constexpr int Tip(int side, int triangle) {
    return 3 * (4 * side + triangle) + (triangle % 2 ? 1 : 2);
}

// One vertex of every kind, worked out by hand from the kind's motion for W = 66, H = 54,
// D = 65.34 (w = 33, h = 27), and where the engine draws it: the recorded vertex through the
// recorded world. At p = 0.5, s = sin(pπ − π/2) = 0, so P1 = 1 and P2 = 0; at p = 2/3 s = 0.5,
// at p = 1/3 s = −0.5, at p = 5/6 s = √3/2, at p = 0.25 s = −√2/2. A second row is added where
// p = 0.5 shows a motion only at one of its ends. Normals are the direction written (none where
// the kind writes none).
TEST(TTaloExchange6, OneVertexOfEveryKindFollowsItsMotion) {
    struct TPinned {
        int kind;
        float progress;
        int group, vertex;
        D3DXVECTOR3 at;
        std::optional<D3DXVECTOR3> normal{};
    };
    using V = D3DXVECTOR3;
    const TPinned rows[] = {
        // Boxes: the second picture's corner (−w, y, −h); rotation x by −π/4, y by π/4:
        // kind 1 y = h: (y, z) → (0, −27√2) = (0, −38.1838); x = −33·0.70711 − 38.1838·0.70711
        // = −50.3345, z = 23.3345 − 27 + (h + D) = 88.6745.
        {1, 0.5f, 1, 0, {-50.3345f, 0, 88.6745f}},
        // kind 2 y = 0: (y, z) → (−19.0919, −19.0919); x = −23.3345 − 13.5 = −36.8345,
        // z = 23.3345 − 13.5 + D = 75.1745.
        {2, 0.5f, 1, 0, {-36.8345f, -19.0919f, 75.1745f}},
        // kind 3 y = −h: (y, z) → (−38.1838, 0); x = −23.3345, z = 23.3345 + D − h = 61.6745.
        {3, 0.5f, 1, 0, {-23.3345f, -38.1838f, 61.6745f}},
        // Halves. Kind 4, A = 0.7π: x = −(1 − cos A)·33 = −(1 + 0.58779)·33 = −52.3969,
        // z = sin A·33 + D = 26.6976 + 65.34; n = (sin A, 0, −cos A) = (0.80902, 0, 0.58779).
        {4, 0.5f, 0, Corner(0, 2), {-52.3969f, 27, 92.0376f}, V{0.80902f, 0, 0.58779f}},
        // p = 2/3, B = 0.5·0.7π = 0.35π: x = (1 − 0.45399)·33 = 18.0183, z = 0.89101·33 + D.
        {4, 2 / 3.0f, 0, Corner(1, 0), {18.0183f, -27, 94.7432f}, V{0.89101f, 0, -0.45399f}},
        // Kind 5, A = π/2: x = −cos A·33 = 0, z = 33 + D; n = (1, 0, 0).
        {5, 0.5f, 0, Corner(0, 1), {0, 27, 98.34f}, V{1, 0, 0}},
        // p = 2/3, B = π/4: x = z − D = 33·0.70711 = 23.3345.
        {5, 2 / 3.0f, 0, Corner(1, 2), {23.3345f, 27, 88.6745f}, V{0.70711f, 0, -0.70711f}},
        // Kind 6: the left half 33 to the left; n of A = π/2.
        {6, 0.5f, 0, Corner(0, 0), {-66, -27, 65.34f}, V{1, 0, 0}},
        // p = 2/3: the right half 0.5·33 = 16.5 to the right; n of B = π/4.
        {6, 2 / 3.0f, 0, Corner(1, 3), {49.5f, -27, 65.34f}, V{0.70711f, 0, -0.70711f}},
        // Kind 7: the left half up by H.
        {7, 0.5f, 0, Corner(0, 0), {-33, 27, 65.34f}, V{1, 0, 0}},
        // p = 2/3: the right half down by 0.5·H = 27.
        {7, 2 / 3.0f, 0, Corner(1, 2), {33, 0, 65.34f}, V{0.70711f, 0, -0.70711f}},
        // Kind 8, A = π/2: corner 1 → (−(W/2) cos A, (H/2) cos A + W sin A) = (0, 66);
        // n = (0, sin A, −cos A).
        {8, 0.5f, 0, Corner(0, 1), {0, 66, 65.34f}, V{0, 1, 0}},
        // p = 2/3, B = π/4: corner 3 → ((33 + 54)·0.70711, (−27 + 66)·0.70711) = (61.5183,
        // 27.5772).
        {8, 2 / 3.0f, 0, Corner(1, 3), {61.5183f, 27.5772f, 65.34f}, V{0, 0.70711f, -0.70711f}},
        // Bands of 6, band i from y = −27 + 6i. Kind 9, even band 4 by A = 0.7π on its left
        // edge: x = 66·cos A − 33 = −38.7938 − 33, z = 66·0.80902 + D = 53.3951 + 65.34.
        {9, 0.5f, 0, Corner(4, 2), {-71.7938f, 3, 118.7351f}, V{0.80902f, 0, 0.58779f}},
        // p = 2/3, odd band 3 by B = 0.35π on its right edge: x = 33 − 66·0.45399 = 3.0366,
        // z = 66·0.89101 + D.
        {9, 2 / 3.0f, 0, Corner(3, 1), {3.0366f, -3, 124.1464f}, V{0.89101f, 0, -0.45399f}},
        // Kind 10, band 4: Clamp(4.5 − 4) = 0.5, A = 0.35π on the left edge:
        // x = 66·0.45399 − 33 = −3.0366.
        {10, 0.5f, 0, Corner(4, 3), {-3.0366f, -3, 124.1464f}, V{0.89101f, 0, -0.45399f}},
        // Kind 11, odd band 5: Clamp(4.5 − 3) = 1, A = 0.7π on the right edge:
        // x = 33 − 66·cos A = 71.7938.
        {11, 0.5f, 0, Corner(5, 0), {71.7938f, 3, 118.7351f}, V{0.80902f, 0, 0.58779f}},
        // Kind 12, even band 4: e = 0.5, right by 0.5·66; n = (sin 0.5, ·, −cos 0.5).
        {12, 0.5f, 0, Corner(4, 0), {0, -3, 65.34f}, V{0.47943f, 0, -0.87758f}},
        // Kind 13, band 4: e = Clamp(4.5 − 4) = 0.5, falls by 0.5·5·6 = 15; g = π/4.
        {13, 0.5f, 0, Corner(4, 0), {-33, -18, 65.34f}, V{0.70711f, 0, -0.70711f}},
        // Kind 14, band 3: d = 5 − 3 = 2, g = π/2, e = 1: top corner at y = −9 + cos g·6,
        // z = 6 + D, slid left by 66.
        {14, 0.5f, 0, Corner(3, 2), {-33, -9, 71.34f}, V{0, 1, 0}},
        // p = 1/3, band 2: d = 2.5 − 2 = 0.5, g = π/4, e = 0: y = −15 + 4.2426, z = 4.2426 + D.
        {14, 1 / 3.0f, 0, Corner(2, 2), {33, -10.7574f, 69.5826f}, V{0, 0.70711f, -0.70711f}},
        // Kind 15, band 4: c = 1: corner 2 → (33 + 10·66, −3 + 0), z unchanged.
        {15, 0.5f, 0, Corner(4, 2), {693, -3, 65.34f}, V{0, 1, 0}},
        // p = 1/3, band 2: c = 0.5, g = π/4: x = 33 + 10·0.25·66 = 198,
        // y = −15 + 0.70711·6·0.5 = −12.8787.
        {15, 1 / 3.0f, 0, Corner(2, 2), {198, -12.8787f, 65.34f}, V{0, 0.70711f, -0.70711f}},
        // Quarters, c = (s + 1)·2 = 2. Kind 16, k = 1 (top-left on its top edge), A = 0.7π:
        // y = (1 − cos A)·27 = 42.8702, z = sin A·27 + D = 21.8435 + D; n = (·, sin A, −cos A).
        {16, 0.5f, 0, Corner(1, 0), {-33, 42.8702f, 87.1835f}, V{0, 0.80902f, 0.58779f}},
        // p = 0.25: c = 0.58579, k = 0 (bottom-left on its left edge), A = 0.41005π:
        // x = −(1 − 0.27884)·33 = −23.7983, z = 0.96034·33 + D.
        {16, 0.25f, 0, Corner(0, 3), {-23.7983f, -27, 97.0312f}, V{0, 0.96034f, -0.27884f}},
        // Kind 17, k = 1 (bottom-right): y = −cos A·27 = 15.8702, z = 21.8435 + D.
        {17, 0.5f, 0, Corner(3, 0), {0, 15.8702f, 87.1835f}},
        // p = 0.25, k = 0 (top-right): x = 0.27884·33 = 9.2017, z = 0.96034·33 + D.
        {17, 0.25f, 0, Corner(2, 2), {9.2017f, 27, 97.0312f}},
        // Kind 18, k = 1 (bottom-right about y = −13.5): y = −13.5 − 13.5·cos A = −5.5649,
        // z = −13.5·sin A + D = −10.9217 + D.
        {18, 0.5f, 0, Corner(3, 0), {0, -5.5649f, 54.4183f}},
        // p = 0.25, k = 0 (top-right about x = 16.5): x = 16.5 + 16.5·0.27884 = 21.1008,
        // z = −16.5·0.96034 + D.
        {18, 0.25f, 0, Corner(2, 2), {21.1008f, 27, 49.4944f}},
        // Kind 19, k = 1: e = 1, the bottom-right quarter down by 27; n of 0.7π.
        {19, 0.5f, 0, Corner(3, 2), {33, -27, 65.34f}, V{0, 0.80902f, 0.58779f}},
        // p = 0.25, k = 0: e = 0.58579, the top-right quarter right by 0.58579·33 = 19.3310.
        {19, 0.25f, 0, Corner(2, 0), {19.331f, 0, 65.34f}, V{0, 0.96034f, -0.27884f}},
        // Kind 20, a = 5.5. Odd band 3: A = (2.5 / 3)·π/2 = 1.30900 the other way:
        // x = −33·0.25882 = −8.5410, z = +33·0.96593 + D.
        {20, 0.5f, 0, Corner(3, 1), {-8.541f, -3, 97.2156f}, V{0.96593f, 0, -0.25882f}},
        // Even band 4: A = (1.5 / 3)·π/2 = π/4: x = z − D = 33·0.70711.
        {20, 0.5f, 0, Corner(4, 2), {23.3345f, 3, 88.6745f}, V{0.70711f, 0, -0.70711f}},
        // Kind 21, band 3 as an even band of kind 20: z = −33·0.96593 + D.
        {21, 0.5f, 0, Corner(3, 1), {-8.541f, -3, 33.4644f}, V{0.96593f, 0, -0.25882f}},
        // Columns of 6, column i from x = −33 + 6i. Kind 22, column 5: A = (2/3)·π/2 = π/3:
        // y = −27·0.5, z = −27·0.86603 + D.
        {22, 0.5f, 0, Corner(5, 0), {-3, -13.5f, 41.9573f}, V{0, 0.86603f, -0.5f}},
        // Kind 23, column 6: A = (1/3)·0.64π = 0.67021, x_c = 2·3 = 6: x = 6 + 3·0.78369,
        // z = 3·0.62115 + D.
        {23, 0.5f, 0, Corner(6, 2), {8.3511f, 27, 67.2034f}, V{0.62115f, 0, -0.78369f}},
        // Kind 24: as kind 23, and the bottom corner drops to y = (−0.5 − 2·0.67021)·54.
        {24, 0.5f, 0, Corner(6, 3), {8.3511f, -99.3823f, 67.2034f}, V{0.62115f, 0, -0.78369f}},
        // Kind 25, a = 8, column 7: A = (1/3)·π/2 = π/6: y = 54·0.86603 − 27 = 19.7654,
        // z = 54·0.5 + D; the world is still at D (a − 14 < 0).
        {25, 0.5f, 0, Corner(7, 1), {9, 19.7654f, 92.34f}, V{0, 0.5f, -0.86603f}},
        // p = 5/6, a = 14.9282: column 10 lies flat (y = −27, z = 54) and the world comes
        // forward by sin(0.4641·π/2)·54 = 35.9711: z = 54 + 65.34 − 35.9711.
        {25, 5 / 6.0f, 0, Corner(10, 2), {33, -27, 83.3689f}, V{0, 1, 0}},
        // Kind 26, a = 10, column 6: c = 4/7, B = −sin(6π/7)·(4/7)·π/2 = −0.38945:
        // y = 27 − 54·0.92512 = −22.9563, z = 54·(−0.37968) + D; n of B·π/2 = −0.61175.
        {26, 0.5f, 0, Corner(6, 3), {9, -22.9563f, 44.8371f}, V{0, -0.5743f, -0.81864f}},
        // p = 5/6, a = 18.6603: column 10 has c = 1, B = π/2: y = 27, z = 54 and the world
        // comes forward by sin(0.33013·π/2)·54 = 26.7641; n of π²/4.
        {26, 5 / 6.0f, 0, Corner(10, 0), {27, 27, 92.5759f}, V{0, 0.62427f, 0.78121f}},
        // Kind 27, column 6: c = 4/7, drops by (1 − cos(4π/7))·27 = 1.22252·27 = 33.0081;
        // n = (·, sin c, −cos c).
        {27, 0.5f, 0, Corner(6, 1), {3, -6.0081f, 65.34f}, V{0, 0.54083f, -0.84113f}},
        // Kind 28, column 6: up by (4/7)·sin(6π/7)·54 = 0.57143·0.43388·54 = 13.3884;
        // n of cπ/2.
        {28, 0.5f, 0, Corner(6, 1), {3, 40.3884f, 65.34f}, V{0, 0.78183f, -0.62349f}},
        // Pyramid, kind 29: the left flat front's centre at z = −0.5·54·0.5 = −13.5; rotation x
        // by −π gives z = 13.5, rotation y by π/4 gives (9.5459, 0, 9.5459), scaled by 0.5.
        {29, 0.5f, 0, Tip(0, 0), {4.773f, 0, 70.113f}},
        // p = 0.25: z = −6.75; rotation x by −π/2 turns it to y = −6.75, scaled by 0.75.
        {29, 0.25f, 0, Tip(0, 0), {0, -5.0625f, 65.34f}},
        // Kind 30, p = 0.5: θ = π, the left raised apex at (0, 0, −√(33² + 27²)) = −42.6380;
        // rotation x by π/2 turns it to y = 42.6380, scaled by 0.5.
        {30, 0.5f, 0, Tip(0, 2), {0, 21.319f, 65.34f}},
        // The top raised apex at θ' = π: z = −27√2, turned to y = 38.1838, scaled by 0.5.
        {30, 0.5f, 0, Tip(1, 3), {0, 19.0919f, 65.34f}},
        // p = 0.25: θ = 0.88507 + 0.5·(π − 0.88507) = 2.01333: apex (−0.90367·42.638, 0,
        // −0.42823·42.638) = (−38.5307, 0, −18.2589); rotation x by π/4 gives y = 12.9110,
        // z = −12.9110; scaled by 0.75.
        {30, 0.25f, 0, Tip(0, 2), {-28.898f, 9.6832f, 55.6568f}},
        // p = 0.25: the right flat back's centre at z = 0.5·54·0.25 = 6.75, turned to
        // y = z = ∓4.7730, scaled by 0.75.
        {30, 0.25f, 0, Tip(2, 1), {0, -3.5797f, 68.9197f}},
    };
    TTwoPictures pictures(MakeRecordingDx8());
    ASSERT_TRUE(pictures.dx8->BeginScene());
    for (const TPinned& row : rows) {
        SCOPED_TRACE("kind " + std::to_string(row.kind) + " at " + std::to_string(row.progress) +
                     ", vertex " + std::to_string(row.vertex));
        auto engine = MakeEngine(pictures, row.kind);
        Recorder(*pictures.dx8).Forget();
        ASSERT_EQ(engine->Render(row.progress), 1);
        const auto& draws = Recorder(*pictures.dx8).Draws();
        ASSERT_GT(draws.size(), size_t(row.group));
        ExpectDrawnVertex(draws[size_t(row.group)], size_t(row.vertex), row.at, row.normal);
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
            return RenderedFrame(*pictures.dx8, exchange, progress);
        };
        ExpectShows(frameAt(0), picFirst, name + "-p0");
        ExpectShows(frameAt(1), picSecond, name + "-p1");
        ExpectFrameDependsOnProgressAlone(frameAt);
        auto* sphere = dynamic_cast<TTaloExchange8*>(exchange.Engine.get());
        ASSERT_NO_FATAL_FAILURE(ExpectEveryStepFinite(*exchange.Engine, [&](float p) {
            for (int n = 0; sphere && n < TTaloExchange8::PetalCount; ++n)
                EXPECT_TRUE(Finite(sphere->PetalWorld(n))) << p;
        }));
    }
}

} // namespace
