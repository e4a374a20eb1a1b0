// The face base of the lit, textured transition meshes (material, light, camera, world and the
// fixed drawing sequence every engine shares) and the grid face: a rectangle of columns × rows
// cells over one picture, with a rest record per vertex that the deformations start from every
// frame, the cell fades, the per-cell tile motions and the vertex walkers of the kernels.
#pragma once

#include "kvD3D.h"
#include "kvD3DX.h"

#include <cstdint>
#include <functional>
#include <vector>

class TkvDx8;
class TTaloExchangeTexture;

// The states a lit, textured picture draws with: the transition vertex format, linear
// filtering, the texture's colour, the texture's alpha times the vertex alpha (`alpha1` and
// `alpha2` name the two in either order), counter-clockwise culling, depth writes, alpha test
// from 1 and blending by source alpha; `specular` adds the light's highlight. True when the
// device took them all.
bool SetPictureStates(IDirect3DDevice8& device, bool specular, DWORD alpha1, DWORD alpha2);

class TTaloBaseFace {
public:
    // Stores the arguments only when the holder has a device; without one the face stays
    // empty and draws nothing. Descendants build their geometry in their own constructors.
    TTaloBaseFace(TkvDx8* dx8, float width, float height, bool overlay);
    virtual ~TTaloBaseFace() = default;
    TTaloBaseFace(const TTaloBaseFace&) = delete;
    TTaloBaseFace& operator=(const TTaloBaseFace&) = delete;

    // A random saturated colour for diffuse and ambient, emissive at two thirds of it,
    // specular 0.8, power 40.
    virtual void InitMaterial();
    // White directional light along (0.7, -0.5, 0.4).
    virtual void InitLight();
    // Look-at from just before the origin, 45° vertical field, SceneAspect, near 10, far 200.
    virtual bool SetCamera();
    // Rotation about x, then y, then z, then the move; the device gets the one-shot matrix
    // instead when one is set.
    virtual bool SetWorld(float x, float y, float z, float rx, float ry, float rz);
    virtual bool ApplyLight();
    virtual bool ApplyMaterial();
    virtual bool SetRenderStates();
    // The base draws two triangles of the vertex list and drops the one-shot matrix.
    virtual bool Draw();
    // Camera, material, light, states and draw, each only after the previous succeeded; the
    // caller sets the world transform before.
    virtual bool Render();
    // Draw, with the lit normals held at unit length while it runs when UnitNormals is set.
    bool DrawKeepingNormals();
    virtual void BuildGeometry() {}

    bool HasDevice() const;

    bool Built = false;
    float Width = 0, Height = 0;
    std::vector<TkvVertex> Vertices;
    int VertexCount = 0;
    D3DMATERIAL8 Material;
    D3DLIGHT8 Light;
    TkvDx8* Dx8 = nullptr; // not owned
    D3DXMATRIX World;
    // A caller's matrix used by the next draw only, then dropped.
    const D3DXMATRIX* OneShotWorld = nullptr;
    bool Overlay = false;
    // Set for the faces whose world scales their normals or whose kernel stretches them: the
    // device renormalises them (NORMALIZENORMALS) while the face draws, so the highlight keeps
    // its strength instead of turning the face white. Off again after the draw.
    bool UnitNormals = false;
};

// What the build keeps of each vertex at rest: the vertex, the grid point it stands on, the
// first vertex on that point (computed once a frame, copied to the others), its cell and
// triangle, and whether it belongs to the back side.
struct TTaloRestVertex {
    TkvVertex Vertex;
    int32_t GridColumn = 0, GridRow = 0;
    int32_t FirstUse = -1;
    int32_t CellColumn = 0, CellRow = 0;
    int32_t Triangle = 0;
    bool Back = false;
};

class TTaloFace1 : public TTaloBaseFace {
public:
    static constexpr int MaxColumns = 40, MaxRows = 30;
    // Triangles a single draw call takes at most.
    static constexpr int DrawBatch = 100;

    // Columns above 40 become 40, rows above 30 become 30, then values below 1 become 1.
    TTaloFace1(TkvDx8* dx8, TTaloExchangeTexture* texture, float width, float height, int columns,
               int rows, bool twoSided, bool diagonal, bool overlay);

    void BuildGeometry() override;
    // The texture on stage 0, then every triangle in calls of at most DrawBatch.
    bool Draw() override;
    // Camera, material, light and states, then DrawTiles.
    bool RenderTiles(int tileType, int pattern, float spread, float progress, float depth);

    int Columns = 1, Rows = 1;
    TTaloExchangeTexture* Texture = nullptr; // not owned
    bool TwoSided = false;
    std::vector<TTaloRestVertex> Rest;
    bool Diagonal = false;
};

namespace TaloFace1 {

// Writes the diffuse alpha of the grid from the sweep: per vertex from its grid point
// (smooth), or one value for the six vertices of each cell and its back twin (mosaic).
void CellAlpha(TTaloFace1& face, int pattern, float spread, bool perCell, float progress);

// Draws every cell with its own motion: turned about an axis around a moving pivot, from the
// sweep's value for the cell.
bool DrawTiles(TTaloFace1& face, int tileType, int pattern, float spread, float progress,
               float depth);

enum TEasing { easeSquare = 1, easeRoot = 2, easeSine = 3, easeLinear = 4 };

// The world matrix of one cell at t: translation (-P.x, -P.y, P.z) × rotation about the axis
// by angle × t × translation (P.x, P.y, P.z + depth), with P eased from start to end.
D3DXMATRIX TileMatrix(float t, float angle, const D3DXVECTOR3& axis, const D3DXVECTOR3& start,
                      const D3DXVECTOR3& end, int easing, float depth);
bool DrawTile(TTaloFace1& face, int column, int row, float t, float angle, const D3DXVECTOR3& axis,
              const D3DXVECTOR3& start, const D3DXVECTOR3& end, int easing, float depth);

// A kernel computes a vertex from its rest record.
using TKernel = std::function<void(const TTaloRestVertex& rest, TkvVertex& vertex)>;
// Computes each grid point once, at its first vertex, and copies it to the others; a back
// vertex's normal is the negated front normal.
void WalkGrid(TTaloFace1& face, const TKernel& kernel);
// Applies the kernel to every vertex, then negates the normals of back vertices.
void WalkEveryVertex(TTaloFace1& face, const TKernel& kernel);

// The walkers of the deformation kernels (TaloFace): each runs its kernel over the whole face
// with the face's sizes; the fold alone visits every vertex, the others each grid point once.
void PageCurl(TTaloFace1& face, int direction, float p, float radius);
void SphereWrap(TTaloFace1& face, float p);
void Twist(TTaloFace1& face, int mode, float scale, float s);
void Fold(TTaloFace1& face, bool vertical, float scale, float p);
void ConeWrap(TTaloFace1& face, float radius, float baseY, float topY, float apexY, float p);
void RevolveWrap(TTaloFace1& face, int profile, float topRadius, float bottomRadius, float p);
void TorusWrap(TTaloFace1& face, float offsetRight, float offsetLeft, float longitudeRight,
               float longitudeLeft, float latitudeTop, float latitudeBottom, float ringRadius,
               float tubeRadius, float p);
void Relief(TTaloFace1& face, int mode, float p);
void PinPush(TTaloFace1& face, int mode, int pattern, float spread, float p);
void Bend(TTaloFace1& face, bool open, bool depth, float p);
void Swing(TTaloFace1& face, int mode, float p);
void Sweep(TTaloFace1& face, bool fan, float p);

} // namespace TaloFace1
