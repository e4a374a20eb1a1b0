// TTaloExchange7: the scene transitions (family 7), small textured 3D scenes that carry the
// first picture away and bring the second in. It owns the triangle groups of the scene (group 0
// the first picture, group 1 the second, 2 and up the surfaces, each with a texture from a
// picture file), the corner records of the turning quads and the shape space of the builders;
// the kind picks a row of one scene table (builder, step, surface folders, light).
#pragma once

#include "TaloExchangeBase.h"

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class TTaloExchange7;

namespace TaloExchange7 {

// Where a corner lies about the x axis (its y, z) and about the y axis (its x, z): radius and
// angle in [0, 2π), so a step turns it with one sine and cosine.
struct TCornerPolar {
    float RadiusX = 0, AngleX = 0, RadiusY = 0, AngleY = 0;
};

// One point of the shape space with the texture coordinates that replace the computed ones
// (NoOverride keeps the computed value).
constexpr float NoOverride = 9;
struct TShapeCorner {
    float P = 0, Q = 0, R = 0;
    float u = NoOverride, v = NoOverride;
};

using TBuild = void (*)(TTaloExchange7& scene);
using TStep = void (*)(TTaloExchange7& scene, float progress);

// A kind of the family: the builder that makes the groups, the step that moves them, the
// picture folders of its surfaces (group 2 takes the first, group 3 the second, ...) and the
// direction of its light. A kind without builder draws nothing.
struct TScene {
    TBuild Build = nullptr;
    TStep Step = nullptr;
    std::array<const char*, 4> SurfaceFolders{};
    D3DVECTOR Light{};
};

constexpr int FirstKind = 1, LastKind = 35;
// The row of a kind, or null outside 1 to 35.
const TScene* SceneOf(int kind);

// (radius × cos angle, radius × sin angle).
std::pair<float, float> Polar(float angle, float radius);

// The highest number below 1025 from which "prefix1.bmp" up to "prefixN.bmp" all exist.
int CountNumberedFiles(const std::string& prefix);

} // namespace TaloExchange7

class TTaloExchange7 : public TTaloBaseExchange {
public:
    // Builds the scene of `kind` with the surface textures named by textureNames (empty or
    // missing names fall back to a random picture of the kind's folder) and sets its light.
    TTaloExchange7(TkvDx8* dx8, int kind, TTaloExchangeTexture* first, TTaloExchangeTexture* second,
                   const std::string& textureName1, const std::string& textureName2,
                   const std::string& textureName3, const std::string& textureName4, float depth,
                   float width, float height, bool overlay);

    // Runs the kind's step; false for a kind outside 1 to 35.
    bool Step(float progress) override;
    // The groups from the last to the first, each with its texture; a group without texture is
    // skipped, and a failed draw ends the drawing of this frame.
    bool Draw() override;

    // The picture file into the slot (whatever it held is released first); the slot stays
    // empty when the file cannot be loaded. Opaque black texels become transparent.
    void LoadTextureFile(const std::string& fileName, LPDIRECT3DTEXTURE8& slot);
    // A random one of "prefix1.bmp" ... "prefixN.bmp", numbered without gap (at most 1024).
    void LoadRandomTexture(const std::string& prefix, LPDIRECT3DTEXTURE8& slot);

    // ---- What the builders use ----

    // Appends a group of that capacity drawn with `texture`; returns it.
    TkvTriangleGroup& AddGroup(int triangleCapacity, const LPDIRECT3DTEXTURE8& texture = nullptr);
    TkvTriangleGroup& Group(int index) { return *Groups[size_t(index)].Group; }
    // The Direct3D texture of picture 0 or 1 (empty without picture).
    LPDIRECT3DTEXTURE8 PictureTexture(int picture) const;
    // The texture window of picture 0 or 1 as (uMin, uMax, vMin, vMax).
    std::array<float, 4> Window(int picture) const;
    // The world matrix of the step: rotation about y, then about x, then the translation.
    void SetExchangeWorld(float rotationY, float rotationX, float x, float y, float z);

    // ---- Shape space and turning quads ----

    // Object position and texture coordinates of a shape-space point. Sources: 0 the first
    // picture, 1 the second, 2 the surface; mirror 1 mirrors u, 2 mirrors v.
    void MapShapePoint(int source, int mirror, float P, float Q, float R, float& x, float& y,
                       float& z, float& u, float& v) const;
    void StoreCornerPolar(int index, float x, float y, float z);
    void AddShapeTriangle(int source, int group, int record, const TaloExchange7::TShapeCorner& p1,
                          const TaloExchange7::TShapeCorner& p2,
                          const TaloExchange7::TShapeCorner& p3);
    void AddShapeQuad(int group, int source, int record, int mirror,
                      const std::array<TaloExchange7::TShapeCorner, 4>& corners, float nx, float ny,
                      float nz);
    // facing 0: front face (normal −z); else a back face (normal +z) mirrored by that mode.
    void AddShapeRect(int source, int group, int record, int facing, float pA, float pB, float qA,
                      float qB, float R);
    // Face `type` of the box: 0 to 5 the sides, 10 to 17 the slants.
    void AddBoxFace(int source, int group, int record, int type, float x0, float x1, float y0,
                    float y1, float z0, float z1);
    void AddShapeQuadAutoNormal(int source, int group, int record, int mirror,
                                const std::array<TaloExchange7::TShapeCorner, 4>& corners);
    // Turns a corner from its record by `angle` about the x (0) or y (1) axis; normal codes
    // 0 to 3 turn the normal with it, 4 and 5 leave it.
    void RotateCorner(int group, int quad, int corner, float angle, int axis, int normalCode,
                      int record);
    void RotateQuad(int group, int quad, float angle, int axis, int normalCode, int recordQuad);
    // x and z in units of W, y in units of H; each triangle gets its own face normal.
    void AddScaledQuad(int group, const std::array<std::array<float, 5>, 4>& corners);

    std::vector<TaloExchange7::TCornerPolar> CornerPolars;
    float ShapeX0 = 0, ShapeY0 = 0, ShapeZ0 = 0;
    float ShapeSX = 1, ShapeSY = 1, ShapeSZ = 1;
    // The surface texture names of the parameter, as given.
    std::array<std::string, 4> TextureNames;
    // The random choice among numbered pictures; tests replace it.
    std::function<int(int)> RandomSource;

private:
    void LoadSurfaces(const TaloExchange7::TScene& scene);
    const TaloExchange7::TScene* scene_ = nullptr;
};
