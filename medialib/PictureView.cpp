/*
 * A Qt widget that keeps one QImage and stretches it over its whole area (black when it has none),
 * together with a helper that turns bottom-up B G R rows into such an image.
 */
#include "PictureView.h"

#include <QPainter>

#include <cstring>

namespace TaloHelp {

TPictureView::TPictureView(QWidget* parent) : QWidget(parent) {
    // paintEvent covers every pixel, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowTitle(QString::fromUtf8("视频预览"));
}

void TPictureView::Show(const QImage& picture) {
    picture_ = picture;
    // update schedules a repaint instead of painting now.
    update();
}

void TPictureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (picture_.isNull())
        painter.fillRect(rect(), Qt::black);
    else
        painter.drawImage(rect(), picture_);
}

QImage UprightPicture(const uint8_t* rows, int width, int height) {
    QImage picture(width, height, QImage::Format_BGR888);
    const size_t rowBytes = size_t(width) * 3;
    for (int y = 0; y < height; ++y) {
        uchar* line = picture.scanLine(y);
        // Row y comes from source row height-1-y, so with height 480 the top line copies row 479.
        // Null rows give black.
        if (rows)
            std::memcpy(line, rows + size_t(height - 1 - y) * rowBytes, rowBytes);
        else
            std::memset(line, 0, rowBytes);
    }
    return picture;
}

} // namespace TaloHelp
