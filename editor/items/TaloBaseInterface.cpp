#include "TaloBaseInterface.h"

#include "Log.h"
#include "Paths.h"
#include "Prompt.h"
#include "SystemColors.h"
#include "TaloCaptions.h"
#include "TaloPublic.h"
#include "TaloPublicResources.h"
#include "TextCodec.h"
#include "TextLayer.h"
#include "ZonGraphic.h"

#include <QPolygon>

#include <algorithm>
#include <atomic>
#include <new>
#include <typeinfo>

using namespace ZonFiles;
using TaloPublic::MsToUnits;
using TaloPublic::UnitsToMs;

namespace {

struct TRgb {
    uint8_t R, G, B;
};
constexpr TRgb FirstSequenceColor{255, 143, 128};
TRgb sequence = FirstSequenceColor;

TColor ToColor(TRgb c) {
    return c.R | (c.G << 8) | (c.B << 16);
}

// A full-height vertical line of one colour, clipped to the bitmap.
void VerticalLine(talo::TBitmap& bitmap, int x, TColor color) {
    if (x < 0 || x >= bitmap.Width()) return;
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint8_t* p = bitmap.Row(y) + x * 3;
        p[0] = static_cast<uint8_t>(color >> 16);
        p[1] = static_cast<uint8_t>(color >> 8);
        p[2] = static_cast<uint8_t>(color);
    }
}

} // namespace

int32_t HeldProgramTime(int64_t ms) {
    return int32_t(std::clamp<int64_t>(ms, 0, MaxProgramMs));
}

bool CanReplace(talo::TMediaKind itemKind, talo::TMediaKind droppedKind) {
    using namespace talo;
    switch (itemKind) {
    case mkPicture:
    case mkVideo:
        return droppedKind == mkPicture || droppedKind == mkFrame || droppedKind == mkMask ||
               droppedKind == mkVideo || droppedKind == mkExchange;
    case mkAudio:
        return droppedKind == mkAudio;
    case mkKaraoke:
        return droppedKind == mkAudio || droppedKind == mkKaraoke;
    case mkExchange:
        return droppedKind == mkExchange;
    default:
        return false;
    }
}

namespace {
uint64_t NextIdentity() {
    static std::atomic<uint64_t> last{0};
    return ++last;
}
} // namespace

TTaloIBaseAnimate::TTaloIBaseAnimate(TTaloItemHost* timeline)
    : Identity(NextIdentity()), Timeline(timeline) {
    NormalColor = NextSequenceColor();
    Color = NormalColor;
}

TTaloIBaseAnimate::~TTaloIBaseAnimate() {
    if (view_) view_->Detach();
}

TColor TTaloIBaseAnimate::NextSequenceColor() {
    const TColor color = ToColor(sequence);
    sequence = {static_cast<uint8_t>(sequence.R - 119), static_cast<uint8_t>(sequence.G + 69),
                static_cast<uint8_t>(sequence.B + 35)};
    return color;
}

void TTaloIBaseAnimate::RestartColorSequence() {
    sequence = FirstSequenceColor;
}

void TTaloIBaseAnimate::SetView(std::unique_ptr<TTaloItemView> view) {
    if (view_) view_->Detach();
    view_ = std::move(view);
}

void TTaloIBaseAnimate::NotifyView() {
    if (view_) view_->Refresh();
}

// ---- Place ----

void TTaloIBaseAnimate::SetStart(int ms) {
    if (ms == StartTime) return;
    StartTime = ms;
    EndTime = StartTime + Length;
    // The start stays as given: taken back from the pixel it would lie on the ruler's grid while
    // the end does not, and items packed end to end would overlap or leave gaps.
    const int px = MsToUnits(ms);
    if (px == BoxLeft) return;
    BoxLeft = px;
    if (Timeline) Timeline->ShowTime(StartTime);
}

void TTaloIBaseAnimate::SetLeft(int px) {
    if (px == BoxLeft) return;
    BoxLeft = px;
    StartTime = UnitsToMs(px);
    EndTime = StartTime + Length;
    if (Timeline) Timeline->ShowTime(StartTime);
}

int TTaloIBaseAnimate::TimeWidth() const {
    return MsToUnits(Length);
}

int TTaloIBaseAnimate::DrawnWidth(int32_t ms) const {
    const int width = MsToUnits(ms);
    if (width >= MinItemWidth) return width;
    // A narrow time is drawn wider only over free room: the next item's time may even begin in
    // the same pixel, and then the item's box is as wide as the room, down to nothing. The
    // selected item is seen all the same, over the first pixel of the item drawn there.
    return std::max(std::clamp(Room, 0, MinItemWidth), ShownSelected ? 1 : 0);
}

bool TTaloIBaseAnimate::HasNoPixel() const {
    return TimeWidth() < MinItemWidth && Room <= 0;
}

void TTaloIBaseAnimate::SetRoom(int px) {
    Room = std::max(px, 0);
    const int width = DrawnWidth(Length);
    if (width == BoxWidth) return;
    BoxWidth = width;
    Dirty = true;
    Show();
}

int TTaloIBaseAnimate::EdgeZoneWidth(int handle) const {
    return std::max(0, std::min((BoxWidth - 1) / 2, handle));
}

void TTaloIBaseAnimate::SetWidth(int px) {
    const int32_t oldLength = Length;
    const int oldWidth = BoxWidth;
    // A width the length already has keeps the length exact.
    if (px != TimeWidth()) Length = HeldLength(UnitsToMs(std::max(px, 0)));
    EndTime = StartTime + Length;
    BoxWidth = DrawnWidth(Length);
    if (BoxWidth != oldWidth) Dirty = true;
    if ((Length != oldLength || BoxWidth != oldWidth) && Timeline) Timeline->ShowTime(Length);
}

int32_t TTaloIBaseAnimate::HeldLength(int64_t ms) {
    return std::max(HeldProgramTime(ms), MinItemMs);
}

void TTaloIBaseAnimate::SetEdgeTimes(int32_t start, int32_t end) {
    start = std::max(start, 0);
    const bool moved = start != StartTime;
    const int32_t oldLength = Length;
    StartTime = start;
    EndTime = std::max(end, start);
    Length = EndTime - StartTime;
    BoxLeft = MsToUnits(StartTime);
    const int width = DrawnWidth(Length);
    const bool changed = moved || Length != oldLength || width != BoxWidth;
    if (width != BoxWidth) Dirty = true;
    BoxWidth = width;
    if (changed && Timeline) Timeline->ShowTime(Length);
}

void TTaloIBaseAnimate::SetHeight(int px) {
    if (px == BoxHeight) return;
    BoxHeight = std::clamp(px, MinItemWidth, MaxItemHeight);
    Dirty = true;
}

void TTaloIBaseAnimate::SetLength(int ms) {
    if (ms == Length) return;
    Length = HeldLength(ms);
    EndTime = StartTime + Length;
    BoxWidth = DrawnWidth(Length);
    Dirty = true;
    if (Timeline) Timeline->ShowTime(EndTime);
}

void TTaloIBaseAnimate::SetVerticalBounds(int minTop, int maxBottom) {
    MinTop = minTop;
    MaxBottom = maxBottom;
    BoxTop = std::max(BoxTop, minTop);
    if (BoxTop + BoxHeight > maxBottom) BoxTop = maxBottom - BoxHeight;
}

bool TTaloIBaseAnimate::IsHighlighted() const {
    return Color == TaloPublic::HeighLightColor;
}

void TTaloIBaseAnimate::Highlight() {
    ShownSelected = true;
    if (Color == TaloPublic::HeighLightColor && BoxWidth == DrawnWidth(Length)) return;
    SetColor(TaloPublic::HeighLightColor);
    BoxWidth = DrawnWidth(Length);
    Dirty = true;
    if (view_) view_->BringToFront();
    Show();
}

void TTaloIBaseAnimate::Unhighlight() {
    ShownSelected = false;
    if (Color == NormalColor && BoxWidth == DrawnWidth(Length)) return;
    SetColor(NormalColor);
    BoxWidth = DrawnWidth(Length);
    Dirty = true;
    Show();
}

void TTaloIBaseAnimate::Relayout() {
    // A box too large for a picture is drawn as nothing rather than ending the program.
    const int64_t pixels = int64_t(std::max(BoxWidth, 0)) * std::max(BoxHeight, 0);
    try {
        if (pixels > talo::MaxPicturePixels) throw std::bad_alloc();
        Bitmap.SetSize(BoxWidth, BoxHeight);
    } catch (const std::bad_alloc&) {
        talo::LogLine("item " + Caption + ": no picture of " + std::to_string(BoxWidth) + " x " +
                      std::to_string(BoxHeight) + " pixels");
        Bitmap = talo::TBitmap();
        Dirty = false;
        NotifyView();
        return;
    }
    Paint();
    Dirty = false;
    NotifyView();
}

void TTaloIBaseAnimate::Show() {
    if (!Timeline) return;
    if (Dirty) Relayout();
    if (view_) {
        view_->SetVisible(true);
        view_->Refresh();
    }
}

// ---- Painting ----

void TTaloIBaseAnimate::PaintCaption() {
    if (Caption.empty() || Bitmap.Empty()) return;
    // A GDI height: the whole cell is BoxHeight - 2, so the caption keeps inside the item.
    const talo::TTextFont font(
        talo::TFontSpec::FromHeight(QString::fromUtf8("宋体"), std::max(1, BoxHeight - 2)));
    const QString text = QString::fromStdString(Caption);
    const int spacing = font.Extent(text).Width * 4 / 3;
    if (spacing <= 0) return;
    const int top = (BoxHeight - font.CellHeight()) / 2;
    const int repeats = BoxWidth / spacing + 2;
    const uint32_t colour = ZonGraphic::ThresholdColor(talo::ColorToRGB(Color)) & 0xFFFFFF;
    for (int i = 0; i < repeats; ++i)
        font.Draw(Bitmap, Margin + i * spacing, top, text, colour, talo::TTextQuality::Antialiased);
}

void TTaloIBaseAnimate::Paint() {
    if (Bitmap.Empty()) return;
    // The item's colour may be a system colour (a setting); its shades are of the colour drawn.
    const TColor drawn = talo::ColorToRGB(Color);
    Bitmap.Fill(drawn);
    PaintCaption();

    const TColor light = ZonGraphic::AddColor(drawn, 0x404040);
    const TColor dark = ZonGraphic::SubColor(drawn, 0x404040);
    // The ridges mark the edges' grab zones; a narrow box has narrower ones, or none.
    const int edge = EdgeZoneWidth(7);
    for (int b = 0; b <= Margin / 3 + 1 && 3 * b < edge; ++b) {
        VerticalLine(Bitmap, 3 * b, light);
        VerticalLine(Bitmap, BoxWidth - 3 * b - 1, light);
        VerticalLine(Bitmap, 3 * b + 1, dark);
        VerticalLine(Bitmap, BoxWidth - 3 * b, dark);
    }

    const int c = std::min(IsHighlighted() ? Margin / 2 : Margin, edge);
    if (c <= 0) return;
    const int w = BoxWidth - 1, h = BoxHeight - 1;
    talo::TBitmapPainter painter(Bitmap);
    painter->setPen(talo::ToQColor(TaloPublic::FormColor));
    painter->setBrush(talo::ToQColor(TaloPublic::FormColor));
    const QPolygon corners[] = {
        QPolygon({QPoint(0, 0), QPoint(c, 0), QPoint(0, c)}),
        QPolygon({QPoint(0, h), QPoint(0, h - c), QPoint(c, h)}),
        QPolygon({QPoint(w, 0), QPoint(w - c, 0), QPoint(w, c)}),
        QPolygon({QPoint(w, h), QPoint(w - c, h), QPoint(w, h - c)}),
    };
    for (const QPolygon& corner : corners)
        painter->drawPolygon(corner);
}

// ---- Mouse and drags ----

int TTaloIBaseAnimate::HitTest(int x, int y) const {
    if (x < 0 || x > BoxWidth || y < 0 || y > BoxHeight) return zoneNone;
    if (x > BoxWidth - EdgeZoneWidth(RightHandle)) return zoneRight;
    if (x < EdgeZoneWidth(LeftHandle)) return zoneLeft;
    if (y > BoxHeight - BottomHandle) return zoneBottom;
    if (y < TopHandle) return zoneTop;
    return zoneBody;
}

TItemCursor TTaloIBaseAnimate::ZoneCursor(int zone) const {
    switch (zone) {
    case zoneLeft:
    case zoneRight:
        return TItemCursor::HSplit;
    case zoneTop:
    case zoneBottom:
        return TItemCursor::VSplit;
    case zoneInFrame:
    case zoneOutFrame:
        return TItemCursor::SizeWE;
    default:
        return TItemCursor::Default;
    }
}

void TTaloIBaseAnimate::BeginDrag(int x, int y) {
    DragZone = HitTest(x, y);
    DownX = x;
    DownY = y;
    Dragging = DragZone > zoneNone;
    Moved = false;
}

bool TTaloIBaseAnimate::DragTo(int x, int y) {
    if (!Dragging || !Timeline || (x == DownX && y == DownY)) return false;
    Moved = true;
    const int W = Timeline->SurfaceWidth();
    const int rawX = x, rawY = y;
    // Edges move the item's time, whose width may be less than the box drawn; taken before the
    // item's EdgeDrag, which may change the length.
    const int width = TimeWidth();
    switch (DragZone) {
    case zoneBody:
        if (CanMoveX) {
            const int left = std::max(0, std::min(BoxLeft + x - DownX, W - BoxWidth));
            x = left - BoxLeft + DownX;
        }
        if (CanMoveY) {
            const int top = std::max(MinTop, std::min(BoxTop + y - DownY, MaxBottom - BoxHeight));
            y = top - BoxTop + DownY;
        }
        break;
    case zoneLeft:
        x = std::max(x, DownX - BoxLeft);                      // new left at least 0
        x = std::min(x, width + DownX - MsToUnits(MinItemMs)); // the shortest item at least
        // The start moves by the mouse's time, which must not take it before 0.
        while (x < DownX && StartTime + UnitsToMs(x - DownX) < 0)
            ++x;
        break;
    case zoneRight:
        x = std::min(x, W - BoxLeft - width + DownX); // new end within the surface
        break;
    case zoneTop:
        y = std::max(y, MinTop - BoxTop + DownY);
        break;
    case zoneBottom:
        y = std::min(y, MaxBottom - BoxTop - BoxHeight + DownY);
        break;
    default:
        break;
    }
    // An item that trims itself (music) sets its length in EdgeDrag.
    const int32_t lengthBefore = Length;
    if (!EdgeDrag(DragZone, x, y)) return false;
    const bool trimmedItself = Length != lengthBefore;
    const int mouseMs = UnitsToMs(x - DownX);

    const int oldWidth = BoxWidth, oldHeight = BoxHeight;
    const int oldLeft = BoxLeft, oldTop = BoxTop;
    switch (DragZone) {
    case zoneBody:
        // The start moves by the mouse's time too, and stays off the ruler's grid where it was;
        // an item pushed against the surface's left edge starts at 0.
        if (CanMoveX && x != DownX)
            SetStart(BoxLeft + rawX - DownX < 0 ? 0 : std::max(StartTime + mouseMs, 0));
        if (CanMoveY) SetTop(BoxTop + y - DownY);
        break;
    case zoneLeft:
        // Edges change times by the time the mouse moved, off the ruler's grid as they may be:
        // the end stays, and the start moves by what the length lost, so a music clip's start
        // and in point move together and its notes keep their place against the pictures.
        SetEdgeTimes(EndTime - (trimmedItself ? Length : HeldLength(Length - mouseMs)), EndTime);
        break;
    case zoneRight:
        SetEdgeTimes(StartTime,
                     StartTime + (trimmedItself ? Length : HeldLength(Length + mouseMs)));
        DownX = rawX;
        break;
    case zoneTop:
        SetTop(BoxTop + y - DownY);
        SetHeight(BoxHeight + DownY - y);
        break;
    case zoneBottom:
        SetHeight(BoxHeight + y - DownY);
        DownY = rawY;
        break;
    default:
        break;
    }
    const bool resized = BoxWidth != oldWidth || BoxHeight != oldHeight;
    const bool moved = BoxLeft != oldLeft || BoxTop != oldTop;
    if (resized)
        Relayout();
    else if (moved)
        NotifyView();
    if ((resized || moved || Length != lengthBefore) && Timeline) Timeline->ItemPlaced(this);
    return resized || moved;
}

void TTaloIBaseAnimate::EndDrag() {
    Moved = Moved && DragZone > zoneNone;
    Dragging = false;
    DragZone = zoneNone;
}

void TTaloIBaseAnimate::MouseDown(TItemButton button, const TItemMouse& mouse) {
    if (Timeline) Timeline->SelectItem(this, true);
    if (button == TItemButton::Right) {
        if (Timeline) Timeline->OpenItemDialog(this, mouse.ScreenX, mouse.ScreenY);
        return;
    }
    BeginDrag(mouse.X, mouse.Y);
}

TItemMoveResult TTaloIBaseAnimate::BaseMouseMove(const TItemMouse& mouse) {
    if (mouse.Shift.ButtonHeld && mouse.AboveTimeline) return TItemMoveResult::StartDragDrop;
    if (Dragging) {
        if (mouse.X == DownX && mouse.Y == DownY) return TItemMoveResult::None;
        DragTo(mouse.X, mouse.Y);
        if (Timeline) Timeline->ScrollToShow(BoxLeft + mouse.X);
    } else {
        Cursor = ZoneCursor(HitTest(mouse.X, mouse.Y));
    }
    return TItemMoveResult::None;
}

TItemMoveResult TTaloIBaseAnimate::MouseMove(const TItemMouse& mouse) {
    return BaseMouseMove(mouse);
}

void TTaloIBaseAnimate::MouseUp(const TItemMouse& mouse) {
    EndDrag();
    if (Moved && Timeline) Timeline->ItemEdited(this);
}

// ---- Dropping onto the item ----

std::string KeepStorableFiles(const std::string& files) {
    std::string kept, refused;
    for (std::string rest = files; !rest.empty();) {
        const std::string file = talo::PopLine(rest);
        if (!file.empty() && talo::FileExistsAnyCase(file) && !talo::NameSurvivesFileText(file)) {
            refused += "\r\n" + file;
            continue;
        }
        kept += file + "\r\n";
    }
    if (!refused.empty()) {
        talo::LogLine("names a project file cannot hold, not added:" + refused);
        talo::ShowMessage(UnstorableNamesText + refused, "", talo::TPromptIcon::Warning);
    }
    return kept;
}

void ReportUnreadablePictures(const std::vector<std::string>& files) {
    if (files.empty()) return;
    std::string names;
    for (const std::string& file : files)
        names += (names.empty() ? "" : "\r\n") + file;
    talo::LogLine("pictures that cannot be read, added without a picture:\r\n" + names);
    talo::ShowMessage(TaloCaptions::UnreadablePicture + names, "", talo::TPromptIcon::Warning);
}

bool TTaloIBaseAnimate::DragOver(const TItemDragSource& source, int x, int y) {
    switch (source.Kind) {
    case TItemDragSource::dsItem:
        if (source.Item == this) {
            DragTo(x, y);
            return false;
        }
        return source.Item && typeid(*source.Item) == typeid(*this);
    case TItemDragSource::dsBrowser:
        return CanReplace(talo::MediaKindOf(FileName),
                          talo::MediaKindOf(talo::FirstLine(source.Files)));
    default:
        return false;
    }
}

void TTaloIBaseAnimate::DragDrop(const TItemDragSource& source, int x, int y) {
    if (Timeline) Timeline->SelectItem(this, false);
    if (source.Kind == TItemDragSource::dsBrowser) {
        const std::string first = talo::FirstLine(source.Files);
        if (!CanReplace(talo::MediaKindOf(FileName), talo::MediaKindOf(first))) return;
        if (KeepStorableFiles(first).empty()) return;
        SetFile(first);
        if (talo::MediaKindOf(first) == talo::mkPicture && PictureRefused())
            ReportUnreadablePictures({first});
        Dirty = true;
        Show();
        // A new file, frame or mask is an edit of the program like any other: the track is
        // ordered again and the program counts as modified.
        if (Timeline && talo::FileExistsAnyCase(first)) Timeline->ItemEdited(this);
    } else if (source.Kind == TItemDragSource::dsItem && source.Item && source.Item != this &&
               typeid(*source.Item) == typeid(*this)) {
        TTaloIBaseAnimate* other = source.Item;
        const int mine = StartTime, theirs = other->StartTime;
        SetStart(theirs);
        other->SetStart(mine);
        if (Timeline) Timeline->ItemEdited(this);
    }
}

void TTaloIBaseAnimate::SetFile(const std::string& path) {
    FileName = path;
    Caption = talo::DisplayText(talo::ExtractFileName(path));
}

// ---- Records ----

namespace {

// The stored fields every item's record begins with, in file order. An item writes its own
// fields of these names and reads them back into a TBaseRecord.
template <typename TIo, typename TFields> void BaseFields(TIo&& io, TFields& f) {
    io(f.BoxLeft, f.BoxTop, f.BoxWidth, f.BoxHeight, f.StartTime, f.EndTime, f.LeftHandle,
       f.RightHandle, f.TopHandle, f.BottomHandle, f.CanMoveX, f.CanMoveY, f.Caption, f.FileName);
}

} // namespace

bool TTaloIBaseAnimate::TBaseRecord::Read(TStream& stream) {
    BaseFields(TFieldReader(stream), *this);
    return stream.ok();
}

void TTaloIBaseAnimate::WriteBaseRecord(TStream& stream) const {
    BaseFields(TFieldWriter(stream), *this);
}

void TTaloIBaseAnimate::ApplyBaseRecord(const TBaseRecord& r) {
    BoxLeft = r.BoxLeft;
    BoxTop = r.BoxTop;
    BoxWidth = r.BoxWidth;
    BoxHeight = r.BoxHeight;
    StartTime = r.StartTime;
    EndTime = r.EndTime;
    LeftHandle = r.LeftHandle;
    RightHandle = r.RightHandle;
    TopHandle = r.TopHandle;
    BottomHandle = r.BottomHandle;
    CanMoveX = r.CanMoveX;
    CanMoveY = r.CanMoveY;
    Caption = r.Caption;
    FileName = TaloPublic::RelocateFile(r.FileName);
    // Stored times are held to what the timeline can show, the length taken in 64 bits.
    StartTime = HeldProgramTime(r.StartTime);
    EndTime = std::max(HeldProgramTime(r.EndTime), StartTime);
    BoxHeight = std::clamp(r.BoxHeight, MinItemWidth, MaxItemHeight);
    Length = HeldProgramTime(int64_t(EndTime) - StartTime);
    // The stored times stay as they are at every ruler unit; the box follows them.
    BoxLeft = MsToUnits(StartTime);
    BoxWidth = DrawnWidth(Length);
    Dirty = true;
}

void TTaloIBaseAnimate::SaveToStream(TStream& stream) const {
    WriteBaseRecord(stream);
}

bool TTaloIBaseAnimate::LoadFromStream(TStream& stream) {
    TBaseRecord record;
    if (!record.Read(stream)) return false;
    ApplyBaseRecord(record);
    return true;
}
