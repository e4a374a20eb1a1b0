/*
 * Keeps a timeline's play cursor and its start and end range markers, both as times in ms and as
 * left edges in surface units for their pictures. Every setter clamps its time, recomputes the
 * positions and tells the host through ArmMoved. Mouse handlers drag the cursor or a marker. The
 * range is saved as two integers, and loading sets the program length before the range.
 */
#include "TaloArm.h"

#include "TaloBaseInterface.h"
#include "TaloPublicResources.h"
#include "ZonFiles.h"

#include <algorithm>

using namespace ZonFiles;
using TaloPublic::MsToUnits;
using TaloPublic::UnitsToMs;

TTaloArm::TTaloArm(TTaloArmHost& timeline, int headWidth, int markerWidth)
    : HeadWidth(headWidth), MarkerWidth(markerWidth), timeline_(timeline) {
    SetRangeStart(0);
    SetRangeEnd(UnitsToMs(timeline_.SurfaceWidth()));
    SetCursorTime(0);
}

void TTaloArm::SetCursorPx(int px) {
    if (px == CursorPx) return;
    // For example, with a surface 500 units wide, 620 becomes 500 and -3 becomes 0.
    CursorPx = std::clamp(px, 0, std::max(0, timeline_.SurfaceWidth()));
    HeadLeft = CursorPx - HeadWidth / 2 - 1;
    LineLeft = CursorPx - LineWidth / 2;
    timeline_.ArmMoved();
    timeline_.EnsureVisible(CursorPx, CursorMargin);
}

void TTaloArm::SetCursorTime(int ms) {
    // The time is held to the range before being converted to units.
    CursorTime = std::min(std::max(ms, RangeStart), RangeEnd);
    SetCursorPx(MsToUnits(CursorTime));
}

void TTaloArm::SetRangeStart(int ms) {
    // The start is held within 0 to RangeEnd, so it can never pass the end.
    RangeStart = std::clamp(ms, 0, std::max(0, RangeEnd));
    StartMarkerLeft = MsToUnits(RangeStart) - MarkerWidth / 2;
    RangeChanged = false;
    KeepCursorInRange();
    timeline_.ArmMoved();
}

void TTaloArm::SetRangeEnd(int ms) {
    // The end is held to the program length but never below the start.
    RangeEnd = std::max(std::min(ms, timeline_.ProgramLength()), RangeStart);
    EndMarkerLeft = MsToUnits(RangeEnd) - MarkerWidth / 2;
    RangeChanged = false;
    KeepCursorInRange();
    timeline_.ArmMoved();
}

void TTaloArm::SetPictureWidths(int headWidth, int markerWidth) {
    HeadWidth = headWidth;
    MarkerWidth = markerWidth;
    HeadLeft = CursorPx - HeadWidth / 2 - 1;
    StartMarkerLeft = MsToUnits(RangeStart) - MarkerWidth / 2;
    EndMarkerLeft = MsToUnits(RangeEnd) - MarkerWidth / 2;
    timeline_.ArmMoved();
}

void TTaloArm::KeepCursorInRange() {
    if (CursorTime < RangeStart || CursorTime > RangeEnd) SetCursorTime(CursorTime);
}

void TTaloArm::Reset() {
    // Zeroing the end first lets SetRangeStart(0) clamp against 0 and not against the old end.
    RangeEnd = 0;
    SetRangeStart(0);
    SetRangeEnd(0);
    SetCursorTime(0);
    RangeChanged = false;
    EndSetByUser = false;
    Dragging = false;
}

void TTaloArm::SaveToStream(TStream& stream) {
    WriteInteger(stream, RangeStart);
    WriteInteger(stream, RangeEnd);
    RangeChanged = false;
}

bool TTaloArm::ReadRange(TStream& stream, int32_t& start, int32_t& end) {
    const int32_t readStart = ReadInteger(stream);
    const int32_t readEnd = ReadInteger(stream);
    // On a read failure, start and end are left as they were.
    if (!stream.ok()) return false;
    // Held to what the timeline can show, as the items' times are.
    start = HeldProgramTime(readStart);
    end = HeldProgramTime(readEnd);
    return true;
}

void TTaloArm::ApplyRange(int32_t start, int32_t end) {
    timeline_.SetProgramLength(end);
    // Zeroing the start keeps an old, larger start from holding up the new end; the new start is
    // then clamped to that end.
    RangeStart = 0;
    SetRangeEnd(end);
    SetRangeStart(start);
    SetCursorTime(0);
    RangeChanged = false;
    EndSetByUser = false;
}

bool TTaloArm::LoadFromStream(TStream& stream) {
    int32_t start = 0, end = 0;
    if (!ReadRange(stream, start, end)) return false;
    ApplyRange(start, end);
    return true;
}

// ---- Dragging ----

void TTaloArm::MouseDown(TControl, int x) {
    PressX = x;
    Dragging = true;
}

void TTaloArm::DragCursor(int x) {
    // For example, a cursor at 100 units pressed at x 5 and moved to x 8 goes to 103 units,
    // converted to ms and clamped to the range.
    SetCursorTime(UnitsToMs(x + CursorPx - PressX));
    timeline_.ShowTime(CursorTime);
}

void TTaloArm::MouseMove(TControl control, int x) {
    if (!Dragging || x == PressX) return;
    switch (control) {
    case ctLine:
    case ctHead:
        DragCursor(x);
        break;
    case ctStartMarker:
        // The marker moves under the mouse, so each step adds only the newest offset.
        SetRangeStart(RangeStart + UnitsToMs(x - PressX));
        timeline_.EnsureVisible(StartMarkerLeft + MarkerWidth / 2, MarkerMargin);
        timeline_.ShowTime(RangeStart);
        RangeChanged = true;
        break;
    case ctEndMarker:
        SetRangeEnd(RangeEnd + UnitsToMs(x - PressX));
        timeline_.EnsureVisible(EndMarkerLeft + MarkerWidth / 2, MarkerMargin);
        timeline_.ShowTime(RangeEnd);
        RangeChanged = true;
        EndSetByUser = true;
        break;
    }
}

void TTaloArm::MouseUp(TControl control, int x) {
    // The last offset is applied on release, so the cursor ends where the mouse was let go.
    if (Dragging && (control == ctLine || control == ctHead) && x != PressX) DragCursor(x);
    Dragging = false;
}
