/*
 * Checks the deformation kernels of TaloFace1 on a 20 × 15 two-sided grid of a 66 × 54 face. Each
 * kernel takes the face and a progress and rewrites the live Vertices from the Rest data, so a
 * test runs a kernel and compares vertices with their rest positions or with the surface expected
 * at that progress. One table test checks that every kernel leaves the picture flat and in place
 * at its starting progress. The other tests check one shape each, mostly through geometric
 * invariants such as a fixed distance from an axis. Kernels that draw on random values run after
 * FillRandomTable with a fixed argument.
 */
#include "TaloFace.h"

#include "RecordingDx8.h"
#include "TaloPublic.h"
#include "ZonMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

constexpr float kPi = 3.14159265f;
// A width-to-height ratio of 66 / 54 = 1.2222.
constexpr float W = 66, H = 54;

// A 20 × 15 two-sided grid of the dialog's size on the recording device.
struct TGridFixture {
    // dx8 is declared before face, so the device exists when the face is built and outlives it.
    // Each test builds its own fixture, so no kernel sees vertices left by another.
    TGridFixture(int columns = 20, int rows = 15)
        : dx8(MakeRecordingDx8()),
          face(dx8.get(), nullptr, W, H, columns, rows, true, false, false) {}
    std::unique_ptr<TkvDx8> dx8;
    TTaloFace1 face;
};

using TWalk = std::function<void(TTaloFace1&)>;

// One named kernel call; the name goes into failure messages to show which row of the table
// failed.
struct TWalkCase {
    const char* name;
    TWalk walk;
};

// Every kernel leaves the picture flat and in place at its starting progress.
TEST(TaloFace, EveryKernelStartsAtRest) {
    TaloPublic::FillRandomTable(11);
    // PinPush mode 0 is flat at progress 1, not 0, so its row passes 1, while mode 4 is flat at 0.
    const TWalkCase cases[] = {
        {"PageCurl 0", [](TTaloFace1& f) { TaloFace1::PageCurl(f, 0, 0, 10.8f); }},
        {"PageCurl 3", [](TTaloFace1& f) { TaloFace1::PageCurl(f, 3, 0, 10.8f); }},
        // The corner curls (4 to 13) start with the corner slightly rolled already.
        {"PageCurl 2", [](TTaloFace1& f) { TaloFace1::PageCurl(f, 2, 0, 10.8f); }},
        {"Twist 0", [](TTaloFace1& f) { TaloFace1::Twist(f, 0, 1, 0); }},
        {"Twist 2", [](TTaloFace1& f) { TaloFace1::Twist(f, 2, 1, 0); }},
        {"Fold", [](TTaloFace1& f) { TaloFace1::Fold(f, true, 1, 0); }},
        {"ConeWrap", [](TTaloFace1& f) { TaloFace1::ConeWrap(f, 10, -10, 10, 10, 0); }},
        {"RevolveWrap", [](TTaloFace1& f) { TaloFace1::RevolveWrap(f, 2, 16, 5, 0); }},
        {"TorusWrap",
         [](TTaloFace1& f) { TaloFace1::TorusWrap(f, 16, -16, kPi, -kPi, kPi, -kPi, 10, 3, 0); }},
        {"Relief 5", [](TTaloFace1& f) { TaloFace1::Relief(f, 5, 0); }},
        {"Relief 6", [](TTaloFace1& f) { TaloFace1::Relief(f, 6, 0); }},
        {"PinPush 0", [](TTaloFace1& f) { TaloFace1::PinPush(f, 0, 2, 15, 1); }},
        {"PinPush 4", [](TTaloFace1& f) { TaloFace1::PinPush(f, 4, 2, 15, 0); }},
        {"Bend", [](TTaloFace1& f) { TaloFace1::Bend(f, false, true, 0); }},
        {"Swing 0", [](TTaloFace1& f) { TaloFace1::Swing(f, 0, 0); }},
        // Modes 2 and 3 start slightly turned (by 0.01 × 0.7π or 0.4π × sin(y / H)).
        {"Swing 1", [](TTaloFace1& f) { TaloFace1::Swing(f, 1, 0); }},
        {"Sweep", [](TTaloFace1& f) { TaloFace1::Sweep(f, false, 0); }},
        {"Sweep fan", [](TTaloFace1& f) { TaloFace1::Sweep(f, true, 0); }},
    };
    // Positions may drift from rest by 1e-4, while u and colour must match exactly: the kernels
    // must not touch them.
    const float tolerance = 1e-4f;
    for (const TWalkCase& c : cases) {
        TGridFixture g;
        c.walk(g.face);
        for (size_t i = 0; i < g.face.Rest.size(); ++i) {
            const TkvVertex &v = g.face.Vertices[i], &rest = g.face.Rest[i].Vertex;
            ASSERT_NEAR(v.x, rest.x, tolerance) << c.name << " vertex " << i;
            ASSERT_NEAR(v.y, rest.y, tolerance) << c.name << " vertex " << i;
            ASSERT_NEAR(v.z, 0, tolerance) << c.name << " vertex " << i;
            ASSERT_NEAR(v.nz, rest.nz, 1e-4f) << c.name << " vertex " << i;
            ASSERT_EQ(v.u, rest.u);
            ASSERT_EQ(v.color, rest.color);
        }
    }
}

// The curl front sits at W × 1.2 × p − W / 2. At p = 1 that is 46.2, past the right edge at 33, so
// every vertex lies on the circle of radius r about (front, −r) in the x–z plane. At p = 0.5 it is
// 6.6, and only vertices left of it leave the plane, towards −z.
TEST(TaloFace, PageCurlRollsWhatTheFrontPassedOntoACylinder) {
    TGridFixture g;
    const float r = 10.8f, front = 0.7f * W; // at p = 1 the front is past the right edge
    TaloFace1::PageCurl(g.face, 0, 1, r);
    for (size_t i = 0; i < g.face.Rest.size(); ++i) {
        const TkvVertex& v = g.face.Vertices[i];
        EXPECT_NEAR(std::hypot(v.x - front, v.z + r), r, 1e-3f) << i;
        EXPECT_GE(v.x, front - r - 1e-3f);
        EXPECT_EQ(v.y, g.face.Rest[i].Vertex.y);
    }
    // Halfway the left part, which the front has passed, is rolled up; the right part is flat.
    TaloFace1::PageCurl(g.face, 0, 0.5f, r);
    const float halfFront = W * 1.2f * 0.5f - W / 2;
    for (size_t i = 0; i < g.face.Rest.size(); ++i) {
        const TkvVertex &v = g.face.Vertices[i], &rest = g.face.Rest[i].Vertex;
        if (rest.x >= halfFront - 1e-3f) {
            EXPECT_EQ(v.x, rest.x) << i;
            EXPECT_EQ(v.z, 0) << i;
        } else {
            EXPECT_LT(v.z, 0) << i;
        }
    }
}

// A progress of 0.001 must give exactly the positions of 0. At 3 every vertex lies on a sphere of
// radius H = 54 about the origin.
TEST(TaloFace, SphereWrapHoldsItsProgress) {
    TGridFixture a, b, c;
    TaloFace1::SphereWrap(a.face, 0);
    TaloFace1::SphereWrap(b.face, 0.001f);
    for (size_t i = 0; i < a.face.Vertices.size(); ++i) {
        EXPECT_EQ(a.face.Vertices[i].x, b.face.Vertices[i].x);
        EXPECT_EQ(a.face.Vertices[i].y, b.face.Vertices[i].y);
        EXPECT_EQ(a.face.Vertices[i].z, b.face.Vertices[i].z);
    }
    // At 1 (and beyond) a globe of radius H.
    TaloFace1::SphereWrap(c.face, 3);
    for (const TkvVertex& v : c.face.Vertices)
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), H, 1e-3f);
}

// Twist mode 0 at 0.5 turns only front vertices left of x = 0 about the x axis, each keeping its
// distance |y| from it. Vertices at x ≥ 0 stay untouched, and at least one vertex must turn, so
// the test cannot pass with no turn at all.
TEST(TaloFace, TwistTurnsOnlyWhatTheFrontPassed) {
    TGridFixture g;
    TaloFace1::Twist(g.face, 0, 1, 0.5f);
    int turned = 0;
    for (size_t i = 0; i < g.face.Rest.size() / 2; ++i) {
        const TkvVertex &v = g.face.Vertices[i], &rest = g.face.Rest[i].Vertex;
        EXPECT_EQ(v.x, rest.x);
        // A turn about the x axis keeps the distance from it.
        EXPECT_NEAR(std::hypot(v.y, v.z), std::fabs(rest.y), 1e-4f);
        if (rest.x >= 0) {
            EXPECT_EQ(v.y, rest.y) << i;
            EXPECT_EQ(v.z, 0) << i;
        } else if (rest.y != 0) {
            turned += v.z != 0;
        }
    }
    EXPECT_GT(turned, 0);
}

// On a 10 × 6 grid with p = 0.4, cells are 6.6 wide. Even grid columns rise to z = 2.64 and odd
// ones fall to −2.64, x shrinks to 0.6 of its rest value, and the normal's x is ±sin(0.2π) by cell
// column parity.
TEST(TaloFace, FoldMovesEveryVertexByTheCellSize) {
    TGridFixture g(10, 6);
    const float p = 0.4f, cellWidth = W / 10;
    TaloFace1::Fold(g.face, false, 1, p);
    for (size_t i = 0; i < g.face.Rest.size(); ++i) {
        const TTaloRestVertex& rest = g.face.Rest[i];
        const TkvVertex& v = g.face.Vertices[i];
        EXPECT_NEAR(v.z, rest.GridColumn % 2 ? -p * cellWidth : p * cellWidth, 1e-5f);
        EXPECT_FLOAT_EQ(v.x, (1 - p) * rest.Vertex.x);
        // Back vertices carry the mirrored normal of the same kernel result.
        const float nx = std::sin(p * kPi / 2) * (rest.CellColumn % 2 ? 1 : -1);
        EXPECT_FLOAT_EQ(v.nx, rest.Back ? -nx : nx) << i;
    }
}

// Each wrap at progress 1 must put every vertex on its surface. With a = 10.8, base −16.2 and apex
// 16.2, the cone radius is (16.2 − y) / 3, reaching a at the base. The torus has ring 10.8 and
// tube 2.7 about the y axis, and Bend puts the bottom row on a circle of radius 33 in x–y.
TEST(TaloFace, WrapsLieOnTheirSurfaces) {
    const float h = H;
    {
        TGridFixture g; // cone: radius (apex − y) × a / (apex − base)
        const float a = 0.2f * h, base = -0.3f * h, top = 0.3f * h, apex = 0.3f * h;
        TaloFace1::ConeWrap(g.face, a, base, top, apex, 1);
        for (const TkvVertex& v : g.face.Vertices)
            EXPECT_NEAR(std::hypot(v.x, v.z), (apex - v.y) * a / (apex - base), 1e-3f);
    }
    {
        TGridFixture g; // ring tube about the y axis
        const float ring = 0.2f * h, tube = 0.05f * h;
        TaloFace1::TorusWrap(g.face, 0, 0, kPi, -kPi, kPi, -kPi, ring, tube, 1);
        for (const TkvVertex& v : g.face.Vertices) {
            const float d = std::hypot(v.x, v.z) - ring;
            EXPECT_NEAR(d * d + v.y * v.y, tube * tube, 1e-3f);
        }
    }
    {
        TGridFixture g; // bend: the bottom row on a half circle of radius W / 2
        TaloFace1::Bend(g.face, false, false, 1);
        for (size_t i = 0; i < g.face.Rest.size(); ++i)
            if (g.face.Rest[i].GridRow == 0) {
                const TkvVertex& v = g.face.Vertices[i];
                EXPECT_NEAR(std::hypot(v.x, v.y), W / 2, 1e-3f);
            }
    }
}

// At 0.25 the quarter from 12 to 3 o'clock collapses onto the origin while every other vertex
// stays put; the first check ties that quarter to VectorAngle below π/2. At 1 the fan variant
// leaves every vertex off the bottom edge at x = 0.
TEST(TaloFace, SweepCollapsesWhatTheHandPassed) {
    TGridFixture g;
    TaloFace1::Sweep(g.face, false, 0.25f);
    int collapsed = 0;
    for (size_t i = 0; i < g.face.Rest.size(); ++i) {
        const TkvVertex &v = g.face.Vertices[i], &rest = g.face.Rest[i].Vertex;
        // 12 to 3 o'clock: x ≥ 0 and y > 0, without the 3 o'clock line itself.
        const bool quarter = rest.x >= 0 && rest.y > 0;
        EXPECT_EQ(ZonMath::VectorAngle(rest.x, rest.y, 0, 0) < kPi / 2, quarter) << i;
        if (quarter) {
            EXPECT_EQ(v.x, 0);
            EXPECT_EQ(v.y, 0);
            ++collapsed;
        } else {
            EXPECT_EQ(v.x, rest.x);
            EXPECT_EQ(v.y, rest.y);
        }
    }
    EXPECT_GT(collapsed, 0);
    TaloFace1::Sweep(g.face, true, 1); // the fan collapses onto the bottom middle
    for (const TkvVertex& v : g.face.Vertices) {
        if (v.y != -H / 2) {
            EXPECT_EQ(v.x, 0);
        }
    }
}

// Mode 0 is flat at progress 1 and moved to z = 4H = 216 at 0. Mode 4 draws on the random table
// filled with 3.
TEST(TaloFace, PinPushSweepsThePointsBack) {
    TGridFixture g;
    TaloFace1::PinPush(g.face, 0, 2, 15, 1);
    for (const TkvVertex& v : g.face.Vertices)
        EXPECT_EQ(v.z, 0);
    TaloFace1::PinPush(g.face, 0, 2, 15, 0);
    for (const TkvVertex& v : g.face.Vertices)
        EXPECT_EQ(v.z, 4 * H);
    // The random push never pulls a point towards the viewer.
    TaloPublic::FillRandomTable(3);
    TaloFace1::PinPush(g.face, 4, 0, 15, 1);
    for (const TkvVertex& v : g.face.Vertices)
        EXPECT_LE(v.z, 0);
}

// Relief mode 4 on an 8 × 8 grid at 1 raises points whose grid column and row are both multiples
// of 4 to z = H. It lowers points with both at 2 mod 4 to −H, leaves the rest at 0, and never
// moves x.
TEST(TaloFace, ReliefMovesOnlyItsPoints) {
    TGridFixture g(8, 8);
    TaloFace1::Relief(g.face, 4, 1);
    for (size_t i = 0; i < g.face.Rest.size(); ++i) {
        const TTaloRestVertex& rest = g.face.Rest[i];
        const int c = rest.GridColumn % 4, r = rest.GridRow % 4;
        const float expected = c == 0 && r == 0 ? H : c == 2 && r == 2 ? -H : 0;
        EXPECT_EQ(g.face.Vertices[i].z, expected) << c << "," << r;
        EXPECT_EQ(g.face.Vertices[i].x, rest.Vertex.x);
    }
}

// Swing mode 0 at 0.5 turns the left half about the y axis, keeping each vertex's y and its
// distance |x| from the axis. The right half, x ≥ 0, stays flat.
TEST(TaloFace, SwingTurnsTheLeftHalfAboutTheYAxis) {
    TGridFixture g;
    TaloFace1::Swing(g.face, 0, 0.5f);
    for (size_t i = 0; i < g.face.Rest.size(); ++i) {
        const TkvVertex &v = g.face.Vertices[i], &rest = g.face.Rest[i].Vertex;
        EXPECT_EQ(v.y, rest.y);
        EXPECT_NEAR(std::hypot(v.x, v.z), std::fabs(rest.x), 1e-4f);
        if (rest.x >= 0) {
            EXPECT_EQ(v.z, 0);
        } else {
            EXPECT_GT(std::fabs(v.z), 0);
        }
    }
}

} // namespace
