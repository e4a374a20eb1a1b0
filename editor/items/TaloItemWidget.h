// The widget that carries a timeline item on the timeline's surface: it shows the item's
// bitmap at the item's box, hands the mouse to the item, starts the item's own drag and drop,
// and passes drops from the media browser or from other items to it. Drags between the
// browser, the timeline and the items carry the full paths, each followed by "\r\n", under a
// private MIME type.
#pragma once

#include "TaloBaseInterface.h"

#include <QMimeData>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

// The private MIME type of dragged paths.
inline constexpr const char* TaloPathsMimeType = "application/x-talo-paths";

// A drag payload of the paths of `crlfList` (UTF-8, each path followed by "\r\n").
QMimeData* MakePathsMimeData(const std::string& crlfList);
// The path list a drag carries, when it carries one.
std::optional<std::string> PathsOfMimeData(const QMimeData* data);

class TTaloItemWidget : public QWidget, public TTaloItemView {
public:
    // `timelineControl` is the control whose top edge ends the timeline: moving the mouse above
    // it with the button held drags the item out (onto a recycle image or another item). By
    // default the parent.
    TTaloItemWidget(TTaloIBaseAnimate* item, QWidget* surface, QWidget* timelineControl = nullptr);
    ~TTaloItemWidget() override;

    // The item the widget carries, or while a press lasts the item the press took.
    TTaloIBaseAnimate* Item() const;
    // The item a drop event carries when it comes from an item widget; null otherwise.
    static TTaloIBaseAnimate* ItemOfDrag(const QDropEvent* event);
    // What a drop event brings, for the item rules.
    static TItemDragSource SourceOfDrag(const QDropEvent* event);

    // TTaloItemView
    void Refresh() override;
    void SetVisible(bool visible) override { setVisible(visible); }
    void BringToFront() override { raise(); }
    void Detach() override { item_ = nullptr; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The mouse in the coordinates of `item`, which may be another item than the one carried.
    TItemMouse MouseOf(QMouseEvent* event, const TTaloIBaseAnimate* item) const;
    // The item mouse events go to: the one a press took while it lasts, else the one carried.
    TTaloIBaseAnimate* Pressed() const;
    void StartItemDrag();
    // The press on this widget ends; `clicked` when the button came up where it went down.
    void EndPress(bool clicked);
    void ApplyCursor();

    TTaloIBaseAnimate* item_;
    QPointer<QWidget> timelineControl_;
    // A press on this widget goes on (the timeline holds the item it took), begun at pressAt_
    // on the surface.
    bool pressing_ = false;
    QPoint pressAt_;
};
