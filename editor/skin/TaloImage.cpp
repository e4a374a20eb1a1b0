/*
 * Implements the image control: SetPicture stores a 24-bit copy and repaints, paintEvent draws it
 * at its size or stretched, and each mouse and drag event is passed to its handler when one is
 * installed.
 */
#include "TaloImage.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>

TTaloImage::TTaloImage(QWidget* parent) : QWidget(parent) {
    // Hot looks follow the mouse without a button held.
    setMouseTracking(true);
}

void TTaloImage::SetPicture(const QImage& picture) {
    picture_ = picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB888);
    update();
}

void TTaloImage::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter painter(this);
    if (Stretch)
        painter.drawImage(rect(), picture_);
    else
        painter.drawImage(0, 0, picture_);
}

void TTaloImage::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    if (OnMouseDown) OnMouseDown(*this, *event);
}

void TTaloImage::mouseMoveEvent(QMouseEvent* event) {
    if (OnMouseMove) OnMouseMove(*this, *event);
}

void TTaloImage::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs a left press and a left release inside the control; pressed_ is cleared before
    // the handlers run.
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    if (OnMouseUp) OnMouseUp(*this, *event);
    // OnClick runs after OnMouseUp has seen the release.
    if (click && OnClick) OnClick();
}

void TTaloImage::dragEnterEvent(QDragEnterEvent* event) {
    // Without OnDragOver the drag is ignored, so the control is no drop target.
    if (OnDragOver && OnDragOver(*this, *event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TTaloImage::dragMoveEvent(QDragMoveEvent* event) {
    if (OnDragOver && OnDragOver(*this, *event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TTaloImage::dragLeaveEvent(QDragLeaveEvent*) {
    if (OnDragLeave) OnDragLeave(*this);
}

void TTaloImage::dropEvent(QDropEvent* event) {
    if (OnDragDrop && OnDragDrop(*this, *event))
        event->acceptProposedAction();
    else
        event->ignore();
}
