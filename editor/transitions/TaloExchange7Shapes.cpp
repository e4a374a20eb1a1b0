// The shape helpers of family 7 (points of a normalized shape space mapped by the engine's
// origin and scale, box faces by type, quads that remember their corners' polar coordinates
// to be turned about an axis) and the wooden scenes built with them (kinds 18 to 22).
#include "TaloExchange7Scenes.h"

#include <cmath>
#include <iterator>

using namespace TaloExchange7;

namespace {

constexpr float Pi = 3.14159265358979f;

float WrapAngle(float angle) {
    if (angle < 0) angle += 2 * Pi;
    return angle >= 2 * Pi ? 0 : angle;
}

D3DVECTOR ShapeVector(const TShapeCorner& c) {
    return kvD3D::MakeVector(c.P, c.Q, c.R);
}

// The unit normal of three shape-space corners, (0, 0, -1) when they lie on a line.
D3DVECTOR ShapeNormal(const TShapeCorner& c1, const TShapeCorner& c2, const TShapeCorner& c3) {
    float nx = 0, ny = 0, nz = -1;
    D3DVECTOR normal;
    kvD3D::FaceNormal(nx, ny, nz, ShapeVector(c1), ShapeVector(c2), ShapeVector(c3), normal);
    return {nx, ny, nz};
}

TShapeCorner Corner(float P, float Q, float R, float u = NoOverride, float v = NoOverride) {
    return {P, Q, R, u, v};
}

// A corner of a box face: the low (0) or high (1) end of x, y and z, and its texture corner.
struct TBoxCorner {
    int X, Y, Z;
    float U, V;
};
struct TBoxFace {
    TBoxCorner Corners[4];
    float NX, NY, NZ; // the outward normal
};
// Box face types 0 to 5: left, top, right, bottom, front and back.
constexpr TBoxFace kBoxFaces[] = {
    {{{0, 0, 1, 0, 1}, {0, 1, 1, 1, 1}, {0, 1, 0, 1, 0}, {0, 0, 0, 0, 0}}, -1, 0, 0},
    {{{0, 1, 1, 0, 1}, {1, 1, 1, 1, 1}, {1, 1, 0, 1, 0}, {0, 1, 0, 0, 0}}, 0, 1, 0},
    {{{1, 1, 1, 0, 1}, {1, 0, 1, 1, 1}, {1, 0, 0, 1, 0}, {1, 1, 0, 0, 0}}, 1, 0, 0},
    {{{0, 0, 0, 0, 1}, {1, 0, 0, 1, 1}, {1, 0, 1, 1, 0}, {0, 0, 1, 0, 0}}, 0, -1, 0},
    {{{0, 0, 0, 0, 0}, {0, 1, 0, 0, 1}, {1, 1, 0, 1, 1}, {1, 0, 0, 1, 0}}, 0, 0, -1},
    {{{1, 0, 1, 0, 0}, {1, 1, 1, 0, 1}, {0, 1, 1, 1, 1}, {0, 0, 1, 1, 0}}, 0, 0, 1},
};

// A corner of a slant: the low (0) or high (1) end of x, y and z, and the end of y its texture
// row takes (a planar corner its own; slant 17 the other).
struct TSlantCorner {
    int X, Y, Z, VY;
};
// Slants 10 to 17: faces tilted about y (10 to 13, the normal in the x-z plane) or about x (14
// to 17, the normal in the y-z plane) by the slope of their box; the normal turns by
// Sign × atan(slope) + Quarters × π/2. Texture coordinates are the corner's x and y.
struct TSlantFace {
    bool AboutX;
    float Sign, Quarters;
    TSlantCorner Corners[4];
};
constexpr int FirstSlant = 10;
constexpr TSlantFace kSlantFaces[] = {
    {false, -1, -1, {{0, 0, 1, 0}, {0, 1, 1, 1}, {1, 1, 0, 1}, {1, 0, 0, 0}}},
    {false, 1, -1, {{0, 0, 0, 0}, {0, 1, 0, 1}, {1, 1, 1, 1}, {1, 0, 1, 0}}},
    {false, -1, 1, {{1, 0, 0, 0}, {1, 1, 0, 1}, {0, 1, 1, 1}, {0, 0, 1, 0}}},
    {false, 1, 1, {{1, 0, 1, 0}, {1, 1, 1, 1}, {0, 1, 0, 1}, {0, 0, 0, 0}}},
    {true, -1, -1, {{0, 0, 1, 0}, {0, 1, 0, 1}, {1, 1, 0, 1}, {1, 0, 1, 0}}},
    {true, 1, 1, {{0, 0, 0, 0}, {0, 1, 1, 1}, {1, 1, 1, 1}, {1, 0, 0, 0}}},
    {true, -1, 1, {{0, 1, 0, 1}, {0, 0, 1, 0}, {1, 0, 1, 0}, {1, 1, 0, 1}}},
    {true, 1, -1, {{0, 1, 1, 0}, {0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 1, 0}}},
};

} // namespace

// ---- The helpers ----

void TTaloExchange7::MapShapePoint(int source, int mirror, float P, float Q, float R, float& x,
                                   float& y, float& z, float& u, float& v) const {
    x = (P - ShapeX0) * ShapeSX;
    y = (Q - ShapeY0) * ShapeSY;
    z = (R - ShapeZ0) * ShapeSZ;
    const float p = mirror == 1 ? 1 - P : P, q = mirror == 2 ? 1 - Q : Q;
    if (source == 0 || source == 1) {
        const auto w = Window(source);
        u = w[0] + p * (w[1] - w[0]);
        v = w[2] + q * (w[3] - w[2]);
    } else {
        u = p, v = q;
    }
}

void TTaloExchange7::StoreCornerPolar(int index, float x, float y, float z) {
    if (index < 0) return;
    if (size_t(index) >= CornerPolars.size()) CornerPolars.resize(size_t(index) + 1);
    TCornerPolar& record = CornerPolars[size_t(index)];
    record.RadiusX = std::sqrt(y * y + z * z);
    record.AngleX = record.RadiusX > 0 ? WrapAngle(std::atan2(y, z)) : 0;
    record.RadiusY = std::sqrt(x * x + z * z);
    record.AngleY = record.RadiusY > 0 ? WrapAngle(std::atan2(z, x)) : 0;
}

void TTaloExchange7::AddShapeTriangle(int source, int group, int record, const TShapeCorner& p1,
                                      const TShapeCorner& p2, const TShapeCorner& p3) {
    const D3DVECTOR n = ShapeNormal(p1, p2, p3);
    const TShapeCorner* points[3] = {&p1, &p2, &p3};
    TkvVertex v[3];
    for (int c = 0; c < 3; ++c) {
        const TShapeCorner& p = *points[c];
        MapShapePoint(source, 0, p.P, p.Q, p.R, v[c].x, v[c].y, v[c].z, v[c].u, v[c].v);
        v[c].nx = n.x, v[c].ny = n.y, v[c].nz = n.z;
        v[c].color = TkvTriangleGroup::VertexColor;
        if (record >= 0) StoreCornerPolar(3 * record + c, v[c].x, v[c].y, v[c].z);
    }
    Group(group).AddTriangle(v[0], v[1], v[2]);
}

void TTaloExchange7::AddShapeQuad(int group, int source, int record, int mirror,
                                  const std::array<TShapeCorner, 4>& corners, float nx, float ny,
                                  float nz) {
    TkvVertex v[4];
    for (int c = 0; c < 4; ++c) {
        const TShapeCorner& p = corners[size_t(c)];
        MapShapePoint(source, mirror, p.P, p.Q, p.R, v[c].x, v[c].y, v[c].z, v[c].u, v[c].v);
        if (p.u != NoOverride) v[c].u = p.u;
        if (p.v != NoOverride) v[c].v = p.v;
        v[c].nx = nx, v[c].ny = ny, v[c].nz = nz;
        v[c].color = TkvTriangleGroup::VertexColor;
        if (record >= 0) StoreCornerPolar(4 * record + c, v[c].x, v[c].y, v[c].z);
    }
    Group(group).AddQuad(v[0], v[1], v[2], v[3]);
}

void TTaloExchange7::AddShapeRect(int source, int group, int record, int facing, float pA, float pB,
                                  float qA, float qB, float R) {
    if (facing == 0)
        AddShapeQuad(group, source, record, 0,
                     {Corner(pA, qA, R), Corner(pA, qB, R), Corner(pB, qB, R), Corner(pB, qA, R)},
                     0, 0, -1);
    else
        AddShapeQuad(group, source, record, facing,
                     {Corner(pB, qA, R), Corner(pB, qB, R), Corner(pA, qB, R), Corner(pA, qA, R)},
                     0, 0, 1);
}

void TTaloExchange7::AddBoxFace(int source, int group, int record, int type, float x0, float x1,
                                float y0, float y1, float z0, float z1) {
    if (type >= 0 && type < int(std::size(kBoxFaces))) {
        const TBoxFace& face = kBoxFaces[type];
        std::array<TShapeCorner, 4> corners;
        for (size_t c = 0; c < corners.size(); ++c) {
            const TBoxCorner& at = face.Corners[c];
            corners[c] = Corner(at.X ? x1 : x0, at.Y ? y1 : y0, at.Z ? z1 : z0, at.U, at.V);
        }
        AddShapeQuad(group, source, record, 0, corners, face.NX, face.NY, face.NZ);
        return;
    }
    const int slant = type - FirstSlant;
    if (slant < 0 || slant >= int(std::size(kSlantFaces))) return;
    const TSlantFace& face = kSlantFaces[slant];
    // Slants narrower than 0.1 are widened, so their normals stay finite.
    if (face.AboutX && z1 - z0 < 0.1f) z1 = z0 + 0.1f;
    if (!face.AboutX && x1 - x0 < 0.1f) x1 = x0 + 0.1f;
    const float slope = face.AboutX ? (y1 - y0) / (z1 - z0) : (z1 - z0) / (x1 - x0);
    const float angle = face.Sign * std::atan(slope) + face.Quarters * (Pi / 2);
    std::array<TShapeCorner, 4> corners;
    for (size_t c = 0; c < corners.size(); ++c) {
        const TSlantCorner& at = face.Corners[c];
        const float x = at.X ? x1 : x0;
        corners[c] = Corner(x, at.Y ? y1 : y0, at.Z ? z1 : z0, x, at.VY ? y1 : y0);
    }
    if (face.AboutX)
        AddShapeQuad(group, source, record, 0, corners, 0, std::sin(angle), std::cos(angle));
    else
        AddShapeQuad(group, source, record, 0, corners, std::cos(angle), 0, std::sin(angle));
}

void TTaloExchange7::AddShapeQuadAutoNormal(int source, int group, int record, int mirror,
                                            const std::array<TShapeCorner, 4>& corners) {
    const D3DVECTOR n = ShapeNormal(corners[0], corners[1], corners[2]);
    std::array<TShapeCorner, 4> planar = corners;
    for (TShapeCorner& c : planar)
        c.u = c.P, c.v = c.Q;
    AddShapeQuad(group, source, record, mirror, planar, n.x, n.y, n.z);
}

void TTaloExchange7::RotateCorner(int group, int quad, int corner, float angle, int axis,
                                  int normalCode, int record) {
    if (record < 0 || size_t(record) >= CornerPolars.size() || (axis != 0 && axis != 1)) return;
    const TCornerPolar& polar = CornerPolars[size_t(record)];
    const bool turnsNormal = normalCode >= 0 && normalCode <= 3;
    const float n = normalCode * Pi / 2 + angle;
    if (axis == 0) {
        const float y = polar.RadiusX * std::sin(polar.AngleX + angle);
        const float z = polar.RadiusX * std::cos(polar.AngleX + angle);
        const unsigned mask = kvSetY | kvSetZ | (turnsNormal ? kvSetNY | kvSetNZ : 0);
        Group(group).SetQuadCornerFields(quad, corner, mask, 0, y, z, 0, std::sin(n), std::cos(n),
                                         0, 0);
    } else {
        const float x = polar.RadiusY * std::cos(polar.AngleY + angle);
        const float z = polar.RadiusY * std::sin(polar.AngleY + angle);
        const unsigned mask = kvSetX | kvSetZ | (turnsNormal ? kvSetNX | kvSetNZ : 0);
        Group(group).SetQuadCornerFields(quad, corner, mask, x, 0, z, std::cos(n), 0, std::sin(n),
                                         0, 0);
    }
}

void TTaloExchange7::RotateQuad(int group, int quad, float angle, int axis, int normalCode,
                                int recordQuad) {
    for (int c = 0; c < 4; ++c)
        RotateCorner(group, quad, c, angle, axis, normalCode, 4 * recordQuad + c);
}

void TTaloExchange7::AddScaledQuad(int group, const std::array<std::array<float, 5>, 4>& c) {
    const float W = Width, H = Height;
    Group(group).AddQuadAutoNormal(c[0][0] * W, c[0][1] * H, c[0][2] * W, c[0][3], c[0][4],
                                   c[1][0] * W, c[1][1] * H, c[1][2] * W, c[1][3], c[1][4],
                                   c[2][0] * W, c[2][1] * H, c[2][2] * W, c[2][3], c[2][4],
                                   c[3][0] * W, c[3][1] * H, c[3][2] * W, c[3][3], c[3][4]);
}

namespace TaloExchange7 {

namespace {

void SetShape(TTaloExchange7& s, float x0, float y0, float z0, float sx, float sy, float sz) {
    s.ShapeX0 = x0, s.ShapeY0 = y0, s.ShapeZ0 = z0;
    s.ShapeSX = sx, s.ShapeSY = sy, s.ShapeSZ = sz;
}

// The groups of the framed and standing pictures: both pictures over the whole shape square in
// the plane R, the second either on the back (mirrored in u, to read right after a half turn
// about y) or facing the camera too; then the surface group.
void AddPictures(TTaloExchange7& s, float z0, float sz, float R, bool secondOnBack,
                 int surfaceTriangles) {
    SetShape(s, 0.5f, 0.5f, z0, s.Width, s.Height, sz);
    s.AddGroup(2, s.PictureTexture(0));
    s.AddGroup(2, s.PictureTexture(1));
    s.AddGroup(surfaceTriangles);
    s.AddShapeRect(0, 0, -1, 0, 0, 1, 0, 1, R);
    s.AddShapeRect(1, 1, -1, secondOnBack ? 1 : 0, 0, 1, 0, 1, R);
}

void AddSurfaceFace(TTaloExchange7& s, int type, float x0, float x1, float y0, float y1, float z0,
                    float z1) {
    s.AddBoxFace(2, 2, -1, type, x0, x1, y0, y1, z0, z1);
}

// The outer sides of the shape square (types 0 to 3: x = 0, y = 1, x = 1, y = 0) in the order
// given, from depth z0 to z1.
void AddRim(TTaloExchange7& s, const std::array<int, 4>& types, float z0, float z1) {
    for (int type : types) {
        const bool alongY = type == 0 || type == 2;
        const float at = type == 1 || type == 2 ? 1 : 0;
        if (alongY)
            AddSurfaceFace(s, type, at, at, 0, 1, z0, z1);
        else
            AddSurfaceFace(s, type, 0, 1, at, at, z0, z1);
    }
}

// ---- Kind 18 ----

constexpr int RingRects = 13, RingSides = 28;
constexpr int FirstRingRecord = 0, SecondRingRecord = 13, SideRecord = 26;
// The types of each ring's eight sides (outer, then inner) and of the centre's four.
constexpr int RingSideTypes[8] = {0, 1, 2, 3, 2, 3, 0, 1};

// A side of a ring: type 0 or 2 at x = at, 1 or 3 at y = at, spanning from..to, R 0 to 1.
void AddRingSide(TTaloExchange7& s, int record, int type, float at, float from, float to) {
    if (type == 0 || type == 2)
        s.AddBoxFace(2, 2, record, type, at, at, from, to, 0, 1);
    else
        s.AddBoxFace(2, 2, record, type, from, to, at, at, 0, 1);
}

// The normal code of a side by its type, for a turn about x (axis 0) or y (axis 1).
int SideNormalCode(int type, int axis) {
    static constexpr int AboutX[4] = {5, 1, 4, 3}, AboutY[4] = {2, 4, 0, 5};
    return axis == 0 ? AboutX[type] : AboutY[type];
}

} // namespace

void BuildRings(TTaloExchange7& s) {
    const float W = s.Width, H = s.Height;
    SetShape(s, 0.5f, 0.5f, 0.5f, W, H, 0.2f * H);
    s.AddGroup(2 * RingRects, s.PictureTexture(0));
    s.AddGroup(2 * RingRects, s.PictureTexture(1));
    s.AddGroup(2 * RingSides);
    s.CornerPolars.assign(size_t(4 * (2 * RingRects + RingSides)), TCornerPolar{});
    // P range × Q range of the rectangles: each ring's left, top, right and bottom, the centre.
    std::array<std::array<float, 4>, RingRects> rects;
    for (int k = 0; k < 3; ++k) {
        const float a = 0.1f * k, b = a + 0.1f;
        rects[size_t(4 * k)] = {a, b, a, 1 - a};
        rects[size_t(4 * k + 1)] = {b, 1 - b, 1 - b, 1 - a};
        rects[size_t(4 * k + 2)] = {1 - b, 1 - a, a, 1 - a};
        rects[size_t(4 * k + 3)] = {b, 1 - b, a, b};
    }
    rects[12] = {0.3f, 0.7f, 0.3f, 0.7f};
    for (int r = 0; r < RingRects; ++r) {
        const auto& q = rects[size_t(r)];
        s.AddShapeRect(0, 0, FirstRingRecord + r, 0, q[0], q[1], q[2], q[3], 0);
    }
    // The outer two rings turn about x, so their backs mirror v; the rest mirror u.
    for (int r = 0; r < RingRects; ++r) {
        const auto& q = rects[size_t(r)];
        s.AddShapeRect(1, 1, SecondRingRecord + r, r < 8 ? 2 : 1, q[0], q[1], q[2], q[3], 1);
    }
    int record = SideRecord;
    for (int k = 0; k < 3; ++k) {
        const float a = 0.1f * k, b = a + 0.1f;
        const float outer[4] = {a, 1 - a, 1 - a, a}, inner[4] = {b, 1 - b, 1 - b, b};
        for (int side = 0; side < 4; ++side)
            AddRingSide(s, record++, RingSideTypes[side], outer[side], a, 1 - a);
        for (int side = 0; side < 4; ++side)
            AddRingSide(s, record++, RingSideTypes[4 + side], inner[side], b, 1 - b);
    }
    const float centre[4] = {0.3f, 0.7f, 0.7f, 0.3f};
    for (int side = 0; side < 4; ++side)
        AddRingSide(s, record++, side, centre[side], 0.3f, 0.7f);
}

void StepRings(TTaloExchange7& s, float progress) {
    const float X = 4 * progress;
    // Ring 0 and 1 about x, ring 2 and the centre about y, each the other way than the last.
    const float angles[4] = {Pi * Clamp(X), -Pi * Clamp(X - 1), Pi * Clamp(X - 2),
                             -Pi * Clamp(X - 3)};
    for (int ring = 0; ring < 4; ++ring) {
        const int axis = ring < 2 ? 0 : 1;
        const float angle = angles[ring];
        const int firstRect = 4 * ring, rects = ring < 3 ? 4 : 1;
        for (int r = firstRect; r < firstRect + rects; ++r) {
            s.RotateQuad(0, r, angle, axis, axis == 0 ? 2 : 3, FirstRingRecord + r);
            s.RotateQuad(1, r, angle, axis, axis == 0 ? 0 : 1, SecondRingRecord + r);
        }
        const int firstSide = 8 * ring, sides = ring < 3 ? 8 : 4;
        for (int side = 0; side < sides; ++side) {
            const int type = ring < 3 ? RingSideTypes[side] : side;
            const int quad = firstSide + side;
            s.RotateQuad(2, quad, angle, axis, SideNormalCode(type, axis), SideRecord + quad);
        }
    }
    s.SetExchangeWorld(0, 0, 0, 0, s.ShapeZ0 * s.ShapeSZ + s.Depth);
}

// ---- Kind 19 ----

void BuildBevelFrame(TTaloExchange7& s) {
    AddPictures(s, 0.5f, 0.2f * s.Height, 0.5f, true, 44);
    s.ShapeSX = 1.5f * s.Width, s.ShapeSY = 1.5f * s.Height;
    // The outer rim over the full depth.
    AddRim(s, {0, 1, 2, 3}, 0, 1);
    // Bevels and mat, front half then back half; the mat frames the picture at 1/6 to 5/6.
    const float m0 = 0.1f, m1 = 0.167f, m2 = 0.833f, m3 = 0.9f;
    const int bevels[2][4] = {{11, 10, 15, 14}, {12, 13, 16, 17}};
    for (int half = 0; half < 2; ++half) {
        const float z0 = half == 0 ? 0 : 0.5f, z1 = half == 0 ? 0.5f : 1;
        const int* b = bevels[half];
        AddSurfaceFace(s, b[0], 0, m0, 0, 1, z0, z1);
        AddSurfaceFace(s, b[1], m3, 1, 0, 1, z0, z1);
        AddSurfaceFace(s, b[2], 0, 1, 0, m0, z0, z1);
        AddSurfaceFace(s, b[3], 0, 1, m3, 1, z0, z1);
        const int mat = half == 0 ? 4 : 5;
        AddSurfaceFace(s, mat, m0, m1, m0, m3, 0.5f, 0.5f);
        AddSurfaceFace(s, mat, m2, m3, m0, m3, 0.5f, 0.5f);
        AddSurfaceFace(s, mat, m1, m2, m0, m1, 0.5f, 0.5f);
        AddSurfaceFace(s, mat, m1, m2, m2, m3, 0.5f, 0.5f);
    }
}

void StepBevelFrame(TTaloExchange7& s, float progress) {
    s.SetExchangeWorld((1 - std::cos(Pi * progress)) * Pi / 2, 0, 0, 0,
                       0.6f * Halfway(progress) * s.Height + s.Depth);
}

// ---- Kind 20 ----

void BuildBoxFrame(TTaloExchange7& s) {
    AddPictures(s, 0, 0.2f * s.Height, 0, false, 28);
    s.ShapeSX = 1.2f * s.Width, s.ShapeSY = 1.2f * s.Height;
    AddRim(s, {0, 2, 1, 3}, 0, 0.5f);
    // The front border, whose opening is exactly the picture.
    const float b0 = 1.0f / 12, b1 = 11.0f / 12;
    AddSurfaceFace(s, 4, 0, b0, 0, 1, 0, 0);
    AddSurfaceFace(s, 4, b1, 1, 0, 1, 0, 0);
    AddSurfaceFace(s, 4, b0, b1, 0, b0, 0, 0);
    AddSurfaceFace(s, 4, b0, b1, b1, 1, 0, 0);
    // The back plate and the four slopes from the rim's back edge to it.
    auto quad = [&](std::array<TShapeCorner, 4> c) { s.AddShapeQuadAutoNormal(2, 2, -1, 0, c); };
    quad({Corner(0.7f, 0.3f, 1), Corner(0.7f, 0.7f, 1), Corner(0.3f, 0.7f, 1),
          Corner(0.3f, 0.3f, 1)});
    quad({Corner(0.3f, 0.3f, 1), Corner(0.3f, 0.7f, 1), Corner(0, 1, 0.5f), Corner(0, 0, 0.5f)});
    quad({Corner(1, 0, 0.5f), Corner(1, 1, 0.5f), Corner(0.7f, 0.7f, 1), Corner(0.7f, 0.3f, 1)});
    quad({Corner(0.3f, 0.7f, 1), Corner(0.7f, 0.7f, 1), Corner(1, 1, 0.5f), Corner(0, 1, 0.5f)});
    quad({Corner(0, 0, 0.5f), Corner(1, 0, 0.5f), Corner(0.7f, 0.3f, 1), Corner(0.3f, 0.3f, 1)});
}

void StepBoxFrame(TTaloExchange7& s, float progress) {
    // The picture in front swaps while the box's back faces the camera.
    SwapPictureDepths(s, progress, 0, 0.1f * s.Height);
    s.SetExchangeWorld((1 - std::cos(Pi * progress)) * Pi, 0, 0, 0,
                       0.6f * Halfway(progress) * s.Height + s.Depth);
}

// ---- Kinds 21 and 22 ----

void BuildStand(TTaloExchange7& s) {
    AddPictures(s, 0, s.Height, 0, true, 14);
    s.ShapeX0 = 0.5f, s.ShapeY0 = 1, s.ShapeZ0 = 0.5f;
    const TShapeCorner p[7] = {Corner(0.3f, 0, 0.5f),    Corner(0.7f, 0, 0.5f),
                               Corner(0.5f, 0.5f, 0.5f), Corner(0, 0.3f, 0.5f),
                               Corner(1, 0.3f, 0.5f),    Corner(0.5f, 0.2f, 0.2f),
                               Corner(0.5f, 0.2f, 0.8f)};
    const int triangles[7][3] = {{0, 1, 2}, {0, 1, 5}, {0, 1, 6}, {0, 5, 3},
                                 {0, 3, 6}, {1, 4, 5}, {1, 4, 6}};
    // Each triangle in both turns, so it shows from either side.
    for (const auto& t : triangles) {
        s.AddShapeTriangle(2, 2, -1, p[t[0]], p[t[1]], p[t[2]]);
        s.AddShapeTriangle(2, 2, -1, p[t[0]], p[t[2]], p[t[1]]);
    }
}

void BuildCollar(TTaloExchange7& s) {
    AddPictures(s, 0, s.Height, 0, true, 200);
    TkvTriangleGroup& collar = s.Group(2);
    const float H = s.Height;
    struct TPoint {
        float x, y, z;
    };
    auto onEllipse = [](float angle, float r, float y) {
        return TPoint{1.5f * r * std::cos(angle), y, 1.2f * r * std::sin(angle)};
    };
    auto rim = [&](int k) {
        const bool odd = k % 2 != 0;
        return onEllipse(2 * Pi * k / 40, odd ? 0.44f * H : 0.4f * H,
                         odd ? -H / 2 + 0.15f : -H / 2 - 0.15f);
    };
    auto outer = [&](int k) {
        const bool odd = k % 2 != 0;
        return onEllipse(2 * Pi * (k - 0.5f) / 40, odd ? 0.54f * H : 0.6f * H,
                         odd ? -0.4f * H : -0.3f * H);
    };
    // Every point takes the surface texture by its own place under the picture: the outer rim
    // spans 0.9 H across and 0.72 H deep.
    auto triangle = [&](TPoint a, TPoint b, TPoint c) {
        auto u = [&](const TPoint& q) { return 0.5f + q.x / (1.8f * H); };
        auto v = [&](const TPoint& q) { return 0.5f + q.z / (1.44f * H); };
        collar.AddTriangleAutoNormal(a.x, a.y, a.z, u(a), v(a), b.x, b.y, b.z, u(b), v(b), c.x, c.y,
                                     c.z, u(c), v(c));
    };
    const TPoint centre{0, -H / 2, 0};
    for (int i = 0; i < 40; ++i) {
        const TPoint r = rim(i), rPrev = rim(i - 1), o = outer(i), oPrev = outer(i - 1);
        triangle(centre, r, rPrev);
        triangle(o, r, rPrev);
        triangle(o, rPrev, r);
        triangle(o, oPrev, rPrev);
        triangle(o, rPrev, oPrev);
    }
}

void StepSwing(TTaloExchange7& s, float progress) {
    const float h = Halfway(progress), H = s.Height;
    s.SetExchangeWorld((1 - std::cos(Pi * progress)) * Pi / 2, -0.6f * Pi * h, 0, 0.9f * h * H,
                       0.6f * h * H + s.Depth);
}

} // namespace TaloExchange7
