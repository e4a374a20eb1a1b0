/*
 * Tests the timeline arm's range markers, cursor and cursor line through mouse calls and direct
 * setters, and its range load and save. The arm works against a host that stands in for a
 * timeline. The host keeps the program at least 80000 ms long and gives the surface width through
 * MsToUnits. It also records the last time shown and the last x it was asked to scroll to, so
 * tests can check what the arm asked of it. A drag is always MouseDown, MouseMove, MouseUp on one
 * control. The saved range is two 32-bit integers, start then end.
 */
#include "TaloArm.h"

#include "TaloPublic.h"
#include "TaloPublicResources.h"
#include "TestBytes.h"
#include "ZonFiles.h"

#include <gtest/gtest.h>

using TaloPublic::MsToUnits;
using TaloPublic::UnitsToMs;

namespace {

// A timeline of one 800 px screen plus the program, at 10 px a second.
class TArmHost : public TTaloArmHost {
public:
    // With RulerUnit 1 the tests' numbers give 100 ms a pixel: 80000 ms is an 800 px surface, and
    // 15000 ms is x 150.
    TArmHost() { TaloPublic::RulerUnit = 1; }
    int Length = 80000; // ms
    int Shown = -1;
    int EnsuredX = -1;
    int ProgramLength() const override { return Length; }
    // The length never falls below 80000 ms. A longer loaded range widens it, as the 200000 ms
    // load further down shows.
    void SetProgramLength(int ms) override { Length = std::max(ms, 80000); }
    int SurfaceWidth() const override { return MsToUnits(Length); }
    void EnsureVisible(int x, int) override { EnsuredX = x; }
    void ShowTime(int ms) override { Shown = ms; }
};

struct Arm : ::testing::Test {
    TArmHost host;
    TTaloArm arm{host};

    // The press is at x 20 and the release at 20 + px, so the offset is px: 500 px is 50 s.
    void DragMarker(TTaloArm::TControl control, int px) {
        arm.MouseDown(control, 20);
        arm.MouseMove(control, 20 + px);
        arm.MouseUp(control, 20 + px);
    }
};

TEST_F(Arm, StartsWithTheWholeSurfaceAndTheCursorAtZero) {
    EXPECT_EQ(arm.RangeStart, 0);
    EXPECT_EQ(arm.RangeEnd, 80000);
    EXPECT_EQ(arm.CursorTime, 0);
    EXPECT_EQ(arm.CursorPx, 0);
    EXPECT_EQ(arm.HeadLeft, -21);
    EXPECT_EQ(arm.LineLeft, -1);
    EXPECT_EQ(arm.EndMarkerLeft, 800 - 20);
}

TEST_F(Arm, CursorStaysInsideTheRange) {
    arm.SetRangeEnd(50000);
    arm.SetRangeStart(10000);
    const struct {
        int asked, expected;
    } cases[] = {
        {-5, 10000}, {9999, 10000}, {20000, 20000}, {50000, 50000}, {50001, 50000}, {90000, 50000},
    };
    // Every case is held inside [10000, 50000] and CursorPx follows, e.g. 90000 becomes 50000,
    // which is 500 px.
    for (const auto& c : cases) {
        arm.SetCursorTime(c.asked);
        EXPECT_EQ(arm.CursorTime, c.expected) << c.asked;
        EXPECT_EQ(arm.CursorPx, MsToUnits(c.expected)) << c.asked;
    }
}

TEST_F(Arm, MarkersStopAtEachOtherAndTakeTheCursorAlong) {
    arm.SetRangeEnd(30000);
    arm.SetRangeStart(10000);
    arm.SetCursorTime(20000);
    // 10000 + 50 s would be 60000, but the start stops at the end, 30000. The cursor at 20000 is
    // pushed along to 30000, and the host is shown that time.
    DragMarker(TTaloArm::ctStartMarker, 500); // 50 s to the right
    EXPECT_EQ(arm.RangeStart, 30000);
    EXPECT_EQ(arm.RangeEnd, 30000);
    EXPECT_EQ(arm.CursorTime, 30000);
    EXPECT_TRUE(arm.RangeChanged);
    EXPECT_EQ(host.Shown, 30000);

    arm.SetRangeStart(20000);
    arm.SetRangeEnd(60000);
    // 60000 − 70 s would be −10000; the end stops at the start, 20000, and the cursor is held
    // there too.
    DragMarker(TTaloArm::ctEndMarker, -700);
    EXPECT_EQ(arm.RangeEnd, 20000);
    EXPECT_EQ(arm.CursorTime, 20000);
    EXPECT_TRUE(arm.EndSetByUser);
}

TEST_F(Arm, EndMarkerGoesUpToTheEndOfTheSurface) {
    arm.SetRangeEnd(10000);
    // 5000 px is 500 s past 10000; the end is held to the program length, 80000.
    DragMarker(TTaloArm::ctEndMarker, 5000);
    EXPECT_EQ(arm.RangeEnd, host.Length);
}

TEST_F(Arm, EachMarkerStepAddsOnlyTheNewestOffset) {
    arm.SetRangeEnd(30000);
    arm.MouseDown(TTaloArm::ctEndMarker, 20);
    // x is taken relative to the marker, which follows the mouse. So 30 is +10 px (31000), 20 is
    // then no move, and 15 is −5 px (30500).
    arm.MouseMove(TTaloArm::ctEndMarker, 30); // +1 s; the marker moves under the mouse
    arm.MouseMove(TTaloArm::ctEndMarker, 20); // the mouse held still over the moved marker
    arm.MouseMove(TTaloArm::ctEndMarker, 15); // -0.5 s
    arm.MouseUp(TTaloArm::ctEndMarker, 20);
    EXPECT_EQ(arm.RangeEnd, 30500);
    // With no button down, a move changes nothing.
    arm.MouseMove(TTaloArm::ctEndMarker, 60); // released: nothing
    EXPECT_EQ(arm.RangeEnd, 30500);
}

TEST_F(Arm, DraggingTheLineMovesTheCursorAndShowsItsTime) {
    arm.SetCursorTime(10000);
    arm.MouseDown(TTaloArm::ctLine, 1);
    // 50 px is 5 s, so 10000 becomes 15000. The host is asked to show x 150, and the range flag
    // stays clear because only the cursor moved.
    arm.MouseMove(TTaloArm::ctLine, 51);
    EXPECT_EQ(arm.CursorTime, 15000);
    EXPECT_EQ(host.Shown, 15000);
    EXPECT_EQ(host.EnsuredX, 150);
    EXPECT_FALSE(arm.RangeChanged);
}

TEST_F(Arm, ProgramSetRangeClearsTheUsersChange) {
    DragMarker(TTaloArm::ctStartMarker, 30);
    ASSERT_TRUE(arm.RangeChanged);
    // A range set by the program, not the mouse, clears the user-change flag.
    arm.SetRangeStart(1000);
    EXPECT_FALSE(arm.RangeChanged);
}

TEST_F(Arm, RangeIsTwoIntegers) {
    arm.SetRangeEnd(45000);
    arm.SetRangeStart(7000);
    ZonFiles::TMemoryStream stream;
    arm.SaveToStream(stream);
    EXPECT_EQ(stream.Bytes(), testbytes::TBytes().I32(7000).I32(45000).Bytes());
}

TEST_F(Arm, LoadedRangeKeepsItsStartAfterAReset) {
    // The range of a previous program; the reset of a new one must not hold the start read
    // below anything left from it.
    arm.SetRangeEnd(5000);
    arm.SetRangeStart(3000);
    // Reset leaves both ends at 0. The load below must still keep its start, not clamp it against
    // this empty range.
    arm.Reset();
    EXPECT_EQ(arm.RangeStart, 0);
    EXPECT_EQ(arm.RangeEnd, 0);

    ZonFiles::TMemoryStream stream;
    ZonFiles::WriteInteger(stream, 12000);
    // 200000 is past the 80000 ms program. The host is widened first, so the end is kept, and the
    // cursor is put at the loaded start.
    ZonFiles::WriteInteger(stream, 200000); // beyond the program: it is widened first
    stream.Seek(0);
    ASSERT_TRUE(arm.LoadFromStream(stream));
    EXPECT_EQ(host.Length, 200000);
    EXPECT_EQ(arm.RangeStart, 12000);
    EXPECT_EQ(arm.RangeEnd, 200000);
    EXPECT_EQ(arm.CursorTime, 12000);
    EXPECT_FALSE(arm.RangeChanged);
    EXPECT_FALSE(arm.EndSetByUser);
}

TEST_F(Arm, ShortRangeChangesNothing) {
    arm.SetRangeEnd(40000);
    ZonFiles::TMemoryStream stream;
    ZonFiles::WriteInteger(stream, 12000);
    stream.Seek(0);
    // With only one integer in the stream the load fails and the range set before is kept.
    EXPECT_FALSE(arm.LoadFromStream(stream));
    EXPECT_EQ(arm.RangeEnd, 40000);
    EXPECT_EQ(arm.RangeStart, 0);
}

} // namespace
