// TTaloImage: the image control of the editor's forms. It shows a picture at its top left
// corner (or stretched over itself) and hands its mouse, click and drag events to handlers
// that its owner or a skin painter installs, so that a painter can turn it into a skinned
// button or a recycle bin.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

class QDropEvent;
class QMouseEvent;

class TTaloImage : public QWidget {
public:
    explicit TTaloImage(QWidget* parent = nullptr);

    // The picture as shown, upright, 24 bits (other formats are converted).
    const QImage& Picture() const { return picture_; }
    void SetPicture(const QImage& picture);
    // For painting into the picture in place; call Changed() afterwards.
    QImage& PictureRef() { return picture_; }
    void Changed() { update(); }

    // Stretch the picture over the whole control instead of showing it at its size.
    bool Stretch = false;

    using TMouseHandler = std::function<void(TTaloImage&, QMouseEvent&)>;
    // Drag handlers answer whether the drop is (or was) accepted.
    using TDragHandler = std::function<bool(TTaloImage&, QDropEvent&)>;
    TMouseHandler OnMouseDown, OnMouseMove, OnMouseUp;
    std::function<void()> OnClick;
    TDragHandler OnDragOver, OnDragDrop;
    std::function<void(TTaloImage&)> OnDragLeave;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QImage picture_;
    bool pressed_ = false;
};
