/*
 * Tests the grid face TTaloFace1 on a recording device. They cover how its constructor clamps the
 * grid and lays out front and back triangles with their rest data, how WalkGrid and CellAlpha
 * rewrite the live vertices, and how Draw, Render, SetWorld and RenderTiles reach the device. Each
 * test builds a face, sometimes with a texture loaded from a BMP of the first marked picture, then
 * reads the face's public Vertices and Rest arrays or the draws the recorder kept.
 * Recorder(...).Forget() runs just before the step under test, so only that step's draws are
 * counted. Tests that use random patterns first call FillRandomTable with a fixed argument.
 */
#include "TaloFace1.h"

#include "RecordingDx8.h"
#include "TaloExchangeTexture.h"
#include "TransitionPictures.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace transitionpictures;

// A picture texture of 352 × 288 in a 512 × 512 texture.
struct TFaceFixture {
    // Members are built in declaration order, so folder and dx8 exist before the body writes the
    // BMP into the folder and loads it as a texture on the device.
    TFaceFixture() : frame(352, 288), dx8(MakeRecordingDx8()) {
        texture = std::make_unique<TTaloExchangeTexture>(
            dx8.get(), WriteBmp(folder, "first.bmp", MarkedPicture(picFirst)));
    }
    TFrameSize frame;
    testpictures::TTempFolder folder;
    std::unique_ptr<TkvDx8> dx8;
    // Declared last, so it is destroyed first, while the device it was created on and the folder
    // holding its file still exist.
    std::unique_ptr<TTaloExchangeTexture> texture;
};

// The cases expect columns clamped to 1..40 and rows to 1..30: 100 × 31 becomes 40 × 30, and 0 or
// −5 becomes 1. Each cell takes six vertices, doubled when two-sided, so 40 × 30 two-sided gives
// 14400 entries in both Vertices and Rest.
TEST(TTaloFace1, GridSizeIsClamped) {
    auto dx8 = MakeRecordingDx8();
    const struct {
        int columns, rows, expectedColumns, expectedRows;
        bool twoSided;
    } cases[] = {
        {0, 0, 1, 1, false},    {100, 31, 40, 30, false}, {-5, 15, 1, 15, false},
        {20, 15, 20, 15, true}, {40, 30, 40, 30, true},
    };
    for (const auto& c : cases) {
        TTaloFace1 face(dx8.get(), nullptr, 66, 54, c.columns, c.rows, c.twoSided, false, false);
        EXPECT_EQ(face.Columns, c.expectedColumns);
        EXPECT_EQ(face.Rows, c.expectedRows);
        const size_t vertices =
            size_t(c.expectedColumns * c.expectedRows * 6 * (c.twoSided ? 2 : 1));
        EXPECT_EQ(face.Vertices.size(), vertices);
        EXPECT_EQ(face.Rest.size(), vertices);
        EXPECT_TRUE(face.Built);
    }
}

// With a null device the constructor builds no vertices, and Render answers false instead of
// drawing.
TEST(TTaloFace1, WithoutADeviceTheFaceStaysEmpty) {
    TTaloFace1 face(nullptr, nullptr, 66, 54, 4, 3, true, false, false);
    EXPECT_TRUE(face.Vertices.empty());
    EXPECT_FALSE(face.Built);
    EXPECT_FALSE(face.Render());
}

// The 4 × 3 grid of a 66 × 54 face spans x in −33..33 and y in −27..27 around the origin. u and v
// grow linearly from uMin and vMin at the left and bottom edges, so a vertex at x = 0 has u
// halfway between uMin and uMax. Every vertex starts opaque black with its normal along −z.
TEST(TTaloFace1, GridCoversThePictureWindow) {
    TFaceFixture f;
    TTaloFace1 face(f.dx8.get(), f.texture.get(), 66, 54, 4, 3, false, false, false);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const TkvVertex& v : face.Vertices) {
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
        EXPECT_EQ(v.color, 0xFF000000u);
        EXPECT_EQ(v.nz, -1.0f);
        // Position and texture coordinate belong together: the bottom-left corner is vMin.
        EXPECT_NEAR(v.u, f.texture->uMin + (v.x + 33) / 66 * (f.texture->uMax - f.texture->uMin),
                    1e-5f);
        EXPECT_NEAR(v.v, f.texture->vMin + (v.y + 27) / 54 * (f.texture->vMax - f.texture->vMin),
                    1e-5f);
    }
    EXPECT_FLOAT_EQ(minX, -33);
    EXPECT_FLOAT_EQ(maxX, 33);
    EXPECT_FLOAT_EQ(minY, -27);
    EXPECT_FLOAT_EQ(maxY, 27);
}

// In a 3-column grid, cell (1, 1) starts at vertex 6 × (1 + 1 × 3) = 24 and owns triangles 8 and
// 9, since cells take two triangles each in order. With the diagonal flag the cell is split along
// (1,1)–(2,2); without it, along (1,2)–(2,1).
TEST(TTaloFace1, TheTwoTriangulationsOfACell) {
    auto dx8 = MakeRecordingDx8();
    const struct {
        bool diagonal;
        int corners[6][2]; // grid column, row of the six vertices of cell (1, 1)
    } cases[] = {
        {true, {{1, 1}, {1, 2}, {2, 2}, {1, 1}, {2, 2}, {2, 1}}},
        {false, {{1, 1}, {1, 2}, {2, 1}, {1, 2}, {2, 2}, {2, 1}}},
    };
    for (const auto& c : cases) {
        TTaloFace1 face(dx8.get(), nullptr, 30, 30, 3, 3, false, c.diagonal, false);
        const size_t first = 6 * (1 + 1 * 3);
        for (size_t k = 0; k < 6; ++k) {
            const TTaloRestVertex& rest = face.Rest[first + k];
            EXPECT_EQ(rest.GridColumn, c.corners[k][0]) << c.diagonal << " corner " << k;
            EXPECT_EQ(rest.GridRow, c.corners[k][1]) << c.diagonal << " corner " << k;
            EXPECT_EQ(rest.CellColumn, 1);
            EXPECT_EQ(rest.CellRow, 1);
            EXPECT_EQ(rest.Triangle, int(8 + k / 3));
        }
    }
}

// Back vertices fill the second half of Rest. FirstUse of every vertex points at a front vertex of
// the same grid point, at or before its own index. A 5 × 4 grid therefore has exactly (5 + 1) × (4
// + 1) = 30 distinct points, and back normals face +z.
TEST(TTaloFace1, BackVerticesShareTheirPointWithAnEarlierFrontVertex) {
    auto dx8 = MakeRecordingDx8();
    TTaloFace1 face(dx8.get(), nullptr, 66, 54, 5, 4, true, true, false);
    const size_t half = face.Rest.size() / 2;
    std::set<std::pair<int, int>> points;
    for (size_t i = 0; i < face.Rest.size(); ++i) {
        const TTaloRestVertex& rest = face.Rest[i];
        EXPECT_EQ(rest.Back, i >= half);
        ASSERT_GE(rest.FirstUse, 0);
        ASSERT_LE(size_t(rest.FirstUse), i);
        const TTaloRestVertex& first = face.Rest[size_t(rest.FirstUse)];
        EXPECT_FALSE(first.Back);
        EXPECT_EQ(first.GridColumn, rest.GridColumn);
        EXPECT_EQ(first.GridRow, rest.GridRow);
        EXPECT_EQ(face.Vertices[i].nz, rest.Back ? 1.0f : -1.0f);
        points.insert({rest.GridColumn, rest.GridRow});
    }
    EXPECT_EQ(points.size(), size_t(6 * 5));
    // The back copy of a triangle runs the other way: first and third corners exchanged.
    for (size_t k : {0u, 3u}) {
        // Back triangle k sits at half + k in the same order as the front: its first corner takes
        // the front third corner's column, and its third corner the front first corner's row.
        EXPECT_EQ(face.Rest[half + k].GridColumn, face.Rest[k + 2].GridColumn);
        EXPECT_EQ(face.Rest[half + k + 2].GridRow, face.Rest[k].GridRow);
    }
}

// WalkGrid calls the callback once per grid point, (6 + 1) × (5 + 1) = 42 times, and every front
// vertex gets the result for its point. The matching back vertex at half + i gets the same result
// with nx and nz negated, so it faces the other way.
TEST(TTaloFace1, WalkerComputesEachPointOnceAndMirrorsBackNormals) {
    auto dx8 = MakeRecordingDx8();
    TTaloFace1 face(dx8.get(), nullptr, 66, 54, 6, 5, true, false, false);
    int calls = 0;
    TaloFace1::WalkGrid(face, [&](const TTaloRestVertex& rest, TkvVertex& v) {
        ++calls;
        v = rest.Vertex;
        v.z = rest.Vertex.x * 0.5f; // a tilt with a slanted normal
        v.nx = 0.3f, v.ny = -0.2f, v.nz = -0.9f;
    });
    EXPECT_EQ(calls, 7 * 6);
    const size_t half = face.Vertices.size() / 2;
    for (size_t i = 0; i < half; ++i) {
        const TkvVertex &front = face.Vertices[i], &back = face.Vertices[half + i];
        EXPECT_FLOAT_EQ(front.z, front.x * 0.5f);
        EXPECT_FLOAT_EQ(front.nx, 0.3f);
        EXPECT_FLOAT_EQ(front.nz, -0.9f);
        EXPECT_FLOAT_EQ(back.nz, 0.9f);
        EXPECT_FLOAT_EQ(back.nx, -0.3f);
    }
}

// A 40 × 30 two-sided face has 40 × 30 × 2 × 2 = 4800 triangles, drawn as 48 calls of 100 with a
// 36-byte vertex stride, all on the picture's texture. A 7 × 9 one-sided face has 126 triangles,
// so the second of its two calls draws the remaining 26.
TEST(TTaloFace1, DrawIsBatchedAndKeepsTheOneShotMatrix) {
    TFaceFixture f;
    TTaloFace1 face(f.dx8.get(), f.texture.get(), 66, 54, 40, 30, true, false, false);
    D3DXMATRIX oneShot;
    D3DXMatrixTranslation(&oneShot, 1, 2, 3);
    face.OneShotWorld = &oneShot;
    // Render states are set before Forget, so the recorded draws are those of Draw alone.
    ASSERT_TRUE(face.SetRenderStates());
    Recorder(*f.dx8).Forget();
    ASSERT_TRUE(face.Draw());
    const auto& draws = Recorder(*f.dx8).Draws();
    ASSERT_EQ(draws.size(), 48u); // 4800 triangles, 100 a call
    for (const auto& draw : draws) {
        EXPECT_EQ(draw.PrimitiveCount, 100u);
        EXPECT_EQ(draw.Stride, 36u);
        EXPECT_EQ(draw.State.Texture, f.texture->Texture.get());
    }
    EXPECT_EQ(face.OneShotWorld, &oneShot); // the engine drops it

    TTaloFace1 small(f.dx8.get(), f.texture.get(), 66, 54, 7, 9, false, false, false);
    Recorder(*f.dx8).Forget();
    ASSERT_TRUE(small.Draw());
    ASSERT_EQ(Recorder(*f.dx8).Draws().size(), 2u); // 126 triangles: 100 and 26
    EXPECT_EQ(Recorder(*f.dx8).Draws()[1].PrimitiveCount, 26u);
}

// Render's pipeline state carries lighting with specular on, a light with direction (0.7, −0.5,
// 0.4), alpha test and source-alpha blending, and a material whose emissive red is its diffuse red
// divided by 1.5. The camera puts the far plane at depth 200. The projection's y-to-x scale ratio,
// 1.2222, equals the face's width-to-height ratio 66 / 54.
TEST(TTaloFace1, RenderStatesCameraLightAndMaterial) {
    TFaceFixture f;
    TaloPublic::FillRandomTable(7);
    TTaloFace1 face(f.dx8.get(), f.texture.get(), 66, 54, 2, 2, false, false, false);
    // SetWorld's third argument is the z move, which shows up as the world matrix's m[3][2] =
    // 65.34 in the draw's state.
    ASSERT_TRUE(face.SetWorld(0, 0, 65.34f, 0, 0, 0));
    Recorder(*f.dx8).Forget();
    ASSERT_TRUE(face.Render());
    const TkvPipelineState& s = Recorder(*f.dx8).Draws().at(0).State;
    EXPECT_EQ(s.FVF, 0x152u);
    EXPECT_EQ(s.TSS(D3DTSS_COLOROP), DWORD(D3DTOP_SELECTARG1));
    EXPECT_EQ(s.TSS(D3DTSS_COLORARG1), D3DTA_TEXTURE);
    EXPECT_EQ(s.TSS(D3DTSS_ALPHAOP), DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(s.TSS(D3DTSS_MAGFILTER), DWORD(D3DTEXF_LINEAR));
    EXPECT_EQ(s.RS(D3DRS_LIGHTING), 1u);
    EXPECT_EQ(s.RS(D3DRS_SPECULARENABLE), 1u);
    EXPECT_EQ(s.RS(D3DRS_AMBIENT), 0x00202020u);
    EXPECT_EQ(s.RS(D3DRS_CULLMODE), DWORD(D3DCULL_CCW));
    EXPECT_EQ(s.RS(D3DRS_ALPHAREF), 1u);
    EXPECT_EQ(s.RS(D3DRS_ALPHAFUNC), DWORD(D3DCMP_GREATEREQUAL));
    EXPECT_EQ(s.RS(D3DRS_ALPHATESTENABLE), 1u);
    EXPECT_EQ(s.RS(D3DRS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(s.RS(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
    EXPECT_EQ(s.RS(D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCALPHA));
    EXPECT_TRUE(s.LightEnabled);
    EXPECT_EQ(s.Light.Direction, (D3DVECTOR{0.7f, -0.5f, 0.4f}));
    EXPECT_EQ(s.Material.Specular, (D3DCOLORVALUE{0.8f, 0.8f, 0.8f, 1.0f}));
    EXPECT_EQ(s.Material.Power, 40.0f);
    EXPECT_EQ(s.Material.Ambient, s.Material.Diffuse);
    EXPECT_FLOAT_EQ(s.Material.Emissive.r, s.Material.Diffuse.r / 1.5f);
    EXPECT_EQ(s.World.m[3][2], 65.34f);
    // The camera: a point at the far plane's depth 200 on the axis lands at clip depth 1.
    D3DXVECTOR4 clip;
    const D3DXVECTOR3 far{0, 0, 200};
    D3DXMATRIX viewProjection;
    D3DXMatrixMultiply(&viewProjection, &s.View, &s.Projection);
    D3DXVec3Transform(&clip, &far, &viewProjection);
    EXPECT_NEAR(clip.z / clip.w, 1.0f, 1e-4f);
    EXPECT_NEAR(s.Projection.m[1][1] / s.Projection.m[0][0], 1.2222222f, 1e-5f);
}

// SetWorld takes the move first and the three turn angles after it, the third one about z; World
// applies the turn before the move.
TEST(TTaloFace1, SetWorldRotatesThenMoves) {
    auto dx8 = MakeRecordingDx8();
    TTaloFace1 face(dx8.get(), nullptr, 10, 10, 1, 1, false, false, false);
    const float half = 3.14159265f / 2;
    ASSERT_TRUE(face.SetWorld(1, 2, 3, 0, 0, half));
    D3DXVECTOR4 out;
    const D3DXVECTOR3 p{1, 0, 0};
    D3DXVec3Transform(&out, &p, &face.World);
    EXPECT_NEAR(out.x, 1, 1e-5f); // (1, 0, 0) turned a quarter about z is (0, 1, 0), then moved
    EXPECT_NEAR(out.y, 3, 1e-5f);
    EXPECT_NEAR(out.z, 3, 1e-5f);
}

// For every tested pattern and grid (down to 1 × 1), one- or two-sided, per cell or not, CellAlpha
// leaves every vertex opaque black at progress 0 and fully transparent black, colour 0, at 1.
TEST(TaloFace1, CellAlphaWholeAtZeroGoneAtOne) {
    auto dx8 = MakeRecordingDx8();
    TaloPublic::FillRandomTable(3);
    const struct {
        int columns, rows;
        bool twoSided;
    } grids[] = {{20, 15, false}, {3, 12, true}, {1, 1, true}};
    for (const auto& g : grids)
        for (int pattern : {0, 3, 4, 7, 8, 9, 11, 13})
            for (bool perCell : {false, true}) {
                TTaloFace1 face(dx8.get(), nullptr, 66, 54, g.columns, g.rows, g.twoSided, false,
                                false);
                // The same face serves progress 0 and then 1, so the second call must overwrite
                // every colour the first call set.
                for (float p : {0.0f, 1.0f}) {
                    TaloFace1::CellAlpha(face, pattern, 2, perCell, p);
                    for (const TkvVertex& v : face.Vertices)
                        ASSERT_EQ(v.color, p == 0 ? 0xFF000000u : 0u)
                            << g.columns << "x" << g.rows << " pattern " << pattern << " cell "
                            << perCell;
                }
            }
}

// With pattern 2 per cell at 0.5, all six front vertices of a cell share one colour, and the back
// vertices at the same offset past half carry it too. At least two cells must differ, so the fade
// is not uniform.
TEST(TaloFace1, MosaicFadeTreatsBothSidesOfACellAlike) {
    auto dx8 = MakeRecordingDx8();
    TTaloFace1 face(dx8.get(), nullptr, 66, 54, 4, 3, true, false, false);
    TaloFace1::CellAlpha(face, 2, 1, true, 0.5f);
    const size_t half = face.Vertices.size() / 2;
    std::set<D3DCOLOR> levels;
    for (int cell = 0; cell < 12; ++cell)
        for (size_t k = 0; k < 6; ++k) {
            const D3DCOLOR front = face.Vertices[size_t(cell) * 6 + k].color;
            EXPECT_EQ(front, face.Vertices[size_t(cell) * 6].color);
            EXPECT_EQ(face.Vertices[half + size_t(cell) * 6 + k].color, front);
            levels.insert(front);
        }
    EXPECT_GE(levels.size(), 2u);
}

// At progress 0 TileMatrix is a plain move by the depth, (0, 0, 66), whatever the angle (−π/2 or
// 2π), axis, end point or easing.
TEST(TaloFace1, TileMatrixAtRestIsTheDepthAlone) {
    const D3DXVECTOR3 start{-10, 5, 0};
    const struct {
        float angle;
        D3DXVECTOR3 axis, end;
        int easing;
    } tiles[] = {
        {-1.5707964f, {1, 1, 1}, {0, -20, -3}, TaloFace1::easeLinear},
        {0, {0, 0, 1}, {-120, 75, 154}, TaloFace1::easeSquare},
        {6.2831855f, {0, 0, 1}, {-10, 5, 154}, TaloFace1::easeRoot},
        {6.2831855f, {0, 0, 1}, {-10, 5, 154}, TaloFace1::easeSine},
    };
    for (const auto& t : tiles) {
        const D3DXMATRIX m = TaloFace1::TileMatrix(0, t.angle, t.axis, start, t.end, t.easing, 66);
        D3DXMATRIX expected;
        D3DXMatrixTranslation(&expected, 0, 0, 66);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(m.m[i][j], expected.m[i][j], 1e-5f);
    }
    // At the end, the pivot's depth moves the cell by twice its z plus the depth.
    const D3DXMATRIX end = TaloFace1::TileMatrix(1, 0, {0, 0, 1}, start, {3, 4, 10}, 4, 66);
    // With end z 10 and depth 66 this is 2 × 10 + 66 = 86.
    EXPECT_NEAR(end.m[3][2], 86, 1e-4f);
}

// RenderTiles draws each of the 12 cells of a 4 × 3 grid in its own call of 2 triangles with its
// own world matrix. The first cell is at rest at z = 66; the last is at 2 × 154 + 66 = 374.
TEST(TaloFace1, DrawTilesDrawsEveryCellWithItsOwnMatrix) {
    TFaceFixture f;
    TTaloFace1 face(f.dx8.get(), f.texture.get(), 66, 54, 4, 3, false, false, false);
    Recorder(*f.dx8).Forget();
    ASSERT_TRUE(face.RenderTiles(3, 2, 2, 0.5f, 66));
    const auto& draws = Recorder(*f.dx8).Draws();
    ASSERT_EQ(draws.size(), 12u);
    // The sweep is 1 before a cell's turn and 0 after it: at 0.5 of a row sweep from the bottom
    // the first cell is through (at rest), the last one still has its full value.
    EXPECT_NEAR(draws[0].State.World.m[3][2], 66, 1e-4f);
    EXPECT_NEAR(draws[11].State.World.m[3][2], 2 * 154 + 66, 1e-3f);
    for (const auto& draw : draws)
        EXPECT_EQ(draw.PrimitiveCount, 2u);
}

} // namespace
