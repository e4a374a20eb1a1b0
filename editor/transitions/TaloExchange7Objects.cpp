// The object scenes of family 7 (kinds 28 to 35): the pictures lie on a domed stone or a stone
// disc, in a book, on a scroll or behind a curtain, or they are a page that folds. In kinds 28
// to 33 the picture to be seen moves in front at p = 0.5 itself while the object hides the
// change. Kinds that differ only in their measures share a builder and a step walking a row.
#include "TaloExchange7Scenes.h"

#include <cmath>

namespace TaloExchange7 {

namespace {

constexpr float Pi = 3.14159265358979f;
constexpr int FirstPicture = 0, SecondPicture = 1, Surface = 2;

// A picture W by H at depth z facing the camera, its window unmirrored.
void AddFlatPicture(TTaloExchange7& s, int picture, float z) {
    const auto w = s.Window(picture);
    const float W = s.Width, H = s.Height;
    TkvTriangleGroup& group = s.Group(picture);
    const float corners[4][4] = {{-W / 2, -H / 2, w[0], w[2]},
                                 {-W / 2, H / 2, w[0], w[3]},
                                 {W / 2, H / 2, w[1], w[3]},
                                 {W / 2, -H / 2, w[1], w[2]}};
    TkvVertex v[4];
    for (int c = 0; c < 4; ++c) {
        v[c].x = corners[c][0], v[c].y = corners[c][1], v[c].z = z;
        v[c].nz = -1;
        v[c].u = corners[c][2], v[c].v = corners[c][3];
        v[c].color = TkvTriangleGroup::VertexColor;
    }
    group.AddQuad(v[0], v[1], v[2], v[3]);
}

void AddPictureGroups(TTaloExchange7& s, int pictureTriangles, int surfaceTriangles) {
    s.AddGroup(pictureTriangles, s.PictureTexture(FirstPicture));
    s.AddGroup(pictureTriangles, s.PictureTexture(SecondPicture));
    if (surfaceTriangles > 0) s.AddGroup(surfaceTriangles);
}

// World matrix: rotation about z, then about x, then the translation.
void SetTumbleWorld(TTaloExchange7& s, float aboutZ, float aboutX, float z) {
    D3DXMATRIX turnZ, turnX, move, turned;
    D3DXMatrixRotationZ(&turnZ, aboutZ);
    D3DXMatrixRotationX(&turnX, aboutX);
    D3DXMatrixTranslation(&move, 0, 0, z);
    D3DXMatrixMultiply(&turned, &turnZ, &turnX);
    D3DXMatrixMultiply(&s.ExchangeWorld, &turned, &move);
}

// ---- Kinds 28 and 29: the stones ----

// A stone of eight sectors: a front centre, a front rim, a ring and a back centre, each at its
// depth; radii and depths in units of W, or absolute where `Absolute` says so.
struct TStone {
    float FrontZ, RimRadius, RimZ, RingRadius, RingZ, BackZ;
    bool FrontInAbsoluteUnits; // the front centre and rim depths are not scaled by W
    // The pictures: first and second at these depths (units of W); the second is on the back,
    // upside down, when the stone turns over.
    float FirstZ, SecondZ;
    bool SecondOnBack;
};

constexpr TStone DomedStone{0.01f, 0.68f, 0.03f, 0.75f, 0.2f, 0.9f, true, 0, 0, false};
constexpr TStone StoneDisc{-0.11f, 0.72f, -0.11f, 0.72f, 0.1f, 0.1f, false, -0.12f, 0.12f, true};

void BuildStone(TTaloExchange7& s, const TStone& stone) {
    AddPictureGroups(s, 2, 32);
    AddPictureQuad(s, FirstPicture,
                   {{{-0.5f, -0.5f, stone.FirstZ, 0, 0},
                     {-0.5f, 0.5f, stone.FirstZ, 0, 1},
                     {0.5f, 0.5f, stone.FirstZ, 1, 1},
                     {0.5f, -0.5f, stone.FirstZ, 1, 0}}});
    if (stone.SecondOnBack)
        AddPictureQuad(s, SecondPicture,
                       {{{0.5f, -0.5f, stone.SecondZ, 1, 1},
                         {0.5f, 0.5f, stone.SecondZ, 1, 0},
                         {-0.5f, 0.5f, stone.SecondZ, 0, 0},
                         {-0.5f, -0.5f, stone.SecondZ, 0, 1}}});
    else
        AddPictureQuad(s, SecondPicture,
                       {{{-0.5f, -0.5f, stone.SecondZ, 0, 0},
                         {-0.5f, 0.5f, stone.SecondZ, 0, 1},
                         {0.5f, 0.5f, stone.SecondZ, 1, 1},
                         {0.5f, -0.5f, stone.SecondZ, 1, 0}}});
    const float W = s.Width;
    const float front = stone.FrontInAbsoluteUnits ? 1 : W;
    struct TPoint {
        float x, y, z, u, v;
    };
    auto angle = [](int k) { return k * Pi / 8; };
    const TPoint centreFront{0, 0, stone.FrontZ * front, 0.5f, 0.5f};
    const TPoint centreBack{0, 0, stone.BackZ * W, 0.5f, 0.5f};
    auto rim = [&](int k) {
        const float a = angle(k);
        return TPoint{stone.RimRadius * W * std::cos(a), stone.RimRadius * W * std::sin(a),
                      stone.RimZ * front, 0.5f + 0.4f * std::cos(a), 0.5f + 0.4f * std::sin(a)};
    };
    // A ring point takes the texture at its own scale: 0.45 where it starts its sector, 0.5
    // where it ends it.
    auto ring = [&](int k, float scale) {
        const float a = angle(k);
        return TPoint{stone.RingRadius * W * std::cos(a), stone.RingRadius * W * std::sin(a),
                      stone.RingZ * W, 0.5f + scale * std::cos(a), 0.5f + scale * std::sin(a)};
    };
    TkvTriangleGroup& group = s.Group(Surface);
    auto triangle = [&](const TPoint& a, const TPoint& b, const TPoint& c) {
        group.AddTriangleAutoNormal(a.x, a.y, a.z, a.u, a.v, b.x, b.y, b.z, b.u, b.v, c.x, c.y, c.z,
                                    c.u, c.v);
    };
    for (int i = 0; i < 8; ++i) {
        const TPoint f0 = rim(2 * i), f2 = rim(2 * i + 2);
        const TPoint g1 = ring(2 * i + 1, 0.45f), g3 = ring(2 * i + 3, 0.5f);
        triangle(centreFront, f2, f0);
        triangle(f0, f2, g1);
        triangle(g1, f2, g3);
        triangle(g1, g3, centreBack);
    }
}

} // namespace

void BuildDomedStone(TTaloExchange7& s) {
    BuildStone(s, DomedStone);
}

void BuildStoneDisc(TTaloExchange7& s) {
    BuildStone(s, StoneDisc);
}

void StepDomedStone(TTaloExchange7& s, float progress) {
    SwapPictureDepths(s, progress, 0, 0.3f);
    SetTumbleWorld(s, 2 * Pi * progress, -2 * Pi * progress,
                   3.8f * Halfway(progress) * s.Height + s.Depth);
}

void StepStoneDisc(TTaloExchange7& s, float progress) {
    SetTumbleWorld(s, 2 * Pi * progress, -Pi * progress,
                   3.8f * Halfway(progress) * s.Height + s.Depth + 0.12f * s.Width);
}

// ---- Kind 30: the book ----

namespace {

using TQuadCorners = std::array<TShapeCorner, 4>;

constexpr float Inset = 1.0f / 12, Far = 11.0f / 12;
constexpr int FirstBoardRecord = 4, FirstCoverRecord = 16, CoverQuads = 10, BoardQuads = 12;

// The front border around the pictures, of width 1/12 at R = 0.
constexpr TQuadCorners BoardBorder[4] = {
    {{{0, 0, 0}, {0, 1, 0}, {Inset, Far, 0}, {Inset, Inset, 0}}},
    {{{0, 0, 0}, {Inset, Inset, 0}, {Far, Inset, 0}, {1, 0, 0}}},
    {{{Inset, Far, 0}, {0, 1, 0}, {1, 1, 0}, {Far, Far, 0}}},
    {{{Far, Inset, 0}, {Far, Far, 0}, {1, 1, 0}, {1, 0, 0}}},
};
// The sides at x = 0, y = 0, y = 1 and x = 1, from R = 0 to 0.3.
constexpr TQuadCorners Sides[4] = {
    {{{0, 0, 0}, {0, 0, 0.3f}, {0, 1, 0.3f}, {0, 1, 0}}},
    {{{0, 0, 0}, {1, 0, 0}, {1, 0, 0.3f}, {0, 0, 0.3f}}},
    {{{0, 1, 0}, {0, 1, 0.3f}, {1, 1, 0.3f}, {1, 1, 0}}},
    {{{1, 0, 0}, {1, 1, 0}, {1, 1, 0.3f}, {1, 0, 0.3f}}},
};
// The slopes from the sides' back edges to the inner rectangle at R = 1: left, right, top,
// bottom.
constexpr TQuadCorners BackSlopes[4] = {
    {{{Inset, Inset, 1}, {Inset, Far, 1}, {0, 1, 0.3f}, {0, 0, 0.3f}}},
    {{{1, 0, 0.3f}, {1, 1, 0.3f}, {Far, Far, 1}, {Far, Inset, 1}}},
    {{{Inset, Far, 1}, {Far, Far, 1}, {1, 1, 0.3f}, {0, 1, 0.3f}}},
    {{{0, 0, 0.3f}, {1, 0, 0.3f}, {Far, Inset, 1}, {Inset, Inset, 1}}},
};
constexpr TQuadCorners CoverBack{
    {{Inset, Inset, 1}, {Far, Inset, 1}, {Far, Far, 1}, {Inset, Far, 1}}};
constexpr TQuadCorners CoverFront{{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}};

// The normal code of each cover quad while it turns about the spine: the outer side (x = 0),
// the bottom and top sides, the spine side, four slopes (turned with their own normal), the
// back plate and the front face.
constexpr int Sloped = -1;
constexpr int CoverNormalCodes[CoverQuads] = {2, 4, 4, 0, Sloped, Sloped, Sloped, Sloped, 1, 3};

} // namespace

void BuildBook(TTaloExchange7& s) {
    const float W = s.Width, H = s.Height;
    AddPictureGroups(s, 2, 2 * (BoardQuads + CoverQuads));
    s.CornerPolars.assign(size_t(4 * (FirstCoverRecord + CoverQuads)), TCornerPolar{});
    s.ShapeX0 = -0.1f, s.ShapeY0 = 0.5f, s.ShapeZ0 = 0;
    s.ShapeSX = W, s.ShapeSY = H, s.ShapeSZ = 0.2f * H;
    s.AddShapeRect(0, FirstPicture, 0, 0, 0, 1, 0, 1, 0);
    s.AddShapeRect(1, SecondPicture, 1, 0, 0, 1, 0, 1, 0);
    s.ShapeX0 = 0, s.ShapeSX = 1.2f * W, s.ShapeSY = 1.2f * H;
    int record = FirstBoardRecord;
    auto add = [&](const TQuadCorners& corners) {
        s.AddShapeQuadAutoNormal(2, Surface, record++, 0, corners);
    };
    for (const auto& q : BoardBorder)
        add(q);
    for (const auto& q : Sides)
        add(q);
    for (const auto& q : BackSlopes)
        add(q);
    // The cover lies left of the spine at x = 0.
    s.ShapeX0 = 1;
    for (const auto& q : Sides)
        add(q);
    for (const auto& q : BackSlopes)
        add(q);
    add(CoverBack);
    add(CoverFront);
}

void StepBook(TTaloExchange7& s, float progress) {
    const float h = Halfway(progress), c = 2 * Pi * h;
    SwapPictureDepths(s, progress, 0, 0.02f * s.Height);
    for (int q = 0; q < CoverQuads; ++q) {
        const int quad = BoardQuads + q, code = CoverNormalCodes[q];
        if (code != Sloped) {
            s.RotateQuad(Surface, quad, c, 1, code, FirstCoverRecord + q);
            continue;
        }
        // A slope keeps the normal it was built with, turned with the cover.
        s.RotateQuad(Surface, quad, c, 1, 4, FirstCoverRecord + q);
        const TQuadCorners& corners = BackSlopes[q - 4];
        float nx = 0, ny = 0, nz = -1;
        D3DVECTOR unused;
        auto point = [](const TShapeCorner& p) { return kvD3D::MakeVector(p.P, p.Q, p.R); };
        kvD3D::FaceNormal(nx, ny, nz, point(corners[0]), point(corners[1]), point(corners[2]),
                          unused);
        const float turnedX = nx * std::cos(c) - nz * std::sin(c);
        const float turnedZ = nx * std::sin(c) + nz * std::cos(c);
        for (int corner = 0; corner < 4; ++corner)
            s.Group(Surface).SetQuadCornerFields(quad, corner, kvSetNX | kvSetNZ, 0, 0, 0, turnedX,
                                                 0, turnedZ, 0, 0);
    }
    s.SetExchangeWorld(0, Pi * h, -0.6f * s.Width, 0, 5.6f * h * s.Height + s.Depth);
}

// ---- Kinds 31 and 32: the scrolls ----

namespace {

constexpr int Segments = 20;

// A scroll whose cloth rolls up along its length axis (x for the sideways scroll, y for the
// upward one): the measures along that axis are in units of its extent L (W or H), those
// across in units of the other extent.
struct TScroll {
    bool Upwards;
};

// A point of the scroll in (along, across, z); swapped into (x, y) for the sideways scroll.
struct TScrollPoint {
    float along, across, z, u, v;
};

TkvVertex VertexOf(const TScroll& scroll, const TScrollPoint& p, float nAlong, float nz) {
    TkvVertex v;
    v.x = scroll.Upwards ? p.across : p.along;
    v.y = scroll.Upwards ? p.along : p.across;
    v.z = p.z;
    v.nx = scroll.Upwards ? 0 : nAlong;
    v.ny = scroll.Upwards ? nAlong : 0;
    v.nz = nz;
    v.u = p.u, v.v = p.v;
    v.color = TkvTriangleGroup::VertexColor;
    return v;
}

// Quad indices in the surface group: the cloth, then per segment the two cone triangles (one
// quad's worth of vertices) and the two roller sides.
int ConesOf(int segment) {
    return 1 + 3 * segment;
}
int SideOf(int segment, int roller) {
    return 2 + 3 * segment + roller;
}

} // namespace

void BuildScroll(TTaloExchange7& s, bool upwards) {
    const TScroll scroll{upwards};
    AddPictureGroups(s, 2, 2 + 6 * Segments);
    AddFlatPicture(s, FirstPicture, -1);
    AddFlatPicture(s, SecondPicture, 1);
    const float W = s.Width, H = s.Height;
    // Along the rolling axis L, across it K.
    const float L = scroll.Upwards ? H : W, K = scroll.Upwards ? W : H;
    const float r = 0.1f * L, axisZ = -0.1f * L;
    TkvTriangleGroup& group = s.Group(Surface);
    auto cloth = [&](float along, float across, float u, float v) {
        return VertexOf(scroll, {along * L, across * K, 0, u, v}, 0, -1);
    };
    if (scroll.Upwards)
        group.AddQuad(cloth(-0.7f, -0.6f, 0, 0), cloth(0.7f, -0.6f, 0, 1), cloth(0.7f, 0.6f, 1, 1),
                      cloth(-0.7f, 0.6f, 1, 0));
    else
        group.AddQuad(cloth(-0.7f, -0.6f, 0, 0), cloth(-0.7f, 0.6f, 0, 1), cloth(0.7f, 0.6f, 1, 1),
                      cloth(0.7f, -0.6f, 1, 0));
    for (int i = 0; i < Segments; ++i) {
        // The sideways scroll turns its rollers one way, the upward one the other way.
        const float a = scroll.Upwards ? -2 * i * Pi / Segments : 2 * i * Pi / Segments;
        const float b = scroll.Upwards ? (2 - 2 * i) * Pi / Segments : (2 * i - 2) * Pi / Segments;
        // Texture along the roller's circumference: u on the sideways rollers, v on the upward.
        const float ta = scroll.Upwards ? -i / 80.0f : i / 80.0f;
        const float tb = scroll.Upwards ? (1 - i) / 80.0f : (i - 1) / 80.0f;
        TkvVertex cones[2][3], sides[2][4];
        for (int roller = 0; roller < 2; ++roller) {
            const float axis = (roller == 0 ? -0.7f : 0.7f) * L;
            auto rim = [&](float angle, float across, float t, float tAcross) {
                TScrollPoint p{axis + r * std::sin(angle), across * K, axisZ + r * std::cos(angle),
                               scroll.Upwards ? tAcross : t, scroll.Upwards ? t : tAcross};
                return VertexOf(scroll, p, std::sin(angle), std::cos(angle));
            };
            const float tipT = scroll.Upwards ? 0 : (roller == 0 ? tb : 0);
            const TScrollPoint tip{axis, -0.7f * K, axisZ, tipT, 0};
            const TkvVertex ta0 = rim(a, -0.6f, ta, 0), tb0 = rim(b, -0.6f, tb, 0);
            cones[roller][0] = VertexOf(scroll, tip, 0, -1);
            cones[roller][1] = ta0, cones[roller][2] = tb0;
            sides[roller][0] = tb0, sides[roller][1] = ta0;
            sides[roller][2] = rim(a, 0.6f, ta, 1), sides[roller][3] = rim(b, 0.6f, tb, 1);
        }
        for (const auto& cone : cones)
            group.AddTriangleAutoNormal(cone[0].x, cone[0].y, cone[0].z, cone[0].u, cone[0].v,
                                        cone[1].x, cone[1].y, cone[1].z, cone[1].u, cone[1].v,
                                        cone[2].x, cone[2].y, cone[2].z, cone[2].u, cone[2].v);
        for (const auto& side : sides)
            group.AddQuad(side[0], side[1], side[2], side[3]);
    }
}

void StepScroll(TTaloExchange7& s, float progress, bool upwards) {
    const TScroll scroll{upwards};
    const float W = s.Width, H = s.Height;
    const float L = scroll.Upwards ? H : W;
    const float k = 2 * Halfway(progress), r = 0.1f * L;
    SwapPictureDepths(s, progress, -0.02f * H, 0.02f * H);
    const float e = (0.7f - 1.2f * k) * L, q = 1 - k / 1.2f;
    // The moving edge: corners 2 and 3 of the sideways cloth (its right), 1 and 2 of the upward
    // one (its top); the field that moves and the texture field that follows.
    const int edge[2] = {scroll.Upwards ? 1 : 2, scroll.Upwards ? 2 : 3};
    const unsigned along = scroll.Upwards ? kvSetY : kvSetX,
                   texture = scroll.Upwards ? kvSetV : kvSetU;
    auto set = [&](TkvTriangleGroup& group, int quad, int corner, float position, float t) {
        group.SetQuadCornerFields(quad, corner, along | texture, position, position, 0, 0, 0, 0, t,
                                  t);
    };
    TkvTriangleGroup& surface = s.Group(Surface);
    for (int corner : edge)
        set(surface, 0, corner, e, q);
    // The second roller follows the edge and rolls the cloth onto itself.
    for (int i = 0; i < Segments; ++i) {
        const float a = scroll.Upwards ? -2 * i * Pi / Segments : 2 * i * Pi / Segments;
        const float b = scroll.Upwards ? (2 - 2 * i) * Pi / Segments : (2 * i - 2) * Pi / Segments;
        const float ta = scroll.Upwards ? q - i / 80.0f : q + i / 80.0f;
        const float tb = scroll.Upwards ? q + (1 - i) / 80.0f : q + (i - 1) / 80.0f;
        const float ra = e + r * std::sin(a), rb = e + r * std::sin(b);
        // Side corners: b, a at the cone's end, then a, b at the other end.
        const int side = SideOf(i, 1);
        set(surface, side, 0, rb, tb);
        set(surface, side, 1, ra, ta);
        set(surface, side, 2, ra, ta);
        set(surface, side, 3, rb, tb);
        // The cone of the second roller: its tip on the axis, its rim with the side's texture.
        const int cone = 2 * ConesOf(i) + 1;
        const unsigned texturedAlong = along | texture;
        surface.SetTriangleVertex(cone, 0, along, e, e, 0, 0, 0, 0, 0, 0);
        surface.SetTriangleVertex(cone, 1, texturedAlong, ra, ra, 0, 0, 0, 0, ta, ta);
        surface.SetTriangleVertex(cone, 2, texturedAlong, rb, rb, 0, 0, 0, 0, tb, tb);
    }
    // The pictures are cut where the roller passes.
    const float half = L / 2, cut = Clamp(e, -half, half);
    for (int picture : {FirstPicture, SecondPicture}) {
        const auto w = s.Window(picture);
        const float lo = scroll.Upwards ? w[2] : w[0], hi = scroll.Upwards ? w[3] : w[1];
        for (int corner : edge)
            set(s.Group(picture), 0, corner, cut, lo + (hi - lo) * (cut / L + 0.5f));
    }
    if (scroll.Upwards)
        s.SetExchangeWorld(-k * Pi / 2, 0, 0, 0, 2 * k * H + s.Depth);
    else
        s.SetExchangeWorld(0, k * Pi / 2, 0, 0, 2 * k * H + s.Depth);
}

// ---- Kind 33: the curtain ----

namespace {
constexpr int CurtainStrips = 40;
}

void BuildCurtain(TTaloExchange7& s) {
    AddPictureGroups(s, 2, 2 * CurtainStrips);
    AddFlatPicture(s, FirstPicture, -1);
    AddFlatPicture(s, SecondPicture, 1);
    const float W = s.Width, H = s.Height;
    TkvTriangleGroup& curtain = s.Group(Surface);
    auto corner = [&](int edge, float y, float v) {
        TkvVertex vertex;
        vertex.x = edge * W / CurtainStrips, vertex.y = y, vertex.z = -1;
        vertex.nz = -1;
        vertex.u = float(edge) / CurtainStrips, vertex.v = v;
        vertex.color = TkvTriangleGroup::VertexColor;
        return vertex;
    };
    for (int i = 0; i < CurtainStrips; ++i)
        curtain.AddQuad(corner(i, -H / 2, 0), corner(i, H / 2, 1), corner(i + 1, H / 2, 1),
                        corner(i + 1, -H / 2, 0));
}

void StepCurtain(TTaloExchange7& s, float progress) {
    const float W = s.Width, H = s.Height;
    const float B = 2 * Halfway(progress), C = 1 - B, D = W / (8 * Pi);
    SwapPictureDepths(s, progress, 0, 1);
    TkvTriangleGroup& curtain = s.Group(Surface);
    for (int i = 0; i < CurtainStrips; ++i)
        for (int corner = 0; corner < 4; ++corner) {
            const int edge = corner < 2 ? i : i + 1;
            const float a = 8 * Pi * edge / CurtainStrips + Pi / 2;
            const float x = B * (D * std::cos(a) + edge * W / CurtainStrips) - W / 2;
            const float top = C * D * (std::sin(a) - 1) + H / 2;
            const bool isTop = corner == 1 || corner == 2;
            curtain.SetQuadCornerFields(i, corner, kvSetX | kvSetY | kvSetNX, x,
                                        isTop ? top : top - H, 0, C * std::cos(a), 0, 0, 0, 0);
        }
    s.SetExchangeWorld(0, 0, 0, 0, s.Depth);
}

// ---- Kinds 34 and 35: the folds ----

namespace {

// A fold across x (the page folds to the left) or across y (downwards), with the corners of a
// page quad at the low and at the high end of that axis. The step moves every corner it needs,
// so each quad is built over the whole picture.
struct TFold {
    bool Downwards;
    std::array<int, 2> Low, High; // corner indices at the low and high end of the axis
};
constexpr TFold LeftFold{false, {0, 1}, {2, 3}}, DownFold{true, {0, 3}, {1, 2}};

// A page quad over the whole picture with each corner's texture given as 0 or 1 of the
// window (first index u, second v).
void AddPageQuad(TTaloExchange7& s, int picture, const std::array<std::array<int, 2>, 4>& t) {
    const auto w = s.Window(picture);
    const float W = s.Width, H = s.Height;
    const float xy[4][2] = {{-W / 2, -H / 2}, {-W / 2, H / 2}, {W / 2, H / 2}, {W / 2, -H / 2}};
    TkvVertex v[4];
    for (int c = 0; c < 4; ++c) {
        v[c].x = xy[c][0], v[c].y = xy[c][1];
        v[c].nz = -1;
        v[c].u = t[size_t(c)][0] ? w[1] : w[0];
        v[c].v = t[size_t(c)][1] ? w[3] : w[2];
        v[c].color = TkvTriangleGroup::VertexColor;
    }
    s.Group(picture).AddQuad(v[0], v[1], v[2], v[3]);
}

} // namespace

void BuildFold(TTaloExchange7& s, bool downwards) {
    const TFold& fold = downwards ? DownFold : LeftFold;
    AddPictureGroups(s, 4, 0);
    constexpr std::array<std::array<int, 2>, 4> Plain{{{0, 0}, {0, 1}, {1, 1}, {1, 0}}};
    AddPageQuad(s, FirstPicture, Plain);
    if (fold.Downwards) {
        // The flap and the second picture's back are the pictures upside down.
        constexpr std::array<std::array<int, 2>, 4> Flipped{{{0, 1}, {0, 0}, {1, 0}, {1, 1}}};
        AddPageQuad(s, FirstPicture, Flipped);
        AddPageQuad(s, SecondPicture, Flipped);
    } else {
        // The flap and the second picture's back are the pictures mirrored.
        constexpr std::array<std::array<int, 2>, 4> Mirrored{{{1, 0}, {1, 1}, {0, 1}, {0, 0}}};
        AddPageQuad(s, FirstPicture, Mirrored);
        AddPageQuad(s, SecondPicture, Mirrored);
    }
    AddPageQuad(s, SecondPicture, Plain);
}

void StepFold(TTaloExchange7& s, float progress, bool downwards) {
    const TFold& fold = downwards ? DownFold : LeftFold;
    const float extent = fold.Downwards ? s.Height : s.Width;
    const float m = 1.5f * progress, f = Clamp(1.5f * progress - 0.5f);
    const unsigned position = fold.Downwards ? kvSetY : kvSetX;
    const unsigned texture = fold.Downwards ? kvSetV : kvSetU;
    auto set = [&](int picture, int quad, const std::array<int, 2>& corners, unsigned mask,
                   float at, float t) {
        for (int c : corners)
            s.Group(picture).SetQuadCornerFields(quad, c, mask, at, at, 0, 0, 0, 0, t, t);
    };
    const auto w1 = s.Window(FirstPicture), w2 = s.Window(SecondPicture);
    const float lo1 = fold.Downwards ? w1[2] : w1[0], hi1 = fold.Downwards ? w1[3] : w1[1];
    const float lo2 = fold.Downwards ? w2[2] : w2[0], hi2 = fold.Downwards ? w2[3] : w2[1];
    // The fold line of the first picture and its flap.
    const float foldAt = (0.5f - m) * extent, foldT = lo1 + (1 - m) * (hi1 - lo1);
    set(FirstPicture, 0, fold.High, position | texture, foldAt, foldT);
    set(FirstPicture, 1, fold.Low, position | texture, foldAt, foldT);
    // The flap's free edge, which the back of the second picture follows.
    const float freeAt = (1.5f - 2 * m) * extent;
    set(FirstPicture, 1, fold.High, position, freeAt, 0);
    set(SecondPicture, 0, fold.Low, position, freeAt, 0);
    // Where the second picture's back meets its front.
    const float secondAt = (0.5f - f) * extent, secondT = hi2 - f * (hi2 - lo2);
    set(SecondPicture, 0, fold.High, position | texture, secondAt, secondT);
    set(SecondPicture, 1, fold.Low, position | texture, secondAt, secondT);
    s.SetExchangeWorld(0, 0, 0, 0, s.Depth);
}

} // namespace TaloExchange7
