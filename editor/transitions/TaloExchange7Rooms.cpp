// The room and frame scenes of family 7 (kinds 23 to 27): the two pictures hang in a small
// textured room, or lie behind a moulded frame, and the step moves the whole scene. Each kind is
// a row of one room table (its groups and its quads in units of W and H) walked by one builder;
// the steps move the door leaves, the pictures and the camera.
#include "TaloExchange7Scenes.h"

#include <cmath>
#include <span>

namespace TaloExchange7 {

namespace {

constexpr float Pi = 3.14159265358979f;

// Groups of every room: the two pictures, then the surfaces in the order of the scene's
// surface folders.
enum TRoomGroup { First, Second, Ceiling, Walls, Floor, Door };
constexpr int FrameMoulding = 2;

// A quad of a room in units of W (x and z) and H (y). The pictures' u and v are 0 or 1 and pick
// the edges of the picture's window; the surfaces' are texture coordinates (above 1 they
// repeat the surface picture).
struct TRoomQuad {
    int Group;
    std::array<std::array<float, 5>, 4> Corners;
};

// The picture on the back wall at z = 0.6, shared by kinds 24 and 25.
constexpr TRoomQuad BackWallPicture{First,
                                    {{{-0.5f, -0.5f, 0.6f, 0, 0},
                                      {-0.5f, 0.5f, 0.6f, 0, 1},
                                      {0.5f, 0.5f, 0.6f, 1, 1},
                                      {0.5f, -0.5f, 0.6f, 1, 0}}}};

constexpr TRoomQuad PanRoom[] = {
    {First,
     {{{-1.1f, -0.5f, 0, 0, 0},
       {-1.1f, 0.5f, 0, 0, 1},
       {-0.1f, 0.5f, 0, 1, 1},
       {-0.1f, -0.5f, 0, 1, 0}}}},
    {Second,
     {{{0.1f, -0.5f, 0, 0, 0},
       {0.1f, 0.5f, 0, 0, 1},
       {1.1f, 0.5f, 0, 1, 1},
       {1.1f, -0.5f, 0, 1, 0}}}},
    {Ceiling,
     {{{-1.5f, 0.7f, -1, 0, 0},
       {1.5f, 0.7f, -1, 0, 5},
       {1.5f, 0.7f, 0, 15, 5},
       {-1.5f, 0.7f, 0, 15, 0}}}},
    {Walls,
     {{{-1.5f, -0.7f, 0, 0, 0},
       {-1.5f, 0.7f, 0, 0, 7},
       {1.5f, 0.7f, 0, 15, 7},
       {1.5f, -0.7f, 0, 15, 0}}}},
    {Walls,
     {{{-1.5f, -0.7f, -1, 0, 0},
       {-1.5f, 0.7f, -1, 0, 7},
       {-1.5f, 0.7f, 0, 5, 7},
       {-1.5f, -0.7f, 0, 5, 0}}}},
    {Walls,
     {{{1.5f, -0.7f, 0, 0, 0},
       {1.5f, 0.7f, 0, 0, 7},
       {1.5f, 0.7f, -1, 5, 7},
       {1.5f, -0.7f, -1, 5, 0}}}},
    {Floor,
     {{{-1.5f, -0.7f, -1, 0, 0},
       {-1.5f, -0.7f, 0, 0, 5},
       {1.5f, -0.7f, 0, 15, 5},
       {1.5f, -0.7f, -1, 15, 0}}}},
};

constexpr TRoomQuad SquareRoom[] = {
    BackWallPicture,
    {Second,
     {{{0.6f, -0.5f, 0.5f, 0, 0},
       {0.6f, 0.5f, 0.5f, 0, 1},
       {0.6f, 0.5f, -0.5f, 1, 1},
       {0.6f, -0.5f, -0.5f, 1, 0}}}},
    {Ceiling,
     {{{-0.62f, 0.7f, -0.62f, 0, 0},
       {0.62f, 0.7f, -0.62f, 0, 5},
       {0.62f, 0.7f, 0.62f, 6, 5},
       {-0.62f, 0.7f, 0.62f, 6, 0}}}},
    {Walls,
     {{{-0.62f, -0.7f, 0.62f, 0, 0},
       {-0.62f, 0.7f, 0.62f, 0, 7},
       {0.62f, 0.7f, 0.62f, 6, 7},
       {0.62f, -0.7f, 0.62f, 6, 0}}}},
    {Walls,
     {{{0.62f, -0.7f, 0.62f, 0, 0},
       {0.62f, 0.7f, 0.62f, 0, 7},
       {0.62f, 0.7f, -0.62f, 5, 7},
       {0.62f, -0.7f, -0.62f, 5, 0}}}},
    {Floor,
     {{{-0.62f, -0.7f, -0.62f, 0, 0},
       {-0.62f, -0.7f, 0.62f, 0, 5},
       {0.62f, -0.7f, 0.62f, 6, 5},
       {0.62f, -0.7f, -0.62f, 6, 0}}}},
};

// Door leaf 0 and 1 of the two-room scene; their free edges are corners 2, 3 and 0, 1.
constexpr TRoomQuad TwoRooms[] = {
    BackWallPicture,
    {Second,
     {{{1.6f, -0.5f, 0.5f, 0, 0},
       {1.6f, 0.5f, 0.5f, 0, 1},
       {1.6f, 0.5f, -0.5f, 1, 1},
       {1.6f, -0.5f, -0.5f, 1, 0}}}},
    {Ceiling,
     {{{-0.62f, 0.7f, -0.62f, 0, 0},
       {1.62f, 0.7f, -0.62f, 0, 15},
       {1.62f, 0.7f, 0.62f, 6, 15},
       {-0.62f, 0.7f, 0.62f, 6, 0}}}},
    {Walls,
     {{{-0.62f, -0.7f, 0.62f, 0, 0},
       {-0.62f, 0.7f, 0.62f, 0, 7},
       {1.62f, 0.7f, 0.62f, 6, 7},
       {1.62f, -0.7f, 0.62f, 6, 0}}}},
    {Walls,
     {{{1.62f, -0.7f, 0.62f, 0, 0},
       {1.62f, 0.7f, 0.62f, 0, 7},
       {1.62f, 0.7f, -0.65f, 5, 7},
       {1.62f, -0.7f, -0.65f, 5, 0}}}},
    {Walls,
     {{{0.6f, -0.7f, 0.6f, 0, 0},
       {0.6f, 0.7f, 0.6f, 0, 7},
       {0.6f, 0.7f, 0.3f, 2, 7},
       {0.6f, -0.7f, 0.3f, 2, 0}}}},
    {Walls,
     {{{0.6f, -0.7f, -0.3f, 0, 0},
       {0.6f, 0.7f, -0.3f, 0, 7},
       {0.6f, 0.7f, -0.6f, 2, 7},
       {0.6f, -0.7f, -0.6f, 2, 0}}}},
    {Walls,
     {{{0.6f, -0.7f, 0.3f, 0, 0},
       {0.6f, 0.7f, 0.3f, 0, 7},
       {0.65f, 0.7f, 0.3f, 0.5f, 7},
       {0.65f, -0.7f, 0.3f, 0.5f, 0}}}},
    {Walls,
     {{{0.65f, -0.7f, -0.3f, 0, 0},
       {0.65f, 0.7f, -0.3f, 0, 7},
       {0.6f, 0.7f, -0.3f, 0.5f, 7},
       {0.6f, -0.7f, -0.3f, 0.5f, 0}}}},
    {Floor,
     {{{-0.62f, -0.7f, -0.62f, 0, 0},
       {-0.62f, -0.7f, 0.62f, 0, 5},
       {1.62f, -0.7f, 0.62f, 15, 5},
       {1.62f, -0.7f, -0.62f, 15, 0}}}},
    {Door,
     {{{0.65f, -0.7f, 0.3f, 1, 1},
       {0.65f, 0.7f, 0.3f, 1, 0},
       {0.65f, 0.7f, 0, 0, 0},
       {0.65f, -0.7f, 0, 0, 1}}}},
    {Door,
     {{{0.65f, -0.7f, 0, 0, 1},
       {0.65f, 0.7f, 0, 0, 0},
       {0.65f, 0.7f, -0.3f, 1, 0},
       {0.65f, -0.7f, -0.3f, 1, 1}}}},
};

constexpr TRoomQuad LongRoom[] = {
    {First,
     {{{-0.5f, -0.5f, 0.8f, 0, 0},
       {-0.5f, 0.5f, 0.8f, 0, 1},
       {0.5f, 0.5f, 0.8f, 1, 1},
       {0.5f, -0.5f, 0.8f, 1, 0}}}},
    {Second,
     {{{-0.5f, -0.5f, 0.8f, 0, 0},
       {-0.5f, 0.5f, 0.8f, 0, 1},
       {0.5f, 0.5f, 0.8f, 1, 1},
       {0.5f, -0.5f, 0.8f, 1, 0}}}},
    {Ceiling,
     {{{-0.62f, 0.7f, -1.62f, 0, 0},
       {0.62f, 0.7f, -1.62f, 0, 6},
       {0.62f, 0.7f, 0.82f, 12, 6},
       {-0.62f, 0.7f, 0.82f, 12, 0}}}},
    {Walls,
     {{{-0.62f, -0.7f, 0.82f, 0, 0},
       {-0.62f, 0.7f, 0.82f, 0, 7},
       {0.62f, 0.7f, 0.82f, 6, 7},
       {0.62f, -0.7f, 0.82f, 6, 0}}}},
    {Walls,
     {{{-0.62f, -0.7f, -1.62f, 0, 0},
       {-0.62f, 0.7f, -1.62f, 0, 7},
       {-0.62f, 0.7f, 0.82f, 12, 7},
       {-0.62f, -0.7f, 0.82f, 12, 0}}}},
    {Walls,
     {{{0.62f, -0.7f, 0.82f, 0, 0},
       {0.62f, 0.7f, 0.82f, 0, 7},
       {0.62f, 0.7f, -1.62f, 12, 7},
       {0.62f, -0.7f, -1.62f, 12, 0}}}},
    {Walls,
     {{{-0.62f, -0.7f, -0.05f, 0, 0},
       {-0.62f, 0.7f, -0.05f, 0, 7},
       {-0.3f, 0.7f, -0.05f, 3, 7},
       {-0.3f, -0.7f, -0.05f, 3, 0}}}},
    {Walls,
     {{{0.3f, -0.7f, -0.05f, 0, 0},
       {0.3f, 0.7f, -0.05f, 0, 7},
       {0.62f, 0.7f, -0.05f, 3, 7},
       {0.62f, -0.7f, -0.05f, 3, 0}}}},
    {Walls,
     {{{-0.3f, -0.7f, -0.05f, 0, 0},
       {-0.3f, 0.7f, -0.05f, 0, 7},
       {-0.3f, 0.7f, 0, 0.5f, 7},
       {-0.3f, -0.7f, 0, 0.5f, 0}}}},
    {Walls,
     {{{0.3f, -0.7f, 0, 0, 0},
       {0.3f, 0.7f, 0, 0, 7},
       {0.3f, 0.7f, -0.05f, 0.5f, 7},
       {0.3f, -0.7f, -0.05f, 0.5f, 0}}}},
    {Floor,
     {{{-0.62f, -0.7f, -1.62f, 0, 0},
       {-0.62f, -0.7f, 0.82f, 0, 12},
       {0.62f, -0.7f, 0.82f, 5, 12},
       {0.62f, -0.7f, -1.62f, 5, 0}}}},
    {Door,
     {{{-0.3f, -0.7f, 0, 1, 1}, {-0.3f, 0.7f, 0, 1, 0}, {0, 0.7f, 0, 0, 0}, {0, -0.7f, 0, 0, 1}}}},
    {Door,
     {{{0, -0.7f, 0, 0, 1}, {0, 0.7f, 0, 0, 0}, {0.3f, 0.7f, 0, 1, 0}, {0.3f, -0.7f, 0, 1, 1}}}},
};

// The moulding rises from z = 0 at its outer and inner edges to a ridge at z = −0.08.
constexpr TRoomQuad MouldedFrame[] = {
    {First,
     {{{-0.5f, -0.5f, 0, 0, 0},
       {-0.5f, 0.5f, 0, 0, 1},
       {0.5f, 0.5f, 0, 1, 1},
       {0.5f, -0.5f, 0, 1, 0}}}},
    {Second,
     {{{0.5f, -0.5f, 0, 0, 0},
       {0.5f, 0.5f, 0, 0, 1},
       {1.5f, 0.5f, 0, 1, 1},
       {1.5f, -0.5f, 0, 1, 0}}}},
    {FrameMoulding,
     {{{-0.65f, -0.62f, 0, 0, 0},
       {-0.65f, 0.62f, 0, 0, 3},
       {-0.62f, 0.62f, -0.08f, 0.3f, 3},
       {-0.62f, -0.62f, -0.08f, 0.3f, 0}}}},
    {FrameMoulding,
     {{{0.65f, 0.62f, 0, 0, 0},
       {0.65f, -0.62f, 0, 0, 3},
       {0.62f, -0.62f, -0.08f, 0.3f, 3},
       {0.62f, 0.62f, -0.08f, 0.3f, 0}}}},
    {FrameMoulding,
     {{{-0.65f, 0.62f, 0, 0, 0},
       {0.65f, 0.62f, 0, 0, 4},
       {0.62f, 0.62f, -0.08f, 0.3f, 4},
       {-0.62f, 0.62f, -0.08f, 0.3f, 0}}}},
    {FrameMoulding,
     {{{0.65f, -0.62f, 0, 0, 0},
       {-0.65f, -0.62f, 0, 0, 4},
       {-0.62f, -0.62f, -0.08f, 0.3f, 4},
       {0.62f, -0.62f, -0.08f, 0.3f, 0}}}},
    {FrameMoulding,
     {{{-0.62f, -0.62f, -0.08f, 0.3f, 0},
       {-0.62f, 0.62f, -0.08f, 0.3f, 3},
       {-0.5f, 0.62f, 0, 1, 3},
       {-0.5f, -0.62f, 0, 1, 0}}}},
    {FrameMoulding,
     {{{0.5f, -0.62f, 0, 1, 0},
       {0.5f, 0.62f, 0, 1, 3},
       {0.62f, 0.62f, -0.08f, 0.3f, 3},
       {0.62f, -0.62f, -0.08f, 0.3f, 0}}}},
    {FrameMoulding,
     {{{-0.62f, 0.62f, -0.08f, 0.3f, 0},
       {0.62f, 0.62f, -0.08f, 0.3f, 4},
       {0.62f, 0.5f, 0, 1, 4},
       {-0.62f, 0.5f, 0, 1, 0}}}},
    {FrameMoulding,
     {{{-0.62f, -0.5f, 0, 1, 0},
       {0.62f, -0.5f, 0, 1, 4},
       {0.62f, -0.62f, -0.08f, 0.3f, 4},
       {-0.62f, -0.62f, -0.08f, 0.3f, 0}}}},
};

// A room kind: the capacity of each group in triangles (a group holding fewer quads draws the
// rest as degenerate triangles) and its quads.
struct TRoom {
    int Kind;
    std::array<int, 6> Capacities;
    std::span<const TRoomQuad> Quads;
};

constexpr TRoom Rooms[] = {
    {23, {2, 2, 2, 6, 2, 0}, PanRoom},       {24, {2, 2, 2, 6, 2, 0}, SquareRoom},
    {25, {2, 2, 2, 12, 2, 4}, TwoRooms},     {26, {2, 2, 2, 14, 2, 4}, LongRoom},
    {27, {2, 2, 16, 0, 0, 0}, MouldedFrame},
};

// Writes x and z (and the normal's x and z) of one corner of a quad, as the mask selects.
void MoveCorner(TTaloExchange7& s, int group, int quad, int corner, unsigned mask, float x, float z,
                float nx = 0, float nz = 0) {
    s.Group(group).SetQuadCornerFields(quad, corner, mask, x, 0, z, nx, 0, nz, 0, 0);
}

// A door leaf from its hinge to its free edge, both (x, z) in the floor plan: its free edge
// corners moved there, and every corner given the leaf's unit normal: the hinge-to-edge
// direction turned a quarter turn clockwise in the plan (side +1) or anticlockwise (side −1).
void SwingLeaf(TTaloExchange7& s, int leaf, std::array<int, 2> freeCorners, float hingeX,
               float hingeZ, float edgeX, float edgeZ, float side) {
    const float dx = edgeX - hingeX, dz = edgeZ - hingeZ;
    const float length = std::sqrt(dx * dx + dz * dz);
    const float nx = length > 0 ? side * dz / length : -1;
    const float nz = length > 0 ? -side * dx / length : 0;
    for (int corner : freeCorners)
        MoveCorner(s, Door, leaf, corner, kvSetX | kvSetZ | kvSetNX | kvSetNZ, edgeX, edgeZ, nx,
                   nz);
    for (int corner = 0; corner < 4; ++corner)
        if (corner != freeCorners[0] && corner != freeCorners[1])
            MoveCorner(s, Door, leaf, corner, kvSetNX | kvSetNZ, 0, 0, nx, nz);
}

} // namespace

void SwapPictureDepths(TTaloExchange7& s, float progress, float front, float hidden) {
    const bool secondShows = progress >= 0.5f;
    for (int c = 0; c < 4; ++c) {
        MoveCorner(s, First, 0, c, kvSetZ, 0, secondShows ? hidden : front);
        MoveCorner(s, Second, 0, c, kvSetZ, 0, secondShows ? front : hidden);
    }
}

void AddPictureQuad(TTaloExchange7& s, int picture, std::array<std::array<float, 5>, 4> corners) {
    const auto w = s.Window(picture);
    for (auto& c : corners)
        c[3] = c[3] == 0 ? w[0] : w[1], c[4] = c[4] == 0 ? w[2] : w[3];
    s.AddScaledQuad(picture, corners);
}

void BuildRoom(TTaloExchange7& s) {
    const TRoom* room = nullptr;
    for (const TRoom& r : Rooms)
        if (r.Kind == s.Kind) room = &r;
    if (!room) return;
    for (size_t g = 0; g < room->Capacities.size() && room->Capacities[g] > 0; ++g)
        s.AddGroup(room->Capacities[g], g < 2 ? s.PictureTexture(int(g)) : nullptr);
    for (const TRoomQuad& quad : room->Quads) {
        if (quad.Group == First || quad.Group == Second)
            AddPictureQuad(s, quad.Group, quad.Corners);
        else
            s.AddScaledQuad(quad.Group, quad.Corners);
    }
}

void StepPanRoom(TTaloExchange7& s, float progress) {
    const float W = s.Width, H = s.Height;
    s.SetExchangeWorld(0, 0, 0.6f * W - 1.2f * W * progress, 0,
                       3.2f * Halfway(progress) * H + s.Depth);
}

void StepSquareRoom(TTaloExchange7& s, float progress) {
    s.SetExchangeWorld(-Pi * progress / 2, 0, 0, 0,
                       2.8f * Halfway(progress) * s.Height + s.Depth - 0.6f * s.Width);
}

void StepTwoRooms(TTaloExchange7& s, float progress) {
    const float W = s.Width, H = s.Height;
    // The free edges move on straight lines from the middle of the opening to (0.95 W, ±0.3 W).
    const float open = 0.3f * W * std::sin(Clamp(1.5f * progress - 0.5f) * Pi / 2);
    const float doorX = 0.65f * W, hingeZ = 0.3f * W;
    SwingLeaf(s, 0, {2, 3}, doorX, hingeZ, doorX + open, open, 1);
    SwingLeaf(s, 1, {0, 1}, doorX, -hingeZ, doorX + open, -open, -1);
    // Half-way the partition, 1.2 W wide at 0.28 H + d, spans 97 % of the view's width. Left of
    // it the back wall runs on into the next room; the rooms have no wall on the side the camera
    // starts from, so the background shows right of it from p = 0.49 to 0.515.
    s.SetExchangeWorld(-Pi / 2 * Clamp(2 * progress), 0, 0, 0,
                       2.8f * (0.3f - std::fabs(progress - 0.3f)) * H + s.Depth - 0.6f * W);
}

void StepLongRoom(TTaloExchange7& s, float progress) {
    const float W = s.Width, h = Halfway(progress);
    SwapPictureDepths(s, progress, 0.8f * W, 0.9f * W);
    // Each free edge moves on a circle about its hinge, closed (l = 0) at p = 0.5.
    const float l = (1 - 2 * h) * Pi / 2, v = 0.3f * W;
    const float edgeX = v * std::cos(l), edgeZ = v * std::sin(l);
    SwingLeaf(s, 0, {2, 3}, -v, 0, edgeX - v, edgeZ, 1);
    SwingLeaf(s, 1, {0, 1}, v, 0, v - edgeX, edgeZ, -1);
    s.SetExchangeWorld(0, 0, 0, 0, 3.8f * h * s.Height + s.Depth - 0.8f * W);
}

void StepMouldedFrame(TTaloExchange7& s, float progress) {
    const float W = s.Width, h = Halfway(progress);
    const float out = Clamp(2 * progress) * W, in = Clamp(2 * progress - 1) * W;
    const float firstX[4] = {-out - 0.5f * W, -out - 0.5f * W, -out + 0.5f * W, -out + 0.5f * W};
    const float secondX[4] = {0.5f * W - in, 0.5f * W - in, 1.5f * W - in, 1.5f * W - in};
    for (int c = 0; c < 4; ++c) {
        MoveCorner(s, First, 0, c, kvSetX, firstX[c], 0);
        MoveCorner(s, Second, 0, c, kvSetX, secondX[c], 0);
    }
    s.SetExchangeWorld(0, h * Pi / 2, 0, 0, 3.8f * h * s.Height + s.Depth);
}

} // namespace TaloExchange7
