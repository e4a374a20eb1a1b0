/*
 * Per-vertex deformations of a textured grid. Each function reads a vertex's rest position, and
 * for some its grid or cell row and column. It writes the moved position, and for most of them a
 * normal, into the output vertex for a progress p and the picture's sizes. These functions keep no
 * state of their own, so the same inputs always give the same vertex.
 */
#include "TaloFace.h"

#include "TaloPublic.h"
#include "ZonMath.h"

#include <cmath>
#include <numbers>

namespace TaloFace {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 6.2831855f;
// sin 45°, about 0.7071: projects x and y onto the diagonals and splits a diagonal step between
// them.
const float kK45 = std::sin(kPi / 4);

// The flat picture: rest position and a normal along −z; deforms return this for vertices they
// leave alone.
void AtRest(const TTaloRestVertex& rest, TkvVertex& v) {
    v.x = rest.Vertex.x, v.y = rest.Vertex.y, v.z = rest.Vertex.z;
    v.nx = 0, v.ny = 0, v.nz = -1;
}

void SetPosition(TkvVertex& v, float x, float y, float z) {
    v.x = x, v.y = y, v.z = z;
}

void SetNormal(TkvVertex& v, float nx, float ny, float nz) {
    v.nx = nx, v.ny = ny, v.nz = nz;
}

bool IsOdd(int value) {
    return (value & 1) != 0;
}

} // namespace

// Rolls the picture up behind a moving front onto a cylinder of radius r. s is how far a vertex
// lies past the front; a vertex with s not above 0, or NaN, stays flat. Example for direction 0
// with extent 2, r 0.1 and p 0.5: a = 0.2, so x0 = 0 gives s = 0.2, θ = 2, x ≈ 0.109 and z ≈ z0 −
// 0.142.
void PageCurl(const TTaloRestVertex& rest, TkvVertex& v, int direction, float p, float r,
              float extent) {
    AtRest(rest, v);
    const float x0 = rest.Vertex.x, y0 = rest.Vertex.y, z0 = rest.Vertex.z;
    const float h = extent / 2;
    // Moves each vertex in x and y by amounts that grow with s, scales x by 1 − 0.1 s and pushes
    // it 0.01 s toward −z.
    if (direction == 12) { // blown away
        const float s = (y0 - x0) * kK45 + extent * 2.5f * p - h;
        if (!(s > 0)) return;
        const float g = s / r;
        SetPosition(v, (x0 + std::sin(g) * s * 0.3f) * (1 - s * 0.1f),
                    y0 - s * (std::cos(0.4f * g) + 0.01f * g), z0 - 0.01f * s);
        return;
    }
    // One diagonal roll serves these five directions, with its depth cut to a fifth so the page
    // stays nearly flat.
    if ((direction >= 8 && direction <= 11) || direction == 13) { // diagonal, flattened roll
        const float s = (y0 - x0) + extent * 2.5f * p - extent * 0.9f;
        if (!(s > 0)) return;
        const float g = s / r;
        SetPosition(v, x0 + (s - r * std::sin(g)) * kK45, y0 + r * std::sin(g) * kK45,
                    z0 - (1 - std::cos(g)) * r * 0.2f);
        return;
    }
    if (direction < 0 || direction > 7) return;
    // Each front starts at −extent/2 at p 0; the horizontal one reaches 0.7 × extent at p 1, past
    // an edge at +extent/2.
    const float a = extent * 1.2f * p - h;   // horizontal front
    const float fv = extent * 1.05f * p - h; // vertical front
    const float g = extent * 1.3f * p - h;   // diagonal front
    float s = 0;
    // The diagonal cases project the position onto the 45° axis before measuring s.
    switch (direction) {
    case 0:
        s = a - x0;
        break;
    case 1:
        s = x0 + a;
        break;
    case 2:
        s = y0 + fv;
        break;
    case 3:
        s = fv - y0;
        break;
    case 4:
        s = (y0 - x0) * kK45 + g;
        break;
    case 5:
        s = g - (x0 + y0) * kK45;
        break;
    case 6:
        s = g + (x0 + y0) * kK45;
        break;
    default:
        s = g + (x0 - y0) * kK45;
        break;
    }
    if (!(s > 0)) return;
    float theta = s / r;
    if (theta > kTwoPi) theta = kTwoPi;
    const float sn = std::sin(theta), cs = std::cos(theta);
    // Arc length s is wrapped round the cylinder, so depth falls by r(1 − cos θ) and the normal
    // turns by θ.
    const float z = z0 - r * (1 - cs);
    const float roll = r * sn; // how far the rolled point lies from the front
    switch (direction) {
    case 0:
        SetPosition(v, a - roll, y0, z);
        SetNormal(v, sn, 0, -cs);
        break;
    case 1:
        SetPosition(v, roll - a, y0, z);
        SetNormal(v, -sn, 0, -cs);
        break;
    case 2:
        SetPosition(v, x0, roll - fv, z);
        SetNormal(v, 0, sn, -cs);
        break;
    case 3:
        SetPosition(v, x0, fv - roll, z);
        SetNormal(v, 0, -sn, -cs);
        break;
    case 4:
        SetPosition(v, x0 + (s - roll) * kK45, y0 + (roll - s) * kK45, z);
        SetNormal(v, -kK45 * sn, -kK45 * sn, -cs);
        break;
    case 5:
        SetPosition(v, x0 + (s - roll) * kK45, y0 + (s - roll) * kK45, z);
        SetNormal(v, kK45 * sn, -kK45 * sn, -cs);
        break;
    case 6:
        SetPosition(v, x0 + (roll - s) * kK45, y0 + (roll - s) * kK45, z);
        SetNormal(v, -kK45 * sn, kK45 * sn, -cs);
        break;
    default:
        SetPosition(v, x0 + (roll - s) * kK45, y0 + (s - roll) * kK45, z);
        SetNormal(v, -kK45 * sn, -kK45 * sn, -cs);
        break;
    }
}

// p is held in [0.001, 1], so radius = height/p stays finite. c = p⁴ keeps the bend slight until
// late. At p = 1, c = 1 and latitude = π·y0/height reaches ±π/2 at the top and bottom rows, while
// longitude = 2π·x0/width makes one full turn.
void SphereWrap(const TTaloRestVertex& rest, TkvVertex& v, float p, float height, float width) {
    if (!(p >= 0.001f)) p = 0.001f;
    if (p > 1) p = 1;
    const float c = p * p * p * p;
    const float radius = height / p;
    const float latitude = ((c * (kPi - 1) + 1) * rest.Vertex.y) / radius;
    const float longitude = ((c * (2 * kPi * height / width - 1) + 1) * rest.Vertex.x) / radius;
    const float cosLat = std::cos(latitude), sinLat = std::sin(latitude);
    const float cosLon = std::cos(longitude), sinLon = std::sin(longitude);
    SetPosition(v, sinLon * radius * cosLat, radius * sinLat, -c * radius * cosLat * cosLon);
    SetNormal(v, sinLon * cosLat, sinLat, -cosLon * cosLat);
}

// Turns the picture about x for modes 0 and 1, or about y for modes 2 and 3, by an angle c that
// grows behind a front moving with s. Vertices with c ≤ 0 only get the scale on y. shade runs from
// 0 at the middle row to 1 at the top and bottom. Example for mode 0 with s = 1 and x0 = 0: c = π,
// so y becomes −scale·y0, upside down.
void Twist(const TTaloRestVertex& rest, TkvVertex& v, int mode, float scale, float s, float height,
           float width) {
    const float x0 = rest.Vertex.x, y0 = rest.Vertex.y, z0 = rest.Vertex.z;
    const float front = s - 0.5f;
    const float shade = std::pow(std::fabs(y0) * 2 / height, 0.25f);
    const bool aboutX = mode != 2 && mode != 3;
    float c;
    switch (mode) {
    case 1:
        c = (front * width + x0) * 2 * kPi / width;
        break;
    case 2:
        c = (y0 + front * height) * 2 * kPi / height;
        break;
    case 3:
        c = (front * height - y0) * 2 * kPi / height;
        break;
    default:
        c = (front * width - x0) * 2 * kPi / width;
        break;
    }
    if (!(c > 0)) {
        SetPosition(v, x0, scale * y0, z0);
        SetNormal(v, 0, 0, -1);
        return;
    }
    const float sn = std::sin(c), cs = std::cos(c);
    if (aboutX) {
        SetPosition(v, x0, scale * y0 * cs, scale * y0 * sn);
        SetNormal(v, (mode == 1 ? -0.8f : 0.8f) * shade, 0.7f * sn, -0.7f * cs);
    } else {
        SetPosition(v, scale * x0 * cs, y0, scale * x0 * sn);
        SetNormal(v, 0.7f * sn, (mode == 2 ? -0.8f : 0.8f) * shade, -0.7f * cs);
    }
}

// The grid shrinks to 1 − p along the fold, and alternate grid rows or columns move t forward and
// back in z. Normals tilt by up to 90° at p = 1, with their sign set by the cell's parity.
void Fold(const TTaloRestVertex& rest, TkvVertex& v, bool vertical, float scale, float p,
          float cellHeight, float cellWidth) {
    const float x0 = rest.Vertex.x, y0 = rest.Vertex.y, z0 = rest.Vertex.z;
    const float t = p * (vertical ? cellHeight : cellWidth);
    const float u = p * kPi / 2;
    if (vertical) {
        SetPosition(v, scale * x0, (1 - p) * y0, IsOdd(rest.GridRow) ? z0 - t : z0 + t);
        const float ny = -std::sin(u);
        SetNormal(v, 0, IsOdd(rest.CellRow) ? -ny : ny, -std::cos(u));
    } else {
        SetPosition(v, (1 - p) * x0, scale * y0, IsOdd(rest.GridColumn) ? z0 - t : z0 + t);
        const float nx = std::sin(u);
        SetNormal(v, IsOdd(rest.CellColumn) ? nx : -nx, 0, -std::cos(u));
    }
}

void ConeWrap(const TTaloRestVertex& rest, TkvVertex& v, float p, float height, float width,
              float radius, float baseY, float topY, float apexY) {
    if (p > 1) p = 1;
    const float x0 = rest.Vertex.x, y0 = rest.Vertex.y;
    // The cone's height from base to apex, moved off zero so the radius division holds.
    float r = apexY - baseY;
    if (r == 0) r = 0.001f;
    // Rows map linearly from baseY at the bottom to topY at the top. p blends each vertex toward
    // the cone, whose radius falls to 0 at apexY.
    const float target = baseY + (topY - baseY) * (y0 + height / 2) / height;
    const float y = y0 + p * (target - y0);
    const float coneRadius = (apexY - y) * radius / r;
    const float w = x0 * 2 * kPi / width;
    SetPosition(v, x0 + p * (std::sin(w) * coneRadius - x0), y, p * coneRadius * std::cos(w));
    const float slope = std::atan(r / radius) + kPi / 2;
    float e = std::cos(slope);
    float ny = -p * std::sin(slope);
    if (apexY < y) e = -e, ny = -ny; // past the apex the cone opens the other way
    SetNormal(v, p * std::sin(w) * e, ny, p * (e * std::cos(w) + 1) - 1);
}

// profile 1 grows the radius with h³, profile 2 bulges by sin(hπ), and any other profile is
// linear. m runs from π at the bottom row to 0 at the top, so y = r·cos m goes from −r to r, and a
// runs from −π to π across the width. At p = 0 the vertex sits at (x0, y0, 0) with normal (0, 0,
// −1).
void RevolveWrap(const TTaloRestVertex& rest, TkvVertex& v, int profile, float p, float height,
                 float width, float topRadius, float bottomRadius) {
    const float x0 = rest.Vertex.x, y0 = rest.Vertex.y;
    const float h = (height / 2 + y0) / height; // 0 at the bottom row, 1 at the top
    const float m = kPi - h * kPi;
    float r;
    switch (profile) {
    case 1:
        r = bottomRadius + (topRadius - bottomRadius) * h * h * h;
        break;
    case 2:
        r = bottomRadius + (topRadius - bottomRadius) * std::sin(h * kPi);
        break;
    default:
        r = bottomRadius + h * (topRadius - bottomRadius);
        break;
    }
    const float a = (width / 2 + x0) * 2 * kPi / width - kPi;
    const float sinM = std::sin(m), cosM = std::cos(m), sinA = std::sin(a), cosA = std::cos(a);
    const float ring = r * sinM;
    SetPosition(v, x0 + p * (sinA * ring - x0), y0 + p * (cosM * r - y0), p * ring * cosA);
    SetNormal(v, -p * sinA * sinM, -p * cosM, -p * cosA * sinM - (1 - p));
}

// Rows pick the tube angle between the two latitudes and columns pick the ring angle between the
// two longitudes. The height is shifted by an offset that runs from OffsetLeft to OffsetRight
// across the columns.
void TorusWrap(const TTaloRestVertex& rest, TkvVertex& v, float p, float height, float width,
               const TTorus& t) {
    const float x0 = rest.Vertex.x, y0 = rest.Vertex.y;
    const float fr = (height / 2 + y0) / height, fc = (width / 2 + x0) / width;
    const float u = t.LatitudeBottom + (t.LatitudeTop - t.LatitudeBottom) * fr;
    const float b = t.LongitudeLeft + fc * (t.LongitudeRight - t.LongitudeLeft);
    const float sinU = std::sin(u), cosU = std::cos(u), sinB = std::sin(b), cosB = std::cos(b);
    const float ring = cosU * t.TubeRadius + t.RingRadius;
    const float offset = t.OffsetLeft + (t.OffsetRight - t.OffsetLeft) * fc;
    SetPosition(v, x0 + p * (sinB * ring - x0), y0 + p * (sinU * t.TubeRadius + offset - y0),
                p * ring * cosB);
    SetNormal(v, -p * cosU * sinB, -p * sinU, -p * cosU * cosB - (1 - p));
}

// Lifts or sinks vertices by the parity of their grid column and row, or by every fourth column
// and row in modes 4 and 5; the normal is left as it was. Apart from mode 0, a moved vertex takes
// z from p alone, not from z0. Modes above 5 raise blocks more the farther they lie from the
// centre, and negative modes change nothing.
void Relief(const TTaloRestVertex& rest, TkvVertex& v, int mode, float p, float height,
            float width) {
    const float x0 = rest.Vertex.x, y0 = rest.Vertex.y, z0 = rest.Vertex.z;
    const int gc = rest.GridColumn, gr = rest.GridRow;
    const bool oddC = IsOdd(gc), oddR = IsOdd(gr);
    const int c4 = gc % 4, r4 = gr % 4;
    float x = x0, y = y0, z = z0;
    const float grow = 1 + 0.3f * p;
    switch (mode) {
    case 0:
        if (!oddC && !oddR) z = z0 + 0.3f * p * height;
        break;
    case 1:
        if (oddC != oddR) z = p * height;
        break;
    case 2:
        if (oddC && oddR)
            z = p * height;
        else if (!oddC && !oddR)
            z = -p * height;
        break;
    case 3:
        if (!oddC && !oddR) z = p * height, x = x0 * grow, y = y0 * grow;
        break;
    case 4:
    case 5: {
        const bool out = c4 == 0 && r4 == 0, in = c4 == 2 && r4 == 2;
        if (out) z = p * height;
        if (in) z = -p * height;
        if (mode == 5 && (out || in)) x = x0 * grow, y = y0 * grow;
        break;
    }
    default:
        if (mode > 5 && c4 <= 1 && r4 <= 1)
            z = p * height * (std::fabs(x0) + std::fabs(y0)) / width;
        break;
    }
    SetPosition(v, x, y, z);
}

void PinPush(const TTaloRestVertex& rest, TkvVertex& v, int columns, float p, int mode, int pattern,
             float spread, int rows, float depthScale, float width) {
    const float x0 = rest.Vertex.x, y0 = rest.Vertex.y;
    float z;
    if (mode == 0) {
        z = TaloPublic::CellProgress(columns + 1, rows + 1, spread, p, pattern, rest.GridRow,
                                     rest.GridColumn) *
            depthScale;
    } else {
        // Each grid point takes a random q from the third entry of its table row. k is 1 at the
        // centre and 0 where |x0| + |y0| reaches width. z is clamped at 0, so pins only come
        // toward −z.
        const float q = TaloPublic::RandomTable(rest.GridColumn * TaloPublic::RandomTableSide +
                                                rest.GridRow)[2];
        const float k = 1 - (std::fabs(x0) + std::fabs(y0)) / width;
        z = mode == 3 ? 0.2f * depthScale + k * p * depthScale * (-0.5f * q)
                      : 0.2f * depthScale + k * p * (-1 - depthScale * 0.5f * q);
        if (z > 0) z = 0;
    }
    SetPosition(v, x0, y0, z);
}

// Maps columns onto a bottom arc of radius width/2 and a top arc of radius width/√2 at half the
// angle, with rows interpolated between them. The centre column goes to (0, −u) below and (0, u −
// u√2 ≈ −0.41u) above, or to 0 there when open. The edge column lands at (u, 0) at both ends.
void Bend(const TTaloRestVertex& rest, TkvVertex& v, bool depth, float p, bool open, float height,
          float width) {
    const float x0 = rest.Vertex.x, y0 = rest.Vertex.y, z0 = rest.Vertex.z;
    const float u = width / 2, w = u * std::sqrt(2.0f);
    const float alpha = kPi * x0 / width, beta = alpha / 2;
    const float bottomX = u * std::sin(alpha), bottomY = -u * std::cos(alpha);
    const float topX = w * std::sin(beta);
    const float topY = open ? 0 : u - w * std::cos(beta);
    const float fr = y0 / height + 0.5f;
    const float tx = bottomX + (topX - bottomX) * fr, ty = bottomY + (topY - bottomY) * fr;
    SetPosition(v, x0 + (tx - x0) * p, y0 + (ty - y0) * p,
                depth ? z0 + (topY - bottomY - z0) * p : z0);
}

void Swing(const TTaloRestVertex& rest, TkvVertex& v, int mode, float p, float height) {
    const float x0 = rest.Vertex.x, y0 = rest.Vertex.y;
    const float l = 3.0787608f * p, m = 1.5393804f * p; // 0.98 π p and 0.49 π p
    // k peaks at 0.5 at p = 0.49, and o runs from −0.5 to 0.5 over the rows, so in mode 2 and the
    // default the top and bottom rows lag in opposite directions midway. All modes but 0 leave ny
    // as it was.
    const float o = y0 / height, k = 0.5f - std::fabs(p - 0.49f);
    switch (mode) {
    case 0:
        if (x0 < 0) {
            SetPosition(v, x0 * std::cos(l), y0, x0 * std::sin(l));
            SetNormal(v, std::sin(l), 0, -std::cos(l));
        } else {
            AtRest(rest, v);
        }
        break;
    case 1: {
        SetPosition(v, x0 * std::cos(m), y0, -std::fabs(x0 * std::sin(m)));
        const float nx = std::cos(m - kPi / 2);
        v.nx = x0 < 0 ? nx : -nx;
        v.nz = -std::fabs(std::sin(m - kPi / 2));
        break;
    }
    case 2: {
        if (x0 <= 0) {
            AtRest(rest, v);
            break;
        }
        const float turn = l - k * 0.7f * kPi * std::sin(o);
        SetPosition(v, x0 * std::cos(turn), y0, -x0 * std::sin(turn));
        v.nx = -std::cos(turn - kPi / 2);
        v.nz = std::sin(turn - kPi / 2);
        break;
    }
    default: {
        const float turn = m - k * 0.4f * kPi * std::sin(o);
        SetPosition(v, x0 * std::cos(turn), y0, -std::fabs(x0 * std::sin(turn)));
        const float nx = std::cos(turn - kPi / 2);
        v.nx = x0 <= 0 ? nx : -nx;
        v.nz = std::sin(turn - kPi / 2);
        break;
    }
    }
}

// With fan set, a hand turns half a turn about the bottom centre; otherwise it turns a full turn
// about the centre. Each vertex whose angle the hand has passed is pulled to the pivot, collapsing
// its triangles.
void Sweep(const TTaloRestVertex& rest, TkvVertex& v, bool fan, float p, float height) {
    AtRest(rest, v);
    const float x0 = rest.Vertex.x, y0 = rest.Vertex.y;
    const float pivotY = fan ? -height / 2 : 0;
    const float hand = fan ? kPi * p : 2 * kPi * p;
    const float angle =
        fan ? ZonMath::VectorAngle(y0, -x0, -height / 2, 0) : ZonMath::VectorAngle(x0, y0, 0, 0);
    if (hand > angle) v.x = 0, v.y = pivotY;
}

} // namespace TaloFace
