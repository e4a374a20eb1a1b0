#include "TextLayer.h"

#include "SystemColors.h"
#include "TextCodec.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHash>
#include <QImage>

#include <algorithm>
#include <mutex>

namespace talo {
namespace {

// The faces the system's files and forms name, and the installed family drawn in their place
// when they are not installed; null stands for the desktop's default sans-serif family.
struct TFaceSubstitute {
    const char* Face;
    const char* Family;
};
constexpr TFaceSubstitute kSubstitutes[] = {
    {"宋体", "AR PL UMing CN"},
    {"黑体", "WenQuanYi Zen Hei"},
    {"华文彩云", "WenQuanYi Zen Hei"},
    {"楷体_GB2312", "AR PL UKai CN"},
    {"隶书", "AR PL UKai CN"},
    {"MS Sans Serif", nullptr},
    {"System", nullptr},
};
// Any other face that is not installed: a family that holds every GBK character.
constexpr const char* kFallbackFamily = "WenQuanYi Zen Hei";

QString DefaultSansFamily() {
    QFont sans(QStringLiteral("Sans Serif"));
    sans.setStyleHint(QFont::SansSerif);
    return QFontInfo(sans).family();
}

QString Substitute(const QString& face) {
    for (const auto& row : kSubstitutes)
        if (face == QString::fromUtf8(row.Face))
            return row.Family ? QString::fromUtf8(row.Family) : DefaultSansFamily();
    return QString::fromUtf8(kFallbackFamily);
}

// GDI's MulDiv(points, 96, 72), rounded half away from zero.
int PointsToPixels(int points) {
    const int scaled = points * 96;
    return scaled >= 0 ? (scaled + 36) / 72 : -((-scaled + 36) / 72);
}

int CellOf(QFont font, int pixelSize) {
    font.setPixelSize(pixelSize);
    const QFontMetrics metrics(font);
    return metrics.ascent() + metrics.descent();
}

// The largest character height whose cell (ascent + descent) fits in `cell` pixels, as GDI
// maps a positive font height.
int PixelSizeForCell(const QFont& font, int cell) {
    int size = cell;
    const int atCell = CellOf(font, size);
    if (atCell > cell) size = std::max(1, cell * cell / atCell);
    for (int guard = 0; guard < 64 && size > 1 && CellOf(font, size) > cell; ++guard)
        --size;
    for (int guard = 0; guard < 64 && CellOf(font, size + 1) <= cell; ++guard)
        ++size;
    return size;
}

} // namespace

QString InstalledFamily(const QString& face) {
    static std::mutex mutex;
    static QHash<QString, QString> resolved;
    std::lock_guard lock(mutex);
    auto found = resolved.constFind(face);
    if (found != resolved.constEnd()) return *found;
    const QString family =
        !face.isEmpty() && QFontDatabase::hasFamily(face) ? face : Substitute(face);
    resolved.insert(face, family);
    return family;
}

TFontSpec TFontSpec::FromPoints(const QString& face, int points) {
    TFontSpec spec;
    spec.Face = face;
    spec.Points = points;
    return spec;
}

TFontSpec TFontSpec::FromHeight(const QString& face, int height) {
    TFontSpec spec;
    spec.Face = face;
    spec.Height = height;
    return spec;
}

TTextFont::TTextFont(const TFontSpec& spec) : spec_(spec) {
    font_.setFamily(InstalledFamily(spec.Face));
    font_.setBold(spec.Bold);
    font_.setItalic(spec.Italic);
    font_.setUnderline(spec.Underline);
    font_.setStrikeOut(spec.StrikeOut);
    int size = 0;
    if (spec.Height < 0)
        size = -spec.Height;
    else if (spec.Height > 0)
        size = PixelSizeForCell(font_, spec.Height);
    else
        size = PointsToPixels(spec.Points > 0 ? spec.Points : 12);
    font_.setPixelSize(std::max(1, size));
    const QFontMetrics metrics(font_);
    ascent_ = metrics.ascent();
    descent_ = metrics.descent();
}

TTextExtent TTextFont::Extent(const QString& text) const {
    return {QFontMetrics(font_).horizontalAdvance(text), CellHeight()};
}

TTextExtent TTextFont::ExtentGbk(std::string_view gbk) const {
    return Extent(QString::fromStdString(GbkToUtf8(gbk)));
}

// The font a painter draws with: underline and strike-out left to Paint.
QFont TTextFont::GlyphFont(bool mono) const {
    QFont font = font_;
    font.setUnderline(false);
    font.setStrikeOut(false);
    font.setStyleStrategy(mono ? QFont::NoAntialias : QFont::PreferAntialias);
    return font;
}

// Glyphs at the baseline below the cell's top, then underline and strike-out as runs across
// the advance width, in the cell as GDI places them.
void TTextFont::Paint(QPainter& painter, int x, int y, const QString& text,
                      const QColor& color) const {
    painter.setPen(color);
    painter.drawText(QPoint(x, y + ascent_), text);
    if (!spec_.Underline && !spec_.StrikeOut) return;
    const QFontMetrics metrics(painter.font());
    const int width = metrics.horizontalAdvance(text);
    const int line = std::max(1, metrics.lineWidth());
    const int baseline = y + ascent_;
    if (spec_.Underline) {
        // Kept inside the cell, as a small font's underline would otherwise fall below it.
        const int top =
            std::min(baseline + std::max(1, metrics.underlinePos()), y + CellHeight() - line);
        painter.fillRect(QRect(x, top, width, line), color);
    }
    if (spec_.StrikeOut)
        painter.fillRect(QRect(x, baseline - std::max(1, metrics.strikeOutPos()), width, line),
                         color);
}

void TTextFont::Draw(TBitmap& bitmap, int x, int y, const QString& text, uint32_t color,
                     TTextQuality quality, const QRect* clip) const {
    QRect area(0, 0, bitmap.Width(), bitmap.Height());
    if (clip) area &= *clip;
    // Room around the cell for overhangs (italics, accents) that GDI draws as well.
    const int pad = std::max(2, PixelSize() / 2);
    const QRect cell(x - pad, y - pad, Extent(text).Width + 2 * pad, CellHeight() + 2 * pad);
    const QRect target = cell & area;
    if (target.isEmpty() || text.isEmpty()) return;

    QImage layer(target.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    const bool mono = quality == TTextQuality::Mono;
    {
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::Antialiasing, !mono);
        painter.setRenderHint(QPainter::TextAntialiasing, !mono);
        painter.setFont(GlyphFont(mono));
        Paint(painter, x - target.x(), y - target.y(), text, Qt::white);
    }

    color = ColorToRGB(color);
    const int b = int(color >> 16 & 0xFF), g = int(color >> 8 & 0xFF), r = int(color & 0xFF);
    for (int row = 0; row < target.height(); ++row) {
        const auto* coverage = reinterpret_cast<const QRgb*>(layer.constScanLine(row));
        uint8_t* dst = bitmap.ScanLine(target.y() + row) + target.x() * 3;
        for (int column = 0; column < target.width(); ++column, dst += 3) {
            const int a = qAlpha(coverage[column]);
            if (mono) {
                if (a < 128) continue;
                dst[0] = uint8_t(b);
                dst[1] = uint8_t(g);
                dst[2] = uint8_t(r);
            } else if (a > 0) {
                dst[0] = uint8_t((dst[0] * (255 - a) + b * a + 127) / 255);
                dst[1] = uint8_t((dst[1] * (255 - a) + g * a + 127) / 255);
                dst[2] = uint8_t((dst[2] * (255 - a) + r * a + 127) / 255);
            }
        }
    }
}

void TTextFont::Draw(QPainter& painter, int x, int y, const QString& text,
                     const QColor& color) const {
    painter.save();
    painter.setFont(GlyphFont(false));
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    Paint(painter, x, y, text, color);
    painter.restore();
}

} // namespace talo
