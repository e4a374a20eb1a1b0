/*
 * Draws the program's form pictures with Qt and writes each one as a bitmap file, named by form
 * and image control through TaloPublic::FormPictureFile. Each form's frame is designed as one
 * whole picture, given by a function from a point to a grey, and cut into pieces at listed
 * rectangles. Buttons are strips of five cells: a shared cell painter draws each cell around a
 * glyph lambda. Other pictures are drawn directly: LED digits, the about title, recycle bins,
 * scroll bars, the address bar and the karaoke backdrop. MakeFormPictures is the single entry
 * point: it runs every writer and returns false if any file failed, while still writing the rest.
 */
#include "FormPictures.h"

#include "BmpFile.h"
#include "Paths.h"
#include "TaloFormPictures.h"
#include "TaloPublic.h"
#include "TextLayer.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Light maps are drawn around this grey: equal pixels leave the skin as it is, darker ones
// darken it and lighter ones lighten it. Every light map has it in its bottom-left pixel,
// which the skin painter takes as the key.
constexpr int Neutral = 128;

// Writes the picture unless the file already holds it, so a rebuild leaves the files alone.
bool Save(const std::string& path, const QImage& image) {
    // The comparison works on the converted bitmap, not on the QImage, so it matches exactly what
    // would be written. A missing or unreadable file simply fails the load and falls through to
    // writing.
    const talo::TBitmap bitmap = talo::TBitmap::FromImage(image);
    talo::TBitmap existing;
    if (ZonFiles::LoadBmpFile(path, existing) && existing == bitmap) return true;
    // The error_code overload keeps a failure to create the folder from throwing; instead it is
    // reported below together with a failed write.
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    // A failure is printed and returned, not thrown. Callers combine results with &=, so the
    // pictures after a failed one are still written.
    if (error || !ZonFiles::SaveBmpFile(path, bitmap)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

QColor Grey(int value) {
    // Clamping lets callers pass computed greys without range checks; for example, 300 becomes 255
    // and -5 becomes 0.
    value = std::clamp(value, 0, 255);
    return QColor(value, value, value);
}

// ---- Main window: frame around the preview ----

// The frame pieces are cut from one picture of the whole frame (window coordinates minus one,
// as the pieces start at (1, 1)).
constexpr int FrameWidth = 400, FrameHeight = 375;
// QRect's right() and bottom() are inclusive, so this hole spans x 25..376 and y 23..311.
const QRect PreviewHole(25, 23, 352, 289);
// The three button wells below the preview: left, right and the smaller middle one.
const QRect ButtonWells[] = {QRect(32, 317, 122, 21), QRect(248, 317, 121, 21),
                             QRect(159, 318, 84, 19)};

// Distance from a point to the rectangle in whole pixels along the larger axis, and 0 inside it.
// Example: rect (25, 23, 352, 289) and point (22, 40) give dx = max(3, 0, -354) = 3 and dy = 0, so
// the result is 3.
int ChebyshevOutside(const QRect& r, int x, int y) {
    const int dx = std::max({r.left() - x, 0, x - r.right()});
    const int dy = std::max({r.top() - y, 0, y - r.bottom()});
    return std::max(dx, dy);
}

// The tests run in priority order: the outermost ring, the preview hole, the button wells, the
// raised outer bevel, the sunken bevel around the hole, then the face. Wells are tested before the
// bevels, so a well always draws over them.
int FrameValue(int x, int y) {
    // The one-pixel outermost ring stays neutral, so the skin leaves the window's very edge
    // unchanged.
    if (x == 0 || y == 0 || x == FrameWidth - 1 || y == FrameHeight - 1) return Neutral;
    if (PreviewHole.contains(x, y)) return Neutral;
    for (const QRect& well : ButtonWells) {
        // Each well gets a two-pixel border. Border pixels left of or above the well are dark (55)
        // and the rest light (190), so the well looks sunken. Example: the first well at (30, 320)
        // is inside the border, left of x 32, and gets 55.
        const QRect outer = well.adjusted(-2, -2, 2, 2);
        if (!outer.contains(x, y)) continue;
        if (well.contains(x, y)) return 80;
        return (x < well.left() || y < well.top()) ? 55 : 190; // sunken border
    }
    // outer is the distance to the nearest image edge, here 1..3 because the edge itself is
    // handled above. A pixel is lit (215) only when its nearest edge is the left or top one.
    // Example: (398, 200) has outer 1 on the right side and gets 70.
    const int outer = std::min({x, y, FrameWidth - 1 - x, FrameHeight - 1 - y});
    if (outer <= 3) return (x <= 3 || y <= 3) && outer == std::min(x, y) ? 215 : 70; // raised
    const int inner = ChebyshevOutside(PreviewHole, x, y);
    // Up to three pixels outside the hole. Only pixels purely above or left of it are dark (60);
    // below, right and the mixed corners get 200.
    if (inner <= 3) { // sunken around the preview
        const bool aboveOrLeft = x < PreviewHole.left() || y < PreviewHole.top();
        const bool belowOrRight = x > PreviewHole.right() || y > PreviewHole.bottom();
        if (aboveOrLeft && !belowOrRight) return 60;
        return 200;
    }
    // Integer division: row 0 gets 150 and row 374 gets 150 - 9350 / 375 = 150 - 24 = 126.
    return 150 - 25 * y / FrameHeight; // the face, a little lighter at the top
}

// The bevels of a panel's frame designed as one picture of `size` around a `hole` (where the
// panel's own controls lie): neutral in the hole, a raised three-pixel bevel at the outside and a
// sunken four-pixel one around the hole. Empty where the frame's face shows.
std::optional<int> PanelBevelValue(QSize size, const QRect& hole, int x, int y) {
    // The hole is tested first, so the bevel rings never reach into it.
    if (hole.contains(x, y)) return Neutral;
    const int outer = std::min({x, y, size.width() - 1 - x, size.height() - 1 - y});
    // Unlike FrameValue, the edge pixel itself (distance 0) belongs to the raised bevel. Lit
    // pixels are those nearest the left or top edge.
    if (outer <= 2) return (x <= 2 || y <= 2) && outer == std::min(x, y) ? 215 : 70; // raised
    // Around the hole, any pixel left of or above it is dark (60), including the top-right and
    // bottom-left corners; only the rest get 200.
    if (ChebyshevOutside(hole, x, y) <= 3) return (x < hole.left() || y < hole.top()) ? 60 : 200;
    return std::nullopt;
}

// A piece of a frame designed as one picture whose grey at each point `value` gives.
QImage FramePiece(QRect piece, int (*value)(int x, int y) = FrameValue) {
    QImage image(piece.size(), QImage::Format_RGB888);
    for (int y = 0; y < piece.height(); ++y)
        for (int x = 0; x < piece.width(); ++x)
            image.setPixelColor(x, y, Grey(value(piece.x() + x, piece.y() + y)));
    // This overwrites whatever the design has at the corner. For example, the main window's top
    // piece ends at row 24, which is bevel or face, not neutral.
    image.setPixelColor(0, piece.height() - 1, Grey(Neutral));
    return image;
}

// A sunken `well` of grey `inside` with a two-pixel bevel, on the neutral colour.
QImage SunkenWell(QSize size, QRect well, int inside) {
    QImage image(size, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            int value = Neutral;
            // Inside the well the grey is `inside`. The two-pixel ring around it is dark where it
            // lies left of or above the well and light elsewhere; everything else stays neutral.
            if (well.contains(x, y))
                value = inside;
            else if (ChebyshevOutside(well, x, y) <= 2)
                value = (x < well.left() || y < well.top()) ? 60 : 200;
            image.setPixelColor(x, y, Grey(value));
        }
    // The same key pixel as in every light map, written after the drawing so the ring can never
    // cover it.
    image.setPixelColor(0, image.height() - 1, Grey(Neutral));
    return image;
}

// The pieces a form's frame is cut into, each named as the form's image control.
struct TFramePiece {
    const char* name;
    QRect piece;
};

// Every piece is written even after one fails, because &= does not short-circuit. The default
// design is the main window's frame.
bool SaveFramePieces(const char* form, std::initializer_list<TFramePiece> pieces,
                     int (*value)(int x, int y) = FrameValue) {
    bool ok = true;
    for (const TFramePiece& f : pieces)
        ok &= Save(TaloPublic::FormPictureFile(form, f.name), FramePiece(f.piece, value));
    return ok;
}

// ---- Buttons: five cells (shown, disabled, normal, hot, pressed) ----

using TGlyph = std::function<void(QPainter&, QRectF area, QColor ink)>;

enum class TLook { Disabled, Normal, Hot, Pressed };

void DrawButtonCell(QPainter& p, QRect cell, TLook look, const TGlyph& glyph, QColor ink) {
    // The face is inset one pixel within the cell, and its rounded corners leave the strip's
    // neutral fill showing.
    const QRectF face = QRectF(cell).adjusted(1, 1, -1, -1);
    // The defaults are the Normal look. Pressed swaps to a dark top and left (60) with a light
    // bottom and right (200), so the bevel looks sunk in.
    int faceValue = 150, light = 215, dark = 70;
    switch (look) {
    case TLook::Disabled:
        faceValue = 128, light = 150, dark = 110;
        break;
    case TLook::Normal:
        break;
    case TLook::Hot:
        faceValue = 185, light = 245, dark = 80;
        break;
    case TLook::Pressed:
        faceValue = 105, light = 60, dark = 200;
        break;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Grey(faceValue));
    p.drawRoundedRect(face, 3, 3);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Grey(light), 1));
    // The half-pixel offsets put the one-pixel lines on pixel centres, so antialiasing draws them
    // sharp. They stop 2 px short of the corners to follow the rounding.
    p.drawLine(QPointF(face.left() + 2, face.top() + 0.5),
               QPointF(face.right() - 2, face.top() + 0.5));
    p.drawLine(QPointF(face.left() + 0.5, face.top() + 2),
               QPointF(face.left() + 0.5, face.bottom() - 2));
    p.setPen(QPen(Grey(dark), 1));
    p.drawLine(QPointF(face.left() + 2, face.bottom() - 0.5),
               QPointF(face.right() - 2, face.bottom() - 0.5));
    p.drawLine(QPointF(face.right() - 0.5, face.top() + 2),
               QPointF(face.right() - 0.5, face.bottom() - 2));
    // Example: a 31 × 21 cell has a 29 × 19 face at (1, 1), which gives a glyph area of 21 × 11 at
    // (5, 5). Pressed moves the area to (6, 6).
    QRectF area = face.adjusted(4, 4, -4, -4);
    if (look == TLook::Pressed) area.translate(1, 1);
    if (look == TLook::Disabled) ink = Grey(100);
    if (look == TLook::Hot) ink = ink.lighter(125);
    glyph(p, area, ink);
}

// The cells are stacked vertically, each h high; for example, h 21 makes a strip 105 high. Cells 0
// and 2 are both drawn Normal, for the shown and normal states.
QImage ButtonStrip(int width, const TGlyph& glyph, QColor ink, int h = 21) {
    QImage strip(width, h * 5, QImage::Format_RGB888);
    // The neutral fill shows at the rounded corners of every cell.
    strip.fill(Grey(Neutral));
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    const TLook looks[] = {TLook::Normal, TLook::Disabled, TLook::Normal, TLook::Hot,
                           TLook::Pressed};
    for (int cell = 0; cell < 5; ++cell)
        DrawButtonCell(p, QRect(0, cell * h, width, h), looks[cell], glyph, ink);
    // The painter is ended before the direct pixel write, so the key pixel is the last thing
    // written to the strip.
    p.end();
    strip.setPixelColor(0, strip.height() - 1, Grey(Neutral));
    return strip;
}

// Painter state carries over from one cell to the next. DrawButtonCell resets pen and brush before
// each face, and glyphs set their own with these helpers.
void Fill(QPainter& p, QColor ink) {
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
}

void Stroke(QPainter& p, QColor ink, qreal width = 2) {
    p.setPen(QPen(ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
}

// The largest square centred in the area; for example, a 21 × 11 area gives an 11 × 11 square at x
// + 5.
QRectF Square(QRectF area) {
    const qreal side = std::min(area.width(), area.height());
    return QRectF(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
}

const TGlyph GlyphExit = [](QPainter& p, QRectF a, QColor ink) {
    a = Square(a);
    Stroke(p, ink);
    p.drawLine(a.topLeft(), a.bottomRight());
    p.drawLine(a.topRight(), a.bottomLeft());
};
const TGlyph GlyphMin = [](QPainter& p, QRectF a, QColor ink) {
    a = Square(a);
    Stroke(p, ink);
    p.drawLine(QPointF(a.left(), a.bottom()), a.bottomRight());
};
const TGlyph GlyphTool = [](QPainter& p, QRectF a, QColor ink) {
    a = Square(a);
    Stroke(p, ink, 1.5);
    for (int i = 0; i < 3; ++i) {
        // The three bars sit at the top + 1, the middle and the bottom - 1 of the square.
        const qreal y = a.top() + 1 + i * (a.height() - 2) / 2;
        p.drawLine(QPointF(a.left(), y), QPointF(a.right(), y));
    }
};
const TGlyph GlyphSave = [](QPainter& p, QRectF a, QColor ink) {
    a = Square(a);
    Fill(p, ink);
    p.drawRect(a);
    p.setBrush(Grey(90));
    // A darker shutter across the upper 35 % (leaving 3 px of ink at the right) and a thin darker
    // strip above the bottom.
    p.drawRect(QRectF(a.left() + 2, a.top(), a.width() - 5, a.height() * 0.35));
    p.drawRect(QRectF(a.left() + 2, a.bottom() - a.height() * 0.35, a.width() - 4, 1.5));
};
const TGlyph GlyphOpen = [](QPainter& p, QRectF a, QColor ink) {
    // Widened by one pixel each side, so the folder is a little wider than tall. The tab rises 2
    // px over the left 40–50 %.
    a = Square(a).adjusted(-1, 0, 1, 0);
    Fill(p, ink);
    QPainterPath folder;
    folder.moveTo(a.left(), a.bottom());
    folder.lineTo(a.left(), a.top() + 1);
    folder.lineTo(a.left() + a.width() * 0.4, a.top() + 1);
    folder.lineTo(a.left() + a.width() * 0.5, a.top() + 3);
    folder.lineTo(a.right(), a.top() + 3);
    folder.lineTo(a.right(), a.bottom());
    folder.closeSubpath();
    p.drawPath(folder);
};
const TGlyph GlyphBat = [](QPainter& p, QRectF a, QColor ink) {
    Stroke(p, ink, 1.2);
    for (int i = 0; i < 3; ++i)
        p.drawRect(QRectF(a.left() + i * 3, a.top() + 4 - i * 2, a.width() - 7, a.height() - 5));
};
const TGlyph GlyphRecord = [](QPainter& p, QRectF a, QColor ink) {
    Fill(p, ink);
    p.drawEllipse(Square(a));
};
const TGlyph GlyphStop = [](QPainter& p, QRectF a, QColor ink) {
    Fill(p, ink);
    p.drawRect(Square(a).adjusted(1, 1, -1, -1));
};
const TGlyph GlyphPlay = [](QPainter& p, QRectF a, QColor ink) {
    a = Square(a);
    Fill(p, ink);
    const QPointF points[] = {a.topLeft() + QPointF(1, 0), a.bottomLeft() + QPointF(1, 0),
                              QPointF(a.right(), a.center().y())};
    p.drawPolygon(points, 3);
};

const TGlyph GlyphProgram = [](QPainter& p, QRectF a, QColor ink) {
    // Three tracks of clips.
    Fill(p, ink);
    const qreal row = a.height() / 3;
    for (int i = 0; i < 3; ++i) {
        const qreal y = a.top() + i * row + 1;
        // Clips on odd rows shift right (3 px on the left clip, 2 px on the right one), so the
        // tracks look staggered.
        p.drawRect(QRectF(a.left() + (i % 2) * 3, y, a.width() * 0.45, row - 2));
        p.drawRect(QRectF(a.left() + a.width() * 0.55 + (i % 2) * 2, y, a.width() * 0.4, row - 2));
    }
};
const TGlyph GlyphPhoto = [](QPainter& p, QRectF a, QColor ink) {
    // A framed picture with a mountain and the sun.
    Stroke(p, ink, 1.2);
    p.drawRect(a);
    Fill(p, ink);
    const QPointF hill[] = {
        a.bottomLeft(), QPointF(a.left() + a.width() * 0.4, a.top() + a.height() * 0.4),
        QPointF(a.left() + a.width() * 0.65, a.top() + a.height() * 0.7),
        QPointF(a.left() + a.width() * 0.8, a.top() + a.height() * 0.55), a.bottomRight()};
    p.drawPolygon(hill, 5);
    // The sun is a 3 px dot near the top-right corner inside the frame.
    p.drawEllipse(QRectF(a.right() - 5, a.top() + 2, 3, 3));
};

// ---- LED counter: seven-segment digits ----

constexpr int DigitWidth = 6, DigitHeight = 13;

// Segments a to g of each digit.
constexpr const char* Segments[10] = {"abcdef", "bc",     "abdeg", "abcdg",   "bcfg",
                                      "acdfg",  "acdefg", "abc",   "abcdefg", "abcdfg"};

// Segments fill a 6 × 13 cell. Horizontal ones are x 1..4 at rows 0, 6 and 12; vertical ones are
// five rows at column 0 or 5, starting at row 1 (upper) or row 7 (lower). Example: digit 1 ("bc")
// lights column 5 in rows 1..5 and 7..11.
void DrawDigit(QImage& image, int left, int top, const char* segments, QColor ink) {
    auto on = [&](char s) { return std::string_view(segments).find(s) != std::string_view::npos; };
    auto h = [&](int y) {
        for (int x = 1; x <= 4; ++x)
            image.setPixelColor(left + x, top + y, ink);
    };
    auto v = [&](int x, int y0) {
        for (int y = y0; y < y0 + 5; ++y)
            image.setPixelColor(left + x, top + y, ink);
    };
    if (on('a')) h(0);
    if (on('g')) h(6);
    if (on('d')) h(12);
    if (on('f')) v(0, 1);
    if (on('b')) v(5, 1);
    if (on('e')) v(0, 7);
    if (on('c')) v(5, 7);
}

const QColor LedOn(70, 255, 110);
const QColor LedGhost(8, 46, 20);

// Each digit is drawn over a dim full 8, so unlit segments still show faintly. The strip is 60 ×
// 13 on black, with digit d at x = 6d.
QImage DigitStrip() {
    QImage strip(DigitWidth * 10, DigitHeight, QImage::Format_RGB888);
    strip.fill(Qt::black);
    for (int d = 0; d < 10; ++d) {
        DrawDigit(strip, d * DigitWidth, 0, Segments[8], LedGhost);
        DrawDigit(strip, d * DigitWidth, 0, Segments[d], LedOn);
    }
    return strip;
}

// Seven dim digit places on a dark face. The colon is two 2 × 2 dots at x 64..65.
QImage LedFace() {
    QImage face(84, 19, QImage::Format_RGB888);
    face.fill(QColor(4, 12, 6));
    for (int x : {2, 10, 18, 49, 57, 68, 76})
        DrawDigit(face, x, 3, Segments[8], LedGhost);
    for (int y : {7, 12}) // the colon between minutes and seconds
        for (int dx = 0; dx < 2; ++dx)
            for (int dy = 0; dy < 2; ++dy)
                face.setPixelColor(64 + dx, y + dy, LedOn);
    // Six dots, at x 27, 30 … 42; the next step, 45, is past the limit.
    for (int x = 27; x <= 44; x += 3) // a dotted rule between the frame rate and the time
        face.setPixelColor(x, 9, LedGhost.lighter(200));
    return face;
}

// ---- About box title ----

QImage AboutTitle() {
    QImage title(342, 100, QImage::Format_RGB888);
    QPainter p(&title);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 100);
    sky.setColorAt(0, QColor(20, 30, 70));
    sky.setColorAt(1, QColor(0, 0, 0));
    p.fillRect(title.rect(), sky);
    // Film strips along the top and bottom edges.
    for (int band : {0, 88}) {
        p.fillRect(QRect(0, band, 342, 12), QColor(60, 60, 60));
        for (int x = 4; x < 342; x += 14)
            p.fillRect(QRect(x, band + 3, 7, 6), QColor(230, 230, 230));
    }
    talo::TFontSpec titleFont = talo::TFontSpec::FromHeight("DejaVu Sans", -58);
    titleFont.Bold = titleFont.Italic = true;
    QPainterPath text;
    // The word becomes a path, so it can be both gradient-filled and outlined in white.
    text.addText(24, 72, talo::TTextFont(titleFont).Font(), "Talo");
    QLinearGradient gold(0, 20, 0, 80);
    gold.setColorAt(0, QColor(255, 250, 200));
    gold.setColorAt(1, QColor(255, 170, 40));
    p.setPen(QPen(QColor(255, 255, 255), 1.5));
    p.setBrush(gold);
    p.drawPath(text);
    p.setPen(QColor(180, 230, 255));
    p.setFont(talo::TTextFont(talo::TFontSpec::FromHeight("黑体", -20)).Font());
    p.drawText(QRect(190, 22, 148, 30), Qt::AlignLeft | Qt::AlignVCenter, "音乐电视");
    p.drawText(QRect(190, 52, 148, 30), Qt::AlignLeft | Qt::AlignVCenter, "创作软件");
    // Two notes rising to the right.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 255, 160));
    p.drawEllipse(QRectF(160, 58, 10, 8));
    p.drawEllipse(QRectF(176, 50, 10, 8));
    // Two stems rise from the right of the two note heads, and a beam across their tops joins
    // them.
    p.fillRect(QRectF(168, 30, 2, 32), QColor(120, 255, 160));
    p.fillRect(QRectF(184, 22, 2, 32), QColor(120, 255, 160));
    p.fillRect(QRectF(168, 30, 18, 3), QColor(120, 255, 160));
    p.end();
    return title;
}

// ---- Program panel: frame around the timeline, backing of the page buttons ----

// Designed as one picture of 323 × 180 (form coordinates minus one) around the timeline; the
// pieces between the corners are repeated to fill a larger panel, so the frame is the same all
// along its sides.
int ProgramFrameValue(int x, int y) {
    // The hole (52, 14, 244, 130) spans x 52..295 and y 14..143. The face outside both bevels is a
    // flat 145.
    return PanelBevelValue(QSize(323, 180), QRect(52, 14, 244, 130), x, y).value_or(145);
}

// A sunken well for the two page buttons (which lie at 6, 5 in it).
QImage PageButtonBase() {
    // The well spans x 5..36 and y 4..57 of the 41 × 62 picture, with the two-pixel ring around
    // it.
    return SunkenWell(QSize(41, 62), QRect(5, 4, 32, 54), 90);
}

// ---- Batch dialog and extraction tool ----

// The recycle bin jobs are dragged onto: a grey bin with a lid and ribbed sides on the window
// colour, 32 pixels wide.
QImage RecycleBin(int height) {
    QImage image(32, height, QImage::Format_RGB888);
    // The colour is unpacked with red in the low byte; for example, 0x00112233 gives red 0x33,
    // green 0x22 and blue 0x11.
    const uint32_t c = TaloPublic::DefaultFormColor; // 0x00BBGGRR
    image.fill(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A horizontal gradient across the body, x 7..25, lighter in the middle, so the bin looks
    // round.
    QLinearGradient body(7, 0, 25, 0);
    body.setColorAt(0, Grey(205));
    body.setColorAt(0.5, Grey(245));
    body.setColorAt(1, Grey(150));
    QPainterPath bin;
    // A trapezoid 18 px wide at the top (y 9) and 14 px at the bottom (y 31).
    bin.moveTo(7, 9);
    bin.lineTo(25, 9);
    bin.lineTo(23, 31);
    bin.lineTo(9, 31);
    bin.closeSubpath();
    p.setPen(QPen(Grey(70), 1));
    p.setBrush(body);
    p.drawPath(bin);
    Stroke(p, Grey(110), 1.2);
    for (const qreal x : {11.5, 16.0, 20.5})
        p.drawLine(QPointF(x, 12), QPointF(x + (16 - x) * 0.12, 28));
    p.setPen(QPen(Grey(70), 1));
    p.setBrush(Grey(185));
    // The lid sits on top of the body, with a small handle above it.
    p.drawRoundedRect(QRectF(5, 5, 22, 4), 1.5, 1.5);
    p.drawRoundedRect(QRectF(13, 2, 6, 3), 1, 1);
    p.end();
    return image;
}

// ---- Resource panel: frame, pane buttons, address bar, cell frames, scroll bar ----

// Designed as one picture of the 327 × 376 form around the browsers; the face is a little
// lighter at the top.
int ResourceFrameValue(int x, int y) {
    constexpr int height = 376;
    // The hole spans x 18..299 and y 33..314. Outside the bevels the face runs from 150 at row 0
    // to 150 - 7500 / 376 = 131 at row 375.
    return PanelBevelValue(QSize(327, height), QRect(18, 33, 282, 282), x, y)
        .value_or(150 - 20 * y / height);
}

// The button bar's backdrop: a sunken groove.
QImage ButtonBarBackdrop() {
    // A groove of grey 100 spans x 4..211 and y 3..31 of 216 × 35, with the two-pixel sunken ring
    // around it.
    return SunkenWell(QSize(216, 35), QRect(4, 3, 208, 29), 100);
}

// The address field: a light sunken field, cut into left, centre and right pieces.
QImage AddressPiece(int width, bool left, bool right) {
    // 23 rows: the top two are dark and the bottom two light. Only the left piece gets the dark
    // left edge and only the right piece the light right edge, so the centre piece can repeat
    // between them.
    QImage image(width, 23, QImage::Format_RGB888);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < width; ++x) {
            int value = 215;
            if (y <= 1) value = 70;
            if (y >= 21) value = 230;
            // The side edges are assigned after the rows, so they win at the corners; for example,
            // the left piece's pixel (0, 21) becomes 70, before the key overwrites (0, 22).
            if (left && x <= 1) value = 70;
            if (right && x >= width - 2) value = 230;
            image.setPixelColor(x, y, Grey(value));
        }
    image.setPixelColor(0, 22, Grey(Neutral));
    return image;
}

// The thumbnail cell frames: cell 0 unused, then normal, hot and selected; everything inside
// a frame has the centre's colour, which the browser makes transparent.
QImage CellFrameStrip() {
    // Four cells 85 high on a magenta key, in cell order unused, normal, hot, selected. Each has a
    // 2-px outer frame and a thinner, darker box at (4, 6) around the picture.
    QImage strip(93, 340, QImage::Format_RGB888);
    const QColor key(255, 0, 255);
    strip.fill(key);
    QPainter p(&strip);
    const QColor looks[] = {QColor(150, 150, 150), QColor(120, 120, 130), QColor(255, 210, 80),
                            QColor(60, 110, 255)};
    for (int cell = 0; cell < 4; ++cell) {
        const QRect box(0, cell * 85, 93, 85);
        p.setPen(QPen(looks[cell], 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box.adjusted(1, 1, -1, -1));
        p.setPen(QPen(looks[cell].darker(130), 1));
        p.drawRect(QRect(box.left() + 4, box.top() + 6, 81, 61)); // around the picture box
    }
    return strip;
}

// A 12 × 42 groove: columns 0..1 dark, 10..11 light, and 105 between.
QImage ScrollTrack() {
    QImage image(12, 42, QImage::Format_RGB888);
    for (int y = 0; y < 42; ++y)
        for (int x = 0; x < 12; ++x)
            image.setPixelColor(x, y, Grey(x <= 1 ? 70 : x >= 10 ? 200 : 105));
    image.setPixelColor(0, 41, Grey(Neutral));
    return image;
}

// Raised, the opposite of the track: light top and left, dark right and bottom.
QImage ScrollThumb() {
    QImage image(12, 42, QImage::Format_RGB888);
    image.fill(Grey(175));
    QPainter p(&image);
    p.setPen(Grey(230));
    p.drawLine(0, 0, 11, 0);
    p.drawLine(0, 0, 0, 41);
    p.setPen(Grey(70));
    p.drawLine(11, 0, 11, 41);
    p.drawLine(0, 41, 11, 41);
    // Three grip lines at rows 17, 21 and 25, each with a light line just below it, so they look
    // cut in.
    for (int y = 17; y <= 25; y += 4) { // grip
        p.setPen(Grey(90));
        p.drawLine(3, y, 8, y);
        p.setPen(Grey(230));
        p.drawLine(3, y + 1, 8, y + 1);
    }
    p.end();
    image.setPixelColor(0, 41, Grey(Neutral));
    return image;
}

QImage ResourceCaption() {
    QImage image(114, 32, QImage::Format_RGB888);
    image.fill(Grey(Neutral));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font;
    // The first installed family in the list is used, so the caption draws even when only one of
    // these fonts is present.
    font.setFamilies({"WenQuanYi Zen Hei", "WenQuanYi Micro Hei", "AR PL UMing CN"});
    font.setPixelSize(18);
    font.setBold(true);
    p.setFont(font);
    // A dark copy one pixel down and to the right, then the light text over it, gives an embossed
    // caption.
    p.setPen(Grey(70));
    p.drawText(QRect(1, 1, 114, 32), Qt::AlignCenter, "素材宝库");
    p.setPen(Grey(235));
    p.drawText(QRect(0, 0, 114, 32), Qt::AlignCenter, "素材宝库");
    p.end();
    image.setPixelColor(0, 31, Grey(Neutral));
    return image;
}

const TGlyph GlyphVideo = [](QPainter& p, QRectF a, QColor ink) {
    // A film frame with sprocket holes.
    Fill(p, ink);
    p.drawRect(a);
    p.setBrush(Grey(60));
    for (int i = 0; i < 3; ++i) {
        // Three holes down each side, at the top, middle and bottom of the frame.
        const qreal y = a.top() + 1 + i * (a.height() - 3) / 2;
        p.drawRect(QRectF(a.left() + 1, y, 2, 2));
        p.drawRect(QRectF(a.right() - 3, y, 2, 2));
    }
};
const TGlyph GlyphMusic = [](QPainter& p, QRectF a, QColor ink) {
    a = Square(a);
    Fill(p, ink);
    // Two note heads with their stems, joined by a beam across the top.
    p.drawEllipse(QRectF(a.left(), a.bottom() - 5, 6, 5));
    p.drawRect(QRectF(a.left() + 4.5, a.top(), 1.5, a.height() - 3));
    p.drawRect(QRectF(a.left() + 4.5, a.top(), a.width() - 5, 2.5));
    p.drawEllipse(QRectF(a.right() - 6, a.bottom() - 7, 6, 5));
    p.drawRect(QRectF(a.right() - 1.5, a.top(), 1.5, a.height() - 5));
};
const TGlyph GlyphFrame = [](QPainter& p, QRectF a, QColor ink) {
    Stroke(p, ink, 2.5);
    p.drawRect(a.adjusted(1, 1, -1, -1));
    Fill(p, ink);
    p.drawEllipse(QRectF(a.center().x() - 2, a.center().y() - 2, 4, 4));
};
// Two squares at 60 % of the area, overlapping by 20 %; the back one is drawn darker and first.
const TGlyph GlyphExchange = [](QPainter& p, QRectF a, QColor ink) {
    // Two overlapping pictures.
    Fill(p, ink.darker(140));
    p.drawRect(QRectF(a.left(), a.top(), a.width() * 0.6, a.height() * 0.6));
    Fill(p, ink);
    p.drawRect(QRectF(a.left() + a.width() * 0.4, a.top() + a.height() * 0.4, a.width() * 0.6,
                      a.height() * 0.6));
};
const TGlyph GlyphAnimate = [](QPainter& p, QRectF a, QColor ink) {
    // A star.
    a = Square(a);
    Fill(p, ink);
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        // Ten points alternate between the full radius and 45 % of it. They start at the top
        // (-π/2) and step 36°, which gives a five-pointed star.
        const qreal r = (i % 2 ? 0.45 : 1.0) * a.width() / 2;
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        star << a.center() + QPointF(r * std::cos(angle), r * std::sin(angle));
    }
    p.drawPolygon(star);
};
const TGlyph GlyphHelp = [](QPainter& p, QRectF a, QColor ink) {
    QFont font;
    // The pixel size follows the area. Example: the help button's 30 × 26 cell gives a 20 × 16
    // area and an 18 px font.
    font.setPixelSize(int(a.height()) + 2);
    font.setBold(true);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(a, Qt::AlignCenter, "?");
};
const TGlyph GlyphFolder = GlyphOpen;
const TGlyph GlyphMode = [](QPainter& p, QRectF a, QColor ink) {
    // Four cells: the list/thumbnail switch.
    Fill(p, ink);
    // A 2 × 2 grid of cells with 2 px between them.
    const qreal w = a.width() / 2 - 1, h = a.height() / 2 - 1;
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(a.left() + (i % 2) * (w + 2), a.top() + (i / 2) * (h + 2), w, h));
};
const TGlyph GlyphRecycle = [](QPainter& p, QRectF a, QColor ink) {
    // A bin with a lid.
    a = a.adjusted(2, 0, -2, 0);
    Fill(p, ink);
    p.drawRect(QRectF(a.left() - 1, a.top() + 1, a.width() + 2, 2));
    p.drawRect(QRectF(a.center().x() - 2, a.top() - 1, 4, 2));
    QPolygonF body;
    body << QPointF(a.left(), a.top() + 4) << QPointF(a.right(), a.top() + 4)
         << QPointF(a.right() - 2, a.bottom()) << QPointF(a.left() + 2, a.bottom());
    p.drawPolygon(body);
    // Two ribs in a fixed dark grey at a third and two thirds of the width, drawn over the ink
    // body.
    p.setPen(QPen(Grey(80), 1));
    for (int i = 1; i <= 2; ++i) {
        const qreal x = a.left() + i * a.width() / 3;
        p.drawLine(QPointF(x, a.top() + 6), QPointF(x, a.bottom() - 2));
    }
};

// The frame pieces are cut from the 327 × 376 design, starting at row 1. The buttons use their own
// heights, so strips are 130, 105 or 165 high.
bool MakeResourcePanelPictures() {
    using TaloPublic::FormPictureFile;
    bool ok = true;
    ok &= SaveFramePieces("FormResource",
                          {
                              {"ImageFLeft", QRect(0, 1, 20, 375)},
                              {"ImageFLeftTop", QRect(20, 1, 25, 34)},
                              {"ImageFLeftBottom", QRect(20, 313, 25, 63)},
                              {"ImageFTop", QRect(45, 1, 233, 34)},
                              {"ImageFBottom", QRect(45, 313, 233, 63)},
                              {"ImageFRight", QRect(298, 35, 29, 278)},
                              {"ImageFRightTop", QRect(278, 1, 49, 34)},
                              {"ImageFRightBottom", QRect(278, 313, 49, 63)},
                          },
                          ResourceFrameValue);
    ok &= Save(FormPictureFile("FormResource", "ImageButton"), ButtonBarBackdrop());
    const struct {
        const char* name;
        int width, height;
        // A reference is enough here: every glyph is a constant at namespace scope and outlives
        // the table.
        const TGlyph& glyph;
        QColor ink;
    } buttons[] = {
        {"ImageVideo", 29, 26, GlyphVideo, QColor(150, 220, 255)},
        {"ImageMusic", 29, 26, GlyphMusic, QColor(255, 200, 120)},
        {"ImagePhoto", 29, 26, GlyphPhoto, QColor(255, 230, 150)},
        {"ImageForm", 29, 26, GlyphFrame, QColor(230, 170, 255)},
        {"ImageExchange", 29, 26, GlyphExchange, QColor(140, 255, 170)},
        {"ImageAnimate", 29, 26, GlyphAnimate, QColor(255, 240, 90)},
        {"ImageHelp", 30, 26, GlyphHelp, QColor(240, 240, 240)},
        {"ImageAddrDir", 31, 21, GlyphFolder, QColor(255, 230, 150)},
        {"ImageAddrExt", 31, 21, GlyphMode, QColor(200, 230, 255)},
        {"ImageRecycle", 32, 33, GlyphRecycle, QColor(230, 230, 230)},
    };
    for (const auto& b : buttons)
        ok &= Save(FormPictureFile("FormResource", b.name),
                   ButtonStrip(b.width, b.glyph, b.ink, b.height));
    // 43 + 77 + 43 px: left edge, repeatable centre and right edge of the address field.
    ok &= Save(FormPictureFile("FormResource", "ImageAddrLeft"), AddressPiece(43, true, false));
    ok &= Save(FormPictureFile("FormResource", "ImageAddrCenter"), AddressPiece(77, false, false));
    ok &= Save(FormPictureFile("FormResource", "ImageAddrRight"), AddressPiece(43, false, true));
    ok &= Save(FormPictureFile("FormResource", "ImageSourceForm"), CellFrameStrip());
    ok &= Save(FormPictureFile("FormResource", "ImageScroll"), ScrollTrack());
    ok &= Save(FormPictureFile("FormResource", "ImageScrollButton"), ScrollThumb());
    ok &= Save(FormPictureFile("FormResource", "ImageCaption"), ResourceCaption());
    return ok;
}

// The transition picker: an address bar with a folder button, and the browser's cell frames
// and scroll bar, as the resource panel has them.
bool MakeExchangePickerPictures() {
    using TaloPublic::FormPictureFile;
    // The same pictures as the resource panel, written under this form's names; only the right
    // address piece is narrower, at 7 px.
    const char* form = "FormExchangeResource";
    bool ok = true;
    ok &= Save(FormPictureFile(form, "ImageAddrDir"),
               ButtonStrip(31, GlyphFolder, QColor(255, 230, 150)));
    ok &= Save(FormPictureFile(form, "ImageAddrLeft"), AddressPiece(43, true, false));
    ok &= Save(FormPictureFile(form, "ImageAddrCenter"), AddressPiece(77, false, false));
    ok &= Save(FormPictureFile(form, "ImageAddrRight"), AddressPiece(7, false, true));
    ok &= Save(FormPictureFile(form, "ImageSourceForm"), CellFrameStrip());
    ok &= Save(FormPictureFile(form, "ImageScroll"), ScrollTrack());
    ok &= Save(FormPictureFile(form, "ImageScrollButton"), ScrollThumb());
    return ok;
}

// The karaoke timing tool's lyric picture: a stage at night, dark enough for the lyrics'
// outlined colours: a blue-to-violet sky with stars, three soft spot lights, a faint staff of
// music across the middle and the boards of a stage at the bottom.
QImage KaraokeBackdrop() {
    const int w = 320, h = 240;
    // RGB32 with no alpha channel. Every pixel is covered by the sky fill that follows.
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(8, 10, 36));
    sky.setColorAt(0.7, QColor(46, 18, 72));
    sky.setColorAt(1, QColor(70, 24, 60));
    p.fillRect(image.rect(), sky);

    // Stars from a fixed sequence, so every build draws the same picture.
    uint32_t seed = 20021;
    // A linear congruential step. Bits from 16 up of the new seed, taken modulo range, give
    // 0..range-1. The calls must stay in the same order (x, y, then alpha), or the stars move.
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % uint32_t(range));
    };
    for (int i = 0; i < 60; ++i) {
        // The declarators run left to right, so x is drawn before y. Stars stay in the upper half
        // (y below 120), with alpha 60..209.
        const int x = next(w), y = next(h / 2);
        p.setPen(QColor(255, 255, 230, 60 + next(150)));
        p.drawPoint(x, y);
    }

    // Spot lights from above.
    const struct {
        qreal x;
        QColor colour;
    } spots[] = {
        {60, QColor(120, 160, 255)}, {160, QColor(255, 200, 120)}, {260, QColor(255, 120, 200)}};
    p.setPen(Qt::NoPen);
    for (const auto& spot : spots) {
        QColor glow = spot.colour;
        glow.setAlpha(70);
        QColor clear = spot.colour;
        clear.setAlpha(0);
        QLinearGradient beam(spot.x, 0, spot.x, h * 0.85);
        beam.setColorAt(0, glow);
        beam.setColorAt(1, clear);
        QPolygonF cone;
        // Each cone widens from 12 px at the top to 90 px at 85 % of the height (row 204). Its
        // gradient fades from alpha 70 to fully clear there.
        cone << QPointF(spot.x - 6, 0) << QPointF(spot.x + 6, 0) << QPointF(spot.x + 45, h * 0.85)
             << QPointF(spot.x - 45, h * 0.85);
        p.setBrush(beam);
        p.drawPolygon(cone);
    }

    // A staff of music with a few notes on it.
    const qreal staffTop = 70, gap = 6;
    p.setPen(QPen(QColor(255, 255, 255, 45), 1));
    for (int line = 0; line < 5; ++line)
        p.drawLine(QPointF(10, staffTop + line * gap), QPointF(w - 10, staffTop + line * gap));
    p.setBrush(QColor(255, 255, 255, 55));
    const int steps[] = {6, 4, 5, 3, 1, 2, 4, 3};
    for (int i = 0; i < 8; ++i) {
        // Each step is half a line gap: y = 70 + 3 × step, so step 6 sits at 88 and step 1 at 73.
        // Notes run from x 40 to 278.
        const qreal x = 40 + i * 34, y = staffTop + steps[i] * gap / 2;
        // The pen alternates for each note: none for the filled head, then a thin line for the
        // stem 20 px up.
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(x, y), 4, 3);
        p.setPen(QPen(QColor(255, 255, 255, 55), 1));
        p.drawLine(QPointF(x + 4, y), QPointF(x + 4, y - 20));
    }

    // The stage boards.
    QLinearGradient stage(0, h * 0.85, 0, h);
    stage.setColorAt(0, QColor(90, 50, 40));
    stage.setColorAt(1, QColor(40, 20, 18));
    p.setPen(Qt::NoPen);
    p.setBrush(stage);
    // The boards fill the bottom 15 % (rows 204..240), with seams every 40 px that slant 12 px to
    // the left.
    p.drawRect(QRectF(0, h * 0.85, w, h * 0.15));
    p.setPen(QPen(QColor(30, 14, 12), 1));
    for (int x = 0; x < w; x += 40)
        p.drawLine(QPointF(x, h * 0.85), QPointF(x - 12, h));
    p.end();
    return image;
}

} // namespace

// The main window pieces come from the 400 × 375 design: the top 25 rows, the bottom 66, and the
// left and right strips between them.
bool MakeFormPictures() {
    using TaloPublic::FormPictureFile;
    bool ok = true;

    ok &= SaveFramePieces("FormDisplay", {
                                             {"ImageDTop", QRect(0, 0, 400, 25)},
                                             {"ImageDLeft", QRect(0, 25, 27, 284)},
                                             {"ImageDRight", QRect(374, 25, 26, 284)},
                                             {"ImageDBottom", QRect(0, 309, 400, 66)},
                                         });

    const struct {
        const char* name;
        int width;
        const TGlyph& glyph;
        QColor ink;
    } buttons[] = {
        {"ImageExit", 21, GlyphExit, QColor(255, 150, 140)},
        {"ImageMin", 21, GlyphMin, QColor(240, 240, 240)},
        {"ImageTool", 27, GlyphTool, QColor(240, 240, 240)},
        {"ImageSave", 27, GlyphSave, QColor(200, 230, 255)},
        {"ImageOpen", 27, GlyphOpen, QColor(255, 230, 150)},
        {"ImageBat", 31, GlyphBat, QColor(220, 220, 255)},
        {"ImageRecord", 31, GlyphRecord, QColor(255, 90, 80)},
        {"ImageStop", 31, GlyphStop, QColor(240, 240, 240)},
        {"ImagePlay", 31, GlyphPlay, QColor(120, 255, 140)},
    };
    // These strips use the default 21 px cell height, so each strip is 105 high.
    for (const auto& b : buttons)
        ok &= Save(FormPictureFile("FormDisplay", b.name), ButtonStrip(b.width, b.glyph, b.ink));

    ok &= Save(FormPictureFile("FormDisplay", "ImageNumber"), DigitStrip());
    ok &= Save(FormPictureFile("FormDisplay", "ImageLED"), LedFace());
    ok &= Save(FormPictureFile("FormAbout", "ImageCaption"), AboutTitle());
    // The two dialogs get bins of different heights, 33 and 32, to fit their image controls.
    ok &= Save(FormPictureFile("FormBatFiles", "ImageDel"), RecycleBin(33));
    ok &= Save(FormPictureFile("FormExcFiles", "ImageDel"), RecycleBin(32));
    ok &= Save(FormPictureFile("FormOpenFiles", "Image1"), KaraokeBackdrop());

    // The program panel pieces come from its 323 × 180 design. Repeating the top, bottom, left and
    // right pieces keeps the bevel the same along a larger panel.
    ok &= SaveFramePieces("FormProgram",
                          {
                              {"ImageFLeftTop", QRect(0, 0, 56, 17)},
                              {"ImageFLeft", QRect(0, 17, 56, 123)},
                              {"ImageFLeftBottom", QRect(0, 140, 56, 40)},
                              {"ImageFTop", QRect(56, 0, 229, 17)},
                              {"ImageFBottom", QRect(56, 140, 229, 40)},
                              {"ImageFRightTop", QRect(285, 0, 38, 17)},
                              {"ImageFRight", QRect(295, 17, 28, 123)},
                              {"ImageFRightBottom", QRect(285, 140, 38, 40)},
                          },
                          ProgramFrameValue);
    ok &= Save(FormPictureFile("FormProgram", "ImagePBBase"), PageButtonBase());
    ok &= Save(FormPictureFile("FormProgram", "ImagePBProgram"),
               ButtonStrip(30, GlyphProgram, QColor(150, 230, 255), 26));
    ok &= Save(FormPictureFile("FormProgram", "ImagePBPhoto"),
               ButtonStrip(30, GlyphPhoto, QColor(255, 220, 150), 26));
    // The photo page's browser: its cell frames and its vertical scroll bar.
    ok &= Save(FormPictureFile("FormProgram", "ImageSourceForm"), CellFrameStrip());
    ok &= Save(FormPictureFile("FormProgram", "ImageScroll2"), ScrollTrack());
    ok &= Save(FormPictureFile("FormProgram", "ImageScrollButton2"), ScrollThumb());
    // The panel and picker sets are combined into the same result, so a failure there also makes
    // the whole call return false.
    ok &= MakeResourcePanelPictures();
    ok &= MakeExchangePickerPictures();
    return ok;
}
