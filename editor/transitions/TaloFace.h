// The deformation kernels of the grid face: each computes one drawn vertex from its rest record
// for a progress and a few shape parameters. They write the position and, where a kernel says
// so, the normal; texture coordinates and colour are never touched. The walkers that run them
// over a whole face are in TaloFace1.
#pragma once

#include "TaloFace1.h"

namespace TaloFace {

// A straight front sweeps over the picture and rolls what it passed onto a cylinder of
// `radius`: directions 0 to 7 (sides and corners), 12 blows the page away, 8 to 11 and 13 roll
// diagonally with a flattened roll. `extent` is the width the front crosses.
void PageCurl(const TTaloRestVertex& rest, TkvVertex& v, int direction, float p, float radius,
              float extent);
// Wraps the picture onto a globe of radius H at p = 1; p is held to 0.001 … 1.
void SphereWrap(const TTaloRestVertex& rest, TkvVertex& v, float p, float height, float width);
// Turns the points behind a front (s − 0.5 across the picture) about the x axis (modes 0, 1)
// or the y axis (modes 2, 3); `scale` shrinks the turned coordinate.
void Twist(const TTaloRestVertex& rest, TkvVertex& v, int mode, float scale, float s, float height,
           float width);
// An accordion fold along the rows (vertical) or the columns.
void Fold(const TTaloRestVertex& rest, TkvVertex& v, bool vertical, float scale, float p,
          float cellHeight, float cellWidth);
// Wraps the picture round a cone with `radius` at height `baseY`, reaching `topY` at the top
// row, its apex at `apexY`; p above 1 counts as 1.
void ConeWrap(const TTaloRestVertex& rest, TkvVertex& v, float p, float height, float width,
              float radius, float baseY, float topY, float apexY);
// Wraps the picture round a body of revolution whose radius runs from `bottomRadius` to
// `topRadius`: linear (profile 0 and others), cubic (1) or bulging (2).
void RevolveWrap(const TTaloRestVertex& rest, TkvVertex& v, int profile, float p, float height,
                 float width, float topRadius, float bottomRadius);
// Wraps the picture onto a ring tube; different offsets of the right and left edges wind it
// into a spring.
struct TTorus {
    float OffsetRight, OffsetLeft, LongitudeRight, LongitudeLeft, LatitudeTop, LatitudeBottom,
        RingRadius, TubeRadius;
};
void TorusWrap(const TTaloRestVertex& rest, TkvVertex& v, float p, float height, float width,
               const TTorus& torus);
// Pushes grid points in or out by a pattern of their grid column and row (modes 0 to 6).
void Relief(const TTaloRestVertex& rest, TkvVertex& v, int mode, float p, float height,
            float width);
// Pushes the points back: one by one in a sweep order (mode 0), or at random depths growing
// towards the edges (other modes).
void PinPush(const TTaloRestVertex& rest, TkvVertex& v, int columns, float p, int mode, int pattern,
             float spread, int rows, float depthScale, float width);
// Bends the picture into a half-round arch (open: its top row stays on the axis).
void Bend(const TTaloRestVertex& rest, TkvVertex& v, bool depth, float p, bool open, float height,
          float width);
// Swings the picture, or its halves, about the y axis like doors (modes 0 to 3).
void Swing(const TTaloRestVertex& rest, TkvVertex& v, int mode, float p, float height);
// A clock wipe about the centre, or a fan about the bottom middle: points the hand passed
// collapse onto the pivot.
void Sweep(const TTaloRestVertex& rest, TkvVertex& v, bool fan, float p, float height);

} // namespace TaloFace
