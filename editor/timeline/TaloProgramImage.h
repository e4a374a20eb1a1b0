// TTaloProgramImage: the program as the user lays it out. It owns the items of the four tracks
// (pictures, videos and transitions; background music; foreground music; decorations), makes
// items of files dropped from the media browser, keeps every track in order after each edit,
// rescales track 1, measures the program, holds the play cursor and range (TTaloArm), lets the
// user set a picture's window in the main preview, and reads and writes the tracks and range of
// a project file. It is model code: the timeline's widgets show it through TTaloTimelineView
// and hand it the user's actions.
#pragma once

#include "ITaloPlayProgram.h"
#include "TaloArm.h"
#include "TaloBaseInterface.h"
#include "TaloPRPhotoList.h"
#include "TaloPhotoWindow.h"
#include "TaloProgramRuler.h"

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TTaloIPhoto;

// What the timeline asks of the widgets that show it. Every call is optional to act on.
class TTaloTimelineView {
public:
    virtual ~TTaloTimelineView() = default;
    // A new item: give it its container on the surface (TTaloIBaseAnimate::SetView).
    virtual void ItemAdded(TTaloIBaseAnimate& item) {}
    // The surface width or the track bands changed: lay the ruler and the surface out again.
    virtual void LayoutChanged() {}
    // The scroll offset changed.
    virtual void Scrolled() {}
    // The cursor or a range marker moved.
    virtual void ArmMoved() {}
    // Keeps the cursor line over the items.
    virtual void BringCursorToFront() {}
    // The LED counter shows a time.
    virtual void ShowTime(int ms) {}
    // The main preview picture and the "保存照片位置" menu item: shown with a picture while a
    // picture or video item is selected, hidden otherwise.
    virtual void ShowPreview(const talo::TBitmap* picture) {}
    // The preview window of the selected picture is being edited: the rubber band to show in
    // preview-picture pixels, or none.
    virtual void ShowRubberBand(const ZonFiles::TRect* band) {}
    virtual void OpenItemDialog(TTaloIBaseAnimate& item, int screenX, int screenY) {}
};

using TTaloTrack = std::vector<std::unique_ptr<TTaloIBaseAnimate>>;

// Type codes of the items in a stream.
enum TItemTypeCode : int16_t { tcPhoto = 1, tcExchange = 2, tcMusic = 3, tcAnimate = 4 };

class TTaloProgramImage : public TTaloItemHost, public TTaloArmHost, public ITaloPlayProgram {
public:
    static constexpr int TrackCount = 4;
    // Default lengths of new items, ms.
    static constexpr int PhotoLength = 10000, ExchangeLength = 8000, AnimateLength = 10000;
    // Least gap between two music clips of one track, ms.
    static constexpr int MusicGap = 1000;
    static constexpr int DefaultScrollBarHeight = 12;

    // `parentWidth` × `parentHeight` is the panel the timeline fills; the scroll bar takes
    // `scrollBarHeight` at its bottom.
    TTaloProgramImage(int parentWidth, int parentHeight,
                      int scrollBarHeight = DefaultScrollBarHeight);
    ~TTaloProgramImage() override;
    TTaloProgramImage(const TTaloProgramImage&) = delete;
    TTaloProgramImage& operator=(const TTaloProgramImage&) = delete;

    // The widgets; null for none. Items made before get their containers at once.
    void SetView(TTaloTimelineView* view);
    TTaloTimelineView* View() const { return view_; }

    // ---- Geometry and scrolling ----
    int ParentWidth, ParentHeight, ScrollBarHeight;
    TTrackGeometry Tracks;
    int SurfaceWidthPx = 0;
    int ProgramLengthMs = 0;
    int ScrollOffset = 0; // the surface's left is minus this

    // Track bands from the parent's size, then the view lays the ruler out.
    void Layout();
    void SetParentSize(int width, int height);
    void SetProgramLength(int ms) override;
    void ScrollTo(int px);
    void EnsureVisible(int x, int margin) override;
    int ProgramLength() const override { return ProgramLengthMs; }
    int SurfaceWidth() const override { return SurfaceWidthPx; }
    int HitTrack(int y) const { return Tracks.HitTrack(y); }

    // ---- Tracks ----
    // Track(0) is track 1. The tracks change only through the operations below, which keep the
    // selected and pending items in step with them.
    const TTaloTrack& Track(int index) const { return tracks_[static_cast<size_t>(index)]; }
    const TTaloTrack& Track1() const { return tracks_[0]; }
    TTaloIBaseAnimate* Selected = nullptr;
    int PickedTrack = 0;
    // An item dropped on the recycle bin, deleted at the next timer tick.
    TTaloIBaseAnimate* PendingDeletion = nullptr;
    std::unique_ptr<TTaloArm> Arm;
    bool Modified = false;

    // ---- Drops from the media browser (x, y on the surface; files "\r\n"-joined) ----
    bool DragOver(int x, int y, const std::string& files) const;
    // Adds what a track takes of the files whose names a project file can hold
    // (KeepStorableFiles).
    void DragDrop(int x, int y, const std::string& files);
    void AddToTrack1(int x, std::string files);
    void AddBackgroundMusic(int x, const std::string& files);
    void AddForegroundMusic(int x, const std::string& files);
    void AddDecoration(int x, int y, const std::string& files);
    // Puts a transition after the item before position `index` of track 1 (or gives that item
    // the file when it is a transition). The transition's end time; 0 (and nothing done) for an
    // index at the front, an empty track or a missing file.
    int InsertTransition(int index, const std::string& file);
    // A transition file dropped onto an item of track 1: the transition goes before it.
    void SetTransitionBefore(TTaloIBaseAnimate* item, const std::string& file);
    // Puts an item made elsewhere at the end of track `track` (1 to 4) as it stands, with its
    // container; the caller orders the track.
    TTaloIBaseAnimate& AppendItem(int track, std::unique_ptr<TTaloIBaseAnimate> item);

    // ---- Order ----
    void PackTrack1() override;
    void OrderTrack2() { OrderMusic(tracks_[1]); }
    void OrderTrack3() { OrderMusic(tracks_[2]); }
    void OrderTrack4();
    // Packs or orders track `track` (1 to 4) the way that track keeps its items; any other
    // number does nothing.
    void OrderTrack(int track);
    void ItemChanged(TTaloIBaseAnimate* item);
    // Rescales the run of track-1 items around `item` for a Shift- or Ctrl-drag of its left
    // (zone 2) or right (zone 3) edge from `downX` to `x`. True when it did.
    bool RescaleTrack1(TTaloIBaseAnimate* item, int zone, int x, int downX);
    // Stable: items with equal starts keep their order.
    static void SortByStart(TTaloTrack& track);

    // ---- Items ----
    void SetSelected(TTaloIBaseAnimate* item);
    // Track (1 to 4) and index of an item; {0, -1} when it is not on the timeline.
    std::pair<int, int> FindItem(const TTaloIBaseAnimate* item) const;
    // Removes and frees a marked item, then orders its track and measures the program.
    void DeleteItem(TTaloIBaseAnimate* item);
    // Marks an item for deletion at the next timer tick (it cannot be freed inside its drag).
    void RecycleItem(TTaloIBaseAnimate* item);
    // The timeline itself dropped on the recycle bin: the picked track is emptied.
    void RecyclePickedTrack();
    void ClearTrack(int track);
    void Clear();
    // A mouse down on the timeline's background (surface y).
    void BackgroundMouseDown(int y);
    // Every 100 ms: visible transitions show their next strip frame; a pending deletion is
    // carried out.
    void AnimateTransitions();

    // ---- Program ----
    void Remeasure();
    bool IsModified() const;
    // Every item in start order; equal starts keep track order, then their order in the track.
    std::vector<TTaloIBaseAnimate*> MergeByStart() const override;
    int GetRangeStart() const override { return Arm->RangeStart; }
    int GetRangeEnd() const override { return Arm->RangeEnd; }
    int GetCursorTime() const override { return Arm->CursorTime; }
    void SetCursorTime(int ms) override { Arm->SetCursorTime(ms); }

    // Tracks 1 to 4 and the play range. False (the stream failed) when a track holds more
    // items than a count can store.
    bool SaveToStream(ZonFiles::TStream& stream) const;
    // The program was saved completely: it is no longer modified.
    void MarkSaved();
    // Makes the composed files of pictures that are gone again before a save, so that the
    // project holds every picture (TTaloIPhoto::RestoreComposedFile).
    void RestoreComposedFiles();
    // Reads tracks and range into a fresh program and takes it over only when everything was
    // read: a short or damaged stream (an unknown type code, an item on a track that does not
    // take it, a count beyond the bytes left) leaves the present program as it was. Picture
    // items of another frame size are composed again when `recompose`.
    bool LoadFromStream(ZonFiles::TStream& stream, bool recompose);

    // ---- Source pictures (the program panel's photo page) ----
    // Lists the flying pictures of track 4 (those whose file is a picture) and then the still
    // pictures of track 1, each in track order. Nothing without a list.
    void CollectPhotos(TPRPhotoList* list) const;
    // Writes the changed entries back into their items: a flying picture's file, a still
    // picture's file (recomposed, with a new frame when its orientation changed). An entry
    // without a slot or with an index outside its track is skipped; the pass stops at the first
    // entry whose item is no longer at its index, keeping what it applied before. Each applied
    // entry marks the program modified.
    void ApplyPhotos(const TPRPhotoList* list);

    // ---- Editing a picture's window in the main preview ----
    // Coordinates in the preview control's pixels; the control is `viewWidth` × `viewHeight`.
    void PreviewMouseDown(bool leftButton, int x, int y, int viewWidth, int viewHeight);
    // The cursor to show; without a press it tells the handle under the mouse.
    TWindowHandle PreviewMouseMove(int x, int y, int viewWidth, int viewHeight);
    void PreviewMouseUp();
    // "保存照片位置": the selected picture's window becomes its mask file's window.
    void SavePhotoPositionClick();
    // The picture item whose window the preview edits; null when none.
    TTaloIPhoto* PreviewPhoto() const;

    // ---- What the items ask ----
    void SelectItem(TTaloIBaseAnimate* item, bool repaint) override;
    void OpenItemDialog(TTaloIBaseAnimate* item, int screenX, int screenY) override;
    void ItemEdited(TTaloIBaseAnimate* item) override;
    bool RescaleTrack1(TTaloIBaseAnimate* item, int zone, int x) override;
    void ScrollToShow(int surfaceX) override { EnsureVisible(surfaceX, 10); }
    void ItemPlaced(TTaloIBaseAnimate* item) override;
    TTaloIBaseAnimate* BeginPress(TTaloIBaseAnimate* pressed, TItemButton button, int x,
                                  int y) override;
    TTaloIBaseAnimate* PressedItem(TTaloIBaseAnimate* pressed) const override;
    void EndPress(TTaloIBaseAnimate* pressed, bool clicked) override;
    std::string TipAt(TTaloIBaseAnimate* pressed, int x, int y) const override;
    void InsertTransition(TTaloIBaseAnimate* item, const std::string& file) override {
        SetTransitionBefore(item, file);
    }
    void ShowTime(int ms) override;
    void ShowPreview(const talo::TBitmap& picture) override;
    void ArmMoved() override;

private:
    // A new item of this timeline: it gets its container and becomes the selected item.
    template <class T> std::unique_ptr<T> NewItem();
    // Frees item `index` of `track`, forgetting it as selected or pending.
    void FreeItem(TTaloTrack& track, size_t index);
    void Forget(const TTaloIBaseAnimate* item);
    void OrderMusic(TTaloTrack& track);
    void AddMusic(int trackNumber, int x, const std::string& files);
    void PlaceLoadedItem(int track, TTaloIBaseAnimate& item);
    // The composed pictures of a loaded program take the temporary names counted from 0 in
    // track order, as if the program had been read into an empty editor, and video items keep
    // none, so saving a loaded project again gives the same file.
    void RenameComposedFiles();
    // Fits the track's boxes (FitRooms) and shows its items.
    void ShowTrack(TTaloTrack& track);
    // Gives every item of `track` its room (TTaloIBaseAnimate::SetRoom).
    void FitRooms(TTaloTrack& track);
    // The items a press on `pressed`'s box at surface point (x, y) may take, in the order
    // repeated clicks take them: where items with no pixel of their own lie, those in time
    // order, then the items drawn there; elsewhere `pressed` alone.
    std::vector<TTaloIBaseAnimate*> ItemsAt(TTaloIBaseAnimate* pressed, int x, int y) const;

    std::array<TTaloTrack, TrackCount> tracks_;
    TTaloTimelineView* view_ = nullptr;
    TPhotoWindowEdit crop_;
    // The press going on: begun on `On`'s box at (X, Y), it took `Taken`; a click moves the
    // selection on to the next item lying there when `MovesOn`.
    struct TPress {
        TTaloIBaseAnimate* On = nullptr;
        TTaloIBaseAnimate* Taken = nullptr;
        int X = 0, Y = 0;
        bool MovesOn = false;
    } press_;
};
