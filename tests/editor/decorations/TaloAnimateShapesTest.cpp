/*
 * Tests the lit 3D particle shapes and their motions on a recording device. MeshOf builds one
 * particle of a decoration type, draws one frame and returns the recorded draws. Geometry then
 * checks each type's primitive kinds, triangle count and extents, and that every triangle faces
 * the right way, using TrianglesOf to split lists, strips and fans and FrontOf for each face's
 * normal. RunChecked moves twelve particles through 750 frames, checks each one with Finite and
 * OutOfBounds, and sums the drawn transforms so two runs from one seed can be compared. THeldHeart
 * fixes a heart in view to check its colour from both sides.
 */
#include "TaloAnimateShapes.h"
#include "TaloAnimateTypes.h"

#include "FiniteGeometry.h"
#include "RecordingDx8.h"
#include "TaloPublic.h"
#include "kvD3DX.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

using namespace TaloAnimate;
using finitegeometry::Finite;

namespace {

// Three recorded corners, in the winding order Direct3D would use.
struct TTriangleOf {
    TkvRecordedVertex a, b, c;
};

// The triangles of a draw in the order Direct3D sees them: a strip's odd triangles run their
// first two corners the other way, so all keep one winding.
std::vector<TTriangleOf> TrianglesOf(const TkvRecordedDraw& draw) {
    std::vector<TTriangleOf> triangles;
    const auto& v = draw.Vertices;
    // PrimitiveCount counts triangles: a list reads 3i to 3i + 2, a strip i to i + 2, and a fan 0,
    // i + 1, i + 2.
    for (UINT i = 0; i < draw.PrimitiveCount; ++i) {
        switch (draw.Type) {
        case D3DPT_TRIANGLELIST:
            triangles.push_back({v[3 * i], v[3 * i + 1], v[3 * i + 2]});
            break;
        case D3DPT_TRIANGLESTRIP:
            // Strip triangle 1, for example, becomes v[2], v[1], v[3] once its first two corners
            // are swapped.
            if (i % 2 == 0)
                triangles.push_back({v[i], v[i + 1], v[i + 2]});
            else
                triangles.push_back({v[i + 1], v[i], v[i + 2]});
            break;
        case D3DPT_TRIANGLEFAN:
            triangles.push_back({v[0], v[i + 1], v[i + 2]});
            break;
        }
    }
    return triangles;
}

// The side a triangle's front lies on: clockwise seen from there.
std::array<float, 3> FrontOf(const TTriangleOf& t) {
    // The cross product of edges a→b and a→c; its length is twice the triangle's area.
    const float ux = t.b.x - t.a.x, uy = t.b.y - t.a.y, uz = t.b.z - t.a.z;
    const float vx = t.c.x - t.a.x, vy = t.c.y - t.a.y, vz = t.c.z - t.a.z;
    return {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
}

// A decoration of `type` with one particle, drawn once inside a scene; the draws of the
// particle's mesh in its own space.
std::vector<TkvRecordedDraw> MeshOf(int type) {
    auto dx8 = MakeRecordingDx8();
    // A fixed seed makes the particle's random values the same on every call.
    TaloPublic::RandSeed = 5;
    TaloPublic::TTaloAnimatePar par;
    par.DecorationType = int16_t(type);
    par.Count = 1;
    TTaloAnimateSource source;
    source.Dx8 = dx8.get();
    source.Duration = 10000;
    source.Par = &par;
    auto decoration = CreateAnimate(source);
    dx8->BeginFrame();
    // 5000 ms lies inside the 10 s duration, so Update draws.
    decoration->Update(5000);
    dx8->EndScene();
    return Recorder(*dx8).Draws();
}

enum TFacing {
    facesNormals, // every front faces the way its corners' normals lean
    facesSides,   // triangles in front of z = 0 face the viewer, those behind face away
};

} // namespace

TEST(LitShapes, Geometry) {
    const D3DPRIMITIVETYPE L = D3DPT_TRIANGLELIST, S = D3DPT_TRIANGLESTRIP, F = D3DPT_TRIANGLEFAN;
    const struct {
        int type;
        std::vector<D3DPRIMITIVETYPE> draws;
        int triangles;
        float minZ, maxZ, maxX; // extents
        TFacing facing;
    } cases[] = {
        {1, {L}, 2, 0, 0, 1, facesNormals},
        {5, {L}, 4, -1, 0.75f, 1.299f, facesNormals},
        {6, {F, F, F, F, F, F}, 12, -1, 1, 1, facesNormals},
        {2, {L}, 32, -0.84f, 2.4f, 1.9217f, facesNormals}, // girdle 2.08 at 22.5 degrees
        {3, {L}, 224, -0.8485f, 0.8485f, 2, facesNormals},
        {4, {L, L, L, L, L, L}, 1344, -100, 100, 100, facesNormals},
        {7, {F, S, S, F, S, S}, 238, -1.48f, 1.48f, 2.3094f, facesNormals}, // closed fans
        {8, {L}, 20, -0.45f, 0.45f, 2.025f, facesSides},
        {11, {L}, 24, -0.105f, 0.105f, 1.225f, facesSides},
        {9, {L}, 8, -0.45f, 0, 2.025f, facesSides},
        {10, {L}, 16, -0.45f, 0, 2.025f, facesSides},
        {12, {L, L, F, F, F, F}, 10, -1.6f, 1.2f, 1, facesNormals}, // keel 2, wings 4 x 2
        {13, {L}, 14, -2.8f, 2.8f, 0.7f, facesNormals},
        {14, {L}, 18, -3.5f, 38.5f, 1.4f, facesNormals},
        {15, {L}, 12, -0.35f, 0.35f, 2.1f, facesNormals},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        const std::vector<TkvRecordedDraw> draws = MeshOf(c.type);
        std::vector<D3DPRIMITIVETYPE> types;
        int triangles = 0;
        // The z extents start beyond any mesh so the first corner sets them; maxX can start at 0
        // because it collects absolute values.
        float minZ = 1e9f, maxZ = -1e9f, maxX = 0;
        int wrongFaces = 0;
        for (const TkvRecordedDraw& draw : draws) {
            types.push_back(draw.Type);
            // 24 bytes is three position floats plus three normal floats per vertex, the layout of
            // the recorded vertex.
            EXPECT_EQ(draw.Stride, 24u);
            EXPECT_EQ(draw.State.FVF, kvFVF_PosNormal);
            for (const TTriangleOf& t : TrianglesOf(draw)) {
                ++triangles;
                for (const auto* v : {&t.a, &t.b, &t.c}) {
                    minZ = std::min(minZ, v->z), maxZ = std::max(maxZ, v->z);
                    maxX = std::max(maxX, std::fabs(v->x));
                }
                const auto front = FrontOf(t);
                const float area =
                    std::sqrt(front[0] * front[0] + front[1] * front[1] + front[2] * front[2]);
                // Degenerate triangles have no front direction and are left out of the facing
                // check.
                if (area < 1e-6f) continue;
                float toward = 0;
                if (c.facing == facesNormals) {
                    // The face normal dotted with the sum of the corner normals; this is positive
                    // when the face leans the way its normals do.
                    toward = front[0] * (t.a.nx + t.b.nx + t.c.nx) +
                             front[1] * (t.a.ny + t.b.ny + t.c.ny) +
                             front[2] * (t.a.nz + t.b.nz + t.c.nz);
                } else {
                    const float middleZ = (t.a.z + t.b.z + t.c.z) / 3;
                    // Middle z −0.2 with front z 0.5 gives −0.5, so that triangle counts as wrong.
                    toward = middleZ < 0 ? -front[2] : front[2];
                }
                // A result of zero counts as wrong too, so triangles seen edge-on fail.
                wrongFaces += toward <= 0;
            }
        }
        EXPECT_EQ(types, c.draws);
        EXPECT_EQ(triangles, c.triangles);
        EXPECT_EQ(wrongFaces, 0);
        if (c.type != 4) { // the flower's petals are drawn in their places, not in their own space
            EXPECT_NEAR(minZ, c.minZ, 0.01f);
            EXPECT_NEAR(maxZ, c.maxZ, 0.01f);
            EXPECT_NEAR(maxX, c.maxX, 0.01f);
        }
    }
}

namespace {

// Overloads the Finite brought in for matrices, so one name checks both particles and world
// transforms.
bool Finite(const TTaloParticle& p) {
    for (float v : {p.X, p.Y, p.Z, p.VX, p.VY, p.VZ, p.AxisX, p.AxisY, p.AxisZ, p.AxisSpeedX,
                    p.AxisSpeedY, p.AxisSpeedZ, p.Angle, p.AngleSpeed})
        if (!std::isfinite(v)) return false;
    return true;
}

// Where each motion keeps its particles. Margins allow for the step of a slow frame (250 ms).
std::string OutOfBounds(int type, const TTaloParticle& p, float s) {
    const float a = TaloPublic::ViewAspect;
    // The 1e-4 slack keeps float rounding at a bound from counting as a breach.
    auto between = [](float v, float lo, float hi) { return v >= lo - 1e-4f && v <= hi + 1e-4f; };
    switch (type) {
    case 4: {
        // At Z = 50 with s = 1 this allows TanEighthPi × 53 + 1.
        const float h = TanEighthPi * (p.Z + 3) + s;
        if (!between(p.Z, 21, 99)) return "flower depth";
        // A flower restarts just below the frame; the frame's edge may then shrink past it.
        if (!between(p.Y, -(TanEighthPi * 102 + s), h + 0.1f)) return "flower height";
        return "";
    }
    case 9:
    case 10:
        return between(p.Z, 21, 99) ? "" : "star depth";
    case 12: {
        // A plane that comes back at depth 20 keeps the place it had far away.
        const float h = TanEighthPi * (100 + 3) + 0.2f;
        if (!between(p.Z, 3, 100)) return "plane depth";
        if (!between(p.X, -h * a, h * a) || !between(p.Y, -h, h)) return "plane side";
        return "";
    }
    case 13:
        if (!between(p.Z, 5 - s, 100)) return "boat depth";
        // The boat's Y is compared exactly, so any drift from −5 fails.
        return p.Y == -5 ? "" : "boat level";
    case 14:
    case 15:
        return between(p.Z, 5 - 55 * s, 100) ? "" : "shot depth";
    default: {
        // The default case covers every type not listed above, which all share these fall bounds.
        const float h = TanEighthPi * (4 * s + p.Z) + 1.5f;
        if (!between(p.Z, 23, 97)) return "fall depth";
        if (!between(p.X, -h * a, h * a) || !between(p.Y, -h, h)) return "fall side";
        if (!between(p.AxisX, -1, 1) || !between(p.AxisY, -1, 1) || !between(p.AxisZ, -1, 1))
            return "axis";
        return "";
    }
    }
}

// Runs a decoration of `type` for 750 frames of 40 ms, with a frame of no time and one of
// 250 ms every 100, checking every particle and transform; the sum of the drawn transforms.
double RunChecked(int type) {
    auto dx8 = MakeRecordingDx8();
    TaloPublic::RandSeed = 1234;
    TaloPublic::TTaloAnimatePar par;
    par.DecorationType = int16_t(type);
    par.Count = 12;
    // The aggregate fills Dx8, Duration and Par in that order.
    TTaloAnimateSource source{dx8.get(), 60000, &par};
    auto decoration = CreateAnimate(source);
    auto* paper = dynamic_cast<TTaloBasePaper*>(decoration.get());
    if (!paper) {
        ADD_FAILURE() << "not a particle decoration";
        return 0;
    }
    double sum = 0;
    uint32_t time = 0;
    for (int frame = 0; frame < 750; ++frame) {
        // In each hundred frames, frame 50 steps 250 ms, frame 51 repeats the same time, and the
        // rest step 40 ms. The last frame reaches 31190 ms, inside the 60 s duration, so every
        // Update must draw.
        time += frame % 100 == 50 ? 250 : frame % 100 == 51 ? 0 : 40;
        dx8->BeginFrame();
        const bool drawn = decoration->Update(time);
        dx8->EndScene();
        EXPECT_TRUE(drawn) << "frame " << frame;
        for (const TTaloParticle& p : paper->Particles) {
            if (!Finite(p)) {
                ADD_FAILURE() << "not finite at frame " << frame;
                // Returns at the first bad particle, so one fault does not report on every later
                // frame.
                return sum;
            }
            const std::string problem = OutOfBounds(type, p, paper->SizeFactor);
            if (!problem.empty()) {
                ADD_FAILURE() << problem << " at frame " << frame << ": " << p.X << ", " << p.Y
                              << ", " << p.Z;
                return sum;
            }
        }
        for (const TkvRecordedDraw& draw : Recorder(*dx8).Draws()) {
            const D3DMATRIX& w = draw.State.World;
            if (!Finite(w)) {
                ADD_FAILURE() << "transform not finite at frame " << frame;
                return sum;
            }
            if (type == 9 || type == 10) {
                // For the two star types the first diagonal entry of the world matrix must stay
                // between cos 1 and 1.
                const float scale = w.m[0][0];
                EXPECT_GE(scale, std::cos(1.0f) - 1e-5f);
                EXPECT_LE(scale, 1 + 1e-5f);
            }
            for (const auto& row : w.m)
                for (float v : row)
                    sum += v;
            // Alpha is summed as well, so a difference in fading also breaks the replay check.
            sum += draw.State.Material.Diffuse.a;
        }
        // Clears the recorder so that each frame's draws are read on their own.
        Recorder(*dx8).Forget();
    }
    return sum;
}

} // namespace

TEST(LitShapes, MotionsStayFiniteAndInsideTheirBoundsAndReplayFromASeed) {
    for (int type = 1; type <= 15; ++type) {
        SCOPED_TRACE("type " + std::to_string(type));
        const double first = RunChecked(type);
        // The two sums must match exactly, since any difference in the replay changes them.
        EXPECT_EQ(first, RunChecked(type));
        // A nonzero sum shows that something was drawn.
        EXPECT_NE(first, 0);
    }
}

namespace {

// A heart held still in the middle of the view, turned about y.
class THeldHeart : public TTaloHeart {
public:
    using TTaloHeart::TTaloHeart;
    bool MoveParticle(int index) override {
        // Full alpha, so the checked colour is not faded.
        Materials[size_t(index)].Diffuse.a = 1;
        D3DMATRIX turn, at, world;
        D3DXMatrixRotationY(&turn, Turn);
        D3DXMatrixTranslation(&at, 0, -0.5f, 22);
        // Rotation comes first and translation second: the heart turns about its own y axis and is
        // then placed 22 deep and 0.5 down.
        D3DXMatrixMultiply(&world, &turn, &at);
        return SetWorld(world);
    }
    float Turn = 0;
};

} // namespace

TEST(LitShapes, AHeartShowsItsColourFromTheFrontAndFromBehind) {
    // The device is built at 352 × 288, so (176, 144) below is the middle pixel.
    auto dx8 = std::make_unique<TkvDx8>(nullptr, false, 352, 288, 0, 0, false, true);
    ASSERT_TRUE(dx8->Ready);
    TaloPublic::TTaloAnimatePar par;
    par.DecorationType = 7;
    par.Count = 1;
    par.Colors = {0x0000FF}; // red
    auto heart = CreateParticles<THeldHeart>(dx8.get(), 10000, par);
    // A green clear colour means a heart that misses the middle pixel fails both colour checks.
    dx8->ClearColor = 0xFF00FF00;
    // A turn of Pi shows the back, so both sides must come out with a strong red and little green.
    for (float turn : {0.0f, Pi}) {
        heart->Turn = turn;
        dx8->BeginFrame();
        ASSERT_TRUE(heart->Update(5000));
        dx8->EndScene();
        const QImage frame = dx8->Device->FrameImage();
        const QRgb middle = frame.pixel(176, 144);
        EXPECT_GT(qRed(middle), 150) << "turned " << turn;
        EXPECT_LT(qGreen(middle), qRed(middle) - 60) << "turned " << turn;
        // On failure the frame is saved to the temporary folder for inspection.
        if (::testing::Test::HasFailure())
            frame.save(QString::fromStdString(
                (std::filesystem::temp_directory_path() / "heart.png").string()));
    }
}
