// The timeline items: each is the record of one clip of the program (its place in program time,
// its file and its data) and the rules of its small picture on the timeline (place in pixels,
// hit zones, edge drags, dropping files onto it, painting). The base class here holds what every
// item shares; the picture and video, transition, music and decoration items derive from it.
// The model draws into its own bitmap; a widget (TTaloItemWidget) shows that bitmap on the
// timeline's surface and hands it the mouse and drag events. The timeline is reached through
// TTaloItemHost.
#pragma once

#include "Bitmap.h"
#include "TaloMediaKind.h"
#include "ZonFiles.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TTaloIBaseAnimate;

enum class TItemButton { Left, Right, Middle };

// What an item asks of the timeline that owns it.
class TTaloItemHost {
public:
    virtual ~TTaloItemHost() = default;
    // Width of the timeline's surface, px.
    virtual int SurfaceWidth() const = 0;
    // Makes `item` the selected item (highlighting it when `repaint`).
    virtual void SelectItem(TTaloIBaseAnimate* item, bool repaint) = 0;
    // Opens the item's parameter dialog at a screen point.
    virtual void OpenItemDialog(TTaloIBaseAnimate* item, int screenX, int screenY) = 0;
    // An edit of `item` ended: re-order its track and measure the program again.
    virtual void ItemEdited(TTaloIBaseAnimate* item) = 0;
    // Packs the pictures, videos and transitions of track 1 one after another.
    virtual void PackTrack1() = 0;
    // Shift- or Ctrl-drag of an edge (zone 2 or 3) of a track-1 item: rescales track 1 around
    // it; true when it did.
    virtual bool RescaleTrack1(TTaloIBaseAnimate* item, int zone, int x) = 0;
    // Scrolls so that surface x is at least 10 px inside the visible part.
    virtual void ScrollToShow(int surfaceX) = 0;
    // A drag step moved or resized `item`: the boxes of its track are fitted again.
    virtual void ItemPlaced(TTaloIBaseAnimate* item) {}
    // A press with `button` on the box of `pressed` at surface point (x, y) begins: the item it
    // takes, `pressed` or another item lying at that pixel. The press goes on until EndPress.
    virtual TTaloIBaseAnimate* BeginPress(TTaloIBaseAnimate* pressed, TItemButton button, int x,
                                          int y) {
        return pressed;
    }
    // The item the press going on since `pressed` took; null when that item is gone.
    virtual TTaloIBaseAnimate* PressedItem(TTaloIBaseAnimate* pressed) const { return pressed; }
    // The press begun on `pressed` ends; `clicked` when the button came up where it went down.
    virtual void EndPress(TTaloIBaseAnimate* pressed, bool clicked) {}
    // What a tip at surface point (x, y) of `pressed`'s box tells; empty for none.
    virtual std::string TipAt(TTaloIBaseAnimate* pressed, int x, int y) const { return {}; }
    // A transition file dropped onto a picture or video: put it before `item`.
    virtual void InsertTransition(TTaloIBaseAnimate* item, const std::string& file) = 0;
    // The LED counter shows a time (a new start, length or end).
    virtual void ShowTime(int ms) {}
    // The main preview shows a picture (a newly composed one, a video frame being trimmed).
    virtual void ShowPreview(const talo::TBitmap& picture) {}
};

// The container that carries an item on the timeline's surface.
class TTaloItemView {
public:
    virtual ~TTaloItemView() = default;
    // The item's box, size or bitmap changed: take them over and repaint.
    virtual void Refresh() = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void BringToFront() = 0;
    // The model lets go of the view (it is being freed).
    virtual void Detach() = 0;
};

// Hit zones of an item (item coordinates).
enum TItemZone : int {
    zoneNone = 0,
    zoneBody = 1,
    zoneLeft = 2,
    zoneRight = 3,
    zoneTop = 4,
    zoneBottom = 5,
    zoneInFrame = 6,  // video items: the in-point frame
    zoneOutFrame = 7, // video items: the out-point frame or the right edge
};

enum class TItemCursor { Default, HSplit, VSplit, SizeWE };

// Keys and buttons held during a mouse event.
struct TItemShift {
    bool Shift = false;
    bool Ctrl = false;
    bool ButtonHeld = false;
};

// A mouse event in item coordinates, with what the widget knows of the screen.
struct TItemMouse {
    int X = 0, Y = 0;
    TItemShift Shift;
    int ScreenX = 0, ScreenY = 0;
    // The mouse is above the top of the timeline (dragging the item out of it).
    bool AboveTimeline = false;
};

// What a mouse move asks of the widget.
enum class TItemMoveResult { None, StartDragDrop };

// Where a dragged thing comes from.
struct TItemDragSource {
    enum TKind { dsOther, dsBrowser, dsItem };
    TKind Kind = dsOther;
    std::string Files;                 // dsBrowser: full paths, each followed by "\r\n"
    TTaloIBaseAnimate* Item = nullptr; // dsItem
};

// The narrowest box drawn for an item, px. An item whose time is narrower at a coarse ruler unit
// is drawn this wide from its start where no other item's time lies (its room), so that it can
// still be grabbed; it never covers the time of another item.
constexpr int MinItemWidth = 15;
// The room of an item no other item's time limits.
constexpr int32_t UnlimitedRoom = INT32_MAX;
// The shortest item, ms (15 px at the default ruler). It is a time: the ruler unit is only a view
// and changes no item's length.
constexpr int32_t MinItemMs = 1500;
// Program times and item lengths from files, presets and edits are held to this: three hours,
// far above any real program, and small enough that a sum of two stays within 32 bits.
constexpr int32_t MaxProgramMs = 3 * 3600 * 1000;
// The tallest box an item can have on any track, px.
constexpr int32_t MaxItemHeight = 1000;
// `ms` held to [0, MaxProgramMs].
int32_t HeldProgramTime(int64_t ms);
// The composing space of picture items.
constexpr int ComposeWidth = 800, ComposeHeight = 600;

// Told when dropped or chosen files are left out because a project file could not hold their
// names.
inline constexpr const char* UnstorableNamesText = "这些文件的名字不能存入项目文件，没有加入：";

// The files of a "\r\n"-joined list whose names survive a project file, "\r\n"-joined
// (talo::NameSurvivesFileText); when any existing file is left out, the user is told which. A
// file left in would work until the project is saved and then be lost at its next opening. Every
// way of adding a file to the program goes through it.
std::string KeepStorableFiles(const std::string& files);
// Tells, in one message, of the added pictures the picture loader refused (damaged, too large),
// in the item dialogs' words: "不能读取图象文件：" and the names, one a line. Such a picture is
// still added, and would otherwise only show black.
void ReportUnreadablePictures(const std::vector<std::string>& files);

// Whether an item whose file is of `itemKind` takes a dropped file of `droppedKind`.
bool CanReplace(talo::TMediaKind itemKind, talo::TMediaKind droppedKind);

class TTaloIBaseAnimate {
public:
    // `timeline` is the owner; null for an item made by another owner, which is never shown.
    explicit TTaloIBaseAnimate(TTaloItemHost* timeline);
    virtual ~TTaloIBaseAnimate();
    TTaloIBaseAnimate(const TTaloIBaseAnimate&) = delete;
    TTaloIBaseAnimate& operator=(const TTaloIBaseAnimate&) = delete;

    // ---- Fields ----
    // A number no other item of this run had: what lists that outlive an edit keep of an item,
    // since a freed item's address may come back for a new one.
    const uint64_t Identity;
    uint8_t DeletePending = 0;
    TTaloItemHost* Timeline = nullptr;
    std::string Caption;
    std::string FileName;
    int32_t BoxLeft = 0, BoxTop = 0, BoxWidth = MinItemWidth, BoxHeight = MinItemWidth;
    int32_t Margin = 5;
    int32_t LeftHandle = 7, RightHandle = 7, TopHandle = 0, BottomHandle = 0;
    int32_t StartTime = 0, Length = 0, EndTime = 0;
    // How far from BoxLeft the box may reach without covering another item's time, px; the
    // timeline sets it (SetRoom).
    int32_t Room = UnlimitedRoom;
    ZonFiles::TColor Color = 0;
    ZonFiles::TColor NormalColor = 0;
    bool Dirty = true;
    // Selected: drawn in the highlight colour, and at least a pixel wide.
    bool ShownSelected = false;
    int32_t DownX = 0, DownY = 0;
    int32_t DragZone = zoneNone;
    bool Moved = false;
    bool Dragging = false;
    uint8_t CanMoveX = 1, CanMoveY = 0;
    int32_t MinTop = 0, MaxBottom = 0;
    // The item's picture, BoxWidth × BoxHeight, painted by Paint.
    talo::TBitmap Bitmap;
    TItemCursor Cursor = TItemCursor::Default;

    // ---- Operations the classes refine ----
    virtual void Paint();
    // Asked before an edge or body drag step changes the box; may change x. False stops the
    // step.
    virtual bool EdgeDrag(int zone, int& x, int y) { return true; }
    virtual void SetFile(const std::string& path);
    // Whether the picture loader refused the picture last set as the item's file.
    virtual bool PictureRefused() const { return false; }
    virtual void MouseDown(TItemButton button, const TItemMouse& mouse);
    virtual TItemMoveResult MouseMove(const TItemMouse& mouse);
    virtual void MouseUp(const TItemMouse& mouse);
    // Whether a drop from `source` is accepted at (x, y).
    bool DragOver(const TItemDragSource& source, int x, int y);
    void DragDrop(const TItemDragSource& source, int x, int y);
    void Show();
    virtual void SaveToStream(ZonFiles::TStream& stream) const;
    // Reads the item's record. On a short or damaged stream the item is unchanged and the
    // result is false.
    virtual bool LoadFromStream(ZonFiles::TStream& stream);
    int HitTest(int x, int y) const;

    // ---- Place and look ----
    // Times are the item's own; its box follows them at the present ruler scale. SetStart and
    // SetLength keep the exact ms; SetLeft and SetWidth, which come from the mouse, take the
    // time of the pixel.
    void SetStart(int ms);
    void SetLeft(int px);
    void SetTop(int px) { BoxTop = px; }
    // `px` is the width of the item's time, not of its drawn box.
    void SetWidth(int px);
    void SetHeight(int px);
    void SetLength(int ms);
    void SetColor(ZonFiles::TColor color) { Color = color; }
    void Highlight();
    void Unhighlight();
    void SetVerticalBounds(int minTop, int maxBottom);
    void ClearHandles() { LeftHandle = RightHandle = 0; }
    void MarkForDeletion() { DeletePending = 1; }
    void Relayout();
    bool IsHighlighted() const;
    // The width of the item's time at the present scale, px.
    int TimeWidth() const;
    // The box drawn for `ms` at the present scale: the width of that time, or, when it is
    // narrower than MinItemWidth, as much of MinItemWidth as the item's room leaves; while the
    // item is selected, at least a pixel.
    int DrawnWidth(int32_t ms) const;
    // Whether the item has no pixel of its own: its time is shorter than a pixel at the present
    // scale, and another item's time begins in that pixel. It is drawn only while selected.
    bool HasNoPixel() const;
    // The timeline gives the item its room; the box follows.
    void SetRoom(int px);
    // The width of each edge's grab zone: the handle, at most half of a narrow box beside its
    // middle pixel (none at all in a box of two pixels or less).
    int EdgeZoneWidth(int handle) const;

    // ---- Drags ----
    void BeginDrag(int x, int y);
    // One drag step to (x, y); true when the box changed.
    bool DragTo(int x, int y);
    void EndDrag();
    TItemCursor ZoneCursor(int zone) const;

    // The container; the item owns it and frees it with itself.
    void SetView(std::unique_ptr<TTaloItemView> view);
    TTaloItemView* View() const { return view_.get(); }
    // The container is being freed by someone else (its parent): let go without freeing it.
    void ReleaseView() { (void)view_.release(); }

    // The colour sequence that new items take until a file gives them their kind colour; the
    // timeline restarts it when it is built.
    static ZonFiles::TColor NextSequenceColor();
    static void RestartColorSequence();

protected:
    // The stored fields that every item's record begins with.
    struct TBaseRecord {
        int32_t BoxLeft = 0, BoxTop = 0, BoxWidth = 0, BoxHeight = 0;
        int32_t StartTime = 0, EndTime = 0;
        int32_t LeftHandle = 0, RightHandle = 0, TopHandle = 0, BottomHandle = 0;
        uint8_t CanMoveX = 0, CanMoveY = 0;
        std::string Caption, FileName;
        bool Read(ZonFiles::TStream& stream);
    };
    void WriteBaseRecord(ZonFiles::TStream& stream) const;
    // Takes over a record read completely: the file is relinked and the box follows the times
    // at the present scale.
    void ApplyBaseRecord(const TBaseRecord& record);
    // An edge drag's new times, kept as they are (not taken from a pixel); the box follows.
    void SetEdgeTimes(int32_t start, int32_t end);
    // A length an item may have: held to the program's times, at least the shortest item's.
    static int32_t HeldLength(int64_t ms);
    // The base class's mouse move, as every class runs it.
    TItemMoveResult BaseMouseMove(const TItemMouse& mouse);
    // Paints the caption text repeated along the item.
    void PaintCaption();
    void NotifyView();

private:
    std::unique_ptr<TTaloItemView> view_;
};
