// The strip and prism scenes of family 7 (kinds 1 to 17). Kinds 1 to 9 and 11 to 15 cut the
// picture into pieces whose cross-section corners lie on a circle about the piece's axis; one
// table row per kind gives the pieces, the cross-section, the surface faces and the turn, and
// one builder and one step walk the pieces. Kinds 10, 16 and 17 move whole panels.
#include "TaloExchange7Scenes.h"

#include "TaloPublic.h"

#include <cmath>

namespace TaloExchange7 {

namespace {

constexpr float Pi = 3.14159265358979f;

// ---- The prism-strip model ----

enum class TLayout { Rows, Columns, RowBlocks, ColumnBlocks, Boards };

// A cross-section: corner angles in turning order (the last repeats the first less 2π), the
// middle angle of each face, and the half-angle α of the face that looks at the camera at rest.
struct TSection {
    int Faces;
    float Angles[5];
    float Middles[4];
    float Half;
    // The faces that carry the two pictures.
    int FirstFace, SecondFace;
};

constexpr TSection Triangle{
    3, {4 * Pi / 3, 2 * Pi / 3, 0, -2 * Pi / 3}, {Pi, Pi / 3, -Pi / 3}, Pi / 3, 0, 1};
constexpr TSection Slat{4,
                        {11 * Pi / 8, 5 * Pi / 8, 3 * Pi / 8, -3 * Pi / 8, -5 * Pi / 8},
                        {Pi, Pi / 2, 0, -Pi / 2},
                        3 * Pi / 8,
                        0,
                        2};
constexpr TSection ThinSlat{
    4,
    {47 * Pi / 32, 17 * Pi / 32, 15 * Pi / 32, -15 * Pi / 32, -17 * Pi / 32},
    {Pi, Pi / 2, 0, -Pi / 2},
    15 * Pi / 32,
    0,
    2};

// The turn of piece (row i, column j) at p, and how far it comes towards the camera.
struct TTurn {
    float Angle = 0, Lift = 0;
};
using TTurnOf = TTurn (*)(int i, int j, float p, float H);

// Opposite sense for the odd pieces named by `n`.
float Sense(int n) {
    return n % 2 ? -1.0f : 1.0f;
}

float RandomOf(int i, int j) {
    return TaloPublic::RandomTable(j * TaloPublic::RandomTableSide + i)[17];
}

TTurn Turn1(int i, int, float p, float) {
    return {2 * Pi / 3 * Clamp((15 * p - i) / 6)};
}
TTurn Turn2(int i, int, float p, float) {
    return {-4 * Pi / 3 * Clamp((12 * p - 9 + i) / 3)};
}
TTurn Turn3(int i, int, float p, float) {
    return {Pi * Clamp((12 * p - i) / 3)};
}
TTurn Turn4(int i, int, float p, float) {
    return {Sense(i) * Pi * Clamp((12 * p - i) / 3)};
}
TTurn Turn5(int i, int j, float p, float) {
    return {Sense(i + j) * Pi * Clamp((12 * p - i) / 3)};
}
TTurn Turn6(int i, int j, float p, float) {
    return {Sense(i + j) * Pi * RandomBlockTurn(RandomOf(i, j), p)};
}
TTurn Turn7(int i, int j, float p, float H) {
    const float a = Clamp(1.5f * p - 0.5f);
    const float e = Clamp((119 * a - 99 * RandomOf(i, j)) / 20);
    return {Sense(i + j) * Pi * e, e * H / 2};
}
TTurn Turn8(int, int j, float p, float) {
    return {Pi * Clamp((14 * p - j) / 3)};
}
TTurn Turn9(int, int j, float p, float) {
    return {Sense(j) * Pi * Clamp((14 * p - j) / 3)};
}
TTurn Turn11(int, int j, float p, float) {
    return {2 * Pi / 3 * Clamp((17 * p - j) / 6)};
}
TTurn Turn12(int, int j, float p, float) {
    return {-4 * Pi / 3 * Clamp((17 * p - (11 - j)) / 6)};
}
TTurn Turn13(int, int j, float p, float) {
    return {Pi * Clamp((17 * p - j) / 6)};
}
TTurn Turn14(int, int j, float p, float) {
    return {Sense(j) * Pi * Clamp((17 * p - j) / 6)};
}
TTurn Turn15(int i, int j, float p, float) {
    return {Sense(i + j) * Pi * Clamp((14 * p - j) / 3)};
}

// Kind 7 first moves the whole picture back by H/2; its blocks come forward as they turn.
float Recede7(float p, float H) {
    return Clamp(1.5f * p, 0, 0.5f) * H;
}

struct TStripKind {
    int Kind;
    TLayout Layout;
    const TSection* Section;
    // The section faces that carry the surface, in the order of their quads; -1 for none.
    int SurfaceFaces[2];
    bool Caps;
    TTurnOf Turn;
    float (*Recede)(float p, float H);
};

constexpr TStripKind StripKinds[] = {
    {1, TLayout::Rows, &Triangle, {-1, -1}, false, Turn1, nullptr},
    {2, TLayout::Rows, &Triangle, {2, -1}, false, Turn2, nullptr},
    {3, TLayout::Rows, &Slat, {1, -1}, false, Turn3, nullptr},
    {4, TLayout::Rows, &Slat, {1, 3}, false, Turn4, nullptr},
    {5, TLayout::RowBlocks, &Slat, {1, 3}, true, Turn5, nullptr},
    {6, TLayout::RowBlocks, &Slat, {1, 3}, true, Turn6, nullptr},
    {7, TLayout::RowBlocks, &Slat, {1, 3}, true, Turn7, Recede7},
    {8, TLayout::Boards, &Slat, {1, 3}, true, Turn8, nullptr},
    {9, TLayout::Boards, &ThinSlat, {1, 3}, true, Turn9, nullptr},
    {11, TLayout::Columns, &Triangle, {-1, -1}, false, Turn11, nullptr},
    {12, TLayout::Columns, &Triangle, {2, -1}, false, Turn12, nullptr},
    {13, TLayout::Columns, &Slat, {1, 3}, false, Turn13, nullptr},
    {14, TLayout::Columns, &Slat, {1, 3}, false, Turn14, nullptr},
    {15, TLayout::ColumnBlocks, &Slat, {1, 3}, true, Turn15, nullptr},
};

const TStripKind* StripKindOf(int kind) {
    for (const TStripKind& row : StripKinds)
        if (row.Kind == kind) return &row;
    return nullptr;
}

int SurfaceFaceCount(const TStripKind& k) {
    return (k.SurfaceFaces[0] >= 0) + (k.SurfaceFaces[1] >= 0);
}
int SurfaceQuadsPerPiece(const TStripKind& k) {
    return SurfaceFaceCount(k) + (k.Caps ? 2 : 0);
}

int PieceCount(TLayout layout) {
    switch (layout) {
    case TLayout::Rows:
        return 9;
    case TLayout::Columns:
    case TLayout::Boards:
        return 11;
    default:
        return 99;
    }
}

// One piece: its row and column, its axis and radius, its extent along the axis, and its
// share of the picture across and along the axis (fractions of the picture area).
struct TPiece {
    int i = 0, j = 0;
    bool Column = false; // axis along y
    float Axis = 0, Radius = 0;
    float Lo = 0, Hi = 0;
    float AcrossLo = 0, AcrossHi = 1, AlongLo = 0, AlongHi = 1;
};

TPiece PieceOf(const TStripKind& k, int n, float W, float H) {
    TPiece piece;
    float S = 0;
    switch (k.Layout) {
    case TLayout::Rows:
        piece.i = n;
        S = H / 9, piece.Axis = (n - 4) * H / 9;
        piece.Lo = -W / 2, piece.Hi = W / 2;
        piece.AcrossLo = n / 9.0f, piece.AcrossHi = (n + 1) / 9.0f;
        break;
    case TLayout::Columns:
        piece.j = n, piece.Column = true;
        S = W / 11, piece.Axis = (n - 5) * W / 11;
        piece.Lo = -H / 2, piece.Hi = H / 2;
        piece.AcrossLo = n / 11.0f, piece.AcrossHi = (n + 1) / 11.0f;
        break;
    case TLayout::RowBlocks:
        piece.i = n / 11, piece.j = n % 11;
        S = H / 9, piece.Axis = (piece.i - 4) * H / 9;
        piece.Lo = (piece.j - 5) * W / 11 - W / 22, piece.Hi = (piece.j - 5) * W / 11 + W / 22;
        piece.AcrossLo = piece.i / 9.0f, piece.AcrossHi = (piece.i + 1) / 9.0f;
        piece.AlongLo = piece.j / 11.0f, piece.AlongHi = (piece.j + 1) / 11.0f;
        break;
    case TLayout::ColumnBlocks:
        piece.i = n / 11, piece.j = n % 11, piece.Column = true;
        S = W / 11, piece.Axis = (piece.j - 5) * W / 11;
        piece.Lo = (piece.i - 4) * H / 9 - H / 18, piece.Hi = (piece.i - 4) * H / 9 + H / 18;
        piece.AcrossLo = piece.j / 11.0f, piece.AcrossHi = (piece.j + 1) / 11.0f;
        piece.AlongLo = piece.i / 9.0f, piece.AlongHi = (piece.i + 1) / 9.0f;
        break;
    case TLayout::Boards:
        piece.j = n;
        S = H, piece.Axis = 0;
        piece.Lo = (n - 5) * W / 11 - W / 22, piece.Hi = (n - 5) * W / 11 + W / 22;
        piece.AlongLo = n / 11.0f, piece.AlongHi = (n + 1) / 11.0f;
        break;
    }
    piece.Radius = (S / 2) / std::sin(k.Section->Half);
    return piece;
}

// Texture coordinates of a share (s, t) of picture 0 or 1, or of the surface (-1).
void ShareToTexture(const std::array<float, 4>& window, bool picture, float s, float t, float& u,
                    float& v) {
    u = picture ? window[0] + s * (window[1] - window[0]) : s;
    v = picture ? window[2] + t * (window[3] - window[2]) : t;
}

// Position and normal of a corner at section angle φ and place `along` on the axis, turned
// by θ and brought `lift` towards the camera.
void PlaceCorner(const TPiece& piece, float phi, float along, float theta, float lift,
                 TkvVertex& out) {
    const float across = piece.Axis + piece.Radius * std::sin(phi + theta);
    const float depth = piece.Radius * std::cos(phi + theta) - lift;
    if (piece.Column)
        out.x = across, out.y = along;
    else
        out.x = along, out.y = across;
    out.z = depth;
}

void TurnNormal(const TPiece& piece, float middle, float theta, TkvVertex& out) {
    const float s = std::sin(middle + theta), c = std::cos(middle + theta);
    if (piece.Column)
        out.nx = s, out.ny = 0;
    else
        out.nx = 0, out.ny = s;
    out.nz = c;
}

// A quad of a piece: where it goes and its four corners in the order they are stored.
struct TPieceQuad {
    int Group = 0, Quad = 0;
    bool Cap = false;
    std::array<TkvVertex, 4> Corners;
};

// Calls `visit` with every quad of piece n turned by `turn`: the picture faces, the surface
// faces, then the two end caps. The corners run clockwise as seen from outside the piece.
template <class Visit>
void VisitPiece(TTaloExchange7& scene, const TStripKind& k, int n, const TTurn& turn,
                Visit&& visit) {
    const TPiece piece = PieceOf(k, n, scene.Width, scene.Height);
    const TSection& section = *k.Section;
    const std::array<float, 4> windows[2] = {scene.Window(0), scene.Window(1)};
    const int perPiece = SurfaceQuadsPerPiece(k);

    auto face = [&](int f, int group, int quad, int picture) {
        TPieceQuad q;
        q.Group = group, q.Quad = quad;
        const float a = section.Angles[f], b = section.Angles[f + 1];
        // (angle at a or b, end of the axis) of V1 to V4.
        const bool atB[4] = {false, !piece.Column, true, piece.Column};
        const bool atHi[4] = {false, piece.Column, true, !piece.Column};
        for (int c = 0; c < 4; ++c) {
            TkvVertex& v = q.Corners[size_t(c)];
            const float along = atHi[c] ? piece.Hi : piece.Lo;
            PlaceCorner(piece, atB[c] ? b : a, along, turn.Angle, turn.Lift, v);
            TurnNormal(piece, section.Middles[f], turn.Angle, v);
            const float across = atB[c] ? piece.AcrossHi : piece.AcrossLo;
            const float alongShare = atHi[c] ? piece.AlongHi : piece.AlongLo;
            const auto& window = windows[picture < 0 ? 0 : picture];
            if (piece.Column)
                ShareToTexture(window, picture >= 0, across, alongShare, v.u, v.v);
            else
                ShareToTexture(window, picture >= 0, alongShare, across, v.u, v.v);
        }
        visit(q);
    };

    face(section.FirstFace, 0, n, 0);
    face(section.SecondFace, 1, n, 1);
    int quad = n * perPiece;
    for (int f : k.SurfaceFaces)
        if (f >= 0) face(f, 2, quad++, -1);
    if (!k.Caps) return;

    for (int end = 0; end < 2; ++end) {
        TPieceQuad q;
        q.Group = 2, q.Quad = quad++, q.Cap = true;
        const bool high = end == 1;
        // Rows see their section corners in turning order from +x, columns from -y.
        const bool reversed = piece.Column ? high : !high;
        const float along = high ? piece.Hi : piece.Lo;
        for (int c = 0; c < 4; ++c) {
            const int corner = reversed ? 3 - c : c;
            TkvVertex& v = q.Corners[size_t(c)];
            PlaceCorner(piece, section.Angles[corner], along, turn.Angle, turn.Lift, v);
            const float sign = high ? 1.0f : -1.0f;
            v.nx = piece.Column ? 0 : sign, v.ny = piece.Column ? sign : 0, v.nz = 0;
            const bool uHigh = high ? (corner == 2 || corner == 3) : (corner == 0 || corner == 1);
            const bool vHigh = corner == 1 || corner == 2;
            const float uLo = piece.Column ? piece.AcrossLo : piece.AlongLo;
            const float uHi = piece.Column ? piece.AcrossHi : piece.AlongHi;
            const float vLo = piece.Column ? piece.AlongLo : piece.AcrossLo;
            const float vHi = piece.Column ? piece.AlongHi : piece.AcrossHi;
            v.u = uHigh ? uHi : uLo;
            v.v = vHigh ? vHi : vLo;
        }
        visit(q);
    }
}

// ---- Panels ----

// A rectangle quad V1 to V4 with one normal.
void AddPanel(TkvTriangleGroup& group, const std::array<std::array<float, 5>, 4>& corners, float nx,
              float ny, float nz) {
    TkvVertex v[4];
    for (int c = 0; c < 4; ++c) {
        const auto& k = corners[size_t(c)];
        v[c] = {k[0], k[1], k[2], nx, ny, nz, TkvTriangleGroup::VertexColor, k[3], k[4]};
    }
    group.AddQuad(v[0], v[1], v[2], v[3]);
}

// A picture W by H at depth z facing the camera, V1 at the bottom left.
void AddFrontPicture(TkvTriangleGroup& group, const std::array<float, 4>& w, float W, float H,
                     float z) {
    AddPanel(group,
             {{{-W / 2, -H / 2, z, w[0], w[2]},
               {-W / 2, H / 2, z, w[0], w[3]},
               {W / 2, H / 2, z, w[1], w[3]},
               {W / 2, -H / 2, z, w[1], w[2]}}},
             0, 0, -1);
}

constexpr unsigned AllPosition = kvSetX | kvSetY | kvSetZ;
constexpr unsigned AllNormal = kvSetNX | kvSetNY | kvSetNZ;

void SetCornerX(TkvTriangleGroup& group, int quad, int corner, float x) {
    group.SetQuadCornerFields(quad, corner, kvSetX, x, 0, 0, 0, 0, 0, 0, 0);
}

} // namespace

float RandomBlockTurn(float r, float progress) {
    return Clamp((129 * progress - 99 * r) / 30);
}

void BuildStrips(TTaloExchange7& scene) {
    const TStripKind* k = StripKindOf(scene.Kind);
    if (!k) return;
    const int pieces = PieceCount(k->Layout);
    scene.AddGroup(2 * pieces, scene.PictureTexture(0));
    scene.AddGroup(2 * pieces, scene.PictureTexture(1));
    if (SurfaceQuadsPerPiece(*k) > 0) scene.AddGroup(2 * pieces * SurfaceQuadsPerPiece(*k));
    for (int n = 0; n < pieces; ++n)
        VisitPiece(scene, *k, n, TTurn{}, [&](const TPieceQuad& q) {
            const auto& c = q.Corners;
            scene.Group(q.Group).AddQuad(c[0], c[1], c[2], c[3]);
        });
}

void StepStrips(TTaloExchange7& scene, float progress) {
    const TStripKind* k = StripKindOf(scene.Kind);
    if (!k) return;
    const int pieces = PieceCount(k->Layout);
    float radius = 0;
    for (int n = 0; n < pieces; ++n) {
        const TPiece piece = PieceOf(*k, n, scene.Width, scene.Height);
        radius = piece.Radius;
        const TTurn turn = k->Turn(piece.i, piece.j, progress, scene.Height);
        VisitPiece(scene, *k, n, turn, [&](const TPieceQuad& q) {
            TkvTriangleGroup& group = scene.Group(q.Group);
            const unsigned mask = q.Cap ? AllPosition : AllPosition | AllNormal;
            for (int c = 0; c < 4; ++c) {
                const TkvVertex& v = q.Corners[size_t(c)];
                group.SetQuadCornerFields(q.Quad, c, mask, v.x, v.y, v.z, v.nx, v.ny, v.nz, 0, 0);
            }
        });
    }
    const float recede = k->Recede ? k->Recede(progress, scene.Height) : 0;
    scene.SetExchangeWorld(0, 0, 0, 0, radius * std::cos(k->Section->Half) + scene.Depth + recede);
}

// ---- Kind 10: the first picture as two doors sliding apart, the second at the box's back ----

void BuildDoors(TTaloExchange7& scene) {
    const float W = scene.Width, H = scene.Height, s = 0.3f * W;
    const auto w = scene.Window(0);
    const float uMid = (w[0] + w[1]) / 2;
    TkvTriangleGroup& doors = scene.AddGroup(4, scene.PictureTexture(0));
    AddPanel(doors,
             {{{-W / 2, -H / 2, 0, w[0], w[2]},
               {-W / 2, H / 2, 0, w[0], w[3]},
               {0, H / 2, 0, uMid, w[3]},
               {0, -H / 2, 0, uMid, w[2]}}},
             0, 0, -1);
    AddPanel(doors,
             {{{0, -H / 2, 0, uMid, w[2]},
               {0, H / 2, 0, uMid, w[3]},
               {W / 2, H / 2, 0, w[1], w[3]},
               {W / 2, -H / 2, 0, w[1], w[2]}}},
             0, 0, -1);
    AddFrontPicture(scene.AddGroup(2, scene.PictureTexture(1)), scene.Window(1), W, H, s);
    TkvTriangleGroup& box = scene.AddGroup(8);
    // The doors' inner edges, then the box's ceiling and floor.
    AddPanel(box,
             {{{0, -H / 2, 0, 0, 0},
               {0, H / 2, 0, 0, 1},
               {0, H / 2, s, 0.5f, 1},
               {0, -H / 2, s, 0.5f, 0}}},
             1, 0, 0);
    AddPanel(box,
             {{{0, -H / 2, s, 0.5f, 0},
               {0, H / 2, s, 0.5f, 1},
               {0, H / 2, 0, 1, 1},
               {0, -H / 2, 0, 1, 0}}},
             -1, 0, 0);
    AddPanel(box,
             {{{W / 2, H / 2, 0, 1, 0},
               {W / 2, H / 2, s, 1, 1},
               {-W / 2, H / 2, s, 0, 1},
               {-W / 2, H / 2, 0, 0, 0}}},
             0, -1, 0);
    AddPanel(box,
             {{{-W / 2, -H / 2, 0, 1, 0},
               {-W / 2, -H / 2, s, 1, 1},
               {W / 2, -H / 2, s, 0, 1},
               {W / 2, -H / 2, 0, 0, 0}}},
             0, 1, 0);
}

void StepDoors(TTaloExchange7& scene, float progress) {
    const float W = scene.Width, s = 0.3f * W, X = 3 * progress;
    TkvTriangleGroup &doors = scene.Group(0), &back = scene.Group(1), &box = scene.Group(2);
    const unsigned moveAndTurn = kvSetX | AllNormal;
    // The left door (quad 0: corners 0 and 1 outer), then the right one (quad 1: 2 and 3 outer).
    const float a = Clamp(X), b = Clamp(X - 1);
    const float sinA = std::sin(a * Pi / 2), cosA = std::cos(a * Pi / 2);
    const float sinB = std::sin(b * Pi / 2), cosB = std::cos(b * Pi / 2);
    for (int c = 0; c < 4; ++c) {
        const bool outerLeft = c < 2;
        doors.SetQuadCornerFields(0, c, moveAndTurn, outerLeft ? -W / 2 - a * W / 2 : -a * W / 2, 0,
                                  0, 0, sinA, -cosA, 0, 0);
        doors.SetQuadCornerFields(1, c, moveAndTurn, outerLeft ? b * W / 2 : W / 2 + b * W / 2, 0,
                                  0, 0, sinB, -cosB, 0, 0);
        SetCornerX(box, 0, c, -a * W / 2);
        SetCornerX(box, 1, c, b * W / 2);
    }
    const float c = Clamp(X - 2);
    for (int k = 0; k < 4; ++k)
        back.SetQuadCornerFields(0, k, kvSetZ, 0, 0, s * (1 - c), 0, 0, 0, 0, 0);
    scene.SetExchangeWorld(0, 0, 0, 0, scene.Depth);
}

// ---- Kind 16: a thick board with a picture on each side, turning over ----

void BuildBoard(TTaloExchange7& scene) {
    const float W = scene.Width, H = scene.Height, t = 0.1f * W;
    AddFrontPicture(scene.AddGroup(2, scene.PictureTexture(0)), scene.Window(0), W, H, -t);
    const auto w = scene.Window(1);
    // Seen from behind, so mirrored: uMin at the right edge.
    AddPanel(scene.AddGroup(2, scene.PictureTexture(1)),
             {{{W / 2, -H / 2, t, w[0], w[2]},
               {W / 2, H / 2, t, w[0], w[3]},
               {-W / 2, H / 2, t, w[1], w[3]},
               {-W / 2, -H / 2, t, w[1], w[2]}}},
             0, 0, 1);
    TkvTriangleGroup& edges = scene.AddGroup(4);
    AddPanel(edges,
             {{{-W / 2, -H / 2, t, 0, 0},
               {-W / 2, H / 2, t, 1, 0},
               {-W / 2, H / 2, -t, 1, 1},
               {-W / 2, -H / 2, -t, 0, 1}}},
             -1, 0, 0);
    AddPanel(edges,
             {{{W / 2, -H / 2, -t, 0, 0},
               {W / 2, H / 2, -t, 1, 0},
               {W / 2, H / 2, t, 1, 1},
               {W / 2, -H / 2, t, 0, 1}}},
             1, 0, 0);
}

void StepBoard(TTaloExchange7& scene, float progress) {
    scene.SetExchangeWorld((1 - std::cos(Pi * progress)) * Pi / 2, 0, 0, 0,
                           0.1f * scene.Width + scene.Depth);
}

// ---- Kind 17: the first picture rises off a box whose back is the second picture ----

void BuildLift(TTaloExchange7& scene) {
    const float W = scene.Width, H = scene.Height, s = 0.2f * W;
    AddFrontPicture(scene.AddGroup(2, scene.PictureTexture(0)), scene.Window(0), W, H, 0);
    AddFrontPicture(scene.AddGroup(2, scene.PictureTexture(1)), scene.Window(1), W, H, s);
    TkvTriangleGroup& box = scene.AddGroup(8);
    // The underside of the rising slab, the left and right walls and the floor.
    AddPanel(box,
             {{{W / 2, -H / 2, 0, 0, 1},
               {W / 2, -H / 2, s, 1, 1},
               {-W / 2, -H / 2, s, 1, 0},
               {-W / 2, -H / 2, 0, 0, 0}}},
             0, -1, 0);
    AddPanel(box,
             {{{-W / 2, -H / 2, 0, 0, 0},
               {-W / 2, H / 2, 0, 0, 1},
               {-W / 2, H / 2, s, 1, 1},
               {-W / 2, -H / 2, s, 1, 0}}},
             1, 0, 0);
    AddPanel(box,
             {{{W / 2, -H / 2, s, 0, 0},
               {W / 2, H / 2, s, 0, 1},
               {W / 2, H / 2, 0, 1, 1},
               {W / 2, -H / 2, 0, 1, 0}}},
             -1, 0, 0);
    AddPanel(box,
             {{{-W / 2, -H / 2, 0, 1, 0},
               {-W / 2, -H / 2, s, 0, 0},
               {W / 2, -H / 2, s, 0, 1},
               {W / 2, -H / 2, 0, 1, 1}}},
             0, 1, 0);
}

void StepLift(TTaloExchange7& scene, float progress) {
    const float W = scene.Width, H = scene.Height, s = 0.2f * W, X = 3 * progress;
    TkvTriangleGroup &first = scene.Group(0), &second = scene.Group(1), &box = scene.Group(2);
    const float a = Clamp(X, 0, 2) * 0.5f;
    // The picture's normal keeps its built x as it tilts away.
    const float nz = -std::cos(a * Pi / 2);
    for (int c = 0; c < 4; ++c) {
        const bool top = c == 1 || c == 2;
        first.SetQuadCornerFields(0, c, kvSetY | kvSetNY | kvSetNZ, 0,
                                  top ? a * H + H / 2 : a * H - H / 2, 0, 0, 0, nz, 0, 0);
        box.SetQuadCornerFields(0, c, kvSetY, 0, a * H - H / 2, 0, 0, 0, 0, 0, 0);
    }
    const float c = Clamp(X - 2);
    for (int k = 0; k < 4; ++k)
        second.SetQuadCornerFields(0, k, kvSetZ, 0, 0, s * (1 - c), 0, 0, 0, 0, 0);
    scene.SetExchangeWorld(0, 0, 0, 0, scene.Depth);
}

} // namespace TaloExchange7
