/*
 * Implements the window-editing arithmetic. HandleAt classifies a point against the rectangle, and
 * DragWindow and ScaleWindow derive a new rectangle from the one at the press and the total mouse
 * offset. OrderedWindow then normalises that result, and the two conversions move rectangles
 * between composing space and picture pixels by integer division.
 */
#include "TaloPhotoWindow.h"

#include "TaloBaseInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

using ZonFiles::TRect;

namespace {

int Rounded(double value) {
    return static_cast<int>(std::nearbyint(value));
}

bool Near(int a, int b) {
    return std::abs(a - b) <= HandleTolerance;
}

} // namespace

// Corners win over edges, so a point within HandleTolerance of both the left and the top edge is
// whTopLeft. An edge counts only along the rectangle's extent widened by the tolerance. Every
// other point, inside or outside, gives whMove, never whNone.
TWindowHandle HandleAt(const TRect& r, int x, int y) {
    const bool inX = x >= r.Left - HandleTolerance && x <= r.Right + HandleTolerance;
    const bool inY = y >= r.Top - HandleTolerance && y <= r.Bottom + HandleTolerance;
    const bool left = inY && Near(x, r.Left), right = inY && Near(x, r.Right);
    const bool top = inX && Near(y, r.Top), bottom = inX && Near(y, r.Bottom);
    if (left && top) return whTopLeft;
    if (left && bottom) return whBottomLeft;
    if (right && top) return whTopRight;
    if (right && bottom) return whBottomRight;
    if (left) return whLeft;
    if (right) return whRight;
    if (top) return whTop;
    if (bottom) return whBottom;
    return whMove;
}

// Example: a 200 × 100 rectangle dragged by its left handle with dx = −20 gives byDx = −5. Left
// moves 20 out and top and bottom 5 each, giving 220 × 110 and keeping 2:1. Corner handles move
// their two sides freely, and a zero-sized side gives no share.
TRect DragWindow(const TRect& rect, TWindowHandle handle, int dx, int dy) {
    TRect r = rect;
    const int w = rect.Width(), h = rect.Height();
    // The share of a side move the two neighbouring sides take to keep the aspect.
    const int byDx = w != 0 ? Rounded(double(h) * dx / w / 2) : 0;
    const int byDy = h != 0 ? Rounded(double(w) * dy / h / 2) : 0;
    switch (handle) {
    case whLeft:
        r.Left += dx, r.Top += byDx, r.Bottom -= byDx;
        break;
    case whRight:
        r.Right += dx, r.Top -= byDx, r.Bottom += byDx;
        break;
    case whTop:
        r.Top += dy, r.Left += byDy, r.Right -= byDy;
        break;
    case whBottom:
        r.Bottom += dy, r.Left -= byDy, r.Right += byDy;
        break;
    case whTopLeft:
        r.Left += dx, r.Top += dy;
        break;
    case whBottomLeft:
        r.Left += dx, r.Bottom += dy;
        break;
    case whTopRight:
        r.Right += dx, r.Top += dy;
        break;
    case whBottomRight:
        r.Right += dx, r.Bottom += dy;
        break;
    case whMove:
        r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
        break;
    case whNone:
        break;
    }
    return r;
}

// Example: 0,0,100,60 with dx = 10 and dy = 4 scales by width with factor 1.1. The half sizes are
// 55 and 33 around the centre (50, 30), giving −5,−3,105,63. Halves are rounded first so both
// sides stay symmetric, and a zero base returns the rectangle unchanged.
TRect ScaleWindow(const TRect& rect, int dx, int dy) {
    const bool byY = std::abs(dy) >= std::abs(dx);
    const int s = byY ? dy : dx;
    const int base = byY ? rect.Height() : rect.Width();
    if (base == 0) return rect;
    const double factor = std::max(0.1, double(s) / base + 1);
    const double cx = (rect.Left + rect.Right) / 2.0, cy = (rect.Top + rect.Bottom) / 2.0;
    const int halfW = Rounded(rect.Width() * factor / 2),
              halfH = Rounded(rect.Height() * factor / 2);
    const int left = Rounded(cx) - halfW, top = Rounded(cy) - halfH;
    return {left, top, left + 2 * halfW, top + 2 * halfH};
}

// Swapping first turns a drag that carried a side past its opposite into a valid rectangle. A
// short side is then extended to the right or downward.
TRect OrderedWindow(TRect r, int minSide) {
    if (r.Left > r.Right) std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
    if (r.Right - r.Left < minSide) r.Right = r.Left + minSide;
    if (r.Bottom - r.Top < minSide) r.Bottom = r.Top + minSide;
    return r;
}

TRect WindowToPicture(const TRect& w, int width, int height) {
    return {w.Left * width / ComposeWidth, w.Top * height / ComposeHeight,
            w.Right * width / ComposeWidth, w.Bottom * height / ComposeHeight};
}

// Integer division truncates in both directions. A non-positive picture size returns the rectangle
// unchanged.
TRect PictureToWindow(const TRect& r, int width, int height) {
    if (width <= 0 || height <= 0) return r;
    return {r.Left * ComposeWidth / width, r.Top * ComposeHeight / height,
            r.Right * ComposeWidth / width, r.Bottom * ComposeHeight / height};
}
