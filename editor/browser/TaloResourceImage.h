// TTaloBaseImage and TTaloResourceImage: the media browser. The base is an image control on a
// parent panel that keeps a 24-bit picture and tiles the skin picture aligned to the window.
// The browser shows one folder (or a list of files) that an extension mask takes, as a list of
// names or as thumbnails, with a skinned scroll bar; entries are selected with the mouse and
// dragged as CR LF terminated paths; finished thumbnail pages go to the shared page cache.
// Painting runs one entry at a time from the event loop, and any reload stops it; the pictures
// of the thumbnails are decoded beside the window and drawn as they come, over a placeholder.
#pragma once

#include "Bitmap.h"
#include "TaloBrowserCache.h"
#include "TaloBrowserSelection.h"
#include "TaloFileInfo.h"
#include "TaloThumbnails.h"
#include "ZonGraphic.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TTaloExchanging;
class TTaloImage;

class TTaloBaseImage : public QWidget {
public:
    TTaloBaseImage(QWidget* parentPanel, const std::string& tileFile);

    QWidget* ParentPanel;
    talo::TBitmap Picture; // what the control shows, its own size
    int CellWidth = 0, CellHeight = 0, CellX = 0, CellY = 0;
    std::string TileFile;
    bool Showing = false;

    // Tiles the skin picture over the whole picture in window coordinates (so the forms
    // continue one another's pattern), or fills it with FormColor without a tile.
    void PaintTile();
    // The same pattern in one area only.
    void PaintTile(const QRect& area);

    virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers keys, int x, int y) {}
    virtual void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers keys, int x, int y) {}
    virtual void MouseUp(Qt::MouseButton button, int x, int y) {}

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    QImage tile_;
};

class TTaloResourceImage : public TTaloBaseImage {
public:
    static constexpr int ListMode = 1, ThumbnailMode = 2;

    // What the browser asks of the editor: the main window's picture preview (shows a file once
    // it is decoded beside the window, then answers the picture's size through `shown` on the
    // window's thread), the picture editor (answers the saved file, "" when none) and the drag
    // of a payload. Each may be empty.
    using TPreviewShown = std::function<void(ZonGraphic::TPictureSize)>;
    static std::function<void(const std::string& file, TPreviewShown shown)> PreviewPicture;
    static std::function<std::string(const std::string&)> EditPicture;
    std::function<void(const std::string& payload)> StartDrag;

    TTaloResourceImage(QWidget* parentPanel, const std::string& tileFile, const QImage& cellStrip,
                       const QImage& scrollTrack, const QImage& scrollThumb, bool folderNameOnly,
                       bool multiSelect, bool thumbnails, bool sorted, const std::string& folder,
                       const std::string& mask, const std::string& filterLines);
    ~TTaloResourceImage() override;

    void SetDirectory(const std::string& folder);
    void SetDirectoryAndMask(const std::string& folder, const std::string& mask);
    // Shows these files (";"-separated full paths) instead of a folder.
    void SetFileList(const std::string& names);
    // Shows these files instead of a folder, entry i for file i: no mask, no order, no page
    // stored (a list whose cells stand for other entries, as the photo page's).
    void SetFileEntries(const std::vector<std::string>& files);
    void SetBrowseMode(int mode);
    void SetShowing(bool showing);
    std::string GetDirectory() const;
    std::string GetSelectedFiles() const { return Selection.Paths; }
    std::string GetPath(int index) const;
    void ReplaceFile(int index, const std::string& file, int32_t size, int32_t time);
    void AnimateCells();
    void Reload();
    // Lists the folder shown again and reloads when its files (names, times, sizes) differ
    // from the entries shown, so a file added since appears; the page cache is checked against
    // the new listing. Nothing for a list of files.
    void Refresh();

    // Paints the remaining entries at once (tests; painting otherwise runs from the loop).
    void FinishPainting();
    // The entry at a point of the picture; -1 for none.
    int EntryAt(int x, int y) const;
    // Scrolls the content to show it from `offset` pixels down.
    void ScrollTo(int offset);
    int ScrollOffset() const { return -y(); }
    int ContentHeight() const { return contentHeight_; }

    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers keys, int x, int y) override;
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers keys, int x, int y) override;
    void MouseUp(Qt::MouseButton button, int x, int y) override;

    // Events of the owner (the program panel's photo page); OnPreviewed: the file previewed
    // last is on view and PreviewSize is its size.
    std::function<void()> OnClick, OnDblClick, OnPreviewed;
    // Drops onto the browser: the drag's source widget (null from outside the program), the
    // CR LF payload and the point in the browser's picture. Without them nothing is dropped.
    using TDragOverEvent =
        std::function<bool(QObject* source, const std::string& files, int x, int y)>;
    using TDragDropEvent = std::function<void(QObject* source, const std::string& files)>;
    void SetDropEvents(TDragOverEvent over, TDragDropEvent drop);
    // Selects one entry and makes it the current one, with no drag and no preview.
    void SetCurrentEntry(int index);
    // The entry last selected; -1 for none.
    int CurrentEntry() const { return Selection.LastClicked; }

    std::vector<TTaloFileInfo> Entries;
    std::vector<std::pair<int, std::unique_ptr<TTaloExchanging>>> Players; // entry, player
    int BrowseMode = ListMode;
    bool Listing = false, Painting = false;
    std::string Folder;
    std::string Mask; // upper case
    std::string FilterLines;
    int Columns = 1, Rows = 0, RowHeight = TaloBrowser::ListRowHeight;
    bool HasStripFiles = false;
    bool ShowsFolder = false; // the entries are the folder's listing, not a given list
    int HotEntry = -1;
    bool FolderNameOnly, AlbumFlag = false, RangeMode = false, MultiSelect, Sorted;
    TaloBrowser::TTaloBrowserSelection Selection;
    TaloBrowser::TTaloBrowserCache Cache;
    std::string LastPreviewed;
    ZonGraphic::TPictureSize PreviewSize;
    std::array<QImage, 3> CellFrames; // normal, hot, selected
    QWidget* ScrollBar = nullptr;
    TTaloImage *ScrollTrack = nullptr, *ScrollThumb = nullptr;
    // Entries drawn by the last paintings (a cached page draws none).
    int PaintedEntries = 0;
    // Paint from the event loop (false: at once, for tests and tools).
    bool Stepwise = true;
    // Makes the pictures of the thumbnails while the painting goes on.
    TaloBrowser::TThumbnailMaker Thumbnails{
        this, [this](int index, talo::TBitmap picture) { ThumbnailReady(index, picture); }};

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void ListEntries();
    // Shows a listing that is not a folder's: painted, no page stored.
    void ShowListing(TaloBrowser::TListing listing);
    // Whether the drag of this event may drop here; the payload when it may.
    bool AcceptsDrag(QDropEvent& event);
    void Layout();
    void PaintAll(bool storePage);
    void PaintNext();
    void EndPainting();
    void DrawEntry(int index, TaloBrowser::TEntryState state);
    void DrawListText(int index, TaloBrowser::TEntryState state);
    void DrawThumbnail(int index);
    // Draws a thumbnail's picture fitted into its box, once it is made (empty: none).
    void DrawThumbnailPicture(int index, const talo::TBitmap& picture);
    void ThumbnailReady(int index, const talo::TBitmap& picture);
    void DrawCellFrameAndName(int index, TaloBrowser::TEntryState state);
    QRect CellRect(int index) const;
    QRect PictureBox(int index) const;
    const QImage* IconFor(const std::string& upperExt);
    TaloBrowser::TEntryState StateOf(int index) const;
    std::string Signature() const;
    std::string Body() const;
    void ShowScrollBar();
    // Previews the entry's file unless it is the one previewed last.
    void PreviewEntry(int index);
    // Previews `path` in the main preview, even when it was previewed last (it may have changed).
    void PreviewFile(const std::string& path);
    void Drag();

    int contentHeight_ = 0;
    int paintIndex_ = 0;
    // Entries whose picture box lay on FormColor, not on the tile, when their picture was asked
    // for (a replaced entry).
    std::vector<int> onFormColor_;
    unsigned generation_ = 0;
    bool storePage_ = false;
    bool iconsLoaded_ = false;
    std::array<QImage, 5> icons_; // Mp3, Wav, MpA, Vok, other
    int thumbGrabY_ = -1;
    // A plain press on a selected entry, waiting for a move (drag all) or a release (select it).
    int pressedSelected_ = -1;
    QPoint pressPoint_;
    TDragOverEvent onDragOver_;
    TDragDropEvent onDragDrop_;
};
