/*
 * Fills and draws fixed-size triangle lists of transition vertices. A TkvTriangleGroup owns a
 * vector of three slots per triangle; adds fill it in order from a running count and stop at
 * capacity, while the Set methods rewrite slots in place by index, so an engine can build a mesh
 * once, move its corners every frame and then have Draw send every slot in one call from memory.
 * TkvTriangleGroupBuilder collects vertices in a list of its own, and Build copies them into a new
 * group. kvD3D holds the face-normal arithmetic and two device setups: the look-at camera and
 * texture stage 0.
 */
#include "kvD3D.h"

#include "kvD3DX.h"
#include "kvDx8.h"

#include <algorithm>
#include <glm/glm.hpp>

namespace {

// Arguments come in the order callers write them, texture coordinate last, but the braces follow
// the struct's field order, where the colour sits between the normal and u, v.
TkvVertex Vertex(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                 D3DCOLOR color) {
    return {x, y, z, nx, ny, nz, color, u, v};
}

} // namespace

// ---- TkvTriangleGroup ----

TkvTriangleGroup::TkvTriangleGroup(TkvDx8* dx8, int triangleCapacity) : dx8_(dx8) {
    SetCapacity(triangleCapacity);
}

void TkvTriangleGroup::SetCapacity(int triangles) {
    // Negative counts become 0, which gives an empty group that Draw refuses to draw. Example: 4
    // triangles give 12 zeroed slots and a count of 0.
    triangleCapacity_ = std::max(triangles, 0);
    vertexCapacity_ = 3 * triangleCapacity_;
    vertexCount_ = 0;
    // Slots never filled stay zero and draw as degenerate triangles.
    vertices_.assign(size_t(vertexCapacity_), TkvVertex{});
}

void TkvTriangleGroup::AddVertex(float x, float y, float z, float nx, float ny, float nz, float u,
                                 float v) {
    // Once the count reaches the capacity, further adds are dropped without notice, so the index
    // below always stays in range.
    if (vertexCount_ >= vertexCapacity_) return;
    // Every added vertex takes the group's own colour, so the colour of a record passed in is not
    // used.
    vertices_[size_t(vertexCount_++)] = Vertex(x, y, z, nx, ny, nz, u, v, VertexColor);
}

void TkvTriangleGroup::AddVertexRecord(const TkvVertex& p) {
    AddVertex(p.x, p.y, p.z, p.nx, p.ny, p.nz, p.u, p.v);
}

void TkvTriangleGroup::AddTriangle(const TkvVertex& v1, const TkvVertex& v2, const TkvVertex& v3) {
    AddVertexRecord(v1);
    AddVertexRecord(v2);
    AddVertexRecord(v3);
}

void TkvTriangleGroup::AddQuad(const TkvVertex& v1, const TkvVertex& v2, const TkvVertex& v3,
                               const TkvVertex& v4) {
    // Both triangles share V1 and V3, so a quad takes six slots in the order V1 V2 V3 V1 V3 V4,
    // which is the layout kCornerSlots relies on.
    AddTriangle(v1, v2, v3);
    AddTriangle(v1, v3, v4);
}

void TkvTriangleGroup::AddTriangleAutoNormal(float x1, float y1, float z1, float u1, float v1,
                                             float x2, float y2, float z2, float u2, float v2,
                                             float x3, float y3, float z3, float u3, float v3) {
    // Degenerate corners give no normal; they face the camera then.
    float nx = 0, ny = 0, nz = -1;
    D3DVECTOR normal;
    // FaceNormal overwrites nx, ny, nz only when the cross product is long enough; for a collapsed
    // triangle the (0, 0, -1) set above stays. Example: corners (1,0,0), (0,1,0), (0,0,0) give
    // (1,0,0)×(0,1,0) = (0,0,1) of length 1, so all three vertices get (0,0,1).
    kvD3D::FaceNormal(nx, ny, nz, kvD3D::MakeVector(x1, y1, z1), kvD3D::MakeVector(x2, y2, z2),
                      kvD3D::MakeVector(x3, y3, z3), normal);
    AddVertex(x1, y1, z1, nx, ny, nz, u1, v1);
    AddVertex(x2, y2, z2, nx, ny, nz, u2, v2);
    AddVertex(x3, y3, z3, nx, ny, nz, u3, v3);
}

void TkvTriangleGroup::AddQuadAutoNormal(float x1, float y1, float z1, float u1, float v1, float x2,
                                         float y2, float z2, float u2, float v2, float x3, float y3,
                                         float z3, float u3, float v3, float x4, float y4, float z4,
                                         float u4, float v4) {
    AddTriangleAutoNormal(x1, y1, z1, u1, v1, x2, y2, z2, u2, v2, x3, y3, z3, u3, v3);
    // Each half computes its own normal, so a quad whose corners are not in one plane gets two
    // different flat normals.
    AddTriangleAutoNormal(x1, y1, z1, u1, v1, x3, y3, z3, u3, v3, x4, y4, z4, u4, v4);
}

void TkvTriangleGroup::SetAlpha(uint8_t alpha) {
    // Walks every slot, filled or not, and keeps the low 24 bits. Example: alpha 0x80 on the group
    // colour 0xFF00FF00 gives 0x8000FF00.
    for (TkvVertex& vertex : vertices_)
        vertex.color = (vertex.color & 0x00FFFFFF) | D3DCOLOR(alpha) << 24;
}

void TkvTriangleGroup::SetVertex(int index, unsigned mask, float x, float y, float z, float nx,
                                 float ny, float nz, float u, float v) {
    // The index is checked against the capacity, not the count, so slots not yet added can be
    // written too.
    if (index < 0 || index >= vertexCapacity_) return;
    TkvVertex& p = vertices_[size_t(index)];
    if (mask & kvSetX) p.x = x;
    if (mask & kvSetY) p.y = y;
    if (mask & kvSetZ) p.z = z;
    if (mask & kvSetNX) p.nx = nx;
    if (mask & kvSetNY) p.ny = ny;
    if (mask & kvSetNZ) p.nz = nz;
    if (mask & kvSetU) p.u = u;
    if (mask & kvSetV) p.v = v;
}

void TkvTriangleGroup::SetTriangleVertex(int triangle, int corner, unsigned mask, float x, float y,
                                         float z, float nx, float ny, float nz, float u, float v) {
    // Triangle t starts at slot 3t; corner is not held to 0–2, because only the resulting index is
    // checked. Example: triangle 1, corner 2 is slot 5.
    SetVertex(3 * triangle + corner, mask, x, y, z, nx, ny, nz, u, v);
}

namespace {

// Where corner 0 to 3 of a quad lies among its six vertices V1, V2, V3, V1, V3, V4; -1 ends.
constexpr int kCornerSlots[4][2] = {{0, 3}, {1, -1}, {2, 4}, {5, -1}};

} // namespace

void TkvTriangleGroup::SetQuadCorner(int quad, int corner, unsigned mask, float x, float y, float z,
                                     float nx, float ny, float nz) {
    if (corner < 0 || corner > 3) return;
    // Example: quad 2, corner 2 writes slots 12 + 2 = 14 and 12 + 4 = 16, while corner 1 writes
    // only slot 13.
    for (int slot : kCornerSlots[corner]) {
        if (slot < 0) break;
        int index = 6 * quad + slot;
        // Each stored copy is checked on its own, so a corner partly past the capacity still has
        // its in-range copy written.
        if (index < 0 || index >= vertexCapacity_) continue;
        TkvVertex& p = vertices_[size_t(index)];
        // This mask takes kvCornerPosition and kvCornerNormal rather than the per-field kvSet
        // masks, and the texture coordinates are left as they are.
        if (mask & kvCornerPosition) p.x = x, p.y = y, p.z = z;
        if (mask & kvCornerNormal) p.nx = nx, p.ny = ny, p.nz = nz;
    }
}

void TkvTriangleGroup::SetQuadCornerFields(int quad, int corner, unsigned mask, float x, float y,
                                           float z, float nx, float ny, float nz, float u,
                                           float v) {
    if (corner < 0 || corner > 3) return;
    for (int slot : kCornerSlots[corner]) {
        if (slot < 0) break;
        // This form takes the per-field kvSet masks through SetVertex, which also does the range
        // check.
        SetVertex(6 * quad + slot, mask, x, y, z, nx, ny, nz, u, v);
    }
}

bool TkvTriangleGroup::Draw() {
    // Needs a positive capacity, a holder, a device and an open scene; if any is missing, the
    // result is false and the device is not touched.
    if (triangleCapacity_ <= 0 || !dx8_ || !dx8_->InScene || !dx8_->Device) return false;
    // The primitive count is the capacity, not the filled count; the stride is the 36-byte vertex.
    return SUCCEEDED(dx8_->Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(triangleCapacity_),
                                                   vertices_.data(), sizeof(TkvVertex)));
}

// ---- TkvTriangleGroupBuilder ----

TkvTriangleGroupBuilder::TkvTriangleGroupBuilder(TkvDx8* dx8, int sides1, int sides2, int sides3,
                                                 int vertexCapacity)
    : dx8_(dx8) {
    SetSizes(sides1, sides2, sides3, vertexCapacity);
}

void TkvTriangleGroupBuilder::SetSizes(int sides1, int sides2, int sides3, int vertexCapacity) {
    // Negative sizes clamp to 0, as the group's capacity does.
    sides1_.assign(size_t(std::max(sides1, 0)), 0);
    sides2_.assign(size_t(std::max(sides2, 0)), 0);
    sides3_.assign(size_t(std::max(sides3, 0)), 0);
    vertices_.assign(size_t(std::max(vertexCapacity, 0)), TkvVertex{});
    vertexCount_ = 0;
}

void TkvTriangleGroupBuilder::AddVertex(float x, float y, float z, float nx, float ny, float nz,
                                        float u, float v) {
    // The capacity is the vector's size as SetSizes left it, and adds past it are dropped.
    if (vertexCount_ >= int(vertices_.size())) return;
    vertices_[size_t(vertexCount_++)] = Vertex(x, y, z, nx, ny, nz, u, v, VertexColor);
}

void TkvTriangleGroupBuilder::AddTriangle(const TkvVertex& v1, const TkvVertex& v2,
                                          const TkvVertex& v3) {
    for (const TkvVertex* p : {&v1, &v2, &v3})
        AddVertex(p->x, p->y, p->z, p->nx, p->ny, p->nz, p->u, p->v);
}

void TkvTriangleGroupBuilder::AddQuad(const TkvVertex& v1, const TkvVertex& v2, const TkvVertex& v3,
                                      const TkvVertex& v4) {
    AddTriangle(v1, v2, v3);
    AddTriangle(v1, v3, v4);
}

std::unique_ptr<TkvTriangleGroup> TkvTriangleGroupBuilder::Build() const {
    // Integer division drops a trailing partial triangle: a capacity of 10 gives 3 triangles, and
    // slot 9 is not copied.
    const int triangles = int(vertices_.size()) / 3;
    auto group = std::make_unique<TkvTriangleGroup>(dx8_, triangles);
    for (int i = 0; i < 3 * triangles; ++i)
        group->AddVertexRecord(vertices_[size_t(i)]);
    return group;
}

// ---- kvD3D ----

D3DVECTOR kvD3D::MakeVector(float x, float y, float z) {
    return {x, y, z};
}

void kvD3D::FaceNormal(float& nx, float& ny, float& nz, const D3DVECTOR& p1, const D3DVECTOR& p2,
                       const D3DVECTOR& p3, D3DVECTOR& vector) {
    const glm::vec3 a(p1.x, p1.y, p1.z), b(p2.x, p2.y, p2.z), c(p3.x, p3.y, p3.z);
    // The cross product's length is twice the triangle's area, so the 0.01 test rejects triangles
    // smaller than 0.005 in area.
    const glm::vec3 n = glm::cross(a - c, b - c);
    const float length = glm::length(n);
    if (length > 0.01f) {
        nx = n.x / length;
        ny = n.y / length;
        nz = n.z / length;
    }
    vector = {nx, ny, nz};
}

bool kvD3D::SetFrontCamera(IDirect3DDevice8& device, float eyeZ, float aspect, float nearZ,
                           float farZ) {
    const D3DXVECTOR3 eye{0, 0, eyeZ}, at{0, 0, 0}, up{0, 1, 0};
    D3DXMATRIX view, projection;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    // The vertical field of view is π/4 radians, or 45 degrees, with the left-handed look-at and
    // projection.
    D3DXMatrixPerspectiveFovLH(&projection, 3.14159265358979f / 4, aspect, nearZ, farZ);
    // Both transforms are set even when the first one fails, and the result reports the pair.
    const bool viewSet = SUCCEEDED(device.SetTransform(D3DTS_VIEW, &view));
    const bool projectionSet = SUCCEEDED(device.SetTransform(D3DTS_PROJECTION, &projection));
    return viewSet && projectionSet;
}

bool kvD3D::SetStageZero(IDirect3DDevice8& device, const TStageZero& stage) {
    // Every state call runs in order while the array is built, so a failure does not skip the
    // later states; all_of then reports whether each one succeeded.
    const HRESULT results[] = {
        device.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR),
        device.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR),
        device.SetTextureStageState(0, D3DTSS_ALPHAOP, stage.AlphaOp),
        device.SetTextureStageState(0, D3DTSS_ALPHAARG1, stage.Alpha1),
        device.SetTextureStageState(0, D3DTSS_ALPHAARG2, stage.Alpha2),
        device.SetTextureStageState(0, D3DTSS_COLOROP, stage.ColorOp),
        device.SetTextureStageState(0, D3DTSS_COLORARG1, stage.Color1),
    };
    return std::all_of(std::begin(results), std::end(results),
                       [](HRESULT hr) { return SUCCEEDED(hr); });
}
