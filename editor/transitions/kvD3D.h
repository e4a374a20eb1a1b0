// The geometry container of the transition engines: fixed-capacity triangle lists of
// transition vertices drawn from memory in one call, with operations that add vertices,
// triangles and quads, move single corners later (the engines move corners every frame) and
// compute flat normals; a builder that collects vertices before the group exists; and the
// record pairing a group with its texture.
#pragma once

#include "kvD3D8.h"

#include <memory>
#include <vector>

class TkvDx8;

// The transition vertex, format 0x152: position, normal, diffuse colour, one texture coordinate.
struct TkvVertex {
    float x = 0, y = 0, z = 0;
    float nx = 0, ny = 0, nz = 0;
    D3DCOLOR color = 0;
    float u = 0, v = 0;
};
static_assert(sizeof(TkvVertex) == 36);

// Field masks of SetVertex.
constexpr unsigned kvSetX = 0x10000000, kvSetY = 0x1000000, kvSetZ = 0x100000, kvSetNX = 0x10000,
                   kvSetNY = 0x1000, kvSetNZ = 0x100, kvSetU = 0x10, kvSetV = 0x1;
// Masks of SetQuadCorner.
constexpr unsigned kvCornerPosition = 1, kvCornerNormal = 2;

class TkvTriangleGroup {
public:
    // Opaque green; the colour channels do not show where the texture stage selects the
    // texture colour.
    static constexpr D3DCOLOR VertexColor = 0xFF00FF00;

    TkvTriangleGroup(TkvDx8* dx8, int triangleCapacity);

    // Empties the group and sizes it for n triangles (vertex slots zeroed).
    void SetCapacity(int triangles);
    // Each add is ignored once the group is full.
    void AddVertex(float x, float y, float z, float nx, float ny, float nz, float u, float v);
    void AddVertexRecord(const TkvVertex& vertex);
    void AddTriangle(const TkvVertex& v1, const TkvVertex& v2, const TkvVertex& v3);
    // Two triangles (V1, V2, V3) and (V1, V3, V4).
    void AddQuad(const TkvVertex& v1, const TkvVertex& v2, const TkvVertex& v3,
                 const TkvVertex& v4);
    // Corners given as position and texture coordinate; the face normal goes to all three.
    void AddTriangleAutoNormal(float x1, float y1, float z1, float u1, float v1, float x2, float y2,
                               float z2, float u2, float v2, float x3, float y3, float z3, float u3,
                               float v3);
    void AddQuadAutoNormal(float x1, float y1, float z1, float u1, float v1, float x2, float y2,
                           float z2, float u2, float v2, float x3, float y3, float z3, float u3,
                           float v3, float x4, float y4, float z4, float u4, float v4);

    // Overwrites the fields the mask selects (kvSetX ... kvSetV); other indices are ignored.
    void SetVertex(int index, unsigned mask, float x, float y, float z, float nx, float ny,
                   float nz, float u, float v);
    void SetTriangleVertex(int triangle, int corner, unsigned mask, float x, float y, float z,
                           float nx, float ny, float nz, float u, float v);
    // Moves corner 0 to 3 of quad q everywhere it is stored (corners 0 and 2 twice).
    void SetQuadCorner(int quad, int corner, unsigned mask, float x, float y, float z, float nx,
                       float ny, float nz);
    void SetQuadCornerFields(int quad, int corner, unsigned mask, float x, float y, float z,
                             float nx, float ny, float nz, float u, float v);

    // Gives every vertex slot the alpha `alpha`, its colour channels kept.
    void SetAlpha(uint8_t alpha);

    // One triangle-list draw of the whole capacity, only while the holder is inside a scene.
    // The caller sets the texture and the states before.
    bool Draw();

    int TriangleCapacity() const { return triangleCapacity_; }
    int VertexCapacity() const { return vertexCapacity_; }
    int VertexCount() const { return vertexCount_; }
    const std::vector<TkvVertex>& Vertices() const { return vertices_; }

private:
    TkvDx8* dx8_; // not owned
    std::vector<TkvVertex> vertices_;
    int triangleCapacity_ = 0, vertexCapacity_ = 0, vertexCount_ = 0;
};

class TkvTriangleGroupBuilder {
public:
    static constexpr D3DCOLOR VertexColor = 0xFF000000;

    TkvTriangleGroupBuilder(TkvDx8* dx8, int sides1, int sides2, int sides3, int vertexCapacity);
    // Resizes the lists and empties the builder, so it can collect the next group.
    void SetSizes(int sides1, int sides2, int sides3, int vertexCapacity);
    void AddVertex(float x, float y, float z, float nx, float ny, float nz, float u, float v);
    void AddTriangle(const TkvVertex& v1, const TkvVertex& v2, const TkvVertex& v3);
    void AddQuad(const TkvVertex& v1, const TkvVertex& v2, const TkvVertex& v3,
                 const TkvVertex& v4);
    // A group of capacity div 3 triangles holding the first slots, filled or not.
    std::unique_ptr<TkvTriangleGroup> Build() const;

    int VertexCount() const { return vertexCount_; }

private:
    TkvDx8* dx8_;
    // Side lists sized by the caller; kept for the engines that size them, read by no one.
    std::vector<int32_t> sides1_, sides2_, sides3_;
    std::vector<TkvVertex> vertices_;
    int vertexCount_ = 0;
};

// A group and the texture it is drawn with; the window and texel fields are filled by the
// engines that need them.
struct TkvGroup {
    std::unique_ptr<TkvTriangleGroup> Group;
    LPDIRECT3DTEXTURE8 Texture;
    float uMin = 0, uMax = 0, vMin = 0, vMax = 0, uCenter = 0, vCenter = 0;
    int texelUMin = 0, texelUMax = 0, texelVMin = 0, texelVMax = 0, texelUCenter = 0,
        texelVCenter = 0;
    int textureWidth = 0, textureHeight = 0;
};

namespace kvD3D {

D3DVECTOR MakeVector(float x, float y, float z);
// n = (p1 − p3) × (p2 − p3). Longer than 0.01: the outputs become n normalised; otherwise they
// keep their values. `vector` always receives the outputs as they then stand.
void FaceNormal(float& nx, float& ny, float& nz, const D3DVECTOR& p1, const D3DVECTOR& p2,
                const D3DVECTOR& p3, D3DVECTOR& vector);
// The camera the transitions and decorations look through: from (0, 0, eyeZ) at the origin,
// y up, a quarter turn of vertical view at `aspect` between the near and far planes. Both
// transforms are set; true when the device took both.
bool SetFrontCamera(IDirect3DDevice8& device, float eyeZ, float aspect, float nearZ, float farZ);

// What texture stage 0 computes: the alpha operation on its two arguments, the colour operation
// on its first.
struct TStageZero {
    DWORD AlphaOp, Alpha1, Alpha2, ColorOp, Color1;
};
// Sets stage 0 to filter linearly both ways and compute `stage`; true when the device took
// every state.
bool SetStageZero(IDirect3DDevice8& device, const TStageZero& stage);

} // namespace kvD3D
