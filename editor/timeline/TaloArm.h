// TTaloArm: the timeline's play cursor and play range. It keeps the cursor time and the range
// within each other and within the program, follows drags of the cursor line, its head and the
// two range markers, and stores the range in the project file. The controls themselves belong
// to the timeline's widgets, which the arm moves through its host.
#pragma once

#include "ZonStream.h"

#include <cstdint>

// What the arm asks of the timeline that owns it.
class TTaloArmHost {
public:
    virtual ~TTaloArmHost() = default;
    // The program's length in ms: the surface width in ms.
    virtual int ProgramLength() const = 0;
    // Widens (or narrows) the program to `ms`, never below one visible width.
    virtual void SetProgramLength(int ms) = 0;
    // Width of the timeline's surface, px.
    virtual int SurfaceWidth() const = 0;
    // Scrolls so that surface x is at least `margin` px inside the visible part.
    virtual void EnsureVisible(int x, int margin) = 0;
    // A cursor or marker moved: the controls take their new places.
    virtual void ArmMoved() {}
    // The LED counter shows a time being dragged.
    virtual void ShowTime(int ms) {}
};

class TTaloArm {
public:
    // The four controls of the arm; mouse events name the one pressed.
    enum TControl { ctLine, ctHead, ctStartMarker, ctEndMarker };

    static constexpr int LineWidth = 3;
    // How far inside the visible part a dragged cursor and marker are kept, px.
    static constexpr int CursorMargin = 50, MarkerMargin = 10;

    // The range is the whole surface and the cursor at 0. The widths are those of the head and
    // marker pictures.
    TTaloArm(TTaloArmHost& timeline, int headWidth = 40, int markerWidth = 40);

    int32_t CursorTime = 0;
    int32_t CursorPx = -1; // -1 until placed
    int32_t RangeStart = 0;
    int32_t RangeEnd = 0;
    int32_t PressX = 0;
    bool Dragging = false;
    bool RangeChanged = false; // the user moved a marker since the range was last set or saved
    bool EndSetByUser = false; // the user moved the end marker

    // Left edges of the controls on the surface, px.
    int HeadLeft = 0, LineLeft = 0, StartMarkerLeft = 0, EndMarkerLeft = 0;
    int HeadWidth, MarkerWidth;

    void SetCursorPx(int px);
    // Within RangeStart..RangeEnd (the end wins when they cross).
    void SetCursorTime(int ms);
    // Within 0..RangeEnd; the cursor is kept inside the range.
    void SetRangeStart(int ms);
    // Within RangeStart..the program's length; the cursor is kept inside the range.
    void SetRangeEnd(int ms);
    // The head's and the markers' picture widths; the controls are placed again.
    void SetPictureWidths(int headWidth, int markerWidth);
    // An empty program: cursor and range at 0, no user changes.
    void Reset();

    void SaveToStream(ZonFiles::TStream& stream);
    // Reads the range; false (nothing read is applied) on a short stream.
    static bool ReadRange(ZonFiles::TStream& stream, int32_t& start, int32_t& end);
    // Takes over a range read from a project: the program is widened to its end first, so the
    // end read is the end set; then the end and the start are set (in that order, so the start
    // is not held below the previous end) and the cursor goes to the start.
    void ApplyRange(int32_t start, int32_t end);
    bool LoadFromStream(ZonFiles::TStream& stream);

    void MouseDown(TControl control, int x);
    void MouseMove(TControl control, int x);
    void MouseUp(TControl control, int x);

private:
    void KeepCursorInRange();
    void DragCursor(int x);

    TTaloArmHost& timeline_;
};
