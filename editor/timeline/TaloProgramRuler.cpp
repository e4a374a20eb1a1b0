/*
 * Computes the ruler scale for each ruler unit, the y bands of the four tracks and the scroll
 * bar's arithmetic, and paints ticks, labels and track titles into a QImage. DrawTrackTitles and
 * DrawRulerTicks paint a label-free layer. DrawRulerLabels then restores its label strip from a
 * saved copy of that layer and writes labels for the image's place on the surface, so labels can
 * be rewritten without repainting the rest. RulerImageLeft picks that place as a whole number of
 * label pages, and RulerLabelSeconds turns it into label times.
 */
#include "TaloProgramRuler.h"

#include "SystemColors.h"
#include "TaloPublic.h"
#include "TextLayer.h"
#include "ZonGraphic.h"

#include <QPainter>

#include <algorithm>

using namespace TaloPublic;

namespace {

using talo::ToQColor;

QColor Shade(uint8_t amount) {
    // The byte amount is repeated in each of the three low bytes (0x30 gives 0x303030) and passed
    // with FormColor to SubColor, whose result is the title colour.
    const uint32_t step = amount * 0x010101u;
    return ToQColor(ZonGraphic::SubColor(talo::ColorToRGB(FormColor), step));
}

// Transparent text repeated along the image every 4/3 of its width, starting at x = 0, with
// the cells' tops at y.
void RepeatText(QPainter& painter, const QString& text, const talo::TTextFont& font,
                const QColor& colour, int y, int imageWidth) {
    // The spacing is 4/3 of the text width and at least 1, so a zero-width extent cannot divide by
    // zero; a 60 px text repeats every 80 px.
    const int spacing = std::max(1, font.Extent(text).Width * 4 / 3);
    // One more than the whole spacings in the width, so a last, clipped copy reaches the right
    // edge; 200 px at spacing 80 gives 3 copies, at x 0, 80 and 160.
    const int count = imageWidth / spacing + 1;
    for (int i = 0; i < count; ++i)
        font.Draw(painter, i * spacing, y, text, colour);
}

// A font of the given GDI height: the whole cell, so the text keeps inside its band.
talo::TTextFont CellFont(const char* face, int height) {
    // The height is held at least 1, because Track4Height − 4 can be zero or negative on a short
    // image.
    return talo::TTextFont(
        talo::TFontSpec::FromHeight(QString::fromUtf8(face), std::max(1, height)));
}

} // namespace

TRulerScale TRulerScale::Current() {
    return For(RulerUnit, AviFrameRate);
}

// Each case is {PixelsPerTick, SecondsPerTick, TicksPerLabel, LabelSpacing}, and LabelSpacing
// equals PixelsPerTick × TicksPerLabel in every case (10×10, 20×10, 10×6, 6×10, rate×10). Any
// other unit makes one tick per second, with the frame rate (at least 1) as its pixels.
TRulerScale TRulerScale::For(int rulerUnit, int frameRate) {
    switch (rulerUnit) {
    case 1:
        return {10, 1, 10, 100};
    case 2:
        return {20, 1, 10, 200};
    case 4:
        return {10, 10, 6, 60};
    case 5:
        return {6, 60, 10, 60};
    default: {
        const int rate = std::max(1, frameRate);
        return {rate, 1, 10, 10 * rate};
    }
    }
}

int RulerLabelSeconds(const TRulerScale& scale, int imageLeft, int label) {
    // The first tick is the one at or left of imageLeft; with scale 1 and imageLeft 300 it is tick
    // 30, so label 2 reads (30 + 2×10) × 1 = 50 s. RulerImageLeft gives lefts that are multiples
    // of LabelSpacing, so labels fall on major ticks.
    const int firstTick = imageLeft / std::max(1, scale.PixelsPerTick);
    return (firstTick + label * scale.TicksPerLabel) * scale.SecondsPerTick;
}

std::string RulerLabelText(int seconds) {
    // Integer division and remainder: 75 s gives minutes 1 and seconds 15.
    return std::to_string(seconds / 60) + "：" + std::to_string(seconds % 60) + "\"";
}

TTrackGeometry TTrackGeometry::For(int imageHeight, int scrollBarHeight) {
    TTrackGeometry g;
    // Upward from the scroll bar, track 1 takes 50 px and tracks 2 and 3 take 20 px each.
    // Track4Height is Track3Top − RulerHeight, the band between the ruler and track 3. Height 300
    // with a 12 px bar gives d 288, tops 238, 218 and 198, and Track4Height 178.
    const int d = imageHeight - scrollBarHeight;
    g.ImageHeight = imageHeight;
    g.Track1Top = d - 50;
    g.Track2Top = d - 70;
    g.Track3Top = d - 90;
    g.Track4Height = d - 110;
    return g;
}

int TTrackGeometry::HitTrack(int y) const {
    // The bands are half-open and tested bottom up, so each top row belongs to its own track; y 0,
    // negative y and y at or below ImageHeight give 0.
    if (y >= Track1Top && y < ImageHeight) return 1;
    if (y >= Track2Top && y < Track1Top) return 2;
    if (y >= Track3Top && y < Track2Top) return 3;
    if (y >= RulerHeight && y < Track3Top) return 4;
    if (y > 0 && y < RulerHeight) return 5;
    return 0;
}

void DrawRulerTicks(QImage& image, const TRulerScale& scale, const TTrackGeometry& tracks) {
    QPainter painter(&image);
    const int p = std::max(1, scale.PixelsPerTick);
    const int bottom = image.height() - 1;
    // Counts down from the last tick that fits. Every TicksPerLabel-th tick from x 0 is major and
    // 19 px long; the others are 10 px.
    for (int n = image.width() / p; n >= 0; --n) {
        const int x = n * p;
        const bool major = n % scale.TicksPerLabel == 0;
        painter.setPen(ToQColor(RulerColor));
        painter.drawLine(x, 0, x, major ? 19 : 10);
        // The optional lines carry each tick on to the image's bottom row, major ones in
        // BackFaceColorBlack.
        if (DrawRulerLine) {
            painter.setPen(ToQColor(major ? BackFaceColorBlack : RulerLineColor));
            painter.drawLine(x, major ? 19 : 10, x, bottom);
        }
    }
    // Each track top gets a dark line, with a light line one row above it.
    for (int top : {tracks.Track1Top, tracks.Track2Top, tracks.Track3Top}) {
        painter.setPen(ToQColor(BackFaceColorBlack));
        painter.drawLine(0, top, image.width() - 1, top);
        painter.setPen(ToQColor(BackFaceColorWhite));
        painter.drawLine(0, top - 1, image.width() - 1, top - 1);
    }
}

void DrawRulerLabels(QImage& image, const QImage& background, const TRulerScale& scale,
                     int imageLeft) {
    QPainter painter(&image);
    // The label strip covers rows 10 to 20. Copying it back from the label-free background erases
    // the old labels before the new ones are written.
    constexpr int stripTop = 10, stripBottom = 21;
    if (!background.isNull())
        painter.drawImage(QPoint(0, stripTop), background,
                          QRect(0, stripTop, background.width(), stripBottom - stripTop));
    const talo::TTextFont font(talo::TFontSpec::FromPoints(QStringLiteral("MS Sans Serif"), 8));
    const QColor colour = ToQColor(RulerTextColor);
    const int spacing = std::max(1, scale.LabelSpacing);
    // A label sits 1 px right of each major tick, at every LabelSpacing from x 0, up to the last
    // one that starts inside the image.
    for (int c = 0; c <= image.width() / spacing; ++c) {
        const int t = RulerLabelSeconds(scale, imageLeft, c);
        font.Draw(painter, c * spacing + 1, stripTop, QString::fromStdString(RulerLabelText(t)),
                  colour);
    }
}

void DrawTrackTitles(QImage& image, const TTrackGeometry& tracks) {
    QPainter painter(&image);
    const int width = image.width();
    const talo::TTextFont song = CellFont("宋体", 18);
    // Each title sits just below its separator. Tracks 2 and 3 use 18 px cells, and track 1 uses a
    // 46 px cell within its 50 px band. Track 4 starts at y 22, with a cell 4 px shorter than its
    // band.
    RepeatText(painter, QStringLiteral("背景音乐"), song, Shade(0x30), tracks.Track2Top + 1, width);
    RepeatText(painter, QStringLiteral("前景音乐"), song, Shade(0x30), tracks.Track3Top + 2, width);
    RepeatText(painter, QStringLiteral("电子相册 视频 背景"), CellFont("华文彩云", 46), Shade(0x10),
               tracks.Track1Top + 2, width);
    RepeatText(painter, QStringLiteral("前景装饰"), CellFont("华文彩云", tracks.Track4Height - 4),
               Shade(0x09), 22, width);
}

// ---- Scrolling ----

int TTimelineScroll::Clamp(int offset) const {
    // A surface no wider than the view gives range 0, so every offset clamps to 0.
    return std::clamp(offset, 0, std::max(0, SurfaceWidth - ParentWidth));
}

int TTimelineScroll::ThumbLeftFor(int offset) const {
    const int range = SurfaceWidth - ParentWidth;
    if (range <= 0) return 0;
    // Maps the offset proportionally onto the thumb's travel, in 64 bits so the product cannot
    // overflow. With surface 3000, parent 1000, track 1000 and thumb 42, offset 1000 gives 1000 ×
    // 958 / 2000 = 479.
    return static_cast<int>(int64_t{offset} * (TrackWidth - ThumbWidth) / range);
}

int TTimelineScroll::ClampThumb(int thumbLeft) const {
    return std::clamp(thumbLeft, 0, std::max(0, TrackWidth - ThumbWidth));
}

int TTimelineScroll::OffsetForThumb(int thumbLeft) const {
    // The inverse of ThumbLeftFor: thumb 479 gives 479 × 2000 / 958 = 1000. The result is clamped,
    // so rounding cannot overshoot; with no travel the offset stays 0.
    const int travel = TrackWidth - ThumbWidth;
    if (travel <= 0) return 0;
    return Clamp(static_cast<int>(int64_t{ClampThumb(thumbLeft)} *
                                  std::max(0, SurfaceWidth - ParentWidth) / travel));
}

int TTimelineScroll::OffsetToShow(int offset, int x, int margin) const {
    // x − offset is x's place in the view. Left of the margin, the view scrolls so x sits margin
    // px from the left edge; past ParentWidth − margin, so it sits margin px from the right.
    // Parent 1000, margin 50, offset 0 and x 1200 give 1200 + 50 − 1000 = 250.
    if (x - offset < margin) return Clamp(x - margin);
    if (x - offset > ParentWidth - margin) return Clamp(x + margin - ParentWidth);
    return offset;
}

int RulerImageLeft(int offset, int parentWidth, const TRulerScale& scale) {
    const int spacing = std::max(1, scale.LabelSpacing);
    // A page is the largest multiple of LabelSpacing within parentWidth, and at least one spacing.
    // Spacing 100 and parent 950 give page 900, so offset 2000 gives left 1800. The image is twice
    // the parent wide, so it still covers the view's right edge.
    const int page = std::max(spacing, spacing * (parentWidth / spacing));
    return page * (std::max(0, offset) / page);
}
