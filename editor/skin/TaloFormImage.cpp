/*
 * Composes a form's skin in TTaloFormImage's off-screen BGR bitmap and shows it through a
 * background TTaloImage. PaintBackground fills the bitmap with the tile or the form colour,
 * BlendImage light-maps pictures onto it, and Flush pushes it to the screen. BlendAndCopyBack and
 * MakeButton only borrow the bitmap: they save the control's area, blend, copy the result into the
 * control's own picture and then restore the area. Button looks change by copying a strip cell
 * into cell 0, and the hot control is one file-wide pointer that every painter shares.
 */
#include "TaloFormImage.h"

#include "SystemColors.h"
#include "TaloPublic.h"
#include "ZonGraphic.h"

#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <cstring>

namespace {

// Shared by all painters; QPointer becomes null by itself when the widget is destroyed.
QPointer<QWidget> hotControl;

// A key channel of 0 would divide by zero, so the background is kept. For example, background 100
// with key 100 and picture 200 gives 200, and with picture 50 gives 50; background 200 with
// picture 255 and key 128 gives 398, which is held to 255.
uint8_t LightMap(uint8_t background, uint8_t picture, uint8_t key) {
    if (key == 0) return background;
    return uint8_t(std::min(255, int(background) * int(picture) / int(key)));
}

// `picture` at the control's size: what lies beyond the picture is the key colour, which
// changes nothing when blended.
talo::TBitmap AtSize(const QImage& picture, QSize size, uint32_t key) {
    // Filling with the key first means any part of the control the picture does not cover blends
    // to no change.
    talo::TBitmap sized(size.width(), size.height());
    sized.Fill(key);
    talo::TBitmap source = talo::TBitmap::FromImage(picture);
    const int w = std::min(source.Width(), sized.Width());
    const int h = std::min(source.Height(), sized.Height());
    // Only the overlap is copied: a larger picture is cropped, never scaled.
    for (int y = 0; y < h; ++y)
        std::memcpy(sized.ScanLine(y), source.ScanLine(y), size_t(w) * 3);
    return sized;
}

// The picture's bottom-left pixel as 0x00BBGGRR.
uint32_t KeyOf(const QImage& picture) {
    const QRgb p = picture.pixel(0, picture.height() - 1);
    // The channels are packed with blue highest, which is the order BlendRows unpacks.
    return uint32_t(qBlue(p)) << 16 | uint32_t(qGreen(p)) << 8 | uint32_t(qRed(p));
}

// The part of `bitmap` under `rect` (upright coordinates); pixels outside it stay black.
talo::TBitmap CopyOut(const talo::TBitmap& bitmap, const QRect& rect) {
    talo::TBitmap part(rect.width(), rect.height());
    // When rect lies wholly outside the bitmap, the intersection is empty and the loop does not
    // run.
    const QRect inside = rect & QRect(0, 0, bitmap.Width(), bitmap.Height());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        std::memcpy(part.ScanLine(y - rect.y()) + (inside.x() - rect.x()) * 3,
                    bitmap.ScanLine(y) + inside.x() * 3, size_t(inside.width()) * 3);
    return part;
}

// The inverse of CopyOut: writes `part` back at `place`, clipped to the bitmap.
void CopyIn(talo::TBitmap& bitmap, const talo::TBitmap& part, QPoint place) {
    const QRect rect(place, QSize(part.Width(), part.Height()));
    const QRect inside = rect & QRect(0, 0, bitmap.Width(), bitmap.Height());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        std::memcpy(bitmap.ScanLine(y) + inside.x() * 3,
                    part.ScanLine(y - rect.y()) + (inside.x() - rect.x()) * 3,
                    size_t(inside.width()) * 3);
}

// Writes `part` into rows `top`.. of the upright 24-bit `picture`.
void PutCell(QImage& picture, const talo::TBitmap& part, int top) {
    // Copying stops at the picture's last row and column, so a cell lying partly below the strip
    // is cut off.
    for (int y = 0; y < part.Height() && top + y < picture.height(); ++y) {
        const uint8_t* from = part.ScanLine(y);
        uchar* to = picture.scanLine(top + y);
        const int w = std::min(part.Width(), picture.width());
        for (int x = 0; x < w; ++x) {
            to[x * 3] = from[x * 3 + 2]; // RGB888 from B G R
            to[x * 3 + 1] = from[x * 3 + 1];
            to[x * 3 + 2] = from[x * 3];
        }
    }
}

} // namespace

void BlendRows(talo::TBitmap& background, const talo::TBitmap& picture, QPoint place,
               uint32_t key) {
    // The key is unpacked in the bitmap's B, G, R byte order.
    const uint8_t keyB = uint8_t(key >> 16), keyG = uint8_t(key >> 8), keyR = uint8_t(key);
    // The columns are clipped once, so x indexes the background directly and x - place.x() indexes
    // the picture.
    const int left = std::max(0, place.x());
    const int right = std::min(background.Width(), place.x() + picture.Width());
    for (int row = picture.Height() - 1; row >= 0; --row) {
        const int y = place.y() + row;
        // For example, with place.y() 10, a picture 5 rows high and a background 12 rows high, the
        // first row tried is y 14, so nothing is blended.
        if (y < 0 || y >= background.Height()) break;
        uint8_t* to = background.ScanLine(y);
        const uint8_t* from = picture.ScanLine(row);
        for (int x = left; x < right; ++x) {
            uint8_t* t = to + x * 3;
            const uint8_t* f = from + (x - place.x()) * 3;
            t[0] = LightMap(t[0], f[0], keyB);
            t[1] = LightMap(t[1], f[1], keyG);
            t[2] = LightMap(t[2], f[2], keyR);
        }
    }
}

// When the tile cannot be loaded, Tile stays null and PaintBackground falls back to the form
// colour.
TTaloFormImage::TTaloFormImage(QWidget* form, int width, int height, const std::string& tileFile)
    : Form(form), TileFile(tileFile) {
    talo::TBitmap tile;
    ZonGraphic::TPictureSize size;
    if (ZonGraphic::LoadPictureFile(tile, tileFile, size)) Tile = tile.ToImage();
    Background = new TTaloImage(form);
    Background->setObjectName("SkinBackground");
    Background->move(0, 0);
    // Lowered under the form's other controls, so it acts as their backdrop.
    Background->lower();
    Background->OnMouseMove = [this](TTaloImage&, QMouseEvent&) { BackgroundMouseMove(); };
    Background->show();
    SetSize(width, height);
    Ready = true;
}

TTaloFormImage::~TTaloFormImage() {
    // Drops the shared hot control if it is this painter's background, before the background is
    // deleted.
    if (hotControl == Background) hotControl = nullptr;
    delete Background.data();
}

QWidget* TTaloFormImage::HotControl() {
    return hotControl;
}

void TTaloFormImage::SetSize(int width, int height) {
    // For example, a request of 101 × 50 becomes 104 × 50, and repeating the same request returns
    // early.
    width = ZonGraphic::AlignWidth4(std::max(width, 0));
    height = std::max(height, 0);
    if (width == Width && height == Height) return;
    Width = width;
    Height = height;
    Bitmap.SetSize(Width, Height);
    if (Background) {
        Background->resize(Width, Height);
        // The placeholder is at least 1 × 1 because a zero-sized QImage would be null.
        QImage blank(std::max(Width, 1), std::max(Height, 1), QImage::Format_RGB888);
        blank.fill(Qt::black);
        Background->SetPicture(blank);
    }
}

void TTaloFormImage::PaintBackground() {
    if (Bitmap.Empty()) return;
    if (Tile.isNull()) {
        Bitmap.Fill(talo::ColorToRGB(TaloPublic::FormColor));
        return;
    }
    // The pattern is aligned to the window, so neighbouring forms continue it.
    const QPoint p = Background ? Background->mapTo(Background->window(), QPoint()) : QPoint();
    const int tw = Tile.width(), th = Tile.height();
    talo::TBitmapPainter painter(Bitmap);
    // The extra row and column cover the partial tiles on both edges left by the offset.
    for (int r = 0; r <= Height / th + 1; ++r)
        for (int c = 0; c <= Width / tw + 1; ++c)
            painter->drawImage(c * tw - p.x() % tw, r * th - p.y() % th, Tile);
}

void TTaloFormImage::Flush() {
    if (Background && !Bitmap.Empty()) Background->SetPicture(Bitmap.ToImage());
}

std::optional<QRect> TTaloFormImage::PlaceOf(QWidget* control) const {
    // The place is given in form coordinates, so it matches the bitmap's coordinates.
    if (!control || !Form || !Form->isAncestorOf(control)) return std::nullopt;
    return QRect(control->mapTo(Form, QPoint()), control->size());
}

void TTaloFormImage::BlendImage(QWidget* control) {
    auto* image = dynamic_cast<TTaloImage*>(control);
    auto place = PlaceOf(control);
    if (!image || !place || image->Picture().isNull()) return;
    // Each control's key comes from its own picture.
    const uint32_t key = KeyOf(image->Picture());
    BlendRows(Bitmap, AtSize(image->Picture(), place->size(), key), place->topLeft(), key);
}

void TTaloFormImage::BlendAndCopyBack(QWidget* control) {
    auto* image = dynamic_cast<TTaloImage*>(control);
    auto place = PlaceOf(control);
    if (!image || !place || image->Picture().isNull()) return;
    // Save, blend, take the blended area as the control's look, then restore: the bitmap ends up
    // as it was before the call.
    const talo::TBitmap saved = CopyOut(Bitmap, *place);
    BlendImage(control);
    QImage look(place->size(), QImage::Format_RGB888);
    PutCell(look, CopyOut(Bitmap, *place), 0);
    CopyIn(Bitmap, saved, place->topLeft());
    image->SetPicture(look);
}

void TTaloFormImage::MakeButton(QWidget* control) {
    auto* image = dynamic_cast<TTaloImage*>(control);
    auto place = PlaceOf(control);
    if (!image || !place || image->Picture().isNull() || place->height() <= 0) return;
    QImage strip = image->Picture();
    const uint32_t key = KeyOf(strip);
    const int h = place->height();
    // Cell 0 is skipped; for example, a control 20 high with a strip 100 high blends cells 1 to 4.
    // SetEnabled below then copies cell 1 or 2 into cell 0.
    for (int cell = 1; cell < strip.height() / h; ++cell) {
        const talo::TBitmap saved = CopyOut(Bitmap, *place);
        BlendRows(Bitmap, AtSize(strip.copy(0, cell * h, strip.width(), h), place->size(), key),
                  place->topLeft(), key);
        PutCell(strip, CopyOut(Bitmap, *place), cell * h);
        CopyIn(Bitmap, saved, place->topLeft());
    }
    image->SetPicture(strip);
    // The handlers capture this painter, so the painter must outlive the button.
    image->OnMouseDown = [this](TTaloImage& b, QMouseEvent&) { ButtonMouseDown(b); };
    image->OnMouseMove = [this](TTaloImage& b, QMouseEvent&) { ButtonMouseMove(b); };
    image->OnMouseUp = [this](TTaloImage& b, QMouseEvent&) { ButtonMouseUp(b); };
    image->raise();
    SetEnabled(image, image->isEnabled());
}

void TTaloFormImage::SetEnabled(QWidget* control, bool enabled) {
    auto* image = dynamic_cast<TTaloImage*>(control);
    if (!image) return;
    image->setEnabled(enabled);
    SetButtonState(image, enabled ? bsNormal : bsDisabled);
}

void TTaloFormImage::SetButtonState(QWidget* control, int state) {
    auto* image = dynamic_cast<TTaloImage*>(control);
    if (!image || state < 0 || state > bsPressed) return;
    // Only bsHot and bsPressed are kept as given; lower states follow the Enabled flag.
    if (state < bsHot) state = image->isEnabled() ? bsNormal : bsDisabled;
    const int h = image->height();
    // Cell is state + 1: bsDisabled uses cell 1 and bsPressed uses cell 4, which with h 20 needs a
    // picture at least 100 high.
    const int cell = state + 1;
    QImage& picture = image->PictureRef();
    // Only a strip that holds the cell has the state (the background image has none).
    if (h <= 0 || picture.height() < (cell + 1) * h) return;
    const qsizetype rowBytes = picture.bytesPerLine();
    for (int y = 0; y < h; ++y)
        std::memcpy(picture.scanLine(y), picture.constScanLine(cell * h + y), size_t(rowBytes));
    image->Changed();
}

void TTaloFormImage::SetDown(QWidget* control, bool down) {
    // Recursing with false releases the previous down button before this one goes down.
    if (control != DownButton && DownButton) SetDown(DownButton, false);
    auto* image = dynamic_cast<TTaloImage*>(control);
    if (!image) return;
    // The down button is disabled so it takes no more clicks until another goes down.
    image->setEnabled(!down);
    SetButtonState(image, down ? bsPressed : bsNormal);
    // A released button is no longer the down one, so it takes hot and pressed looks again.
    if (down)
        DownButton = image;
    else if (DownButton == image)
        DownButton = nullptr;
}

void TTaloFormImage::BackgroundMouseMove() {
    // The background becoming hot means the mouse is over no button, so the previous hot button
    // returns to normal.
    if (!Background || Background == DownButton || Background == hotControl) return;
    if (hotControl) SetButtonState(hotControl, bsNormal);
    hotControl = Background.data();
}

void TTaloFormImage::ButtonMouseDown(TTaloImage& button) {
    SetButtonState(&button, bsPressed);
}

void TTaloFormImage::ButtonMouseMove(TTaloImage& button) {
    // The down button is passed over so its pressed look stays.
    if (&button == DownButton || &button == hotControl) return;
    if (hotControl) SetButtonState(hotControl, bsNormal);
    SetButtonState(&button, bsHot);
    hotControl = &button;
}

void TTaloFormImage::ButtonMouseUp(TTaloImage& button) {
    if (&button != DownButton) SetButtonState(&button, bsNormal);
    // After a release no control is hot until the mouse moves again.
    hotControl = nullptr;
}

void TTaloFormImage::InstallRecycleBin(TTaloImage* image) {
    if (!image) return;
    image->setAcceptDrops(true);
    image->OnDragOver = [this](TTaloImage& bin, QDropEvent& event) {
        return RecycleDragOver(bin, event.source());
    };
    image->OnDragDrop = [this](TTaloImage& bin, QDropEvent& event) {
        return RecycleDragDrop(bin, event.source());
    };
    // Leaving the bin returns it to its normal look.
    image->OnDragLeave = [](TTaloImage& bin) { SetButtonState(&bin, bsNormal); };
}

bool TTaloFormImage::RecycleDragOver(TTaloImage& bin, QObject* source) {
    SetButtonState(&bin, bsHot);
    // dynamic_cast finds the interface on the widget that started the drag; any other source is
    // refused.
    auto* recyclable = dynamic_cast<TTaloRecyclable*>(source);
    return recyclable && recyclable->CanRecycle();
}

bool TTaloFormImage::RecycleDragDrop(TTaloImage& bin, QObject* source) {
    SetButtonState(&bin, bsNormal);
    auto* recyclable = dynamic_cast<TTaloRecyclable*>(source);
    if (!recyclable || !recyclable->CanRecycle()) return false;
    recyclable->Recycle();
    return true;
}
