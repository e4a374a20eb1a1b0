// Timing lyrics by keyboard on a fake clock: the key actions, the pressed flags against key
// repeat, the title pass, key 0's line, the countdown dots and where timing starts.
#include "TaloOkTiming.h"

#include "OkTestCanvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using Marks = std::vector<TTaloOkMark>;

constexpr int KeyA = 0x41;          // Qt::Key_A
constexpr int KeyShift = 0x1000020; // Qt::Key_Shift
constexpr int KeyF1 = 0x1000030;    // Qt::Key_F1

// A lyric model timed on a clock the test sets.
struct TTimed {
    explicit TTimed(const Lines& lines, int32_t start = 0) : text(lines) {
        paint = timing.Start(lines, start);
    }
    // A key pressed at `down` and released at `up`.
    void Tap(int key, int32_t down, int32_t up) {
        now = down;
        timing.KeyDown(key);
        now = up;
        timing.KeyUp(key);
    }

    Lines text;
    TTaloOkDemoer model;
    int32_t now = 0;
    TTaloOkTiming timing{model, [this] { return now; }};
    TTaloOkTiming::TPaint paint;
};

TEST(OkTiming, KeyToAction) {
    const struct {
        int key;
        int action;
    } cases[] = {
        {'1', 1},  {'2', 2},  {'3', 3}, {'0', 4},  {'5', -5},     {'6', -4},  {'7', -3},
        {'8', -2}, {'9', -1}, {'4', 0}, {KeyA, 0}, {KeyShift, 0}, {KeyF1, 0}, {' ', 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TTaloOkTiming::KeyToAction(c.key), c.action) << c.key;
}

TEST(OkTiming, AHeldKeyMarksOnceDownAndOnceUpWhateverItRepeats) {
    TTimed t({"abcdef"});
    ASSERT_TRUE(t.model.LowerMarks.empty()); // a song of lower lines has no start mark
    t.now = 100;
    t.timing.KeyDown('2');
    EXPECT_TRUE(t.timing.Pressed(TTaloOkTiming::ActionLower));
    // X11's auto-repeat: release and press pairs, both flagged as repeats.
    for (int32_t time : {150, 200, 250}) {
        t.now = time;
        EXPECT_FALSE(t.timing.KeyUp('2', true).Draw);
        EXPECT_FALSE(t.timing.KeyDown('2', true).Draw);
    }
    // A repeat that is not flagged still finds the key down.
    EXPECT_FALSE(t.timing.KeyDown('2').Draw);
    t.now = 300;
    EXPECT_TRUE(t.timing.KeyUp('2').Draw);
    EXPECT_FALSE(t.timing.KeyUp('2').Draw); // a release without a press
    EXPECT_EQ(t.model.LowerMarks, (Marks{{100, 0, 0}, {300, 0, 2}}));
    EXPECT_FALSE(t.timing.Pressed(TTaloOkTiming::ActionLower));
}

TEST(OkTiming, ARepeatSentAsAPlainReleaseAndPressIsIgnored) {
    // Event times of the key events (ms), the player's position at each (ms).
    struct TEvent {
        bool press;
        int key;
        uint64_t eventTime;
        int32_t position;
    };
    const struct {
        const char* name;
        std::vector<TEvent> events;
        Marks marks;
    } cases[] = {
        {"a held key repeating in unflagged pairs",
         {{true, '2', 5000, 100},
          {false, '2', 5660, 760},
          {true, '2', 5661, 761},
          {false, '2', 5700, 800},
          {true, '2', 5700, 800},
          {false, '2', 6000, 1100}},
         {{100, 0, 0}, {1100, 0, 2}}},
        {"the same key tapped again",
         {{true, '2', 5000, 100}, {false, '2', 5100, 200}, {true, '2', 5200, 300}},
         {{100, 0, 0}, {200, 0, 2}, {300, 0, 2}}},
        {"another key right after",
         {{true, '2', 5000, 100}, {false, '2', 5100, 200}, {true, '9', 5101, 201}},
         {{100, 0, 0}, {200, 0, 2}, {201, 0, -1}}},
        {"events without times count at once",
         {{true, '2', 0, 100}, {false, '2', 0, 200}, {true, '2', 0, 200}},
         {{100, 0, 0}, {200, 0, 2}, {200, 0, 2}}},
    };
    for (const auto& c : cases) {
        TTimed t({"abcdef"});
        for (const TEvent& e : c.events) {
            t.now = e.position;
            if (e.press)
                t.timing.KeyPressed(e.key, e.eventTime, false);
            else
                t.timing.KeyReleased(e.key, e.eventTime, false);
        }
        t.now = 5000; // the held release keeps the position it came at
        t.timing.FlushRelease();
        EXPECT_FALSE(t.timing.HoldsRelease()) << c.name;
        EXPECT_EQ(t.model.LowerMarks, c.marks) << c.name;
    }
}

TEST(OkTiming, AnyOtherKeyPassesThePendingTitleAndMarksBothLinesOnRelease) {
    for (int key : {KeyA, KeyShift, int('4')}) {
        TTimed t({":T", ",ab", "cd"});
        ASSERT_EQ(t.model.UpperMarks, (Marks{{0, 0, 0}}));
        t.Tap(key, 500, 600);
        EXPECT_EQ(t.model.UpperMarks, (Marks{{0, 0, 0}, {500, 0, 0}, {600, 1, 0}})) << key;
        EXPECT_EQ(t.model.LowerMarks, (Marks{{600, 0, 0}})) << key;
        EXPECT_EQ(t.model.CurrentUpper, 1);
    }
}

TEST(OkTiming, KeyZeroMarksTheUpperLineUntilItIsFinishedThenTheLower) {
    TTimed t({",abcd", "efgh", ",ijkl", "mnop"});
    const struct {
        uint8_t kind;
        int index;
    } expected[] = {
        {okUpperLine, 0}, {okUpperLine, 0}, {okLowerLine, 0}, {okLowerLine, 0},
        {okUpperLine, 1}, {okUpperLine, 1}, {okLowerLine, 1}, {okLowerLine, 1},
    };
    int32_t time = 100;
    for (const auto& e : expected) {
        t.now = time;
        EXPECT_TRUE(t.timing.KeyDown('0').Draw) << time;
        const OkLine* zero = t.timing.ZeroKeyLine();
        ASSERT_NE(zero, nullptr) << time;
        EXPECT_EQ(zero->Kind, e.kind) << time;
        EXPECT_EQ(zero->Index, e.index) << time;
        t.now = time + 50;
        t.timing.KeyUp('0');
        time += 100;
    }
    // Every line is sung: key 0 has no line left and nothing is drawn.
    EXPECT_FALSE(t.timing.KeyDown('0').Draw);
    EXPECT_EQ(t.timing.ZeroKeyLine(), nullptr);
    EXPECT_EQ(t.model.UpperMarks, (Marks{{100, 0, 0},
                                         {150, 0, 2},
                                         {200, 0, 2},
                                         {250, 0, 4},
                                         {250, 0, 4},
                                         {500, 1, 0},
                                         {550, 1, 2},
                                         {600, 1, 2},
                                         {650, 1, 4},
                                         {650, 1, 4}}));
    EXPECT_EQ(t.model.LowerMarks.front(), (TTaloOkMark{0, 0, 0}));
    EXPECT_EQ(t.model.LowerMarks[1], (TTaloOkMark{300, 0, 0}));
}

TEST(OkTiming, KeyZeroOnATitleGoesOnToTheFirstRow) {
    TTimed t({":T", ",abcd", "ef"});
    t.Tap('0', 100, 150);
    // The title was passed first, so key 0 marked the upper row that follows it.
    EXPECT_EQ(t.timing.ZeroKeyLine(), &t.model.UpperLines[1]);
    EXPECT_EQ(t.model.UpperMarks, (Marks{{0, 0, 0}, {100, 0, 0}, {100, 1, 0}, {150, 1, 2}}));
}

TEST(OkTiming, DotKeysShowTheCountdownOnTheUpperLine) {
    const struct {
        Lines lines;
        int key;
        Marks upper, lower;
    } cases[] = {
        // The dot goes to the upper line; the lower one stays at its start.
        {{",abcd", "efgh"},
         '5',
         {{100, 0, -5}, {200, 0, -9}},
         {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}}},
        {{",abcd", "efgh"},
         '9',
         {{100, 0, -1}, {200, 0, -9}},
         {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}}},
        // Without an upper line the lower one counts down.
        {{"abcd"}, '7', {}, {{100, 0, -3}, {200, 0, -9}}},
        {{",abcd"}, '8', {{100, 0, -2}, {200, 0, -9}}, {}},
    };
    for (const auto& c : cases) {
        TTimed t(c.lines);
        t.Tap(c.key, 100, 200);
        EXPECT_EQ(t.model.UpperMarks, c.upper) << c.key;
        EXPECT_EQ(t.model.LowerMarks, c.lower) << c.key;
    }
    // The first character sung ends the countdown.
    TTimed t({",abcd", "efgh"});
    t.Tap('6', 100, 200);
    t.Tap('1', 300, 400);
    EXPECT_EQ(t.model.UpperMarks.back(), (TTaloOkMark{400, 0, 2}));
    EXPECT_EQ(t.model.UpperMarks[t.model.UpperMarks.size() - 2], (TTaloOkMark{300, 0, 0}));
}

TEST(OkTiming, KeyThreeSingsBothRows) {
    TTimed t({",abcd", "efgh"});
    t.Tap('3', 100, 200);
    EXPECT_EQ(t.model.UpperMarks, (Marks{{100, 0, 0}, {200, 0, 2}}));
    EXPECT_EQ(t.model.LowerMarks, (Marks{{0, 0, 0}, {100, 0, 0}, {200, 0, 2}}));
}

TEST(OkTiming, StartingBeforeOneSecondThrowsTheMarksAwayFromItKeepsThoseBefore) {
    const Lines song = {",abcdef", "ghijkl"};
    const struct {
        int32_t start;
        Marks upper, lower;
        int upperPos;
    } cases[] = {
        {999, {}, {{0, 0, 0}}, 0},
        // The start mark of the lower row is made again, at the last kept mark's time.
        {1000, {{200, 0, 0}, {300, 0, 2}, {800, 0, 2}}, {{0, 0, 0}, {0, 0, 0}}, 2},
        {1001, {{200, 0, 0}, {300, 0, 2}, {800, 0, 2}, {1000, 0, 4}}, {{0, 0, 0}, {0, 0, 0}}, 4},
    };
    for (const auto& c : cases) {
        TTimed t(song);
        t.Tap('1', 200, 300);
        t.Tap('1', 800, 1000);
        t.Tap('1', 1200, 1300);
        t.paint = t.timing.Start(song, c.start);
        EXPECT_EQ(t.model.UpperMarks, c.upper) << c.start;
        EXPECT_EQ(t.model.LowerMarks, c.lower) << c.start;
        ASSERT_NE(t.model.CurrentUpperLine(), nullptr);
        EXPECT_EQ(t.model.CurrentUpperLine()->Pos, c.upperPos) << c.start;
        EXPECT_EQ(t.timing.ZeroKeyLine(), t.model.CurrentUpperLine()) << c.start;
        EXPECT_EQ(t.paint.Draw, c.start < 1000);
    }
}

TEST(OkTiming, StartClearsTheKeysHeldWhenTimingStopped) {
    TTimed t({",abcd"});
    t.now = 100;
    t.timing.KeyDown('1');
    t.timing.Start(t.text, 0);
    EXPECT_FALSE(t.timing.Pressed(TTaloOkTiming::ActionUpper));
    EXPECT_FALSE(t.timing.KeyUp('1').Draw);
}

TEST(OkTiming, PaintDrawsTheCurrentLinesWithTheLeadOfTheKeyDown) {
    TTimed t({",abcd", "efgh"});
    t.model.UpperSungColor = 4;
    t.model.LowerSungColor = 5;
    TOkTestCanvas start;
    t.timing.Paint(t.paint, start, 320, 240);
    EXPECT_EQ(start.Lines(t.model), (std::vector<TDrawnLine>{{"abcd", 0, 0}, {"efgh", 0, 0}}));

    t.Tap('1', 100, 200);
    t.now = 300;
    const TTaloOkTiming::TPaint down = t.timing.KeyDown('1');
    EXPECT_EQ(down, (TTaloOkTiming::TPaint{.Draw = true, .UpperLead = 5}));
    TOkTestCanvas canvas; // 10 pixels a byte
    t.timing.Paint(down, canvas, 320, 240);
    EXPECT_EQ(canvas.Lines(t.model), (std::vector<TDrawnLine>{{"abcd", 2, 25}, {"efgh", 0, 0}}));
}

} // namespace
