// The meshes of the lit shapes. x runs to the right, y up, z away from the viewer; a triangle's
// front is the side from which its corners run clockwise, the side Direct3D keeps under the
// counter-clockwise culling of the particle framework.
#include "TaloAnimateShapes.h"

#include "kvD3D.h"

#include <array>
#include <cmath>
#include <utility>

namespace TaloAnimate {

namespace {

constexpr float Degree = Pi / 180;

using TTriangle = std::array<TTaloVertex, 3>;

TTaloMeshPart ListOf(std::vector<TTaloVertex> vertices) {
    return {D3DPT_TRIANGLELIST, std::move(vertices)};
}

void Append(std::vector<TTaloVertex>& list, const TTriangle& triangle) {
    list.insert(list.end(), triangle.begin(), triangle.end());
}

D3DVECTOR Cross(const TTaloVertex& a, const TTaloVertex& b, const TTaloVertex& c) {
    const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    return {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
}

// The triangle wound so that its front lies towards `side`; for shapes whose points and
// normals are fixed but whose corner order is free.
TTriangle Facing(const TTaloVertex& a, const TTaloVertex& b, const TTaloVertex& c,
                 const D3DVECTOR& side) {
    const D3DVECTOR n = Cross(a, b, c);
    if (n.x * side.x + n.y * side.y + n.z * side.z < 0) return {a, c, b};
    return {a, b, c};
}

TTaloVertex Flipped(TTaloVertex v) {
    v.nx = -v.nx, v.ny = -v.ny, v.nz = -v.nz;
    return v;
}

// The sphere patch of the petals: longitudes -45..45 degrees and latitudes -90..90 degrees in
// eight steps each, every triangle twice (front with the normal, back with it negated). The
// cells at the poles have one triangle. A flower's petal is lifted so its lower tip is at
// the origin; a loose petal is pushed back so its middle is.
std::vector<TTaloVertex> PetalPatch(float r, bool flowerPetal) {
    auto point = [&](int i, int j) {
        const float phi = (-45 + 11.25f * float(i)) * Degree;
        const float theta = (-90 + 22.5f * float(j)) * Degree;
        const float c = std::cos(theta), sp = std::sin(phi), cp = std::cos(phi);
        const float x = flowerPetal ? c * cp * r : (c * cp - 1) * r;
        const float y = flowerPetal ? (std::sin(theta) + 1) * r : std::sin(theta) * r;
        return MakeVertex(x, y, 0.6f * r * c * sp, c * cp, std::sin(theta), c * sp);
    };
    std::vector<TTaloVertex> list;
    auto twoSided = [&](const TTaloVertex& a, const TTaloVertex& b, const TTaloVertex& c) {
        Append(list, {a, b, c});
        Append(list, {Flipped(a), Flipped(c), Flipped(b)});
    };
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            const TTaloVertex a = point(i, j), b = point(i + 1, j), c = point(i + 1, j + 1),
                              d = point(i, j + 1);
            if (j != 0) twoSided(a, c, b); // the south pole cell has no lower triangle
            if (j != 7) twoSided(a, d, c); // the north pole cell no upper one
        }
    return list;
}

// A star's rim: `points` points round z = 0, starting on the x axis, tips (even indexes) at
// radius `tip`, the others at `notch`.
D3DVECTOR RimPoint(int i, int points, float tip, float notch) {
    const float angle = float(i) * 360.0f / float(points) * Degree;
    const float radius = i % 2 == 0 ? tip : notch;
    return {std::cos(angle) * radius, std::sin(angle) * radius, 0};
}

// The two-sided stars: a fan of triangles round a front and a back centre, each triangle's
// normals leaning out to its step's side.
std::vector<TTaloVertex> TwoSidedStar(int points, float tip, float notch, float depth) {
    std::vector<TTaloVertex> list;
    for (int i = 0; i < points; ++i) {
        const D3DVECTOR p = RimPoint(i, points, tip, notch);
        const D3DVECTOR q = RimPoint(i + 1, points, tip, notch);
        const float f = (float(i) * 360.0f / float(points) - 90) * Degree;
        const float nx = std::cos(f), ny = std::sin(f);
        Append(list, Facing(MakeVertex(0, 0, -depth, nx, ny, 0.8f),
                            MakeVertex(p.x, p.y, 0, nx, ny, -0.2f),
                            MakeVertex(q.x, q.y, 0, nx, ny, -0.2f), {0, 0, -1}));
        Append(list,
               Facing(MakeVertex(0, 0, depth, nx, ny, -0.8f), MakeVertex(q.x, q.y, 0, nx, ny, 1.2f),
                      MakeVertex(p.x, p.y, 0, nx, ny, 1.2f), {0, 0, 1}));
    }
    return list;
}

// The one-sided stars: `steps` triangles round a centre in front, facing the viewer.
std::vector<TTaloVertex> OneSidedStar(int steps, float s, float tip, float notch) {
    std::vector<TTaloVertex> list;
    const float step = 360.0f / float(steps);
    for (int i = 0; i < steps; ++i) {
        const float b = float(i) * step * Degree;
        const D3DVECTOR p = RimPoint(i, steps, tip, notch);
        const D3DVECTOR q = RimPoint(i + 1, steps, tip, notch);
        const float nx = std::cos(b + 90 * Degree), ny = std::sin(b + 90 * Degree);
        Append(list, {MakeVertex(0, 0, -s, nx, ny, -0.8f), MakeVertex(q.x, q.y, 0, nx, ny, 0.2f),
                      MakeVertex(p.x, p.y, 0, nx, ny, 0.2f)});
    }
    return list;
}

} // namespace

void TTaloPyramid::BuildGeometry() {
    SizeFactor = 1;
    const TTaloVertex apex = MakeVertex(0, 0, -1, 0, 0, -0.5f);
    auto corner = [](float degrees) {
        const float a = degrees * Degree;
        return MakeVertex(1.299f * std::cos(a), 1.299f * std::sin(a), 0.75f, std::cos(a) / 2,
                          std::sin(a) / 2, 0.2887f);
    };
    const TTaloVertex c0 = corner(0), c120 = corner(120), c240 = corner(240);
    std::vector<TTaloVertex> list;
    for (TTriangle t : {TTriangle{apex, c0, c240}, TTriangle{c120, c240, c0},
                        TTriangle{c120, c0, apex}, TTriangle{c120, apex, c240}}) {
        BlendNormals3(t.data());
        Append(list, t);
    }
    Mesh = {ListOf(std::move(list))};
}

void TTaloCube::BuildGeometry() {
    SizeFactor = 1;
    // Each face: its outward axis n and two axes u, v with u x v = n; the corners n-u-v,
    // n+u-v, n+u+v, n-u+v then run clockwise seen from outside.
    const struct {
        D3DVECTOR n, u, v;
    } faces[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {0, 0, -1}, {1, 0, 0}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    Mesh.clear();
    for (const auto& face : faces) {
        const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        std::vector<TTaloVertex> fan;
        for (const auto& sign : signs) {
            const float x = face.n.x + sign[0] * face.u.x + sign[1] * face.v.x;
            const float y = face.n.y + sign[0] * face.u.y + sign[1] * face.v.y;
            const float z = face.n.z + sign[0] * face.u.z + sign[1] * face.v.z;
            fan.push_back(MakeVertex(x, y, z, x, y, z));
        }
        BlendNormals4(fan.data());
        Mesh.push_back({D3DPT_TRIANGLEFAN, std::move(fan)});
    }
}

void TTaloDiamond::BuildGeometry() {
    const float s = SizeFactor = 4;
    auto ring = [&](float radius, float z, float degrees) {
        const float a = degrees * Degree;
        return MakeVector(radius * std::cos(a), radius * std::sin(a), z);
    };
    const D3DVECTOR table = MakeVector(0, 0, -0.21f * s), culet = MakeVector(0, 0, 0.6f * s);
    std::vector<TTaloVertex> list;
    auto facet = [&](const D3DVECTOR& a, const D3DVECTOR& b, const D3DVECTOR& c) {
        float nx = 0, ny = 0, nz = 0;
        D3DVECTOR normal;
        kvD3D::FaceNormal(nx, ny, nz, a, b, c, normal);
        for (const D3DVECTOR& p : {a, b, c})
            list.push_back(MakeVertex(p.x, p.y, p.z, nx, ny, nz));
    };
    for (int i = 0; i < 8; ++i) {
        const D3DVECTOR p0 = ring(0.42f * s, -0.11f * s, float(i) * 45);
        const D3DVECTOR p1 = ring(0.42f * s, -0.11f * s, float(i + 1) * 45);
        const D3DVECTOR g0 = ring(0.52f * s, 0.1f * s, 22.5f + float(i) * 45);
        const D3DVECTOR g1 = ring(0.52f * s, 0.1f * s, 22.5f + float(i + 1) * 45);
        facet(table, p1, p0);
        facet(p0, p1, g0);
        facet(g0, p1, g1);
        facet(g0, g1, culet);
    }
    Mesh = {ListOf(std::move(list))};
}

bool TTaloDiamond::DrawParticle(int index) {
    if (!HasParticle(index)) return false;
    // Takes effect with the next ApplyMaterial: the first frame still glows at colour / 1.5.
    D3DMATERIAL8& m = Materials[size_t(index)];
    m.Power = 4;
    m.Emissive = {m.Diffuse.r / 5.5f, m.Diffuse.g / 5.5f, m.Diffuse.b / 5.5f, m.Diffuse.a / 5.5f};
    return DrawMesh(Mesh);
}

void TTaloPetal::BuildGeometry() {
    SizeFactor = 2;
    Mesh = {ListOf(PetalPatch(SizeFactor, false))};
}

void TTaloPetalFlower::BuildGeometry() {
    SizeFactor = 2;
    Mesh = {ListOf(PetalPatch(SizeFactor, true))};
    flowerWorld_.assign(Particles.size(), D3DMATRIX{});
    frameHeight_.assign(Particles.size(), 1);
}

// Rings of the heart: scale and depth; the front rings lie at -depth, the back ones at +depth.
// The two ends of a ring (points 0 and 23) meet at the notch. The fan from the centre runs
// over all 24 points, 23 triangles: one over 23 of them would leave a crack from the centre to
// the notch through which the heart could be seen through. The strips between rings close
// their rings, 48 triangles each.
void TTaloHeart::BuildGeometry() {
    const float s = SizeFactor = 4;
    constexpr int ringPoints = 24;
    const float scales[3] = {0.6f, 0.9f, 1.0f}, depths[3] = {0.28f * s, 0.14f * s, 0};
    auto ringPoint = [&](int ring, int k, float side) {
        const float h = scales[ring], z = side * depths[ring];
        const float t = float(k % ringPoints) * 15 * Degree;
        const float r = h * s * float(std::min(k % ringPoints, 23 - k % ringPoints)) / 12;
        const float n = 1.5f * t - 90 * Degree;
        return MakeVertex(std::sin(t) * r, std::cos(t) * r + 0.3f * s + 0.2f * s * h, z,
                          std::sin(n) * 3.2f / s, std::cos(n) * 3.2f / s, z * 3.5f / s);
    };
    Mesh.clear();
    for (float side : {-1.0f, 1.0f}) {
        // The back runs its points in reverse order, which turns its fronts away.
        auto order = [&](int k) { return side < 0 ? k : ringPoints - 1 - k; };
        std::vector<TTaloVertex> fan = {MakeVertex(0, 0.1f * s, side * 0.37f * s, 0, 0, side)};
        for (int k = 0; k < ringPoints; ++k)
            fan.push_back(ringPoint(0, order(k), side));
        Mesh.push_back({D3DPT_TRIANGLEFAN, std::move(fan)});
        for (int ring = 0; ring < 2; ++ring) {
            std::vector<TTaloVertex> strip;
            for (int k = 0; k <= ringPoints; ++k) {
                strip.push_back(ringPoint(ring, order(k % ringPoints), side));
                strip.push_back(ringPoint(ring + 1, order(k % ringPoints), side));
            }
            Mesh.push_back({D3DPT_TRIANGLESTRIP, std::move(strip)});
        }
    }
}

void TTaloStar5::BuildGeometry() {
    const float s = SizeFactor = 0.45f;
    Mesh = {ListOf(TwoSidedStar(10, 10 * s * s, 4 * s * s, s))};
}

void TTaloStar6::BuildGeometry() {
    const float s = SizeFactor = 0.35f;
    Mesh = {ListOf(TwoSidedStar(12, 10 * s * s, 2 * s * s, 0.3f * s))};
}

void TTaloStar4::BuildGeometry() {
    const float s = SizeFactor = 0.45f;
    Mesh = {ListOf(OneSidedStar(8, s, 10 * s * s, 3 * s * s))};
}

void TTaloStar8::BuildGeometry() {
    const float s = SizeFactor = 0.45f;
    Mesh = {ListOf(OneSidedStar(16, s, 10 * s * s, 3 * s * s))};
}

void TTaloPlane::BuildGeometry() {
    const float s = SizeFactor = 2;
    auto v = [](float x, float y, float z, float nx, float ny, float nz) {
        return MakeVertex(x, y, z, nx, ny, nz);
    };
    const float noseZ = -0.8f * s;
    Mesh = {
        ListOf({v(0, 0, noseZ, -1, 0, -0.1f), v(0, -0.3f * s, 0.6f * s, -1, 0.1f, 0.1f),
                v(-0.01f * s, 0, 0.6f * s, -1, -0.1f, 0.1f)}),
        ListOf({v(0, 0, noseZ, 1, 0, -0.1f), v(0.01f * s, 0, 0.6f * s, 1, -0.1f, 0.1f),
                v(0, -0.3f * s, 0.6f * s, 1, 0.1f, 0.1f)}),
        {D3DPT_TRIANGLEFAN,
         {v(0, 0, noseZ, 0, 0.6f, -0.88f), v(-0.5f * s, 0, 0.3f * s, -0.2f, 0.6f, -0.85f),
          v(-0.3f * s, 0, 0.6f * s, -0.1f, 0.6f, -0.84f),
          v(-0.01f * s, 0, 0.6f * s, 0, 0.6f, -0.81f)}},
        {D3DPT_TRIANGLEFAN,
         {v(0, 0, noseZ, 0, 0.6f, -0.88f), v(0.01f * s, 0, 0.6f * s, 0, 0.6f, -0.81f),
          v(0.3f * s, 0, 0.6f * s, 0.1f, 0.6f, -0.84f),
          v(0.5f * s, 0, 0.3f * s, 0.2f, 0.6f, -0.85f)}},
        {D3DPT_TRIANGLEFAN,
         {v(0, 0, noseZ, 0, -0.6f, -0.88f), v(-0.01f * s, 0, 0.6f * s, 0, -0.6f, -0.81f),
          v(-0.3f * s, 0, 0.6f * s, -0.1f, -0.6f, -0.84f),
          v(-0.5f * s, 0, 0.3f * s, -0.2f, -0.6f, -0.85f)}},
        {D3DPT_TRIANGLEFAN,
         {v(0, 0, noseZ, 0, -0.6f, -0.88f), v(0.5f * s, 0, 0.3f * s, 0.2f, -0.6f, -0.85f),
          v(0.3f * s, 0, 0.6f * s, 0.1f, -0.6f, -0.84f),
          v(0.01f * s, 0, 0.6f * s, 0, -0.6f, -0.81f)}},
    };
}

void TTaloShip::BuildGeometry() {
    const float s = SizeFactor = 0.7f;
    const D3DVECTOR p[7] = {{0, s, 0},         {0, -s, 2 * s}, {0, -s, -2 * s},   {0, 0, -4 * s},
                            {s, -0.5f * s, 0}, {0, 0, 4 * s},  {-s, -0.5f * s, 0}};
    const D3DVECTOR n[6] = {{0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}};
    // (point, normal) pairs of the fourteen triangles.
    static const int corners[14][3][2] = {
        {{0, 4}, {1, 1}, {2, 0}}, {{0, 5}, {2, 0}, {1, 3}}, {{3, 0}, {4, 4}, {2, 3}},
        {{3, 2}, {2, 5}, {4, 1}}, {{4, 4}, {1, 3}, {2, 3}}, {{4, 2}, {2, 5}, {1, 5}},
        {{4, 4}, {5, 1}, {1, 3}}, {{4, 0}, {1, 5}, {5, 2}}, {{5, 1}, {6, 5}, {1, 3}},
        {{5, 2}, {1, 4}, {6, 0}}, {{6, 5}, {2, 3}, {1, 3}}, {{6, 2}, {1, 4}, {2, 4}},
        {{6, 5}, {3, 0}, {2, 3}}, {{6, 1}, {2, 4}, {3, 2}},
    };
    std::vector<TTaloVertex> list;
    for (const auto& triangle : corners)
        for (const auto& corner : triangle) {
            const D3DVECTOR& q = p[corner[0]];
            const D3DVECTOR& m = n[corner[1]];
            list.push_back(MakeVertex(q.x, q.y, q.z, m.x, m.y, m.z));
        }
    Mesh = {ListOf(std::move(list))};
}

namespace {

// A vertex at `point` whose normal is normalise(weight x first + second) with `lower` taken
// from its z: the arrow's and the pinwheel's way of leaning normals towards the viewer.
TTaloVertex Leaning(const D3DVECTOR& point, const D3DVECTOR& first, const D3DVECTOR& second,
                    float weight, float lower) {
    float nx = weight * first.x + second.x, ny = weight * first.y + second.y,
          nz = weight * first.z + second.z;
    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (length > 0) nx /= length, ny /= length, nz /= length;
    return MakeVertex(point.x, point.y, point.z, nx, ny, nz - lower);
}

} // namespace

void TTaloArrow::BuildGeometry() {
    const float s = SizeFactor = 0.7f;
    const D3DVECTOR q[17] = {
        {0, 0, -5 * s},
        {-s, 0, 2 * s},
        {0, 0.5f * s, 0},
        {s, 0, 2 * s},
        {0, -0.5f * s, 0},
        {-0.2f * s, -0.2f * s, 0},
        {-0.2f * s, 0.2f * s, 0},
        {0.2f * s, 0.2f * s, 0},
        {0.2f * s, -0.2f * s, 0},
        {-0.2f * s, -0.2f * s, 50 * s},
        {-0.2f * s, 0.2f * s, 50 * s},
        {0.2f * s, 0.2f * s, 50 * s},
        {0.2f * s, -0.2f * s, 50 * s},
        {0, 0, 44 * s},
        {-2 * s, 0, 55 * s},
        {0, 0, 50 * s},
        {2 * s, 0, 55 * s},
    };
    const D3DVECTOR d[10] = {{0, 0, -1}, {0, 1, 0},   {0, -1, 0}, {-1, 0, 0}, {1, 0, 0},
                             {-1, 1, 0}, {-1, -1, 0}, {1, 1, 0},  {1, -1, 0}, {0, 0, -9}};
    // (point, direction a, direction b) of the eighteen triangles: head, head back, shaft,
    // fins.
    static const int corners[18][3][3] = {
        {{0, 9, 5}, {1, 3, 5}, {2, 1, 5}},    {{0, 9, 7}, {2, 1, 7}, {3, 4, 7}},
        {{0, 9, 8}, {3, 4, 8}, {4, 2, 8}},    {{0, 9, 6}, {4, 2, 6}, {1, 3, 6}},
        {{1, 1, 1}, {2, 2, 2}, {4, 4, 4}},    {{2, 2, 2}, {3, 3, 3}, {4, 4, 4}},
        {{9, 3, 3}, {10, 3, 3}, {6, 0, 3}},   {{9, 3, 3}, {6, 0, 3}, {5, 0, 3}},
        {{10, 1, 1}, {11, 1, 1}, {7, 0, 1}},  {{10, 1, 1}, {7, 0, 1}, {6, 0, 1}},
        {{11, 4, 4}, {12, 4, 4}, {8, 0, 4}},  {{11, 4, 4}, {8, 0, 4}, {7, 0, 4}},
        {{12, 2, 2}, {9, 2, 2}, {5, 0, 2}},   {{12, 2, 2}, {5, 0, 2}, {8, 0, 2}},
        {{13, 0, 1}, {14, 3, 1}, {15, 1, 1}}, {{13, 0, 1}, {15, 1, 1}, {16, 4, 1}},
        {{13, 0, 2}, {15, 2, 2}, {14, 3, 2}}, {{13, 0, 2}, {16, 4, 2}, {15, 2, 2}},
    };
    std::vector<TTaloVertex> list;
    for (const auto& triangle : corners)
        for (const auto& c : triangle)
            list.push_back(Leaning(q[c[0]], d[c[1]], d[c[2]], 0.02f, 0.8f));
    Mesh = {ListOf(std::move(list))};
}

void TTaloWindMill::BuildGeometry() {
    const float s = SizeFactor = 0.7f;
    const D3DVECTOR h1{0, 0, 0.5f * s}, h2{0, 0, -0.5f * s}, e0{0, 0, 0.01f}, e1{0, 0, -1};
    const D3DVECTOR outward[4] = {{0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}};
    auto at = [](float radius, float degrees) {
        const float b = degrees * Degree;
        return MakeVector(radius * std::sin(b), radius * std::cos(b), 0);
    };
    auto v = [](const D3DVECTOR& point, const D3DVECTOR& first, const D3DVECTOR& second) {
        return Leaning(point, first, second, 0.2f, 0.9f);
    };
    std::vector<TTaloVertex> list;
    for (int i = 0; i < 4; ++i) {
        const float b = float(i) * 90;
        const D3DVECTOR t = at(3 * s, b), m = at(1.5f * s, b + 45), n = at(s, b + 90);
        const D3DVECTOR o = outward[i], back{-o.x, -o.y, -o.z};
        Append(list, {v(h1, e0, e0), v(t, t, o), v(m, m, o)});
        Append(list, {v(h1, e0, e0), v(m, m, o), v(n, n, o)});
        Append(list, {v(h2, e1, back), v(m, t, back), v(n, m, back)});
    }
    Mesh = {ListOf(std::move(list))};
}

} // namespace TaloAnimate
