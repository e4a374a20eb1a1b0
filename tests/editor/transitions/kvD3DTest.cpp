/*
 * Tests the triangle group that collects lit, textured vertices for one Direct3D 8 triangle-list
 * draw, the face-normal helper, and the builder that sizes a group from a slot count. A group has
 * a fixed number of triangle slots, set when it is built, and adds beyond them are dropped.
 * Setters reach slots by quad, triangle or raw index and ignore indices out of range. Drawing goes
 * through a recording device, so the tests can read back the primitive type, count, stride and
 * vertex bytes. Corner and Xs are shorthand for building a vertex and for reading back every
 * slot's x.
 */
#include "kvD3D.h"

#include "RecordingDx8.h"

#include <gtest/gtest.h>

namespace {

// Builds a vertex at (x, y, 0) with normal (0, 0, -1), 0 in the colour field and texture
// coordinates x/10 and y/10, so Corner(3, 0) has u 0.3. The tests expect the group to replace that
// colour.
TkvVertex Corner(float x, float y) {
    return {x, y, 0, 0, 0, -1, 0, x / 10, y / 10};
}

// Reads the x of every slot that Vertices() exposes, filled or not, as the trailing zeros in the
// builder test show.
std::vector<float> Xs(const TkvTriangleGroup& group) {
    std::vector<float> xs;
    for (const auto& v : group.Vertices())
        xs.push_back(v.x);
    return xs;
}

TEST(TkvTriangleGroup, QuadFillsTwoTrianglesAndAThirdIsDropped) {
    TkvTriangleGroup group(nullptr, 2);
    // A quad a, b, c, d is stored as the triangles a-b-c and a-c-d, hence the x order 1, 2, 3, 1,
    // 3, 4.
    group.AddQuad(Corner(1, 0), Corner(2, 0), Corner(3, 0), Corner(4, 0));
    EXPECT_EQ(group.VertexCount(), 6);
    EXPECT_EQ(Xs(group), (std::vector<float>{1, 2, 3, 1, 3, 4}));
    // Both triangle slots are full, so this add is dropped and neither the count nor the contents
    // change.
    group.AddTriangle(Corner(9, 0), Corner(9, 0), Corner(9, 0));
    EXPECT_EQ(group.VertexCount(), 6);
    EXPECT_EQ(Xs(group), (std::vector<float>{1, 2, 3, 1, 3, 4}));
    for (const auto& v : group.Vertices())
        EXPECT_EQ(v.color, 0xFF00FF00u);
    EXPECT_EQ(group.Vertices()[2].u, 0.3f);
    EXPECT_EQ(group.Vertices()[2].nz, -1);
}

TEST(TkvTriangleGroup, QuadCornersAreWrittenEverywhereTheyAreStored) {
    const struct {
        int quad, corner;
        std::vector<int> written;
    } cases[] = {
        {0, 0, {0, 3}}, {0, 1, {1}},    {0, 2, {2, 4}},
        {0, 3, {5}},    {1, 0, {6, 9}}, {2, 2, {}}, // beyond the capacity of two quads
        {0, 4, {}},
    };
    for (const auto& c : cases) {
        // A capacity of 4 triangles is two quads of six slots each. Corner 0 is written to slots
        // 6q and 6q+3, corner 2 to 6q+2 and 6q+4, and corners 1 and 3 once each. Quad 2 and corner
        // 4 are out of range and write nothing.
        TkvTriangleGroup group(nullptr, 4);
        group.SetQuadCorner(c.quad, c.corner, kvCornerPosition, 7, 8, 9, 1, 1, 1);
        std::vector<int> written;
        for (int i = 0; i < group.VertexCapacity(); ++i) {
            const auto& v = group.Vertices()[size_t(i)];
            if (v.x == 7) {
                written.push_back(i);
                EXPECT_EQ(v.y, 8);
                EXPECT_EQ(v.z, 9);
                EXPECT_EQ(v.nx, 0); // the normal is not asked for
            }
        }
        EXPECT_EQ(written, c.written) << c.quad << " " << c.corner;
    }
    TkvTriangleGroup group(nullptr, 2);
    // kvCornerNormal writes only the normal, so slot 4, the second copy of corner 2, gains ny but
    // keeps x at 0.
    group.SetQuadCorner(0, 2, kvCornerNormal, 7, 8, 9, 0.5f, 0.25f, -1);
    EXPECT_EQ(group.Vertices()[4].ny, 0.25f);
    EXPECT_EQ(group.Vertices()[4].x, 0);
}

TEST(TkvTriangleGroup, FieldMasksSelectFields) {
    const struct {
        unsigned mask;
        TkvVertex expected;
    } cases[] = {
        {kvSetX, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {kvSetY | kvSetNZ, {0, 2, 0, 0, 0, 6, 0, 0, 0}},
        {kvSetZ | kvSetNX | kvSetNY, {0, 0, 3, 4, 5, 0, 0, 0, 0}},
        {kvSetU | kvSetV, {0, 0, 0, 0, 0, 0, 0, 7, 8}},
    };
    for (const auto& c : cases) {
        TkvTriangleGroup group(nullptr, 2);
        // Only the fields named in the mask are written, to both slots that hold corner 0 (slots 0
        // and 3); every other field stays 0.
        group.SetQuadCornerFields(0, 0, c.mask, 1, 2, 3, 4, 5, 6, 7, 8);
        for (int index : {0, 3}) {
            const auto& v = group.Vertices()[size_t(index)];
            EXPECT_EQ(
                std::vector<float>({v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v}),
                std::vector<float>({c.expected.x, c.expected.y, c.expected.z, c.expected.nx,
                                    c.expected.ny, c.expected.nz, c.expected.u, c.expected.v}))
                << std::hex << c.mask;
        }
    }
    TkvTriangleGroup group(nullptr, 1);
    // With one triangle, slot 2 is the last one. Indices 3 and -1 are ignored, which leaves only
    // slot 2 with x 5.
    group.SetTriangleVertex(0, 2, kvSetX, 5, 0, 0, 0, 0, 0, 0, 0);
    group.SetVertex(3, kvSetX, 5, 0, 0, 0, 0, 0, 0, 0); // beyond the last vertex
    group.SetVertex(-1, kvSetX, 5, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(Xs(group), (std::vector<float>{0, 0, 5}));
}

TEST(TkvTriangleGroup, DrawsTheWholeCapacityOnlyInsideAScene) {
    auto dx8 = MakeRecordingDx8();
    TkvTriangleGroup group(dx8.get(), 3);
    group.AddQuad(Corner(1, 0), Corner(2, 0), Corner(3, 0), Corner(4, 0));
    dx8->Device->SetVertexShader(kvFVF_PosNormalDiffuseTex);
    // Draw fails outside BeginScene/EndScene and on a zero-capacity group, and the recorder then
    // logs nothing, so exactly one draw is expected.
    EXPECT_FALSE(group.Draw()); // outside a scene
    ASSERT_TRUE(dx8->BeginScene());
    ASSERT_TRUE(group.Draw());
    TkvTriangleGroup empty(dx8.get(), 0);
    EXPECT_FALSE(empty.Draw());
    dx8->EndScene();

    const auto& draws = Recorder(*dx8).Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].Type, D3DPT_TRIANGLELIST);
    // The count is the capacity of three triangles, not the two triangles filled, so the nine
    // drawn vertices include three that were never filled. The stride of 36 bytes is nine
    // four-byte fields.
    EXPECT_EQ(draws[0].PrimitiveCount, 3u);
    EXPECT_EQ(draws[0].Stride, 36u);
    ASSERT_EQ(draws[0].Vertices.size(), 9u);
    EXPECT_EQ(draws[0].Vertices[5].x, 4);
    EXPECT_EQ(draws[0].Vertices[5].diffuse, 0xFF00FF00u);
    EXPECT_EQ(draws[0].Vertices[5].v, 0);
    EXPECT_EQ(draws[0].Vertices[8].x, 0); // never filled: zero
    EXPECT_EQ(draws[0].Vertices[8].diffuse, 0u);
}

TEST(TkvTriangleGroup, AutoNormalsFaceTheCameraForClockwiseCorners) {
    TkvTriangleGroup group(nullptr, 3);
    // Clockwise as seen from the camera looking along +z.
    group.AddQuadAutoNormal(-1, -1, 0, 0, 0, -1, 1, 0, 0, 1, 1, 1, 0, 1, 1, 1, -1, 0, 1, 0);
    // The collinear triangle fills slots 6 to 8, and the test expects its normal to be (0, 0, -1)
    // as well.
    group.AddTriangleAutoNormal(0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 2, 2, 0, 0, 0); // collinear
    for (const auto& v : group.Vertices()) {
        EXPECT_FLOAT_EQ(v.nx, 0);
        EXPECT_FLOAT_EQ(v.ny, 0);
        EXPECT_FLOAT_EQ(v.nz, -1);
    }
    // Slot 2 is the corner (1, 1, 0), whose u is 1.
    EXPECT_EQ(group.Vertices()[2].u, 1);
}

TEST(kvD3D, FaceNormalLeavesTheOutputsOfDegenerateCorners) {
    float nx = 0.5f, ny = 0.5f, nz = 0.5f;
    D3DVECTOR vector;
    // All three points lie on one line, so the cross product is zero and every output keeps its
    // 0.5.
    kvD3D::FaceNormal(nx, ny, nz, kvD3D::MakeVector(0, 0, 0), kvD3D::MakeVector(1, 1, 1),
                      kvD3D::MakeVector(2, 2, 2), vector);
    EXPECT_EQ(nx, 0.5f);
    EXPECT_EQ(vector.z, 0.5f);
    // (p1 − p3) × (p2 − p3) with p3 at the origin: x × z = −y, normalised.
    kvD3D::FaceNormal(nx, ny, nz, kvD3D::MakeVector(3, 0, 0), kvD3D::MakeVector(0, 0, 2),
                      kvD3D::MakeVector(0, 0, 0), vector);
    EXPECT_FLOAT_EQ(ny, -1);
    EXPECT_FLOAT_EQ(nx, 0);
    EXPECT_FLOAT_EQ(vector.y, -1);
}

TEST(TkvTriangleGroupBuilder, BuildsCapacityDivThreeTrianglesAndCanBeReused) {
    // The last size, 8, gives 8 / 3 = 2 triangle slots, so only the first six of the seven added
    // vertices reach the group.
    TkvTriangleGroupBuilder builder(nullptr, 4, 4, 4, 8); // 8 slots: two triangles
    for (int i = 1; i <= 7; ++i)
        builder.AddVertex(float(i), 0, 0, 0, 0, -1, 0, 0);
    auto group = builder.Build();
    EXPECT_EQ(group->TriangleCapacity(), 2);
    EXPECT_EQ(Xs(*group), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    for (const auto& v : group->Vertices())
        EXPECT_EQ(v.color, 0xFF00FF00u);

    // SetSizes empties the builder. Six slots give the same two-triangle capacity, and the one
    // added triangle leaves slots 3 to 5 at zero.
    builder.SetSizes(0, 0, 0, 6);
    EXPECT_EQ(builder.VertexCount(), 0);
    builder.AddTriangle(Corner(1, 0), Corner(2, 0), Corner(3, 0));
    group = builder.Build();
    EXPECT_EQ(group->TriangleCapacity(), 2);
    EXPECT_EQ(Xs(*group), (std::vector<float>{1, 2, 3, 0, 0, 0})); // unfilled slots copied too
}

} // namespace
