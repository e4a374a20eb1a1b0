/*
 * Tests the geometry of a photo's window: which drag handle lies under the mouse, how edge and
 * corner drags resize the rectangle, how it scales about its centre, how a crossed or flattened
 * result is put back in order, and how rectangles map between the 800×600 window space and picture
 * pixels.
 */
#include "TaloPhotoWindow.h"

#include <gtest/gtest.h>

using ZonFiles::TRect;

namespace {

TEST(PhotoWindow, HandleUnderTheMouse) {
    // Points within about four pixels of an edge or corner pick its handle; farther outside, as x
    // 95 or y 40, they fall back to whMove.
    const TRect r{100, 100, 300, 250};
    const struct {
        int x, y;
        TWindowHandle handle;
    } cases[] = {
        {98, 180, whLeft},      {304, 180, whRight},       {200, 97, whTop},
        {200, 253, whBottom},   {101, 102, whTopLeft},     {100, 250, whBottomLeft},
        {300, 100, whTopRight}, {303, 248, whBottomRight}, {200, 180, whMove},
        {95, 180, whMove},      {100, 40, whMove},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HandleAt(r, c.x, c.y), c.handle) << c.x << "," << c.y;
}

TEST(PhotoWindow, SideHandlesKeepTheAspect) {
    const TRect r{100, 100, 300, 250};                                    // 200 × 150
    EXPECT_EQ(DragWindow(r, whLeft, 20, 0), (TRect{120, 108, 300, 242})); // 20 × 150 / 200 / 2
    EXPECT_EQ(DragWindow(r, whRight, 20, 0), (TRect{100, 92, 320, 258}));
    // Dragging the top down 30 leaves a height of 120, so the width shrinks to 160 and each side
    // moves in 20.
    EXPECT_EQ(DragWindow(r, whTop, 0, 30), (TRect{120, 130, 280, 250}));
    EXPECT_EQ(DragWindow(r, whBottom, 0, -30), (TRect{120, 100, 280, 220}));
    EXPECT_EQ(DragWindow(r, whBottomRight, 5, 7), (TRect{100, 100, 305, 257}));
    EXPECT_EQ(DragWindow(r, whMove, -10, 4), (TRect{90, 104, 290, 254}));
}

TEST(PhotoWindow, ScaleAboutTheCentre) {
    const TRect r{100, 100, 300, 250};
    // A dy of 150 doubles the 150 px height; about the centre (200,175) that gives 0..400 by
    // 25..325.
    EXPECT_EQ(ScaleWindow(r, 0, 150), (TRect{0, 25, 400, 325})) << "factor 2 by dy";
    EXPECT_EQ(ScaleWindow(r, -100, 50), (TRect{150, 137, 250, 213})) << "factor 0.5 by dx";
    EXPECT_EQ(ScaleWindow(r, 0, -1000), (TRect{190, 167, 210, 183})) << "held at a tenth";
}

TEST(PhotoWindow, DraggedPastTheOppositeEdgeStaysOrderedAndUsable) {
    const TRect r{100, 100, 300, 250};
    // The left edge moved 260 to 360 lands past the right edge at 300.
    const TRect crossed = OrderedWindow(DragWindow(r, whLeft, 260, 0), MinPreviewSide);
    EXPECT_LT(crossed.Left, crossed.Right);
    EXPECT_LT(crossed.Top, crossed.Bottom);
    const TRect flat = OrderedWindow(DragWindow(r, whTop, 0, 150), MinWindowSide);
    EXPECT_GE(flat.Width(), MinWindowSide);
    EXPECT_GE(flat.Height(), MinWindowSide);
    // The next drag starts from a rectangle with area: no empty side to divide by.
    const TRect next = DragWindow(flat, whLeft, 2, 0);
    EXPECT_EQ(next.Left, flat.Left + 2);
}

TEST(PhotoWindow, ComposingSpaceAndPicturePixels) {
    const TRect window{0, 0, 800, 600};
    EXPECT_EQ(WindowToPicture(window, 352, 288), (TRect{0, 0, 352, 288}));
    // Each x scales by 800/352 and each y by 600/288: 44 becomes 100 and 36 becomes 75.
    EXPECT_EQ(PictureToWindow({44, 36, 308, 252}, 352, 288), (TRect{100, 75, 700, 525}));
}

} // namespace
