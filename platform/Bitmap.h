// The 24-bit bitmap that every picture of the programs is held in: the byte layout of a
// bottom-up device-independent bitmap (bottom row first, each row B G R bytes padded to a
// multiple of 4), which the frame buffers, masks and stored BMP images share. Drawing goes
// through a QPainter on a view of the same bytes; stretching resamples by area (down) or
// bilinearly (up), standing in for the half-tone stretch.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>

#include <cstdint>
#include <vector>

namespace talo {

// The largest picture the programs decode (pixels); a file that asks for more is refused
// before anything is allocated. A phone's 64 MP photo (9248 × 6936, 64,144,128 pixels) fits.
constexpr int64_t MaxPicturePixels = 65'000'000;

class TBitmap {
public:
    TBitmap() = default;
    TBitmap(int width, int height) { SetSize(width, height); }

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }
    bool operator==(const TBitmap&) const = default;

    // Bytes of one stored row of a bitmap `width` pixels wide.
    static int RowStride(int width) { return (width * 3 + 3) / 4 * 4; }
    int Stride() const { return RowStride(width_); }
    size_t ByteSize() const { return bits_.size(); }

    // The whole pixel block, bottom row first.
    uint8_t* Bits() { return bits_.data(); }
    const uint8_t* Bits() const { return bits_.data(); }
    // A row as stored: 0 is the bottom row of the picture.
    uint8_t* Row(int fromBottom) { return bits_.data() + size_t(fromBottom) * Stride(); }
    const uint8_t* Row(int fromBottom) const {
        return bits_.data() + size_t(fromBottom) * Stride();
    }
    // A row counted from the top, as drawing coordinates count.
    uint8_t* ScanLine(int y) { return Row(height_ - 1 - y); }
    const uint8_t* ScanLine(int y) const { return Row(height_ - 1 - y); }

    // New black pixels of the given size; a size of 0 (or less) in either side releases them.
    void SetSize(int width, int height);
    void Release() { SetSize(0, 0); }
    // Fills with a class-library colour: 0x00BBGGRR, or a system colour.
    void Fill(uint32_t color);
    // The pixel at (x, y) counted from the top left, as 0x00BBGGRR.
    uint32_t Pixel(int x, int y) const;

    // A QImage sharing the bytes. Its rows run bottom-up, so it shows the picture upside down;
    // it serves resampling, where the orientation does not matter. Valid while the size stays.
    QImage View();
    // An upright copy.
    QImage ToImage() const;
    // An upright image of any format, converted to 24 bits (alpha dropped).
    static TBitmap FromImage(const QImage& image);

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> bits_;
};

// A painter on a bitmap with upright coordinates (x to the right, y down from the top), as a
// canvas draws.
class TBitmapPainter {
public:
    explicit TBitmapPainter(TBitmap& bitmap);
    QPainter& operator*() { return painter_; }
    QPainter* operator->() { return &painter_; }

private:
    QImage view_;
    QPainter painter_;
};

// Stretches `srcRect` of `src` onto `dstRect` of `dst` (upright coordinates); the parts of
// either rectangle outside its bitmap are left out, as a device stretch clips them.
void StretchDraw(TBitmap& dst, const QRect& dstRect, const TBitmap& src, const QRect& srcRect);
// Stretches the whole of `src` over the whole of `dst`.
void StretchDraw(TBitmap& dst, const TBitmap& src);

} // namespace talo
