#include "TaloExchange6.h"

#include "TaloExchangeTexture.h"
#include "TaloPublic.h"
#include "ZonMath.h"
#include "kvDx8.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TaloExchange6 {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr unsigned X = kvSetX, Y = kvSetY, Z = kvSetZ, NX = kvSetNX, NY = kvSetNY, NZ = kvSetNZ;
constexpr int BandCount = 9, ColumnCount = 11;

float Clamp01(float value) {
    return ZonMath::Clamp(0, 1, value);
}

TkvVertex Vertex(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
    return {x, y, z, nx, ny, nz, 0, u, v};
}

// ---- Corner writers ----

// The fields of one quad corner that the mask selects (position only).
void Move(TkvTriangleGroup& group, int quad, int corner, unsigned mask, float x, float y, float z) {
    group.SetQuadCornerFields(quad, corner, mask, x, y, z, 0, 0, 0, 0, 0);
}

// The normal fields the mask selects, at all four corners of a quad.
void Normal(TkvTriangleGroup& group, int quad, unsigned mask, float nx, float ny, float nz) {
    for (int corner = 0; corner < 4; ++corner)
        group.SetQuadCornerFields(quad, corner, mask, 0, 0, 0, nx, ny, nz, 0, 0);
}

// (sin a, ·, −cos a): a piece turned about a vertical line.
void NormalTurnedX(TkvTriangleGroup& group, int quad, float a) {
    Normal(group, quad, NX | NZ, std::sin(a), 0, -std::cos(a));
}

// (·, sin a, −cos a): a piece turned about a horizontal line.
void NormalTurnedY(TkvTriangleGroup& group, int quad, float a) {
    Normal(group, quad, NY | NZ, 0, std::sin(a), -std::cos(a));
}

// (sin a, 0, −cos a), written whole.
void NormalWhole(TkvTriangleGroup& group, int quad, float a) {
    Normal(group, quad, NX | NY | NZ, std::sin(a), 0, -std::cos(a));
}

// Corner 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right of a piece at rest.
float RestX(const TPiece& piece, int corner) {
    return corner < 2 ? piece.x0 : piece.x1;
}
float RestY(const TPiece& piece, int corner) {
    return corner == 1 || corner == 2 ? piece.y1 : piece.y0;
}

// The whole piece moved by (dx, dy) from its rest place, in the plane z = 0.
void Shift(TTaloExchange6& e, int quad, float dx, float dy) {
    const TPiece& piece = e.Pieces[size_t(quad)];
    for (int corner = 0; corner < 4; ++corner)
        Move(e.Group(0), quad, corner, X | Y | Z, RestX(piece, corner) + dx,
             RestY(piece, corner) + dy, 0);
}

struct TSize {
    float W, H, w, h; // width, height and their halves
};
TSize SizeOf(const TTaloExchange6& e) {
    return {e.Width, e.Height, e.Width / 2, e.Height / 2};
}

// ---- Builders ----

// Kinds 1 to 3: the first picture on the front and on a partition or side in the plane
// x = SideX; the second on the face in the plane y = SecondY; the box moved to the depth by
// MoveZ. Multiples of the height (SideX of the width).
struct TBox {
    float FrontZ, SideX, SecondY, MoveZ;
};
constexpr TBox Boxes[3] = {
    {-0.5f, 0, 0.5f, 0.5f},      // 1: top face
    {0, 0, 0, 0},                // 2: middle face
    {0.5f, -0.5f, -0.5f, -0.5f}, // 3: floor
};

const TBox& BoxOf(int kind) {
    return Boxes[size_t(std::clamp(kind, 1, 3) - 1)];
}

void BuildBox(TTaloExchange6& e) {
    const TBox& box = BoxOf(e.Kind);
    const auto [W, H, w, h] = SizeOf(e);
    const float z = box.FrontZ * H, x = box.SideX * W, y = box.SecondY * H;
    {
        const auto [u0, u1, v0, v1] = e.Window(0);
        TkvTriangleGroupBuilder first(e.Dx8, 0, 0, 0, 12);
        first.AddQuad(Vertex(-w, -h, z, 0, 0, -1, u0, v0), Vertex(-w, h, z, 0, 0, -1, u0, v1),
                      Vertex(w, h, z, 0, 0, -1, u1, v1), Vertex(w, -h, z, 0, 0, -1, u1, v0));
        // Across the box's depth, u along z.
        first.AddQuad(Vertex(x, -h, -h, 1, 0, 0, u0, v0), Vertex(x, h, -h, 1, 0, 0, u0, v1),
                      Vertex(x, h, h, 1, 0, 0, u1, v1), Vertex(x, -h, h, 1, 0, 0, u1, v0));
        e.AddGroup(first.Build(), 0);
    }
    const auto [u0, u1, v0, v1] = e.Window(1);
    TkvTriangleGroupBuilder second(e.Dx8, 0, 0, 0, 6);
    // v along z, so the face stands upright once the box has tipped forward.
    second.AddQuad(Vertex(-w, y, -h, 0, 1, 0, u0, v0), Vertex(-w, y, h, 0, 1, 0, u0, v1),
                   Vertex(w, y, h, 0, 1, 0, u1, v1), Vertex(w, y, -h, 0, 1, 0, u1, v0));
    e.AddGroup(second.Build(), 1);
}

void BuildHalves(TTaloExchange6& e) {
    const auto [W, H, w, h] = SizeOf(e);
    e.BuildPieces({{-w, -h, 0, h}, {0, -h, w, h}});
}

// Nine bands, band 0 at the bottom.
void BuildBands(TTaloExchange6& e) {
    const auto [W, H, w, h] = SizeOf(e);
    std::vector<TPiece> bands;
    for (int i = 0; i < BandCount; ++i)
        bands.push_back({-w, -h + i * H / BandCount, w, -h + (i + 1) * H / BandCount});
    e.BuildPieces(bands);
}

// Bottom-left, top-left, top-right, bottom-right.
void BuildQuarters(TTaloExchange6& e) {
    const auto [W, H, w, h] = SizeOf(e);
    e.BuildPieces({{-w, -h, 0, 0}, {-w, 0, 0, h}, {0, 0, w, h}, {0, -h, w, 0}});
}

// Eleven columns, column 0 at the left.
void BuildColumns(TTaloExchange6& e) {
    const auto [W, H, w, h] = SizeOf(e);
    std::vector<TPiece> columns;
    for (int i = 0; i < ColumnCount; ++i)
        columns.push_back({-w + i * W / ColumnCount, -h, -w + (i + 1) * W / ColumnCount, h});
    e.BuildPieces(columns);
}

// Four triangles a side (left, top, right, bottom): flat front, flat back, raised front and
// raised back, each with its face normal; the pyramid has a material of its own.
void BuildPyramid(TTaloExchange6& e) {
    const auto [W, H, w, h] = SizeOf(e);
    const auto [u0, u1, v0, v1] = e.Window(0);
    auto uOf = [w = w, u0 = u0, u1 = u1](float x) {
        return x == -w ? u0 : x == w ? u1 : (u0 + u1) / 2;
    };
    auto vOf = [h = h, v0 = v0, v1 = v1](float y) {
        return y == -h ? v0 : y == h ? v1 : (v0 + v1) / 2;
    };
    struct TPoint {
        float x, y, z;
    };
    const TPoint centre{0, 0, 0}, apex{0, 0, h};
    const TPoint sides[4][2] = {
        {{-w, h, 0}, {-w, -h, 0}}, // left: B, C
        {{w, h, 0}, {-w, h, 0}},   // top
        {{w, -h, 0}, {w, h, 0}},   // right
        {{-w, -h, 0}, {w, -h, 0}}, // bottom
    };
    auto group = std::make_unique<TkvTriangleGroup>(e.Dx8, 16);
    auto add = [&](const TPoint& a, const TPoint& b, const TPoint& c) {
        group->AddTriangleAutoNormal(a.x, a.y, a.z, uOf(a.x), vOf(a.y), b.x, b.y, b.z, uOf(b.x),
                                     vOf(b.y), c.x, c.y, c.z, uOf(c.x), vOf(c.y));
    };
    for (const auto& side : sides) {
        const TPoint &b = side[0], &c = side[1];
        add(c, b, centre);
        add(c, centre, b);
        add(c, b, apex);
        add(c, apex, b);
    }
    e.AddGroup(std::move(group), 0);

    D3DMATERIAL8& m = e.Material;
    TaloPublic::RandomMaterialColor(m.Diffuse);
    m.Ambient = m.Diffuse;
    m.Emissive = {m.Diffuse.r / 1.5f, m.Diffuse.g / 1.5f, m.Diffuse.b / 1.5f, m.Diffuse.a / 1.5f};
    m.Specular = {0.2f, 0.2f, 0.2f, 1};
    m.Power = 40;
}

// ---- Steppers ----

// Kinds 1 to 3: the box tips forward and yaws up to π/4 halfway.
void StepBox(TTaloExchange6& e, const TTiming& t) {
    D3DXMATRIX tip, yaw, move, turned;
    D3DXMatrixRotationX(&tip, -t.p * kPi / 2);
    D3DXMatrixRotationY(&yaw, (0.5f - std::fabs(0.5f - t.p)) * kPi / 2);
    D3DXMatrixTranslation(&move, 0, 0, BoxOf(e.Kind).MoveZ * e.Height + e.Depth);
    D3DXMatrixMultiply(&turned, &tip, &yaw);
    D3DXMatrixMultiply(&e.ExchangeWorld, &turned, &move);
}

// Halves hinged on the outer edges.
void StepHalvesOuterHinges(TTaloExchange6& e, const TTiming& t) {
    const auto [W, H, w, h] = SizeOf(e);
    TkvTriangleGroup& g = e.Group(0);
    const float a = t.P1 * 0.7f * kPi, b = t.P2 * 0.7f * kPi;
    for (int corner : {2, 3})
        Move(g, 0, corner, X | Z, -(1 - std::cos(a)) * w, 0, std::sin(a) * w);
    for (int corner : {0, 1})
        Move(g, 1, corner, X | Z, (1 - std::cos(b)) * w, 0, std::sin(b) * w);
    NormalWhole(g, 0, a);
    NormalWhole(g, 1, b);
    e.RestWorld();
}

// Halves hinged on the centre line.
void StepHalvesCentreHinge(TTaloExchange6& e, const TTiming& t) {
    const auto [W, H, w, h] = SizeOf(e);
    TkvTriangleGroup& g = e.Group(0);
    const float a = t.P1 * kPi / 2, b = t.P2 * kPi / 2;
    for (int corner : {0, 1})
        Move(g, 0, corner, X | Z, -std::cos(a) * w, 0, std::sin(a) * w);
    for (int corner : {2, 3})
        Move(g, 1, corner, X | Z, std::cos(b) * w, 0, std::sin(b) * w);
    NormalWhole(g, 0, a);
    NormalWhole(g, 1, b);
    e.RestWorld();
}

// The left half slides left, then the right half right.
void StepHalvesApart(TTaloExchange6& e, const TTiming& t) {
    const auto [W, H, w, h] = SizeOf(e);
    Shift(e, 0, -t.P1 * w, 0);
    Shift(e, 1, t.P2 * w, 0);
    NormalWhole(e.Group(0), 0, t.P1 * kPi / 2);
    NormalWhole(e.Group(0), 1, t.P2 * kPi / 2);
    e.RestWorld();
}

// The left half slides up, then the right half down.
void StepHalvesUpDown(TTaloExchange6& e, const TTiming& t) {
    const auto [W, H, w, h] = SizeOf(e);
    Shift(e, 0, 0, t.P1 * H);
    Shift(e, 1, 0, -t.P2 * H);
    NormalWhole(e.Group(0), 0, t.P1 * kPi / 2);
    NormalWhole(e.Group(0), 1, t.P2 * kPi / 2);
    e.RestWorld();
}

// The halves fall over sideways; the corners are written as given, not as a rigid turn.
void StepHalvesFall(TTaloExchange6& e, const TTiming& t) {
    const auto [W, H, w, h] = SizeOf(e);
    TkvTriangleGroup& g = e.Group(0);
    const float a = t.P1 * kPi / 2, sa = std::sin(a), ca = std::cos(a);
    Move(g, 0, 0, X | Y | Z, -w * ca - H * sa, -h * ca + W * sa, 0);
    Move(g, 0, 1, X | Y | Z, -w * ca, h * ca + W * sa, 0);
    Move(g, 0, 3, X | Y | Z, -H * sa, -h * ca + w * sa, 0);
    const float b = t.P2 * kPi / 2, sb = std::sin(b), cb = std::cos(b);
    Move(g, 1, 0, X | Y | Z, H * sb, -h * cb + w * sb, 0);
    Move(g, 1, 2, X | Y | Z, w * cb, h * cb + W * sb, 0);
    Move(g, 1, 3, X | Y | Z, w * cb + H * sb, -h * cb + W * sb, 0);
    Normal(g, 0, NX | NY | NZ, 0, sa, -ca);
    Normal(g, 1, NX | NY | NZ, 0, sb, -cb);
    e.RestWorld();
}

// A full-width band swung by `a` on its left or right edge.
void SwingBand(TTaloExchange6& e, int band, float a, bool leftEdge) {
    const auto [W, H, w, h] = SizeOf(e);
    TkvTriangleGroup& g = e.Group(0);
    if (leftEdge) {
        for (int corner : {2, 3})
            Move(g, band, corner, X | Z, W * std::cos(a) - w, 0, W * std::sin(a));
    } else {
        for (int corner : {0, 1})
            Move(g, band, corner, X | Z, w - W * std::cos(a), 0, W * std::sin(a));
    }
    NormalTurnedX(g, band, a);
}

// The even bands swing on their left edges, then the odd bands on their right edges.
void StepBandsInTwoHalves(TTaloExchange6& e, const TTiming& t) {
    for (int i = 0; i < BandCount; ++i) {
        const bool even = i % 2 == 0;
        SwingBand(e, i, (even ? t.P1 : t.P2) * 0.7f * kPi, even);
    }
    e.RestWorld();
}

// How far band i has gone in the cascade from the top.
float FromTheTop(const TTiming& t, int i) {
    return Clamp01((t.s + 1) * 4.5f - float(8 - i));
}

void StepBandsCascadeLeft(TTaloExchange6& e, const TTiming& t) {
    for (int i = 0; i < BandCount; ++i)
        SwingBand(e, i, FromTheTop(t, i) * 0.7f * kPi, true);
    e.RestWorld();
}

void StepBandsCascadeBothEdges(TTaloExchange6& e, const TTiming& t) {
    for (int i = 0; i < BandCount; ++i)
        SwingBand(e, i, FromTheTop(t, i) * 0.7f * kPi, i % 2 == 0);
    e.RestWorld();
}

// Odd bands slide left, even bands right.
void StepBandsSlide(TTaloExchange6& e, const TTiming& t) {
    for (int i = 0; i < BandCount; ++i) {
        const float c = FromTheTop(t, i);
        Shift(e, i, (i % 2 ? -c : c) * e.Width, 0);
        NormalTurnedX(e.Group(0), i, c);
    }
    e.RestWorld();
}

// Each band falls to just below the picture.
void StepBandsFall(TTaloExchange6& e, const TTiming& t) {
    for (int i = 0; i < BandCount; ++i) {
        const float c = Clamp01((t.s + 1) * 4.5f - float(i));
        Shift(e, i, 0, -c * float(i + 1) * e.Height / BandCount);
        NormalTurnedX(e.Group(0), i, c * kPi / 2);
    }
    e.RestWorld();
}

// Each band folds back on its bottom edge, then slides left.
void StepBandsFoldAway(TTaloExchange6& e, const TTiming& t) {
    const float band = e.Height / BandCount;
    TkvTriangleGroup& g = e.Group(0);
    for (int i = 0; i < BandCount; ++i) {
        const TPiece& piece = e.Pieces[size_t(i)];
        const float d = (t.s + 1) * 5 - float(i);
        const float a = Clamp01(d) * kPi / 2, slide = Clamp01(d - 1) * e.Width;
        for (int corner : {0, 3})
            Move(g, i, corner, X | Y | Z, RestX(piece, corner) - slide, piece.y0, 0);
        for (int corner : {1, 2})
            Move(g, i, corner, X | Y | Z, RestX(piece, corner) - slide,
                 piece.y0 + std::cos(a) * band, std::sin(a) * band);
        NormalTurnedY(g, i, a);
    }
    e.RestWorld();
}

// Each band flattens onto its bottom edge while its right end shoots off to the right; z is
// never written.
void StepBandsFlatten(TTaloExchange6& e, const TTiming& t) {
    const auto [W, H, w, h] = SizeOf(e);
    const float band = H / BandCount;
    TkvTriangleGroup& g = e.Group(0);
    for (int i = 0; i < BandCount; ++i) {
        const float bottom = e.Pieces[size_t(i)].y0;
        const float c = Clamp01((t.s + 1) * 5 - float(i)), a = c * kPi / 2;
        const float top = bottom + std::cos(a) * band * (1 - c), right = w + 10 * c * c * W;
        Move(g, i, 0, X | Y, -w, bottom, 0);
        Move(g, i, 1, X | Y, -w, top, 0);
        Move(g, i, 2, X | Y, right, top, 0);
        Move(g, i, 3, X | Y, right, bottom, 0);
        NormalTurnedY(g, i, a);
    }
    e.RestWorld();
}

// How far the k-th quarter in turn has gone.
float QuarterTurn(const TTiming& t, int k) {
    return Clamp01((t.s + 1) * 2 - float(k));
}

// Quarters swinging on their outer edges, counter-clockwise from the bottom-left one; the
// normal tilts in y whatever the hinge.
void StepQuartersOuterHinges(TTaloExchange6& e, const TTiming& t) {
    const auto [W, H, w, h] = SizeOf(e);
    TkvTriangleGroup& g = e.Group(0);
    float a[4];
    for (int k = 0; k < 4; ++k)
        a[k] = QuarterTurn(t, k) * 0.7f * kPi;
    for (int corner : {2, 3})
        Move(g, 0, corner, X | Z, -(1 - std::cos(a[0])) * w, 0, std::sin(a[0]) * w);
    for (int corner : {0, 3})
        Move(g, 1, corner, Y | Z, 0, (1 - std::cos(a[1])) * h, std::sin(a[1]) * h);
    for (int corner : {0, 1})
        Move(g, 2, corner, X | Z, (1 - std::cos(a[2])) * w, 0, std::sin(a[2]) * w);
    for (int corner : {1, 2})
        Move(g, 3, corner, Y | Z, 0, -(1 - std::cos(a[3])) * h, std::sin(a[3]) * h);
    for (int k = 0; k < 4; ++k)
        NormalTurnedY(g, k, a[k]);
    e.RestWorld();
}

// The quarters in turn: top-right, bottom-right, bottom-left, top-left (quads 2, 3, 0, 1).
constexpr int QuarterOrder[4] = {2, 3, 0, 1};

// Quarters folding back on the centre lines.
void StepQuartersCentreHinges(TTaloExchange6& e, const TTiming& t) {
    const auto [W, H, w, h] = SizeOf(e);
    TkvTriangleGroup& g = e.Group(0);
    float c[4], s[4];
    for (int k = 0; k < 4; ++k) {
        const float a = QuarterTurn(t, k) * 0.7f * kPi;
        c[k] = std::cos(a), s[k] = std::sin(a);
    }
    for (int corner : {2, 3})
        Move(g, 2, corner, X | Z, c[0] * w, 0, s[0] * w);
    for (int corner : {0, 3})
        Move(g, 3, corner, Y | Z, 0, -c[1] * h, s[1] * h);
    for (int corner : {0, 1})
        Move(g, 0, corner, X | Z, -c[2] * w, 0, s[2] * w);
    for (int corner : {1, 2})
        Move(g, 1, corner, Y | Z, 0, c[3] * h, s[3] * h);
    e.RestWorld();
}

// Quarters spinning about their own middle lines.
void StepQuartersSpin(TTaloExchange6& e, const TTiming& t) {
    const auto [W, H, w, h] = SizeOf(e);
    const float qw = W / 4, qh = H / 4;
    TkvTriangleGroup& g = e.Group(0);
    float c[4], s[4];
    for (int k = 0; k < 4; ++k) {
        const float a = QuarterTurn(t, k) * 0.7f * kPi;
        c[k] = std::cos(a), s[k] = std::sin(a);
    }
    // Top-right about x = W/4.
    for (int corner : {0, 1})
        Move(g, 2, corner, X | Z, qw - qw * c[0], 0, qw * s[0]);
    for (int corner : {2, 3})
        Move(g, 2, corner, X | Z, qw + qw * c[0], 0, -qw * s[0]);
    // Bottom-right about y = −H/4.
    for (int corner : {0, 3})
        Move(g, 3, corner, Y | Z, 0, -qh - qh * c[1], -qh * s[1]);
    for (int corner : {1, 2})
        Move(g, 3, corner, Y | Z, 0, -qh + qh * c[1], qh * s[1]);
    // Bottom-left about x = −W/4.
    for (int corner : {0, 1})
        Move(g, 0, corner, X | Z, -qw - qw * c[2], 0, -qw * s[2]);
    for (int corner : {2, 3})
        Move(g, 0, corner, X | Z, -qw + qw * c[2], 0, qw * s[2]);
    // Top-left about y = H/4.
    for (int corner : {0, 3})
        Move(g, 1, corner, Y | Z, 0, qh - qh * c[3], qh * s[3]);
    for (int corner : {1, 2})
        Move(g, 1, corner, Y | Z, 0, qh + qh * c[3], -qh * s[3]);
    e.RestWorld();
}

// Quarters sliding out: right, down, left, up.
void StepQuartersSlide(TTaloExchange6& e, const TTiming& t) {
    const auto [W, H, w, h] = SizeOf(e);
    const float dx[4] = {w, 0, -w, 0}, dy[4] = {0, -h, 0, h};
    for (int k = 0; k < 4; ++k) {
        const float c = QuarterTurn(t, k);
        const int quad = QuarterOrder[k];
        Shift(e, quad, c * dx[k], c * dy[k]);
        NormalTurnedY(e.Group(0), quad, c * 0.7f * kPi);
    }
    e.RestWorld();
}

// Bands turning edge-on about the vertical centre line, one after another; with `alternate`
// the odd bands turn the other way.
void TurnBands(TTaloExchange6& e, const TTiming& t, bool alternate) {
    const auto [W, H, w, h] = SizeOf(e);
    TkvTriangleGroup& g = e.Group(0);
    for (int i = 0; i < BandCount; ++i) {
        const float a = Clamp01(((t.s + 1) * 5.5f - float(i)) / 3) * kPi / 2;
        const float turn = alternate && i % 2 ? -1.0f : 1.0f;
        for (int corner : {0, 1})
            Move(g, i, corner, X | Z, -w * std::cos(a), 0, -turn * w * std::sin(a));
        for (int corner : {2, 3})
            Move(g, i, corner, X | Z, w * std::cos(a), 0, turn * w * std::sin(a));
        NormalTurnedX(g, i, a);
    }
    e.RestWorld();
}

void StepBandsTurnAlternating(TTaloExchange6& e, const TTiming& t) {
    TurnBands(e, t, true);
}

void StepBandsTurn(TTaloExchange6& e, const TTiming& t) {
    TurnBands(e, t, false);
}

// How far column i has gone in a cascade from the left: Clamp(((s + 1) × rate − i) / span).
float ColumnShare(const TTiming& t, int i, float rate, float span) {
    return Clamp01(((t.s + 1) * rate - float(i)) / span);
}

// Columns turning edge-on about the horizontal centre line.
void StepColumnsTurn(TTaloExchange6& e, const TTiming& t) {
    const auto [W, H, w, h] = SizeOf(e);
    TkvTriangleGroup& g = e.Group(0);
    for (int i = 0; i < ColumnCount; ++i) {
        const float a = ColumnShare(t, i, 7, 3) * kPi / 2;
        for (int corner : {0, 3})
            Move(g, i, corner, Y | Z, 0, -h * std::cos(a), -h * std::sin(a));
        for (int corner : {1, 2})
            Move(g, i, corner, Y | Z, 0, h * std::cos(a), h * std::sin(a));
        NormalTurnedY(g, i, a);
    }
    e.RestWorld();
}

// Columns spinning about their own vertical centre lines; with `drop` their bottom corners
// also fall away.
void SpinColumns(TTaloExchange6& e, const TTiming& t, bool drop) {
    const auto [W, H, w, h] = SizeOf(e);
    const float half = W / 22;
    TkvTriangleGroup& g = e.Group(0);
    for (int i = 0; i < ColumnCount; ++i) {
        const float a = ColumnShare(t, i, 7, 3) * 0.64f * kPi;
        const float centre = float(2 * i - 10) * half;
        for (int corner : {0, 1})
            Move(g, i, corner, X | Z, centre - half * std::cos(a), 0, -half * std::sin(a));
        for (int corner : {2, 3})
            Move(g, i, corner, X | Z, centre + half * std::cos(a), 0, half * std::sin(a));
        NormalTurnedX(g, i, a);
        if (!drop) continue;
        for (int corner : {0, 3})
            g.SetQuadCornerFields(i, corner, Y | NX | NY | NZ, 0, (-0.5f - 2 * a) * H, 0,
                                  std::sin(a), 0, -std::cos(a), 0, 0);
    }
    e.RestWorld();
}

void StepColumnsSpin(TTaloExchange6& e, const TTiming& t) {
    SpinColumns(e, t, false);
}

void StepColumnsSpinAndDrop(TTaloExchange6& e, const TTiming& t) {
    SpinColumns(e, t, true);
}

// The columns' world: moved towards the viewer by H once the last ones have gone.
void ColumnsComeForward(TTaloExchange6& e, float share) {
    D3DXMatrixTranslation(&e.ExchangeWorld, 0, 0,
                          e.Depth - std::sin(Clamp01(share) * kPi / 2) * e.Height);
}

// Columns folding back on their bottom edges.
void StepColumnsFoldBack(TTaloExchange6& e, const TTiming& t) {
    const auto [W, H, w, h] = SizeOf(e);
    TkvTriangleGroup& g = e.Group(0);
    const float a = (t.s + 1) * 8;
    for (int i = 0; i < ColumnCount; ++i) {
        const float turn = Clamp01((a - float(i)) / 3) * kPi / 2;
        for (int corner : {1, 2})
            Move(g, i, corner, Y | Z, 0, H * std::cos(turn) - h, H * std::sin(turn));
        NormalTurnedY(g, i, turn);
    }
    ColumnsComeForward(e, (a - 14) / 2);
}

// Columns swinging on their top edges, first towards the viewer, then back to lie flat. The
// normal's angle is the swing times π/2, as it always was.
void StepColumnsSwingUp(TTaloExchange6& e, const TTiming& t) {
    const auto [W, H, w, h] = SizeOf(e);
    TkvTriangleGroup& g = e.Group(0);
    const float a = (t.s + 1) * 10;
    for (int i = 0; i < ColumnCount; ++i) {
        const float c = Clamp01((a - float(i)) / 7);
        const float b = -std::sin(1.5f * kPi * c) * c * kPi / 2;
        for (int corner : {0, 3})
            Move(g, i, corner, Y | Z, 0, h - H * std::cos(b), H * std::sin(b));
        NormalTurnedY(g, i, b * kPi / 2);
    }
    ColumnsComeForward(e, (a - 18) / 2);
}

// Columns dropping below the picture.
void StepColumnsDrop(TTaloExchange6& e, const TTiming& t) {
    for (int i = 0; i < ColumnCount; ++i) {
        const float c = ColumnShare(t, i, 10, 7);
        Shift(e, i, 0, -(1 - std::cos(c * kPi)) * e.Height / 2);
        NormalTurnedY(e.Group(0), i, c);
    }
    e.RestWorld();
}

// Columns bouncing up, then dropping below the picture.
void StepColumnsBounce(TTaloExchange6& e, const TTiming& t) {
    for (int i = 0; i < ColumnCount; ++i) {
        const float c = ColumnShare(t, i, 10, 7);
        Shift(e, i, 0, c * std::sin(1.5f * kPi * c) * e.Height);
        NormalTurnedY(e.Group(0), i, c * kPi / 2);
    }
    e.RestWorld();
}

// The pyramid's world: turned, shrunk to a point at p = 1 and set at the resting depth. The
// scaling lengthens the normals by 1 / (1 - p), so the pyramid draws with unit normals.
void PyramidWorld(TTaloExchange6& e, float rx, float ry, float p) {
    D3DXMATRIX turnX, turnY, scale, move, m;
    D3DXMatrixRotationX(&turnX, rx);
    D3DXMatrixRotationY(&turnY, ry);
    D3DXMatrixScaling(&scale, 1 - p, 1 - p, 1 - p);
    D3DXMatrixTranslation(&move, 0, 0, e.Depth);
    D3DXMatrixMultiply(&m, &turnX, &turnY);
    D3DXMatrixMultiply(&m, &m, &scale);
    D3DXMatrixMultiply(&e.ExchangeWorld, &m, &move);
}

// Triangle of side k: 0 flat front, 1 flat back, 2 raised front, 3 raised back. The centre or
// apex is corner 2 of the fronts and corner 1 of the backs.
void MovePyramidTip(TkvTriangleGroup& g, int side, int triangle, unsigned mask, float x, float y,
                    float z) {
    g.SetTriangleVertex(4 * side + triangle, triangle % 2 ? 1 : 2, mask, x, y, z, 0, 0, 0, 0, 0);
}

// The centre rises towards the viewer while the pyramid tumbles away.
void StepPyramidRise(TTaloExchange6& e, const TTiming& t) {
    for (int side = 0; side < 4; ++side)
        MovePyramidTip(e.Group(0), side, 0, Z, 0, 0, -0.5f * e.Height * t.p);
    PyramidWorld(e, -2 * kPi * t.p, kPi * t.p / 2, t.p);
}

// The centre sinks while the raised triangles open outwards like flaps.
void StepPyramidOpen(TTaloExchange6& e, const TTiming& t) {
    const auto [W, H, w, h] = SizeOf(e);
    TkvTriangleGroup& g = e.Group(0);
    const float open = Clamp01(2 * t.p);
    const float side = std::atan(W / H);
    const float theta = side + open * (kPi - side), r = std::sqrt(w * w + h * h);
    const float thetaTop = kPi / 4 + open * (kPi - kPi / 4), rTop = h * std::sqrt(2.0f);
    for (int k = 0; k < 4; ++k) {
        MovePyramidTip(g, k, 0, Z, 0, 0, 0.5f * H * t.p);
        MovePyramidTip(g, k, 1, Z, 0, 0, 0.5f * H * t.p);
        for (int triangle : {2, 3}) {
            switch (k) {
            case 0: // left
                MovePyramidTip(g, k, triangle, X | Z, -std::sin(theta) * r, 0, std::cos(theta) * r);
                break;
            case 1: // top
                MovePyramidTip(g, k, triangle, Y | Z, 0, std::sin(thetaTop) * rTop,
                               std::cos(thetaTop) * rTop);
                break;
            case 2: // right
                MovePyramidTip(g, k, triangle, X | Z, std::sin(theta) * r, 0, std::cos(theta) * r);
                break;
            default: // bottom
                MovePyramidTip(g, k, triangle, Y | Z, 0, -std::sin(thetaTop) * rTop,
                               std::cos(thetaTop) * rTop);
                break;
            }
        }
    }
    PyramidWorld(e, kPi * t.p, Clamp01(2 * t.p - 1) * kPi, t.p);
}

constexpr D3DVECTOR BoxLight{0.7f, -0.5f, 0.4f}, AcrossLight{-0.8f, 0, 0.6f},
    UpLight{0, -0.8f, 0.6f}, TurnLight{-0.9f, 0, 0.4f}, TipLight{0, -0.9f, 0.4f},
    PyramidLight{-0.0f, -0.2f, 0.1f};

const TKind Kinds[LastKind] = {
    /* 1 */ {BuildBox, StepBox, BoxLight},
    /* 2 */ {BuildBox, StepBox, BoxLight},
    /* 3 */ {BuildBox, StepBox, BoxLight},
    /* 4 */ {BuildHalves, StepHalvesOuterHinges, AcrossLight},
    /* 5 */ {BuildHalves, StepHalvesCentreHinge, AcrossLight},
    /* 6 */ {BuildHalves, StepHalvesApart, AcrossLight},
    /* 7 */ {BuildHalves, StepHalvesUpDown, AcrossLight},
    /* 8 */ {BuildHalves, StepHalvesFall, AcrossLight},
    /* 9 */ {BuildBands, StepBandsInTwoHalves, AcrossLight},
    /* 10 */ {BuildBands, StepBandsCascadeLeft, AcrossLight},
    /* 11 */ {BuildBands, StepBandsCascadeBothEdges, AcrossLight},
    /* 12 */ {BuildBands, StepBandsSlide, AcrossLight},
    /* 13 */ {BuildBands, StepBandsFall, AcrossLight},
    /* 14 */ {BuildBands, StepBandsFoldAway, UpLight},
    /* 15 */ {BuildBands, StepBandsFlatten, UpLight},
    /* 16 */ {BuildQuarters, StepQuartersOuterHinges, UpLight},
    /* 17 */ {BuildQuarters, StepQuartersCentreHinges, UpLight},
    /* 18 */ {BuildQuarters, StepQuartersSpin, UpLight},
    /* 19 */ {BuildQuarters, StepQuartersSlide, UpLight},
    /* 20 */ {BuildBands, StepBandsTurnAlternating, TurnLight},
    /* 21 */ {BuildBands, StepBandsTurn, TurnLight},
    /* 22 */ {BuildColumns, StepColumnsTurn, TipLight},
    /* 23 */ {BuildColumns, StepColumnsSpin, TurnLight},
    /* 24 */ {BuildColumns, StepColumnsSpinAndDrop, TurnLight},
    /* 25 */ {BuildColumns, StepColumnsFoldBack, TipLight},
    /* 26 */ {BuildColumns, StepColumnsSwingUp, TipLight},
    /* 27 */ {BuildColumns, StepColumnsDrop, TipLight},
    /* 28 */ {BuildColumns, StepColumnsBounce, TipLight},
    /* 29 */ {BuildPyramid, StepPyramidRise, PyramidLight},
    /* 30 */ {BuildPyramid, StepPyramidOpen, PyramidLight},
};

} // namespace

TTiming TimingOf(float progress) {
    const float s = std::sin(progress * kPi - kPi / 2);
    return {progress, s, Clamp01(s + 1), Clamp01(s)};
}

const TKind* KindOf(int kind) {
    if (kind < FirstKind || kind > LastKind) return nullptr;
    return &Kinds[kind - FirstKind];
}

bool UncoversSecondPicture(int kind) {
    return kind >= 4 && kind <= LastKind;
}

} // namespace TaloExchange6

using namespace TaloExchange6;

TTaloExchange6::TTaloExchange6(TkvDx8* dx8, int kind, TTaloExchangeTexture* first,
                               TTaloExchangeTexture* second, bool& backFace, float depth,
                               float width, float height, bool overlay)
    : TTaloBaseExchange(dx8, kind, first, second, depth, width, height, overlay),
      kind_(KindOf(kind)) {
    backFace = UncoversSecondPicture(kind);
    if (!kind_ || !HasDevice()) return;
    kind_->Build(*this);
    SetLightDirection(kind_->Light.x, kind_->Light.y, kind_->Light.z);
    UnitNormals = kind_->Build == BuildPyramid;
}

bool TTaloExchange6::Step(float progress) {
    if (!kind_) return false;
    if (!Groups.empty()) kind_->Step(*this, TimingOf(progress));
    return true;
}

bool TTaloExchange6::Draw() {
    if (!HasDevice()) return false;
    bool ok = true;
    for (const TkvGroup& group : Groups) {
        if (!group.Texture) continue; // a missing picture shows nothing, not a white piece
        ok = SUCCEEDED(Dx8->Device->SetTexture(0, group.Texture)) && group.Group->Draw() && ok;
    }
    return ok;
}

void TTaloExchange6::AddGroup(std::unique_ptr<TkvTriangleGroup> group, int picture) {
    const TTaloExchangeTexture* texture = picture == 0 ? FirstTexture : SecondTexture;
    TkvGroup record;
    record.Group = std::move(group);
    if (texture) record.Texture = texture->Texture;
    Groups.push_back(std::move(record));
}

std::array<float, 4> TTaloExchange6::Window(int picture) const {
    const TTaloExchangeTexture* t = picture == 0 ? FirstTexture : SecondTexture;
    if (!t) return {0, 0, 0, 0};
    return {t->uMin, t->uMax, t->vMin, t->vMax};
}

void TTaloExchange6::BuildPieces(const std::vector<TPiece>& pieces) {
    Pieces = pieces;
    const auto [u0, u1, v0, v1] = Window(0);
    const float w = Width / 2, h = Height / 2;
    auto u = [&, u0 = u0, u1 = u1](float x) { return u0 + (x + w) / Width * (u1 - u0); };
    auto v = [&, v0 = v0, v1 = v1](float y) { return v0 + (y + h) / Height * (v1 - v0); };
    auto corner = [&](float x, float y) { return TkvVertex{x, y, 0, 0, 0, -1, 0, u(x), v(y)}; };
    auto group = std::make_unique<TkvTriangleGroup>(Dx8, int(pieces.size()) * 2);
    for (const TPiece& p : pieces)
        group->AddQuad(corner(p.x0, p.y0), corner(p.x0, p.y1), corner(p.x1, p.y1),
                       corner(p.x1, p.y0));
    AddGroup(std::move(group), 0);
}

void TTaloExchange6::RestWorld() {
    D3DXMatrixTranslation(&ExchangeWorld, 0, 0, Depth);
}
