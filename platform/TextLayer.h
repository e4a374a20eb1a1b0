// The text layer: the one place where a face is chosen, sized, measured and drawn. Face names
// as files and forms store them ("宋体", "黑体", ...) stand for an installed family through one
// substitution table; a size is either points at 96 pixels per inch (the forms' fonts) or a
// font height in pixels (the styles stored in files); text is drawn with its cell's top left at
// a point, where the stored layouts place it.
#pragma once

#include "Bitmap.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRect>
#include <QString>

#include <cstdint>
#include <string_view>

namespace talo {

// The installed family that draws `face`: the face itself when it is installed, else its
// substitute ("宋体" → AR PL UMing CN, "黑体" → WenQuanYi Zen Hei, ...). The stored name is
// never changed; only drawing uses the family.
QString InstalledFamily(const QString& face);

// A font as the files and forms describe it.
struct TFontSpec {
    QString Face;
    // Size in points at 96 pixels per inch (20 points: a 27-pixel character); used when
    // `Height` is 0.
    int Points = 0;
    // A GDI font height: above 0 the whole cell (ascent + descent) in pixels, so the glyphs
    // are smaller; below 0 the character height (the em) in pixels.
    int Height = 0;
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;

    static TFontSpec FromPoints(const QString& face, int points);
    static TFontSpec FromHeight(const QString& face, int height);
};

// GetTextExtentPoint32's answer: the advance width and the cell height (ascent + descent).
struct TTextExtent {
    int Width = 0;
    int Height = 0;
    bool operator==(const TTextExtent&) const = default;
};

enum class TTextQuality {
    Mono,        // each pixel the colour or untouched (glyph masks sorted into ink and black)
    Antialiased, // screen text
};

class TTextFont {
public:
    explicit TTextFont(const TFontSpec& spec);

    const TFontSpec& Spec() const { return spec_; }
    // The resolved font, for widgets (labels draw its underline and strike-out themselves).
    const QFont& Font() const { return font_; }
    // The character height (em) in pixels.
    int PixelSize() const { return font_.pixelSize(); }
    int Ascent() const { return ascent_; }
    int Descent() const { return descent_; }
    int CellHeight() const { return ascent_ + descent_; }

    TTextExtent Extent(const QString& text) const;
    // The extent of stored GBK bytes (one glyph cell is 1 or 2 bytes).
    TTextExtent ExtentGbk(std::string_view gbk) const;

    // Draws `text` in `color` (0x00BBGGRR, or a system colour) with its cell's top left at
    // (x, y), over what the bitmap holds; nothing lands outside `clip` (when given) or the bitmap.
    void Draw(TBitmap& bitmap, int x, int y, const QString& text, uint32_t color,
              TTextQuality quality, const QRect* clip = nullptr) const;
    // The same on any painter (widgets, pictures), antialiased, in the painter's coordinates.
    void Draw(QPainter& painter, int x, int y, const QString& text, const QColor& color) const;

private:
    QFont GlyphFont(bool mono) const;
    void Paint(QPainter& painter, int x, int y, const QString& text, const QColor& color) const;

    TFontSpec spec_;
    QFont font_;
    int ascent_ = 0, descent_ = 0;
};

} // namespace talo
