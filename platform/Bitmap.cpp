#include "Bitmap.h"

#include "SystemColors.h"

#include <algorithm>
#include <cstring>

namespace talo {
namespace {

// A read-only view of a bitmap's bytes (bottom-up rows, like TBitmap::View).
QImage ConstView(const TBitmap& bitmap) {
    return QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride(),
                  QImage::Format_BGR888);
}

// `rect` (upright coordinates) as it lies in the bottom-up view of a bitmap `height` rows high.
QRect Flipped(const QRect& rect, int height) {
    return QRect(rect.x(), height - rect.y() - rect.height(), rect.width(), rect.height());
}

// A read-only view of the rows `rect` (upright coordinates, starting at the left edge) spans,
// sharing the bitmap's bytes; its rows run bottom-up like the bitmap's.
QImage ConstRowsView(const TBitmap& bitmap, const QRect& rect) {
    const QRect flipped = Flipped(rect, bitmap.Height());
    return QImage(bitmap.Bits() + size_t(flipped.y()) * size_t(bitmap.Stride()), rect.width(),
                  rect.height(), bitmap.Stride(), QImage::Format_BGR888);
}

} // namespace

void TBitmap::SetSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        width_ = height_ = 0;
        bits_.clear();
        bits_.shrink_to_fit();
        return;
    }
    width_ = width;
    height_ = height;
    bits_.assign(size_t(RowStride(width)) * size_t(height), 0);
}

void TBitmap::Fill(uint32_t color) {
    color = ColorToRGB(color);
    const uint8_t b = uint8_t(color >> 16), g = uint8_t(color >> 8), r = uint8_t(color);
    for (int row = 0; row < height_; ++row) {
        uint8_t* p = Row(row);
        for (int x = 0; x < width_; ++x, p += 3) {
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    }
}

uint32_t TBitmap::Pixel(int x, int y) const {
    const uint8_t* p = ScanLine(y) + x * 3;
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

QImage TBitmap::View() {
    return QImage(bits_.data(), width_, height_, Stride(), QImage::Format_BGR888);
}

QImage TBitmap::ToImage() const {
    if (Empty()) return QImage();
    return ConstView(*this).mirrored(false, true);
}

TBitmap TBitmap::FromImage(const QImage& image) {
    TBitmap bitmap;
    if (image.isNull()) return bitmap;
    QImage bgr = image.convertToFormat(QImage::Format_BGR888);
    bitmap.SetSize(bgr.width(), bgr.height());
    const size_t rowBytes = size_t(bgr.width()) * 3;
    for (int y = 0; y < bgr.height(); ++y)
        std::memcpy(bitmap.ScanLine(y), bgr.constScanLine(y), rowBytes);
    return bitmap;
}

TBitmapPainter::TBitmapPainter(TBitmap& bitmap) : view_(bitmap.View()), painter_(&view_) {
    // The view runs bottom-up; flipping the painter puts y = 0 at the top of the picture.
    painter_.setTransform(QTransform(1, 0, 0, -1, 0, bitmap.Height()));
}

void StretchDraw(TBitmap& dst, const QRect& dstRect, const TBitmap& src, const QRect& srcRect) {
    const QRect from = srcRect.intersected(QRect(0, 0, src.Width(), src.Height()));
    if (dst.Empty() || from.isEmpty() || dstRect.width() <= 0 || dstRect.height() <= 0) return;
    const QRect visible = dstRect.intersected(QRect(0, 0, dst.Width(), dst.Height()));
    if (visible.isEmpty()) return;

    // Rows starting at the left edge are read where they lie; other parts are copied first, as
    // a view of them would not start on a 4-byte boundary.
    QImage part = from.x() == 0 && &src != &dst ? ConstRowsView(src, from)
                                                : ConstView(src).copy(Flipped(from, src.Height()));
    if (part.size() != dstRect.size())
        part = part.scaled(dstRect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    part = part.convertToFormat(QImage::Format_BGR888);

    // `part` is bottom-up like the bitmaps: its row 0 is the bottom row of dstRect.
    const int bottom = dstRect.y() + dstRect.height() - 1;
    const size_t rowBytes = size_t(visible.width()) * 3;
    const int skipColumns = visible.x() - dstRect.x();
    for (int y = visible.top(); y <= visible.bottom(); ++y) {
        const uchar* from = part.constScanLine(bottom - y) + skipColumns * 3;
        std::memcpy(dst.ScanLine(y) + visible.x() * 3, from, rowBytes);
    }
}

void StretchDraw(TBitmap& dst, const TBitmap& src) {
    StretchDraw(dst, QRect(0, 0, dst.Width(), dst.Height()), src,
                QRect(0, 0, src.Width(), src.Height()));
}

} // namespace talo
