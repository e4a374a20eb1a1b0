// The lyric model: splitting and parsing, marking, resuming at a time, drawing through a
// recording canvas, and the editor's play-time query.
#include "TaloOKTYPE.h"
#include "OkTestCanvas.h"
#include "TextCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using Marks = std::vector<TTaloOkMark>;

// The model parses GBK bytes, so UTF-8 literals are converted first and the tests compare byte
// strings.
std::string Gbk(const std::string& utf8) {
    return talo::Utf8ToGbkOnly(utf8);
}

// CR LF, LF and CR each end a line. A final terminator adds no empty line, "\r\r" leaves one empty
// line between, and the text stops at the first NUL, so "a\r\nb\0c" gives only a and b.
TEST(OkText, SplitsAsTheStringListDoes) {
    struct TCase {
        std::string text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"\r\n", {""}},
        {std::string("a\r\nb\0c", 6), {"a", "b"}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(SplitOkText(c.text), c.lines) << c.text;
    // Every line, the last included, ends with CR LF.
    EXPECT_EQ(JoinOkText({"a", "", "b"}), "a\r\n\r\nb\r\n");
}

// A leading ':' makes a title and ',' an upper-row line, and anything else is a lower-row line.
// Spaces after ',' become the indent, while a lower line keeps its spaces as text with indent 0.
// Text up to the first single-byte colon is the singer tag, which also stays in Text.
TEST(OkModel, ParseLineTable) {
    struct TCase {
        std::string line;
        uint8_t kind;
        int indent;
        std::string tag, text;
    } cases[] = {
        {Gbk(":歌名"), okTitleLine, 0, "", Gbk("歌名")},
        {Gbk(",  张三:照在家乡"), okUpperLine, 2, Gbk("张三:"), Gbk("张三:照在家乡")},
        {"a:b:c", okLowerLine, 0, "a:", "a:b:c"},
        {"", okLowerLine, 0, "", ""},
        {"   ", okLowerLine, 0, "", "   "},
        {Gbk("男：唱"), okLowerLine, 0, "", Gbk("男：唱")}, // the double-byte colon is text
        {",", okUpperLine, 0, "", ""},
        {":", okTitleLine, 0, "", ""},
        {"::x", okTitleLine, 0, ":", ":x"},
    };
    for (const TCase& c : cases) {
        const OkLine line = TTaloOkDemoer::ParseLine(c.line);
        EXPECT_EQ(line.Kind, c.kind) << c.line;
        EXPECT_EQ(line.Indent, c.indent) << c.line;
        EXPECT_EQ(line.SingerTag, c.tag) << c.line;
        EXPECT_EQ(line.Text, c.text) << c.line;
        // A parsed line always starts at position 0.
        EXPECT_EQ(line.Pos, 0);
    }
}

// Titles and ','-lines go to the upper track, so ":T", ",a" and ",c" make three upper lines, while
// "b" and the blank line make two lower ones. Index counts within each track.
TEST(OkModel, SetLinesRoutesLinesToTracksAndForgetsTheCurrentLines) {
    TTaloOkDemoer model;
    model.SetLines({":T", ",a", "b", "", ",c"});
    model.Reset();
    ASSERT_NE(model.CurrentUpperLine(), nullptr);
    model.SetLines({":T", ",a", "b", "", ",c"});
    EXPECT_EQ(model.CurrentUpperLine(), nullptr);
    EXPECT_EQ(model.CurrentLowerLine(), nullptr);
    ASSERT_EQ(model.UpperLines.size(), 3u);
    ASSERT_EQ(model.LowerLines.size(), 2u);
    EXPECT_EQ(model.UpperLines[2].Text, "c");
    EXPECT_EQ(model.UpperLines[2].Index, 2);
    EXPECT_EQ(model.LowerLines[1].Text, ""); // a blank line is a lower-row line
    EXPECT_EQ(model.LowerLines[1].Index, 1);
    // The lines are joined back with CR LF endings.
    EXPECT_EQ(model.Text, ":T\r\n,a\r\nb\r\n\r\n,c\r\n");
    model.SetLines({"x"});
    EXPECT_TRUE(model.UpperLines.empty());
    EXPECT_EQ(model.LowerLines.size(), 1u);
}

// The table expects a start mark {0, 0, 0} only when both tracks have lines: on the upper track
// with a title, otherwise on the lower one.
TEST(OkModel, ResetMarksTheStartOfTheSong) {
    struct TCase {
        Lines lines;
        Marks upper, lower;
    } cases[] = {
        {{":T", ",a", "b"}, {{0, 0, 0}}, {}},
        {{",a", "b"}, {}, {{0, 0, 0}}},
        {{",a"}, {}, {}},
        {{"b", "c"}, {}, {}},
    };
    for (const TCase& c : cases) {
        TTaloOkDemoer model;
        model.SetLines(c.lines);
        model.Reset();
        EXPECT_EQ(model.UpperMarks, c.upper);
        EXPECT_EQ(model.LowerMarks, c.lower);
    }
}

// A mark reads {time, line index, position}. The title is marked twice at 100 and the current
// upper line moves to 1. Each Advance moves two bytes, and finishing the last line adds its end
// mark twice and leaves no current line.
TEST(OkModel, TimingATitleAndALineLeavesEqualMarksAtTheLineEnd) {
    TTaloOkDemoer model;
    model.SetLines({":T", ",abcd", "cd"});
    model.Reset();
    model.MarkStart(model.CurrentUpperLine(), 100); // the title: marked twice, the row follows
    EXPECT_EQ(model.CurrentUpper, 1);
    OkLine* line = model.CurrentUpperLine();
    model.MarkStart(line, 200);
    model.Advance(line, 250);
    EXPECT_EQ(model.CurrentUpper, 1);
    model.MarkStart(line, 300);
    model.AddMark(line, 280); // earlier than the last mark: takes its time
    model.Advance(line, 350); // the last character of the last upper line
    // Reaching position 4, the end of "abcd", finished the last upper line.
    EXPECT_EQ(model.CurrentUpper, -1);
    const Marks expected = {{0, 0, 0},   {100, 0, 0}, {100, 0, 0}, {200, 1, 0}, {250, 1, 2},
                            {300, 1, 2}, {300, 1, 2}, {350, 1, 4}, {350, 1, 4}};
    EXPECT_EQ(model.UpperMarks, expected);
    model.Advance(nullptr, 400);
    model.MarkStart(nullptr, 400);
    EXPECT_EQ(model.UpperMarks.size(), expected.size());
}

// Upper: title T, "S:abcd" (a singer tag and four sung bytes), "wxyz"; lower: "ef".
TTaloOkDemoer SeekFixture() {
    TTaloOkDemoer model;
    model.SetLines({":T", ",S:abcd", ",wxyz", "ef"});
    model.UpperMarks = {{0, 0, 0},   {100, 0, 0}, {100, 0, 0}, {200, 1, 2},
                        {300, 1, 4}, {300, 1, 4}, {400, 2, 2}};
    return model;
}

TEST(OkModel, SeekToRestoresTheCurrentLines) {
    struct TCase {
        const char* name;
        Marks extraUpper, lower;
        int32_t time;
        size_t keptUpper;
        int upper, upperPos, lower_, lowerPos;
        Marks lowerAfter;
        bool resultLower;
    } cases[] = {
        // The tagged line was finished by its last key: timing goes on with the next line.
        {"after a finished tagged line", {}, {}, 350, 6, 2, 0, 0, 0, {{0, 0, 0}}, false},
        {"inside a line", {}, {}, 250, 4, 1, 2, 0, 0, {{0, 0, 0}}, false},
        {"at or before every mark", {}, {}, 0, 0, 0, 0, 0, 0, {}, false},
        // A last mark naming no line goes like a later one.
        {"a mark beyond the lines", {{500, 9, 0}}, {}, 1000, 7, 2, 2, 0, 0, {{0, 0, 0}}, false},
        {"the lower track is later",
         {},
         {{0, 0, 0}, {350, 0, 1}},
         360,
         6,
         2,
         0,
         0,
         1,
         {{0, 0, 0}, {350, 0, 1}, {350, 0, 1}},
         true},
    };
    for (const TCase& c : cases) {
        TTaloOkDemoer model = SeekFixture();
        model.UpperMarks.insert(model.UpperMarks.end(), c.extraUpper.begin(), c.extraUpper.end());
        // The lower marks are set per case, so the fixture's lower track starts empty unless a
        // case fills it.
        model.LowerMarks = c.lower;
        OkLine* result = model.SeekTo(c.time);
        // A restart from the title marks it again at 0.
        EXPECT_EQ(model.UpperMarks.size(), c.keptUpper + (c.upper == 0 ? 1 : 0)) << c.name;
        EXPECT_EQ(model.CurrentUpper, c.upper) << c.name;
        EXPECT_EQ(model.CurrentUpperLine()->Pos, c.upperPos) << c.name;
        EXPECT_EQ(model.CurrentLower, c.lower_) << c.name;
        EXPECT_EQ(model.CurrentLowerLine()->Pos, c.lowerPos) << c.name;
        EXPECT_EQ(model.LowerMarks, c.lowerAfter) << c.name;
        EXPECT_EQ(result, c.resultLower ? model.CurrentLowerLine() : model.CurrentUpperLine())
            << c.name;
    }
}

TEST(OkModel, SeekToWithOnlyLowerLinesLeavesTheUpperTrackEmpty) {
    TTaloOkDemoer model;
    model.SetLines({"ab", "cd"});
    model.LowerMarks = {{0, 0, 0}, {100, 0, 2}, {100, 0, 2}};
    // Both tracks' times count as 0 after a finished line, so the (empty) upper track answers.
    EXPECT_EQ(model.SeekTo(500), nullptr);
    EXPECT_EQ(model.CurrentUpper, -1);
    // After a finished lower line the current lower line moves on to 1.
    EXPECT_EQ(model.CurrentLower, 1);
    EXPECT_TRUE(model.UpperMarks.empty());
}

// Distinct colours let the test canvas tell titles from sung parts by colour alone.
TTaloOkDemoer DrawFixture() {
    TTaloOkDemoer model = SeekFixture();
    model.TitleFont.Color = 1;
    model.LyricFont.Color = 2;
    model.TagColor = 3;
    model.UpperSungColor = 4;
    model.LowerSungColor = 5;
    return model;
}

// Nothing is drawn before the first mark or from the last mark on. Between {100, 1, 2} and {200,
// 1, 4} at 150 the sung width is halfway from 20 to 40 pixels, 30. A countdown position of -3 adds
// a dot coloured 0x0000FF, while -9 adds none. A mark naming a line that does not exist draws
// nothing.
TEST(OkModel, DrawAtTable) {
    struct TCase {
        const char* name;
        Marks upper, lower;
        int32_t time;
        std::vector<TDrawnLine> drawn;
    } cases[] = {
        {"before the first mark", {{100, 1, 0}, {200, 1, 2}}, {}, 50, {}},
        {"after the last mark", {{100, 1, 0}, {200, 1, 2}}, {}, 200, {}},
        // Key down to key up: the character fills in over its two bytes.
        {"between key down and key up",
         {{100, 1, 2}, {200, 1, 4}},
         {},
         150,
         {{"S:abcd", 4, 30, -1}}},
        {"key up to key down stands still",
         {{100, 1, 4}, {200, 1, 4}},
         {},
         150,
         {{"S:abcd", 4, 40, -1}}},
        {"the coming line is unsung", {{100, 1, 4}, {200, 2, 0}}, {}, 150, {{"wxyz", 0, 0, -1}}},
        {"a countdown dot", {{100, 1, -3}, {200, 1, 0}}, {}, 150, {{"S:abcd", -3, 0, 0x0000FF}}},
        {"no dot at -9", {{100, 1, -9}, {200, 1, 0}}, {}, 150, {{"S:abcd", -9, 0, -1}}},
        {"the lower track first",
         {{100, 1, 0}, {200, 1, 2}},
         {{100, 0, 0}, {200, 0, 2}},
         150,
         {{"ef", 2, 10, -1}, {"S:abcd", 2, 10, -1}}},
        {"a title", {{0, 0, 0}, {100, 0, 0}}, {}, 50, {{"T", 0, 0, -1}}},
        {"no title after the second mark",
         {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {300, 0, 0}},
         {},
         250,
         {}},
        {"no title under a lower line",
         {{0, 0, 0}, {100, 0, 0}},
         {{0, 0, 0}, {100, 0, 2}},
         50,
         {{"ef", 2, 10, -1}}},
        {"a mark beyond the lines",
         {{100, 1, 0}, {200, 7, 2}},
         {{100, 5, 0}, {200, 5, 2}},
         150,
         {}},
    };
    for (const TCase& c : cases) {
        TTaloOkDemoer model = DrawFixture();
        model.UpperMarks = c.upper;
        model.LowerMarks = c.lower;
        TOkTestCanvas canvas;
        // The picture is 320 by 240 and the canvas measures 10 pixels a byte.
        model.DrawAt(canvas, 320, 240, c.time);
        EXPECT_EQ(canvas.Lines(model), c.drawn) << c.name;
    }
}

TEST(OkModel, RowLinesSitAboveTheBottomAndTitlesInTheMiddle) {
    TTaloOkDemoer model = DrawFixture();
    TOkTestCanvas canvas;
    model.UpperLines[1].Indent = 2;
    model.DrawLine(&model.UpperLines[1], canvas, 320, 240, 10);
    // x: (indent + 1) spaces; y: three line heights above the bottom.
    ASSERT_FALSE(canvas.Texts.empty());
    EXPECT_EQ(canvas.Texts.back().X, 30);
    EXPECT_EQ(canvas.Texts.back().Y, 240 - 3 * 20);
    canvas.Texts.clear();
    model.DrawLine(&model.LowerLines[0], canvas, 320, 240, 0);
    // The lower row sits 30 pixels, one and a half line heights, above the bottom.
    EXPECT_EQ(canvas.Texts.back().Y, 240 - 30);
    canvas.Texts.clear();
    model.DrawLine(&model.UpperLines[0], canvas, 321, 241, 0);
    // (321 - 10) / 2 = 155.5 and (241 - 20) / 2 = 110.5, halves to even.
    EXPECT_EQ(canvas.Texts.back().X, 156);
    EXPECT_EQ(canvas.Texts.back().Y, 110);
    EXPECT_EQ(canvas.Texts.size(), 5u); // four white outlines, then the title
    canvas.Texts.clear();
    model.DrawLine(nullptr, canvas, 320, 240, 0);
    EXPECT_TRUE(canvas.Texts.empty());
}

// The lyric font is scaled by the picture height over 600: 25 at 300 gives 12.5, which halves to
// 12, and at 324 gives 13.5, which halves to 14.
TEST(OkModel, FontsAreScaledToThePictureHeight) {
    TTaloOkDemoer model = DrawFixture();
    model.LyricFont.Size = 25;
    TOkTestCanvas canvas;
    model.SungWidth(&model.UpperLines[1], canvas, 300); // 12.5 → 12
    EXPECT_EQ(canvas.FontSize, 12);
    model.SungWidth(&model.UpperLines[1], canvas, 324); // 13.5 → 14
    EXPECT_EQ(canvas.FontSize, 14);
}

// The width is the byte position between the marks times 10 pixels. From 0 to 1 over 0 to 4 ms at
// time 1 gives 2.5, which halves to 2. Equal or reversed times give the next position's width, a
// position past the line is held to its four bytes (40), and negative positions give 0.
TEST(OkModel, InterpolateWidthTable) {
    TTaloOkDemoer model = DrawFixture();
    const OkLine& line = model.UpperLines[1]; // 10 pixels a byte after "S:"
    TOkTestCanvas canvas;
    struct TCase {
        int prevPos, nextPos;
        int32_t prevTime, nextTime, time;
        int width;
    } cases[] = {
        {0, 1, 0, 4, 1, 2},                                // 2.5, halves to even
        {0, 1, 0, 4, 3, 8},                                // 7.5
        {2, 4, 100, 100, 100, 20},                         // no time between the marks
        {2, 4, 200, 100, 150, 20}, {0, 99, 0, 10, 10, 40}, // held to the bytes there are
        {-3, -1, 0, 10, 5, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(model.InterpolateWidth(canvas, 240, line, c.prevPos, c.nextPos, c.prevTime,
                                         c.nextTime, c.time),
                  c.width)
            << c.prevPos << " " << c.nextPos << " " << c.time;
    // No line gives a width of 0.
    EXPECT_EQ(model.SungWidth(nullptr, canvas, 240), 0);
}

// Positions are counted in two-byte characters. Byte 5, halfway from 4 to 6, is the third
// character half done, giving 3 and 0.5. Byte 5.5, halfway from 5 to 6, gives 3 and 0.75, and
// standing at 4 gives character 2 fully done. A countdown keeps its negative position.
TEST(OkHighlight, EdgeCasesTable) {
    using H = TTaloOkDemoer::THighlight;
    struct TCase {
        const char* name;
        Marks upper, lower;
        int32_t time;
        H expected;
    } cases[] = {
        {"before the first mark", {{1000, 1, 4}, {2000, 1, 6}}, {}, 999, {}},
        {"after the last mark", {{1000, 1, 4}, {2000, 1, 6}}, {}, 2000, {}},
        {"halfway through a character",
         {{1000, 1, 4}, {2000, 1, 6}},
         {},
         1500,
         {"", "S:abcd", "", 3, 0, 0.5f, 0}},
        {"from an odd position",
         {{1000, 1, 5}, {2000, 1, 6}},
         {},
         1500,
         {"", "S:abcd", "", 3, 0, 0.75f, 0}},
        {"a countdown", {{1000, 1, -3}, {2000, 1, 0}}, {}, 1500, {"", "S:abcd", "", -3, 0, 0, 0}},
        {"the coming line", {{1000, 1, 4}, {2000, 2, 0}}, {}, 1500, {"", "wxyz", "", 0, 0, 0, 0}},
        {"key up to key down",
         {{1000, 1, 4}, {2000, 1, 4}},
         {},
         1500,
         {"", "S:abcd", "", 2, 0, 1.0f, 0}},
        {"a title and a lower line",
         {{0, 0, 0}, {2000, 0, 0}},
         {{1000, 0, 0}, {2000, 0, 2}},
         1500,
         {"T", "", "ef", 0, 1, 0, 0.5f}},
        {"a mark beyond the lines",
         {{1000, 1, 4}, {2000, 8, 6}},
         {{1000, -2, 0}, {2000, -2, 2}},
         1500,
         {}},
    };
    for (const TCase& c : cases) {
        TTaloOkDemoer model = SeekFixture();
        model.UpperMarks = c.upper;
        model.LowerMarks = c.lower;
        EXPECT_EQ(model.GetHighlight(c.time), c.expected) << c.name;
    }
}

TEST(OkHighlight, ATimeGoingBackGivesWhatAFreshModelGives) {
    TTaloOkDemoer model = SeekFixture();
    // Walking forward first sets whatever the model carries from one call to the next.
    for (int32_t t = 0; t <= 450; t += 10)
        model.GetHighlight(t);
    // Each time going backward must give what a fresh fixture gives.
    for (int32_t t : {420, 250, 150, 50, 320, 0}) {
        TTaloOkDemoer fresh = SeekFixture();
        EXPECT_EQ(model.GetHighlight(t), fresh.GetHighlight(t)) << t;
    }
}

} // namespace
