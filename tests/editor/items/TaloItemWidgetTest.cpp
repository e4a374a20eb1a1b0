/*
 * Tests the widget that shows an editor item on a surface: the private mime format used to pass
 * file paths, how the widget follows the item's box and turns a mouse drag into a new start time
 * reported to the host, how drops are filtered by the item, and what happens when the surface
 * frees the widget.
 */
#include "TaloItemWidget.h"

#include "ItemTestHost.h"
#include "TaloBaseInterfaceMusic.h"

#include <QDropEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

// Builds the event at a point local to the widget, maps it to global coordinates, and delivers it
// at once with sendEvent so its effects can be checked on the next line.
void Send(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
          Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), widget.mapToGlobal(QPointF(at)), button, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

} // namespace

TEST(TaloItemWidget, PathsTravelUnderThePrivateMimeType) {
    testapp::EnsureApp();
    // Paths are separated by CR LF; the non-ASCII name checks that the text comes back unchanged.
    std::unique_ptr<QMimeData> data(MakePathsMimeData("/a/b.jpg\r\n/c/照片.bmp\r\n"));
    EXPECT_TRUE(data->hasFormat(TaloPathsMimeType));
    EXPECT_EQ(PathsOfMimeData(data.get()), "/a/b.jpg\r\n/c/照片.bmp\r\n");
    QMimeData other;
    other.setText("/a/b.jpg");
    // Plain text without the private format yields no paths.
    EXPECT_FALSE(PathsOfMimeData(&other));
}

TEST(TaloItemWidget, ShowsTheItemAtItsBoxAndPassesTheMouse) {
    TTestItemHost host;
    QWidget surface;
    surface.resize(2000, 100);
    TTaloIBaseAnimate item(&host);
    // A length of 10000 gives a box 100 pixels wide; the drag below moves the widget from left 40
    // to 60 and ends with start time 6000, that is 100 time units per pixel.
    item.SetLength(10000);
    item.SetLeft(40);
    item.BoxTop = 10;
    item.BoxHeight = 20;
    auto* widget = new TTaloItemWidget(&item, &surface);
    item.SetView(std::unique_ptr<TTaloItemView>(widget));
    // The widget stays hidden until the item is shown.
    EXPECT_FALSE(widget->isVisibleTo(&surface));
    item.Show();
    EXPECT_TRUE(widget->isVisibleTo(&surface));
    EXPECT_EQ(widget->geometry(), QRect(40, 10, 100, 20));

    Send(*widget, QEvent::MouseButtonPress, {50, 5}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(host.Selected, &item);
    Send(*widget, QEvent::MouseMove, {70, 5}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(widget->geometry(), QRect(60, 10, 100, 20));
    Send(*widget, QEvent::MouseButtonRelease, {70, 5}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(host.Edited, 1);
    EXPECT_EQ(item.StartTime, 6000);

    // hovering over the right edge shows the split cursor
    Send(*widget, QEvent::MouseMove, {98, 5}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(widget->cursor().shape(), Qt::SplitHCursor);
}

TEST(TaloItemWidget, BrowserDropsGoThroughTheItemsRules) {
    TTestItemHost host;
    QWidget surface;
    TTaloIMusic item(&host);
    item.FileName = "/music/a.mp3";
    auto* widget = new TTaloItemWidget(&item, &surface);
    item.SetView(std::unique_ptr<TTaloItemView>(widget));

    // The music item refuses a .Vok file and accepts an .mp3, so drag-enter is accepted only where
    // the item allows the file.
    std::unique_ptr<QMimeData> karaoke(MakePathsMimeData("/music/b.Vok\r\n"));
    QDragEnterEvent refused(QPoint(1, 1), Qt::CopyAction | Qt::MoveAction, karaoke.get(),
                            Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &refused);
    EXPECT_FALSE(refused.isAccepted());

    std::unique_ptr<QMimeData> music(MakePathsMimeData("/music/c.mp3\r\n"));
    QDragEnterEvent accepted(QPoint(1, 1), Qt::CopyAction | Qt::MoveAction, music.get(),
                             Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &accepted);
    EXPECT_TRUE(accepted.isAccepted());
}

TEST(TaloItemWidget, WidgetFreedByItsParentLeavesTheItemWithoutAView) {
    TTestItemHost host;
    auto surface = std::make_unique<QWidget>();
    TTaloIBaseAnimate item(&host);
    item.SetView(std::make_unique<TTaloItemWidget>(&item, surface.get()));
    ASSERT_TRUE(item.View());
    // The surface owns the widget, so freeing it deletes the widget, and the item must then report
    // no view.
    surface.reset();
    EXPECT_EQ(item.View(), nullptr);
    item.Show(); // no view: nothing to update, nothing freed twice
}
