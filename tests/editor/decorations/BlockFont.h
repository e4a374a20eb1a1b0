// A glyph face of fixed metrics for text texture tests: by default a one-byte character is
// 10 × 16, any longer one 20 × 16, drawn as a block one pixel inside its advance.
#pragma once

#include "TaloAnimateTextBase.h"

#include <QColor>
#include <QRect>

class TBlockFont : public TaloAnimate::ITaloGlyphFont {
public:
    // `wide` is the advance of a two-byte glyph, half of it that of a one-byte one.
    explicit TBlockFont(int wide = 20, int height = 16) : wide_(wide), height_(height) {}
    talo::TTextExtent Extent(std::string_view gbk) const override {
        return {gbk.size() == 2 ? wide_ : wide_ / 2, height_};
    }
    void Draw(talo::TBitmap& surface, int x, int y, std::string_view gbk, uint32_t color,
              const QRect& clip) const override {
        const QRect block = QRect(x + 1, y + 1, Extent(gbk).Width - 2, height_ - 2) & clip;
        talo::TBitmapPainter painter(surface);
        painter->fillRect(
            block, QColor(int(color & 0xFF), int(color >> 8 & 0xFF), int(color >> 16 & 0xFF)));
    }

private:
    int wide_, height_;
};
