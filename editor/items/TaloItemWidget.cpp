/*
 * Bridges a timeline item and Qt: the widget sits at the item's box, paints its bitmap, and routes
 * mouse, tooltip and drag events to the item or the timeline. A press goes through the timeline:
 * BeginPress, then Pressed picks the item that gets moves and release, then EndPress at release or
 * after a drag. So events can reach an item other than the one carried. Paths travel as a CRLF
 * list under TaloPathsMimeType.
 */
#include "TaloItemWidget.h"

#include "SystemColors.h"

#include <QDrag>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

QMimeData* MakePathsMimeData(const std::string& crlfList) {
    // The object is returned unowned; setMimeData on a QDrag takes ownership of it.
    auto* data = new QMimeData;
    data->setData(TaloPathsMimeType, QByteArray::fromStdString(crlfList));
    return data;
}

std::optional<std::string> PathsOfMimeData(const QMimeData* data) {
    if (!data || !data->hasFormat(TaloPathsMimeType)) return std::nullopt;
    return data->data(TaloPathsMimeType).toStdString();
}

TTaloItemWidget::TTaloItemWidget(TTaloIBaseAnimate* item, QWidget* surface,
                                 QWidget* timelineControl)
    : QWidget(surface), item_(item), timelineControl_(timelineControl ? timelineControl : surface) {
    setAcceptDrops(true);
    // Mouse moves arrive without a button held, so the item can set the hover cursor.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide(); // invisible until the item is first shown
    Refresh();
}

TTaloItemWidget::~TTaloItemWidget() {
    // Freed by its parent before the item: the item must not use it any more.
    if (item_ && item_->View() == this) item_->ReleaseView();
}

TTaloIBaseAnimate* TTaloItemWidget::Item() const {
    return Pressed();
}

TTaloIBaseAnimate* TTaloItemWidget::Pressed() const {
    // With no press going on, or no timeline, this is the carried item.
    if (!pressing_ || !item_ || !item_->Timeline) return item_;
    return item_->Timeline->PressedItem(item_);
}

void TTaloItemWidget::EndPress(bool clicked) {
    if (!pressing_) return;
    // The flag is cleared first, so later calls do nothing until the next press.
    pressing_ = false;
    if (item_ && item_->Timeline) item_->Timeline->EndPress(item_, clicked);
}

TTaloIBaseAnimate* TTaloItemWidget::ItemOfDrag(const QDropEvent* event) {
    // Drags from outside or from the browser have no item widget as source, which gives null.
    auto* widget = dynamic_cast<TTaloItemWidget*>(event->source());
    return widget ? widget->Item() : nullptr;
}

TItemDragSource TTaloItemWidget::SourceOfDrag(const QDropEvent* event) {
    TItemDragSource source;
    // An item drag also carries its path under the private type. The item is checked first, so
    // such a drag counts as an item, not a browser file.
    if (TTaloIBaseAnimate* item = ItemOfDrag(event)) {
        source.Kind = TItemDragSource::dsItem;
        source.Item = item;
    } else if (auto paths = PathsOfMimeData(event->mimeData())) {
        source.Kind = TItemDragSource::dsBrowser;
        source.Files = *paths;
    }
    return source;
}

void TTaloItemWidget::Refresh() {
    if (!item_) return;
    setGeometry(item_->BoxLeft, item_->BoxTop, item_->BoxWidth, item_->BoxHeight);
    update();
}

void TTaloItemWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!item_ || item_->Bitmap.Empty()) {
        // With no item or no bitmap yet, the box is filled with the item's color, or color 0
        // without an item.
        painter.fillRect(rect(), talo::ToQColor(item_ ? item_->Color : 0));
        return;
    }
    painter.drawImage(QPoint(0, 0), item_->Bitmap.ToImage());
}

TItemMouse TTaloItemWidget::MouseOf(QMouseEvent* event, const TTaloIBaseAnimate* item) const {
    TItemMouse mouse;
    // Example for the offset below: this widget at x 100, another item's box at 40, mouse at local
    // 5 gives surface 105, which is 65 in that item.
    const QPoint at = event->position().toPoint();
    // This widget stands at its own item's box; another item's box may begin elsewhere.
    mouse.X = at.x() + (item && item != item_ ? x() - item->BoxLeft : 0);
    mouse.Y = at.y() + (item && item != item_ ? y() - item->BoxTop : 0);
    mouse.Shift.Shift = event->modifiers() & Qt::ShiftModifier;
    mouse.Shift.Ctrl = event->modifiers() & Qt::ControlModifier;
    mouse.Shift.ButtonHeld = event->buttons() != Qt::NoButton;
    const QPoint global = event->globalPosition().toPoint();
    mouse.ScreenX = global.x();
    mouse.ScreenY = global.y();
    // Compared in the window's coordinates: not every platform gives global positions.
    if (timelineControl_) {
        const QWidget* top = window();
        // This is true when the mouse is higher than the top edge of the timeline control.
        mouse.AboveTimeline = mapTo(top, at).y() < timelineControl_->mapTo(top, QPoint(0, 0)).y();
    }
    return mouse;
}

void TTaloItemWidget::ApplyCursor() {
    const TTaloIBaseAnimate* item = Pressed();
    if (!item) return;
    switch (item->Cursor) {
    case TItemCursor::HSplit:
        setCursor(Qt::SplitHCursor);
        break;
    case TItemCursor::VSplit:
        setCursor(Qt::SplitVCursor);
        break;
    case TItemCursor::SizeWE:
        setCursor(Qt::SizeHorCursor);
        break;
    default:
        unsetCursor();
        break;
    }
}

void TTaloItemWidget::mousePressEvent(QMouseEvent* event) {
    if (!item_) return;
    const TItemButton button = event->button() == Qt::RightButton    ? TItemButton::Right
                               : event->button() == Qt::MiddleButton ? TItemButton::Middle
                                                                     : TItemButton::Left;
    // The timeline decides which item the press takes; the item's own widget need not be this.
    pressAt_ = event->position().toPoint() + pos();
    // pressAt_ is kept in surface coordinates (local plus the widget's position), so the release
    // test still holds if the widget moves.
    pressing_ = true;
    // The press is registered with the timeline before Pressed() is asked, so Pressed() returns
    // the item the timeline chose.
    if (item_->Timeline) item_->Timeline->BeginPress(item_, button, pressAt_.x(), pressAt_.y());
    TTaloIBaseAnimate* item = Pressed();
    if (!item) return;
    item->MouseDown(button, MouseOf(event, item));
    ApplyCursor();
}

void TTaloItemWidget::mouseMoveEvent(QMouseEvent* event) {
    TTaloIBaseAnimate* item = Pressed();
    if (!item) return;
    const TItemMoveResult result = item->MouseMove(MouseOf(event, item));
    ApplyCursor();
    // The cursor is set before the drag starts, since exec blocks until the drop.
    if (result == TItemMoveResult::StartDragDrop) StartItemDrag();
}

void TTaloItemWidget::mouseReleaseEvent(QMouseEvent* event) {
    // Example for the click test below: pressed at local 10 with the widget at 50 (surface 60),
    // the widget moves to 55 and the button comes up at local 5. That is surface 60 again, so it
    // counts as a click.
    if (TTaloIBaseAnimate* item = Pressed()) item->MouseUp(MouseOf(event, item));
    // Compared on the surface: the widget may have moved with its item.
    EndPress(event->position().toPoint() + pos() == pressAt_);
}

void TTaloItemWidget::StartItemDrag() {
    // The drag runs its own event loop; the item may be marked for deletion meanwhile but is
    // freed only later by the timeline, so `this` stays valid.
    auto* drag = new QDrag(this);
    // The dragged item's path becomes a one-entry list in the CRLF format.
    drag->setMimeData(MakePathsMimeData(Pressed()->FileName + "\r\n"));
    drag->exec(Qt::MoveAction);
    // Pressed() is asked again after exec, because the press may now point to another item or to
    // none.
    if (TTaloIBaseAnimate* item = Pressed()) item->EndDrag();
    // A drag never counts as a click.
    EndPress(false);
}

bool TTaloItemWidget::event(QEvent* event) {
    // Only tooltips are handled here; other events, and tooltips of an item without a timeline, go
    // to QWidget.
    if (event->type() != QEvent::ToolTip || !item_ || !item_->Timeline)
        return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    // The timeline works in surface coordinates.
    const QPoint at = help->pos() + pos();
    const std::string tip = item_->Timeline->TipAt(item_, at.x(), at.y());
    if (tip.empty()) return QWidget::event(event);
    // It tells of that pixel alone: it goes when the mouse leaves that column.
    QToolTip::showText(help->globalPos(), QString::fromStdString(tip), this,
                       QRect(help->pos().x(), 0, 1, height()));
    return true;
}

void TTaloItemWidget::dragEnterEvent(QDragEnterEvent* event) {
    // Entering is judged as a move, so the rules accept or refuse it the same way.
    dragMoveEvent(event);
}

void TTaloItemWidget::dragMoveEvent(QDragMoveEvent* event) {
    const QPoint at = event->position().toPoint();
    if (item_ && item_->DragOver(SourceOfDrag(event), at.x(), at.y()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TTaloItemWidget::dropEvent(QDropEvent* event) {
    if (!item_) return;
    const QPoint at = event->position().toPoint();
    const TItemDragSource source = SourceOfDrag(event);
    // The rules are asked again at the drop point, so a drop is taken only where a move would have
    // been accepted.
    if (!item_->DragOver(source, at.x(), at.y())) {
        event->ignore();
        return;
    }
    item_->DragDrop(source, at.x(), at.y());
    event->acceptProposedAction();
}
