// The cell sweep shared by the grid fades, the tile motions and the pin-push kernel.
#include "TaloPublic.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace TaloPublic {

namespace {

// The sweep place of cell (r, c) and the number of places the sweep is scaled by, for the
// diagonal and centre patterns. The scale is the column count (half of it for the centre
// patterns), raised to the largest place the grid has, so that grids with more rows than
// columns still finish at progress 1; grids that already finished keep their timing.
struct TSweep {
    float Place;
    float Scale;
};

TSweep FrontSweep(int pattern, int a, int b, int r, int c) {
    switch (pattern) {
    case 4:
        return {(a + r - c) / 2.0f, std::max(float(a), (a + b - 1) / 2.0f)};
    case 5:
        return {(b + a - c - r) / 2.0f, std::max(float(a), (a + b) / 2.0f)};
    case 6:
        return {(r + c) / 2.0f, std::max(float(a), (a + b - 2) / 2.0f)};
    case 7:
        return {(b + c - r) / 2.0f, std::max(float(a), (a + b - 1) / 2.0f)};
    case 8: {
        const int place = ((a - std::abs(2 * c - a)) / 2) + ((b - std::abs(2 * r - b)) / 2);
        return {place / 2.0f, std::max(float(a / 2), (a / 2 + b / 2) / 2.0f)};
    }
    default: { // 9
        const int place = (std::abs(2 * c - a) / 2) + (std::abs(2 * r - b) / 2);
        return {place / 2.0f, std::max(float(a / 2), (a / 2 + b / 2) / 2.0f)};
    }
    }
}

} // namespace

float CellProgress(int columns, int rows, float spread, float progress, int pattern, int row,
                   int column) {
    const int a = columns, b = rows, r = row, c = column;
    const float cells = float(a) * float(b);
    float s = spread;
    if (!(s >= 1)) s = 1;
    if (s > cells) s = cells;
    const float t = progress;
    float u;
    switch (pattern) {
    case 0:
        u = t * (cells + s) - float(r + b * (a - 1 - c));
        break;
    case 1:
        u = t * (cells + s) - float(r + b * c);
        break;
    case 2:
        u = t * (cells + s) - float(c + a * r);
        break;
    case 3:
        u = t * (cells + s) - (cells - 1 - float(c + a * r));
        break;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9: {
        const TSweep sweep = FrontSweep(pattern, a, b, r, c);
        u = t * (sweep.Scale + s) - sweep.Place;
        break;
    }
    case 13:
        u = t * s;
        break;
    default:
        u = t * (cells + s) - cells * RandomTable(c * RandomTableSide + r)[17];
        break;
    }
    if (!(u >= 0)) u = 0; // also not a number
    return 1 - std::min(u, s) / s;
}

} // namespace TaloPublic
