/*
 * Draws the lyric model's GBK text and dots on a QImage. Each string is decoded from GBK before it
 * is measured or drawn. The font set last is kept as a text-layer font. TextOut and Disc save and
 * restore the painter, so a clip, pen or antialiasing setting never carries into the next call.
 */
#include "TaloOkPainter.h"

#include "SystemColors.h"
#include "TaloOKTYPE.h"
#include "TextCodec.h"

namespace {

QString Decode(std::string_view gbk) {
    return QString::fromStdString(talo::GbkOnlyToUtf8(gbk));
}

} // namespace

// Setting the default font here means font_ is never null, so measuring or drawing before any
// SetFont call still has a font.
TTaloOkPainter::TTaloOkPainter(QImage& image) : painter_(&image) {
    SetFont(DefaultOkFont());
}

void TTaloOkPainter::SetFont(const TOkFont& font) {
    talo::TFontSpec spec = talo::TFontSpec::FromPoints(Decode(font.Name), font.Size);
    spec.Bold = font.Bold != 0;
    spec.Italic = font.Italic != 0;
    spec.Underline = font.Underline != 0;
    spec.StrikeOut = font.StrikeOut != 0;
    font_ = std::make_unique<talo::TTextFont>(spec);
}

int TTaloOkPainter::TextWidth(std::string_view gbk) {
    return font_->Extent(Decode(gbk)).Width;
}

int TTaloOkPainter::TextHeight(std::string_view gbk) {
    return font_->Extent(Decode(gbk)).Height;
}

void TTaloOkPainter::TextOut(int x, int y, std::string_view gbk, uint32_t color,
                             const TOkRect* clip) {
    // A clip with no area draws nothing. For example, Left 10 and Right 10 give a width of zero.
    if (clip && (clip->Right <= clip->Left || clip->Bottom <= clip->Top)) return;
    painter_.save();
    if (clip)
        painter_.setClipRect(
            QRect(QPoint(clip->Left, clip->Top), QPoint(clip->Right - 1, clip->Bottom - 1)));
    font_->Draw(painter_, x, y, Decode(gbk), talo::ToQColor(color));
    painter_.restore();
}

void TTaloOkPainter::Disc(const TOkRect& box, uint32_t color) {
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.setPen(talo::ToQColor(color));
    painter_.setBrush(talo::ToQColor(color));
    // The box's Right and Bottom are exclusive, as in TextOut's clip.
    painter_.drawEllipse(QRect(QPoint(box.Left, box.Top), QPoint(box.Right - 1, box.Bottom - 1)));
    painter_.restore();
}
