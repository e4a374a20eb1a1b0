// The arithmetic of editing a picture item's window (where the picture sits in the 800 × 600
// composing space) with the mouse in the main preview: which handle of the rectangle is under
// the mouse, how a handle drag or a scale drag changes the rectangle, and the conversions
// between the composing space and the preview picture's pixels. Rectangles are kept ordered
// and never smaller than a minimum size, so no later step divides by an empty side.
#pragma once

#include "ZonFiles.h"

// Handles of the window rectangle; the cursor shown follows from them.
enum TWindowHandle : int {
    whNone = 0,
    whLeft = 1,
    whRight = 2,
    whTop = 3,
    whBottom = 4,
    whTopLeft = 5,
    whBottomLeft = 6,
    whTopRight = 7,
    whBottomRight = 8,
    whMove = 9,
};

// How near the mouse must be to an edge to grab it, px.
constexpr int HandleTolerance = 4;
// The smallest side of a window in the composing space, and in preview pixels while dragging.
constexpr int MinWindowSide = 8;
constexpr int MinPreviewSide = 2;

TWindowHandle HandleAt(const ZonFiles::TRect& rect, int x, int y);
// A left-button drag of `handle` by (dx, dy) from `rect`. The side handles keep the aspect.
ZonFiles::TRect DragWindow(const ZonFiles::TRect& rect, TWindowHandle handle, int dx, int dy);
// Any other button: the rectangle scales about its centre by the larger move (dy on ties)
// against its height or width; the factor is at least 0.1.
ZonFiles::TRect ScaleWindow(const ZonFiles::TRect& rect, int dx, int dy);
// Left above right and top above bottom, each side at least `minSide`.
ZonFiles::TRect OrderedWindow(ZonFiles::TRect rect, int minSide);
// The composing space (800 × 600) to a picture of `width` × `height` and back.
ZonFiles::TRect WindowToPicture(const ZonFiles::TRect& window, int width, int height);
ZonFiles::TRect PictureToWindow(const ZonFiles::TRect& rect, int width, int height);

// The state of one edit in the preview.
struct TPhotoWindowEdit {
    int Mode = 0; // 0 none, 1 handle drag, 2 scale about the centre
    TWindowHandle Handle = whNone;
    int DownX = 0, DownY = 0;  // picture pixels at the press
    ZonFiles::TRect StartRect; // the window at the press, picture pixels
    bool BandDrawn = false;
    ZonFiles::TRect Band; // picture pixels
};
