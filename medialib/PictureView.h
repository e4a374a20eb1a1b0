// The video window of the library's players: paints the latest picture over its whole area, in
// the caller's window or as a window of its own.
#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>

namespace TaloHelp {

class TPictureView : public QWidget {
public:
    explicit TPictureView(QWidget* parent);
    void Show(const QImage& picture);
    const QImage& Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage picture_;
};

// A picture of packed 24-bit rows (B G R, bottom row first, width × 3 bytes a row) upright.
QImage UprightPicture(const uint8_t* rows, int width, int height);

} // namespace TaloHelp
