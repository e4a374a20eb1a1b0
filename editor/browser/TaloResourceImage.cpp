/*
 * Implements the media browser panel. TTaloBaseImage holds an off-screen bitmap with a tiled
 * background and passes mouse events on, and TTaloResourceImage lists a folder, or a given file
 * list, into that bitmap as rows or as thumbnail cells. It also runs its own scroll bar,
 * selection, hot entry, drag and drop and previews. Reload and ShowListing reset the state, lay
 * out and paint, one entry per timer tick when Stepwise and all at once otherwise. A page painted
 * from a folder is stored in the shared cache, and a generation counter, raised at each reset,
 * turns stale timer steps into no-ops.
 */
#include "TaloResourceImage.h"

#include "Paths.h"
#include "Prompt.h"
#include "SystemColors.h"
#include "TaloExchanging.h"
#include "TaloImage.h"
#include "TaloItemWidget.h"
#include "TaloMediaKind.h"
#include "TaloPublic.h"
#include "TaloPublicResources.h"
#include "TextCodec.h"
#include "TextLayer.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;
using namespace TaloBrowser;

namespace {

bool IsFolder(const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::is_directory(fs::path(path), error);
}

bool FileExists(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(fs::path(path), error);
}

using talo::ToQColor;

// A frame cell with its centre pixel's colour made transparent.
QImage TransparentByCentre(const QImage& cell) {
    // Only the RGB part is compared, so alpha is ignored; each matching pixel becomes 0, fully
    // transparent.
    if (cell.isNull()) return cell;
    QImage image = cell.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = image.pixel(image.width() / 2, image.height() / 2);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) line[x] = 0;
    }
    return image;
}

// "clip.Ani" shows as "clip", while "a.bmp" keeps its extension.
std::string WithoutStripExtension(const std::string& name) {
    const std::string ext = talo::ExtractFileExt(name);
    return IsStripFile(ext) ? name.substr(0, name.size() - ext.size()) : name;
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// A file's name as the list shows it: a raw GBK name decoded.
QString Shown(const std::string& name) {
    return Q(talo::DisplayText(name));
}

} // namespace

// ---- TTaloBaseImage ----

TTaloBaseImage::TTaloBaseImage(QWidget* parentPanel, const std::string& tileFile)
    : QWidget(parentPanel), ParentPanel(parentPanel), TileFile(tileFile) {
    // A tile file that cannot be found leaves tile_ null, and painting then uses the form colour
    // instead.
    const std::string file = talo::FindExistingFile(tileFile);
    if (!file.empty()) tile_ = QImage(Q(file)).convertToFormat(QImage::Format_RGB888);
    // Moves arrive without a pressed button too, which the hot-entry highlight needs.
    setMouseTracking(true);
}

// The tile origin is shifted by the panel's position in its window, so the pattern is aligned to
// the window and not to the panel; the loops run one tile past each edge to cover that shift.
void TTaloBaseImage::PaintTile() {
    if (Picture.Empty()) return;
    if (tile_.isNull()) {
        Picture.Fill(talo::ColorToRGB(TaloPublic::FormColor));
        return;
    }
    const QPoint p = ParentPanel ? ParentPanel->mapTo(ParentPanel->window(), QPoint()) : QPoint();
    const int tw = tile_.width(), th = tile_.height();
    talo::TBitmapPainter painter(Picture);
    for (int r = 0; r <= Picture.Height() / th + 1; ++r)
        for (int c = 0; c <= Picture.Width() / tw + 1; ++c)
            painter->drawImage(c * tw - p.x() % tw, r * th - p.y() % th, tile_);
}

// Uses the same window-aligned tile origin as the full repaint, so a repainted band matches what
// surrounds it.
void TTaloBaseImage::PaintTile(const QRect& area) {
    talo::TBitmapPainter painter(Picture);
    if (tile_.isNull()) {
        painter->fillRect(area, ToQColor(TaloPublic::FormColor));
        return;
    }
    const QPoint p = ParentPanel ? ParentPanel->mapTo(ParentPanel->window(), QPoint()) : QPoint();
    painter->drawTiledPixmap(
        area, QPixmap::fromImage(tile_),
        QPoint((p.x() + area.x()) % tile_.width(), (p.y() + area.y()) % tile_.height()));
}

void TTaloBaseImage::paintEvent(QPaintEvent*) {
    if (Picture.Empty()) return;
    QPainter painter(this);
    // The picture's rows run bottom-up.
    painter.setTransform(QTransform(1, 0, 0, -1, 0, Picture.Height()));
    painter.drawImage(0, 0, Picture.View());
}

void TTaloBaseImage::mousePressEvent(QMouseEvent* event) {
    MouseDown(event->button(), event->modifiers(), int(event->position().x()),
              int(event->position().y()));
}

void TTaloBaseImage::mouseMoveEvent(QMouseEvent* event) {
    MouseMove(event->buttons(), event->modifiers(), int(event->position().x()),
              int(event->position().y()));
}

void TTaloBaseImage::mouseReleaseEvent(QMouseEvent* event) {
    MouseUp(event->button(), int(event->position().x()), int(event->position().y()));
}

// ---- TTaloResourceImage ----

std::function<void(const std::string&, TTaloResourceImage::TPreviewShown)>
    TTaloResourceImage::PreviewPicture;
std::function<std::string(const std::string&)> TTaloResourceImage::EditPicture;

// Places the scroll bar in the parent panel, cuts the cell frames from the strip, wires the
// selection's callbacks to this browser and lists `folder`.
TTaloResourceImage::TTaloResourceImage(QWidget* parentPanel, const std::string& tileFile,
                                       const QImage& cellStrip, const QImage& scrollTrack,
                                       const QImage& scrollThumb, bool folderNameOnly,
                                       bool multiSelect, bool thumbnails, bool sorted,
                                       const std::string& folder, const std::string& mask,
                                       const std::string& filterLines)
    : TTaloBaseImage(parentPanel, tileFile), FilterLines(filterLines),
      FolderNameOnly(folderNameOnly), MultiSelect(multiSelect), Sorted(sorted),
      Cache(TaloPublic::TempDirectory, talo::ProgramFolder()) {
    setObjectName("ResourceImage");
    // The scroll bar: the track centred under the thumb, at the panel's right edge.
    ScrollBar = new QWidget(parentPanel);
    ScrollBar->setObjectName("ResourceScrollBar");
    // At least 12 pixels wide, even when there is no thumb picture.
    const int barWidth = std::max(scrollThumb.width(), 12);
    ScrollBar->setGeometry(parentPanel->width() - barWidth, 0, barWidth, parentPanel->height());
    ScrollTrack = new TTaloImage(ScrollBar);
    ScrollTrack->Stretch = true;
    ScrollTrack->SetPicture(scrollTrack);
    const int trackWidth = scrollTrack.isNull() ? barWidth : scrollTrack.width();
    ScrollTrack->setGeometry((barWidth - trackWidth) / 2, 0, trackWidth, parentPanel->height());
    ScrollThumb = new TTaloImage(ScrollBar);
    ScrollThumb->SetPicture(scrollThumb);
    ScrollThumb->setGeometry(0, 0, barWidth, scrollThumb.isNull() ? 42 : scrollThumb.height());
    // thumbGrabY_ is the grab point inside the thumb, or -1 while no drag is going on; a move
    // keeps that point under the mouse.
    ScrollThumb->OnMouseDown = [this](TTaloImage&, QMouseEvent& e) {
        thumbGrabY_ = int(e.position().y());
    };
    ScrollThumb->OnMouseUp = [this](TTaloImage&, QMouseEvent&) { thumbGrabY_ = -1; };
    ScrollThumb->OnMouseMove = [this](TTaloImage&, QMouseEvent& e) {
        if (thumbGrabY_ < 0) return;
        const int panel = ParentPanel->height(), thumb = ScrollThumb->height();
        if (contentHeight_ <= panel) return;
        // A thumb at 30 grabbed at y 5, with the mouse now at y 15 in the thumb, goes to 40, held
        // to 0..panel−thumb, and the picture follows to ImageTopOf(40).
        const int top = std::clamp(ScrollThumb->y() + int(e.position().y()) - thumbGrabY_, 0,
                                   std::max(0, panel - thumb));
        ScrollThumb->move(ScrollThumb->x(), top);
        move(0, ImageTopOf(top, panel, thumb, contentHeight_));
    };
    ScrollBar->hide();

    // The strip is four equal rows; rows 1 to 3 become the normal, hot and selected frames. A
    // strip 93 wide and 340 high gives cells 85 high, so CellWidth is 94 and CellHeight 87, the
    // same as the sizes used without a strip.
    if (!cellStrip.isNull()) {
        const int cell = cellStrip.height() / 4;
        for (int i = 0; i < 3; ++i)
            CellFrames[i] =
                TransparentByCentre(cellStrip.copy(0, (i + 1) * cell, cellStrip.width(), cell));
        CellWidth = cellStrip.width() + 1;
        CellHeight = cell + 2;
    } else {
        CellWidth = 94, CellHeight = 87;
    }
    CellX = CellY = 1;
    BrowseMode = thumbnails ? ThumbnailMode : ListMode;
    Mask = talo::AsciiUpper(mask);

    // The callbacks read the live members, so Count and Columns follow every later reload and
    // layout.
    Selection.Count = [this] { return int(Entries.size()); };
    Selection.PathOf = [this](int i) { return GetPath(i); };
    Selection.Columns = [this] { return Columns; };
    Selection.Thumbnails = [this] { return BrowseMode == ThumbnailMode; };
    Selection.Draw = [this](int i, TEntryState state) { DrawEntry(i, state); };
    // The payload is the CR LF path list; exec returns only when the drag has ended.
    StartDrag = [this](const std::string& payload) {
        auto* drag = new QDrag(this);
        drag->setMimeData(MakePathsMimeData(payload));
        drag->exec(Qt::CopyAction | Qt::MoveAction);
    };
    hide();
    SetDirectory(folder);
    if (Folder.empty()) Reload();
}

// Painting stops before the thumbnails and players are dropped; the cache folder is then cleared
// of pages that no record names.
TTaloResourceImage::~TTaloResourceImage() {
    Painting = Listing = false;
    Thumbnails.DropAll();
    Players.clear();
    // The scroll bar is a child of the parent panel, not of this widget, so it is deleted here.
    delete ScrollBar;
    Cache.CleanCache();
}

// The same folder, compared without case, is only refreshed; while the current folder is empty the
// browser always reloads.
void TTaloResourceImage::SetDirectory(const std::string& folder) {
    if (QString::compare(Q(folder), Q(Folder), Qt::CaseInsensitive) == 0 && !Folder.empty())
        return Refresh();
    Folder = folder;
    Reload();
}

void TTaloResourceImage::SetDirectoryAndMask(const std::string& folder, const std::string& mask) {
    if (QString::compare(Q(folder), Q(Folder), Qt::CaseInsensitive) == 0 &&
        QString::compare(Q(mask), Q(Mask), Qt::CaseInsensitive) == 0)
        return Refresh();
    Folder = folder;
    Mask = talo::AsciiUpper(mask);
    Reload();
}

// Only the list and thumbnail modes are taken, and the current mode changes nothing.
void TTaloResourceImage::SetBrowseMode(int mode) {
    if (mode == BrowseMode || (mode != ListMode && mode != ThumbnailMode)) return;
    BrowseMode = mode;
    Reload();
}

// A browser that is shown again is refreshed, so files changed while it was hidden appear.
void TTaloResourceImage::SetShowing(bool showing) {
    const bool shownAgain = showing && !Showing;
    Showing = showing;
    setVisible(showing);
    ShowScrollBar();
    if (shownAgain) Refresh();
}

// Reloads only when the new listing differs in count, or in any name, time or size. Lists given by
// SetFileList or SetFileEntries are not refreshed, and a call during a listing returns at once.
void TTaloResourceImage::Refresh() {
    if (!ShowsFolder || Listing) return;
    const TListing listing = ListFolder(Folder, Mask, Sorted);
    const auto sameFile = [](const TTaloFileInfo& a, const TTaloFileInfo& b) {
        return a.Name == b.Name && a.Time == b.Time && a.Size == b.Size;
    };
    if (!std::equal(listing.Entries.begin(), listing.Entries.end(), Entries.begin(), Entries.end(),
                    sameFile))
        Reload();
}

void TTaloResourceImage::ShowScrollBar() {
    ScrollBar->setVisible(Showing && contentHeight_ > ParentPanel->height());
    // Raised so that it stays above this browser, a sibling in the same panel.
    if (ScrollBar->isVisible()) ScrollBar->raise();
}

// Trailing '/' characters are removed before ExtractFileName, so the last folder name is taken;
// the loop keeps a lone "/".
std::string TTaloResourceImage::GetDirectory() const {
    if (!FolderNameOnly) return Folder;
    std::string folder = Folder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return talo::ExtractFileName(folder);
}

// With no Folder, the entry's name is used as the whole path.
std::string TTaloResourceImage::GetPath(int index) const {
    if (index < 0 || index >= int(Entries.size())) return "";
    return Folder.empty() ? Entries[index].Name
                          : ZonFiles::AddBackslash(Folder) + Entries[index].Name;
}

// Painting stops and the generation rises first, so queued steps do nothing. Then the folder is
// listed and laid out, which sizes Picture, and only then is the cache asked, since the body holds
// the picture size. Folders with strip files are always painted, because their players are created
// only while painting.
void TTaloResourceImage::Reload() {
    Listing = Painting = false;
    ++generation_;
    Thumbnails.DropAll();
    onFormColor_.clear();
    Selection.Reset();
    HotEntry = -1;
    ListEntries();
    Layout();
    ShowScrollBar();
    if (HasStripFiles) {
        PaintAll(true);
        return;
    }
    if (Entries.empty()) return;
    // A stored page is used only when its size equals the picture's, and it is shown scrolled to
    // the top.
    if (auto page = Cache.TryCache(Signature(), Body());
        page && page->Width() == Picture.Width() && page->Height() == Picture.Height()) {
        Picture = std::move(*page);
        move(0, 0);
        update();
        return;
    }
    PaintAll(true);
}

// Listing is true while the folder is read, so Refresh returns at once in that time.
void TTaloResourceImage::ListEntries() {
    Players.clear();
    Listing = true;
    TListing listing = ListFolder(Folder, Mask, Sorted);
    Listing = false;
    Entries = std::move(listing.Entries);
    HasStripFiles = listing.HasStripFiles;
    ShowsFolder = true;
    if (listing.Overflow) talo::ShowMessage(TooManyFilesText());
}

// Splits at ';' and skips empty parts, so "a.bmp;;b.wav" gives at most two entries; the loop runs
// while start ≤ size, so a last part without ';' is taken as well.
void TTaloResourceImage::SetFileList(const std::string& names) {
    TListing listing;
    size_t start = 0;
    while (start <= names.size()) {
        const size_t end = std::min(names.find(';', start), names.size());
        const std::string name = names.substr(start, end - start);
        if (!name.empty()) AddEntry(listing, {name, talo::ExtractFileExt(name)}, Mask, Sorted);
        start = end + 1;
    }
    ShowListing(std::move(listing));
}

// Unlike SetFileList, the mask is not applied and the given order is kept; the limit is still
// MaxEntries, after which Overflow is set.
void TTaloResourceImage::SetFileEntries(const std::vector<std::string>& files) {
    TListing listing;
    for (const std::string& file : files) {
        if (listing.Entries.size() >= size_t(MaxEntries)) {
            listing.Overflow = true;
            break;
        }
        const std::string ext = talo::ExtractFileExt(file);
        listing.HasStripFiles = listing.HasStripFiles || IsStripFile(ext);
        listing.Entries.push_back({file, ext});
    }
    ShowListing(std::move(listing));
}

// The same reset as Reload, but painting runs with storePage false, so a given list never goes
// into the cache.
void TTaloResourceImage::ShowListing(TListing listing) {
    Listing = Painting = false;
    ++generation_;
    Thumbnails.DropAll();
    onFormColor_.clear();
    Selection.Reset();
    HotEntry = -1;
    Players.clear();
    if (listing.Overflow) talo::ShowMessage(TooManyFilesText());
    Entries = std::move(listing.Entries);
    HasStripFiles = listing.HasStripFiles;
    ShowsFolder = false;
    Layout();
    ShowScrollBar();
    PaintAll(false);
}

// Scrolling goes back to the top. With width 400, a 12-pixel bar and cells 94 wide there are 4
// columns, and 10 entries need 3 rows; the picture is at least the panel's height, so the
// background covers the whole panel.
void TTaloResourceImage::Layout() {
    move(0, 0);
    ScrollThumb->move(ScrollThumb->x(), 0);
    const int w = std::max(1, ParentPanel->width());
    const int n = int(Entries.size());
    if (BrowseMode == ListMode) {
        Columns = 1;
        Rows = n;
        contentHeight_ = n * RowHeight;
    } else {
        Columns = std::max(1, (w - ScrollBar->width()) / CellWidth);
        Rows = (n + Columns - 1) / Columns;
        contentHeight_ = Rows * CellHeight;
    }
    const int h = std::max(contentHeight_, ParentPanel->height());
    Picture.SetSize(w, std::max(1, h));
    resize(w, std::max(1, h));
    PaintTile();
    update();
}

std::string TTaloResourceImage::Signature() const {
    return CacheSignature(Folder, Mask, BrowseMode);
}

std::string TTaloResourceImage::Body() const {
    TPageContent content;
    content.Entries = &Entries;
    content.Width = Picture.Width();
    content.Height = Picture.Height();
    content.TileFile = TileFile;
    content.FormColor = TaloPublic::FormColor;
    content.MediaLength = TaloPublic::BrowMediaLength;
    return CacheBody(content);
}

// ---- Painting ----

void TTaloResourceImage::PaintAll(bool storePage) {
    // A pass starts from entry 0; with storePage set, the finished page goes to the cache.
    Painting = true;
    storePage_ = storePage;
    paintIndex_ = 0;
    if (BrowseMode == ListMode) {
        // Each separator fills exactly the row below an entry's text area, which an entry's
        // redraw leaves alone (a drawn line would land a row higher in the flipped painter).
        talo::TBitmapPainter painter(Picture);
        for (int k = 1; k <= Picture.Height() / RowHeight; ++k)
            painter->fillRect(
                QRect(QPoint(4, k * RowHeight), QPoint(Picture.Width() - 10, k * RowHeight)),
                ToQColor(SeparatorColor));
    }
    if (!Stepwise) {
        FinishPainting();
        return;
    }
    // The generation taken here makes the queued step do nothing once Reload or ShowListing has
    // started a new pass.
    const unsigned generation = generation_;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == generation_) PaintNext();
    });
}

// Paints one entry per call. In list mode a file that no longer exists is skipped, while in
// thumbnails its frame and name are still drawn; PaintedEntries counts only existing files.
void TTaloResourceImage::PaintNext() {
    if (!Painting) return;
    if (paintIndex_ >= int(Entries.size())) {
        // The page is whole once the last thumbnail has come.
        if (Thumbnails.Pending() == 0) EndPainting();
        return;
    }
    const int index = paintIndex_++;
    if (BrowseMode == ListMode) {
        if (FileExists(GetPath(index))) {
            Entries[index].Length =
                TaloPublic::BrowMediaLength ? talo::MediaLengthOf(GetPath(index)) : 0;
            DrawListText(index, StateOf(index));
            ++PaintedEntries;
        }
    } else {
        DrawThumbnail(index);
    }
    update();
    // Without Stepwise, FinishPainting's loop calls this again instead of the timer.
    if (!Stepwise) return;
    const unsigned generation = generation_;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == generation_) PaintNext();
    });
}

// Paints the rest at once: Stepwise is off during the loop, so thumbnails are decoded in place and
// no timer is queued, and it is restored afterwards. The loop stops when a new generation begins.
void TTaloResourceImage::FinishPainting() {
    const unsigned generation = generation_;
    const bool stepwise = Stepwise;
    Stepwise = false;
    Thumbnails.FinishAll();
    while (Painting && generation == generation_)
        PaintNext();
    Stepwise = stepwise;
}

// The hot highlight is removed before the page is stored, so the cached page shows no hover.
void TTaloResourceImage::EndPainting() {
    Painting = false;
    if (!storePage_ || Entries.empty()) return;
    if (HotEntry >= 0) {
        const int hot = HotEntry;
        HotEntry = -1;
        DrawEntry(hot, StateOf(hot));
    }
    Cache.SavePage(Signature(), Body(), Picture);
}

TEntryState TTaloResourceImage::StateOf(int index) const {
    if (index == HotEntry) return esHot;
    return Selection.IsSelected(index) ? esSelected : esNormal;
}

// Cells fill each row from left to right: with 4 columns, index 6 is column 2 of row 1.
QRect TTaloResourceImage::CellRect(int index) const {
    const int column = index % Columns, row = index / Columns;
    return QRect(column * CellWidth, row * CellHeight, CellWidth, CellHeight);
}

// The picture area is a fixed 80 × 60 box, 4 and 6 pixels inside the cell past CellX and CellY.
QRect TTaloResourceImage::PictureBox(int index) const {
    const QRect cell = CellRect(index);
    const int x = cell.x() + CellX, y = cell.y() + CellY;
    return QRect(x + 4, y + 6, 80, 60);
}

// Selection.Draw lands here; an index out of range, or a picture not yet made, is ignored.
void TTaloResourceImage::DrawEntry(int index, TEntryState state) {
    if (index < 0 || index >= int(Entries.size()) || Picture.Empty()) return;
    if (BrowseMode == ListMode)
        DrawListText(index, state);
    else
        DrawCellFrameAndName(index, state);
    update();
}

// The band starts one pixel below the row's top, where PaintAll's separator lies.
void TTaloResourceImage::DrawListText(int index, TEntryState state) {
    const QRect row(0, index * RowHeight + 1, Picture.Width(), RowHeight - 1);
    // Back to the background first, so a state change does not overprint the old text.
    PaintTile(row);
    talo::TBitmapPainter painter(Picture);
    const TTaloFileInfo& entry = Entries[index];
    painter->setFont(talo::TTextFont(talo::TFontSpec::FromHeight("宋体", -14)).Font());
    painter->setPen(ToQColor(NameColor(state, entry.Extension, Mask, TaloPublic::HeighLightColor,
                                       TaloPublic::SelectedColor)));
    // The name leaves 95 pixels at the right for the play length, which is right-aligned 15 pixels
    // from the edge.
    const QRect text(4, index * RowHeight + 3, Picture.Width() - 95 - 4, 14);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                      Shown(WithoutStripExtension(entry.Name)));
    if (entry.Length != 0)
        painter->drawText(QRect(0, text.y(), Picture.Width() - 15, 14),
                          Qt::AlignRight | Qt::AlignVCenter,
                          Q(TaloPublic::FormatTime(entry.Length)));
}

// Only the name band, 13 pixels high and 18 above the cell's bottom, is repainted. The frame's
// transparent pixels let the thumbnail beneath show through.
void TTaloResourceImage::DrawCellFrameAndName(int index, TEntryState state) {
    const QRect cell = CellRect(index);
    const QRect nameBox(cell.left() + 6, cell.bottom() + 1 - 18, cell.width() - 12, 13);
    PaintTile(nameBox); // the name of the state before must not show through
    talo::TBitmapPainter painter(Picture);
    // Frame 0 is normal, 1 hot and 2 selected; a frame that did not load is not drawn.
    const QImage& frame = CellFrames[state == esHot ? 1 : state == esSelected ? 2 : 0];
    if (!frame.isNull()) painter->drawImage(cell.topLeft(), frame);
    const TTaloFileInfo& entry = Entries[index];
    painter->setFont(talo::TTextFont(talo::TFontSpec::FromHeight("宋体", -12)).Font());
    painter->setPen(ToQColor(NameColor(state, entry.Extension, Mask, TaloPublic::HeighLightColor,
                                       TaloPublic::SelectedColor)));
    // A name wider than its box starts at the box's left and is cut at its end only.
    const QString name = Shown(WithoutStripExtension(talo::ExtractFileName(entry.Name)));
    const bool fits = painter->fontMetrics().horizontalAdvance(name) <= nameBox.width();
    painter->drawText(nameBox, (fits ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter, name);
}

// The five icons are loaded on first use; a missing icon file stays null and yields no picture.
// Every extension apart from the four named ones (with ".WAVE" counted as ".WAV") uses "Non.bmp".
const QImage* TTaloResourceImage::IconFor(const std::string& upperExt) {
    if (!iconsLoaded_) {
        iconsLoaded_ = true;
        const char* names[] = {"Mp3.bmp", "Wav.bmp", "MpA.bmp", "Vok.bmp", "Non.bmp"};
        for (int i = 0; i < 5; ++i) {
            const std::string file = talo::FindExistingFile(
                ZonFiles::AddBackslash(TaloPublic::IconDirectory) + names[i]);
            if (!file.empty()) icons_[i] = QImage(Q(file));
        }
    }
    int i = 4;
    if (upperExt == ".MP3")
        i = 0;
    else if (upperExt == ".WAV" || upperExt == ".WAVE")
        i = 1;
    else if (upperExt == ".MPA")
        i = 2;
    else if (upperExt == ".VOK")
        i = 3;
    return icons_[i].isNull() ? nullptr : &icons_[i];
}

// Extensions IsDecodedThumbnail takes go to the thumbnail decoder, which runs at once when not
// stepwise and is queued otherwise; strip files get a player drawing into the box; anything else
// gets its icon.
void TTaloResourceImage::DrawThumbnail(int index) {
    DrawCellFrameAndName(index, StateOf(index));
    const std::string path = GetPath(index);
    if (!FileExists(path)) return;
    ++PaintedEntries;
    const std::string ext = talo::AsciiUpper(Entries[index].Extension);
    const QRect box = PictureBox(index);
    if (IsDecodedThumbnail(ext)) {
        TThumbnailJob job{path, ext, box.size()};
        if (!Stepwise) {
            DrawThumbnailPicture(index, Thumbnails.Decoder(std::move(job), {}));
            return;
        }
        // A form-colour placeholder stands in the box until ThumbnailReady paints over it.
        talo::TBitmapPainter(Picture)->fillRect(box, ToQColor(TaloPublic::FormColor));
        Thumbnails.Request(index, std::move(job));
        return;
    }
    talo::TBitmap picture;
    if (IsStripFile(ext)) {
        auto player = std::make_unique<TTaloExchanging>(
            &Picture, ZonFiles::TRect{box.left(), box.top(), box.right() + 1, box.bottom() + 1});
        // A strip that does not load gets no player, and its box stays as it was painted.
        if (player->LoadFromFile(path)) {
            player->ShowNextFrame();
            Players.emplace_back(index, std::move(player));
        }
        return;
    } else if (const QImage* icon = IconFor(ext)) {
        picture = talo::TBitmap::FromImage(*icon);
    }
    DrawThumbnailPicture(index, picture);
}

// FitRect places the picture inside the box by its size; TRect's right and bottom are exclusive,
// hence the +1 on QRect's inclusive edges.
void TTaloResourceImage::DrawThumbnailPicture(int index, const talo::TBitmap& picture) {
    if (picture.Empty()) return;
    const QRect box = PictureBox(index);
    const ZonFiles::TRect fitted =
        ZonGraphic::FitRect({box.left(), box.top(), box.right() + 1, box.bottom() + 1},
                            {0, 0, picture.Width(), picture.Height()});
    talo::StretchDraw(Picture, QRect(fitted.Left, fitted.Top, fitted.Width(), fitted.Height()),
                      picture, QRect(0, 0, picture.Width(), picture.Height()));
}

void TTaloResourceImage::ThumbnailReady(int index, const talo::TBitmap& picture) {
    // Results for an index past the entries, or that arrive in list mode, are ignored.
    if (index < 0 || index >= int(Entries.size()) || BrowseMode != ThumbnailMode) return;
    // The cell as it was before the placeholder, then the picture over it.
    const QRect box = PictureBox(index);
    // Boxes that ReplaceFile filled with the form colour return to it, and all others to the tile.
    if (std::find(onFormColor_.begin(), onFormColor_.end(), index) != onFormColor_.end())
        talo::TBitmapPainter(Picture)->fillRect(box, ToQColor(TaloPublic::FormColor));
    else
        PaintTile(box);
    DrawCellFrameAndName(index, StateOf(index));
    DrawThumbnailPicture(index, picture);
    update();
    // When this was the last pending thumbnail and every entry has been stepped, the pass ends and
    // the page may be stored.
    if (Painting && paintIndex_ >= int(Entries.size()) && Thumbnails.Pending() == 0) EndPainting();
}

void TTaloResourceImage::ReplaceFile(int index, const std::string& file, int32_t size,
                                     int32_t time) {
    if (index < 0 || index >= int(Entries.size())) return;
    // A file inside Folder is stored by its name relative to Folder; size and time are stored as
    // given, and MouseDown passes 0 for both.
    std::string name = file;
    // Only a leading folder is cut off, never the same text further inside the name.
    const std::string folder = ZonFiles::AddBackslash(Folder);
    if (!Folder.empty() && name.compare(0, folder.size(), folder) == 0)
        name = name.substr(folder.size());
    Entries[index] = {name, talo::ExtractFileExt(name), time, size, 0};
    // The box is filled with the form colour and the index remembered, so that a later
    // ThumbnailReady restores that colour and not the tile.
    if (BrowseMode == ThumbnailMode) {
        talo::TBitmapPainter painter(Picture);
        painter->fillRect(PictureBox(index), ToQColor(TaloPublic::FormColor));
        onFormColor_.push_back(index);
    }
    if (BrowseMode == ThumbnailMode)
        DrawThumbnail(index);
    else
        DrawListText(index, StateOf(index));
    update();
}

void TTaloResourceImage::AnimateCells() {
    if (!Showing || Players.empty()) return;
    // Only players whose box overlaps the visible band, from the scroll offset down one panel
    // height, advance a frame.
    const int top = ScrollOffset(), bottom = top + ParentPanel->height();
    for (auto& [index, player] : Players) {
        const QRect box = PictureBox(index);
        if (box.bottom() >= top && box.top() < bottom) player->ShowNextFrame();
    }
    update();
}

// ---- Mouse and scrolling ----

int TTaloResourceImage::EntryAt(int x, int y) const {
    // In thumbnails a point past the last column or row snaps to it, and -1 means past the last
    // entry: with 4 columns and 10 entries, row 2, column 3 is index 11, which gives -1.
    const int n = int(Entries.size());
    if (n == 0 || x < 0 || y < 0) return -1;
    int index;
    if (BrowseMode == ListMode) {
        index = y / RowHeight;
    } else {
        const int column = std::min(x / CellWidth, Columns - 1);
        const int row = std::min(y / CellHeight, std::max(0, Rows - 1));
        index = row * Columns + column;
    }
    return index < n ? index : -1;
}

// With panel 100 and content 500, offset 450 is held to 400, the picture moves up by 400 and the
// thumb goes to the bottom.
void TTaloResourceImage::ScrollTo(int offset) {
    const int panel = ParentPanel->height();
    const int a = ClampOffset(offset, panel, contentHeight_);
    move(0, -a);
    ScrollThumb->move(ScrollThumb->x(),
                      ThumbTopOf(a, panel, ScrollThumb->height(), contentHeight_));
}

void TTaloResourceImage::PreviewEntry(int index) {
    const std::string path = GetPath(index);
    // The same file as the last preview is not previewed again.
    if (!path.empty() && path != LastPreviewed) PreviewFile(path);
}

void TTaloResourceImage::PreviewFile(const std::string& path) {
    LastPreviewed = path;
    if (!PreviewPicture) return;
    // The answer may come later: QPointer drops it when the browser is gone, and the path check
    // drops an answer for an earlier file.
    PreviewPicture(path, [browser = QPointer(this), path](ZonGraphic::TPictureSize size) {
        if (!browser || browser->LastPreviewed != path) return;
        browser->PreviewSize = size;
        if (browser->OnPreviewed) browser->OnPreviewed();
    });
}

void TTaloResourceImage::Drag() {
    if (!Selection.Paths.empty() && StartDrag) StartDrag(Selection.Paths);
}

void TTaloResourceImage::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers keys, int x,
                                   int y) {
    // Any press on an entry previews it. A right press opens a picture of a real folder in the
    // editor. In single-select a left press selects only this entry and starts a drag. In
    // multi-select, Shift starts a range here, Control toggles, Alt extends from the anchor, a
    // press on a selected entry waits for a move or a release, and any other press selects only
    // this entry and drags.
    const int index = EntryAt(x, y);
    if (index < 0) return;
    PreviewEntry(index);
    if (button == Qt::RightButton) {
        if (!IsFolder(Folder) || talo::MediaKindOf(GetPath(index)) != talo::mkPicture ||
            !EditPicture)
            return;
        const std::string saved = EditPicture(GetPath(index));
        if (saved.empty()) return;
        if (ShowsFolder) {
            // The editor may have saved a new file beside the picture (a BMP beside a JPEG):
            // the folder is listed again, so both show as what they are and the stored page
            // follows; the view stays where it was scrolled to.
            const int offset = ScrollOffset();
            Refresh();
            ScrollTo(offset);
        } else {
            // A given list is not read again, so the saved file takes this entry's place.
            ReplaceFile(index, saved, 0, 0);
        }
        PreviewFile(saved);
        if (OnDblClick) OnDblClick();
        return;
    }
    if (!MultiSelect) {
        Selection.Clear();
        Selection.Select(index);
        HotEntry = -1;
        Drag();
        return;
    }
    if (keys & Qt::ShiftModifier) {
        RangeMode = true;
        Selection.SetAnchor(index);
    } else if (keys & Qt::ControlModifier) {
        Selection.Toggle(index);
    } else if (keys & Qt::AltModifier) {
        if (Selection.Anchor >= 0) Selection.ExtendTo(index);
    } else if (Selection.IsSelected(index)) {
        // The selection stays, so a move drags all of it; a release without a move selects
        // this entry alone, as a plain click does.
        pressedSelected_ = index;
        pressPoint_ = QPoint(x, y);
    } else {
        Selection.SelectOnly(index);
        Drag();
    }
}

void TTaloResourceImage::MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers keys, int x,
                                   int y) {
    // A press on a selected entry turns into a drag only after the platform's drag distance;
    // releasing the button before that cancels it.
    if (pressedSelected_ >= 0) {
        if (!(buttons & Qt::LeftButton)) {
            pressedSelected_ = -1;
        } else {
            if ((QPoint(x, y) - pressPoint_).manhattanLength() < QApplication::startDragDistance())
                return; // a hand's tremble is not a drag yet
            pressedSelected_ = -1;
            Drag();
            return;
        }
    }
    if (RangeMode) {
        // Follow the mouse above or below the visible part.
        const int visibleY = y - ScrollOffset();
        // Scrolls one row per move, and only while the mouse is above or below the visible band.
        if (visibleY < 0)
            ScrollTo(ScrollOffset() - RowHeight);
        else if (visibleY > ParentPanel->height())
            ScrollTo(ScrollOffset() + RowHeight);
        const int index = EntryAt(x, y);
        if (index >= 0) Selection.ExtendTo(index);
        return;
    }
    // Hover: the old hot entry is redrawn in its own state, then an unselected entry under the
    // mouse becomes hot; moving with the left button over a selected entry drags the selection
    // unless Shift or Control is held.
    const int index = EntryAt(x, y);
    if (index == HotEntry) return;
    if (HotEntry >= 0) {
        const int old = HotEntry;
        HotEntry = -1;
        DrawEntry(old, StateOf(old));
    }
    if (index < 0) return;
    if (!Selection.IsSelected(index)) {
        HotEntry = index;
        DrawEntry(index, esHot);
    } else if (!(keys & (Qt::ShiftModifier | Qt::ControlModifier)) && (buttons & Qt::LeftButton)) {
        Drag();
    }
}

void TTaloResourceImage::MouseUp(Qt::MouseButton, int, int) {
    // Ends a range drag; a press on a selected entry that never moved now selects only that entry,
    // once its index is checked against the current entries.
    RangeMode = false;
    if (pressedSelected_ >= 0) {
        const int index = pressedSelected_;
        pressedSelected_ = -1;
        if (index < int(Entries.size())) Selection.SelectOnly(index);
    }
    if (OnClick) OnClick();
}

void TTaloResourceImage::mouseDoubleClickEvent(QMouseEvent*) {
    if (OnDblClick) OnDblClick();
}

void TTaloResourceImage::SetCurrentEntry(int index) {
    // The hot highlight goes first; the selection is left alone when this entry is both the last
    // clicked and still selected.
    if (index < 0 || index >= int(Entries.size())) return;
    if (HotEntry >= 0) {
        const int hot = HotEntry;
        HotEntry = -1;
        DrawEntry(hot, StateOf(hot));
    }
    if (Selection.LastClicked == index && Selection.IsSelected(index)) return;
    Selection.Clear();
    Selection.Select(index);
}

// ---- Drops ----

void TTaloResourceImage::SetDropEvents(TDragOverEvent over, TDragDropEvent drop) {
    // Drops are accepted only when both handlers are set.
    onDragOver_ = std::move(over);
    onDragDrop_ = std::move(drop);
    setAcceptDrops(onDragOver_ && onDragDrop_);
}

bool TTaloResourceImage::AcceptsDrag(QDropEvent& event) {
    // The over-handler gets the dragged paths and the point in picture coordinates; mime data
    // without paths is refused.
    const auto files = PathsOfMimeData(event.mimeData());
    const QPoint at = event.position().toPoint();
    return files && onDragOver_ && onDragOver_(event.source(), *files, at.x(), at.y());
}

void TTaloResourceImage::dragEnterEvent(QDragEnterEvent* event) {
    // Entering is always taken, so that every move over the cells is asked about.
    if (PathsOfMimeData(event->mimeData()) && onDragOver_)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TTaloResourceImage::dragMoveEvent(QDragMoveEvent* event) {
    if (AcceptsDrag(*event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TTaloResourceImage::dropEvent(QDropEvent* event) {
    // The drop is checked with the over-handler once more before the drop handler gets the paths.
    if (!AcceptsDrag(*event)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (onDragDrop_) onDragDrop_(event->source(), *PathsOfMimeData(event->mimeData()));
}

void TTaloResourceImage::wheelEvent(QWheelEvent* event) {
    // One notch is 120, and each notch scrolls three rows: a delta of 240 moves six rows up, while
    // a delta under 120 divides to 0.
    ScrollTo(ScrollOffset() - event->angleDelta().y() / 120 * 3 * RowHeight);
}
