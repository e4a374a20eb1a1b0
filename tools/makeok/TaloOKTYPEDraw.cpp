// The lyric model's drawing: one line, the sung widths, and both tracks at a play time.
#include "TaloOKTYPE.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The colour of the one-pixel rim drawn around the lyric text.
constexpr uint32_t White = 0xFFFFFF;

// Rounded to the nearest integer, halves to the even one.
int RoundEven(double value) {
    return static_cast<int>(std::nearbyint(value));
}

// Font sizes are designed for a picture 600 pixels high.
TOkFont Scaled(const TOkFont& font, int height) {
    TOkFont scaled = font;
    // A size of 42 at a height of 450 gives 42*450/600 = 31.5, which rounds to 32. A size of 8 at
    // the same height gives exactly 6.
    scaled.Size = static_cast<int16_t>(RoundEven(double(font.Size) * height / 600.0));
    return scaled;
}

// The first `count` bytes after the singer tag, the count held to what is there.
std::string_view SungBytes(const OkLine& line, int count) {
    std::string_view lyric = std::string_view(line.Text).substr(line.SingerTag.size());
    // A negative countdown Pos gives no bytes, and a Pos beyond the lyric gives the whole lyric.
    return lyric.substr(0, static_cast<size_t>(std::clamp(count, 0, int(lyric.size()))));
}

uint32_t CountdownColor(int pos) {
    static constexpr std::array<uint32_t, 5> colors = {0xFF00FF, 0xFF0000, 0x0000FF, 0x00FFFF,
                                                       0x00FF00};
    // Pos -5..-1 picks entries 0..4. DrawLine calls this only for that range.
    return colors[static_cast<size_t>(pos + 5)];
}

void Outline(TOkCanvas& canvas, int x, int y, std::string_view text) {
    // Four white copies, each one pixel off diagonally, are drawn under the coloured text to leave
    // a white rim.
    canvas.TextOut(x - 1, y - 1, text, White);
    canvas.TextOut(x - 1, y + 1, text, White);
    canvas.TextOut(x + 1, y + 1, text, White);
    canvas.TextOut(x + 1, y - 1, text, White);
}

} // namespace

int TTaloOkDemoer::SungWidth(const OkLine* line, TOkCanvas& canvas, int height) const {
    if (!line) return 0;
    canvas.SetFont(Scaled(LyricFont, height));
    return canvas.TextWidth(SungBytes(*line, line->Pos));
}

void TTaloOkDemoer::DrawLine(const OkLine* line, TOkCanvas& canvas, int width, int height,
                             int sungWidth) const {
    if (!line || line->Index < 0) return;
    const std::string_view text = line->Text;
    if (line->Kind == okTitleLine) {
        const TOkFont font = Scaled(TitleFont, height);
        canvas.SetFont(font);
        // The title is centred both ways. With a width of 600 and a text 200 wide, x is 200.
        const int x = RoundEven((width - canvas.TextWidth(text)) / 2.0);
        const int y = RoundEven((height - canvas.TextHeight(text)) / 2.0);
        Outline(canvas, x, y, text);
        canvas.TextOut(x, y, text, font.Color);
        return;
    }
    const TOkFont font = Scaled(LyricFont, height);
    canvas.SetFont(font);
    const std::string_view tag = line->SingerTag;
    // The indent is measured in space widths plus one. An indent of 2 with a 10-pixel space gives
    // x = 30.
    const int x = canvas.TextWidth(" ") * (line->Indent + 1);
    const int h = canvas.TextHeight(text);
    // Upper rows sit 3 text heights above the bottom and lower rows 1.5. With a height of 450 and
    // h = 40, y is 330 or 390.
    const int y = height - RoundEven((line->Kind == okUpperLine ? 3.0 : 1.5) * h);
    const int sung = line->Pos < 0 ? 0 : sungWidth;
    const int tagWidth = canvas.TextWidth(tag);
    const int lineWidth = canvas.TextWidth(text);
    Outline(canvas, x, y, text);
    Outline(canvas, x, y, tag);
    // The whole text is drawn in the unsung colour but clipped to the part right of the sung
    // width. The tag is then drawn over it, and the text again in the sung colour clipped between
    // the tag's end and the sung width.
    const TOkRect unsung{x + tagWidth + sung, y, x + lineWidth, y + h};
    canvas.TextOut(x, y, text, font.Color, &unsung);
    canvas.TextOut(x, y, tag, TagColor);
    const TOkRect sungPart{x + tagWidth, y, x + tagWidth + sung, y + h};
    canvas.TextOut(x, y, text, line->Kind == okUpperLine ? UpperSungColor : LowerSungColor,
                   &sungPart);
    // During a countdown, a disc two spaces wide sits just above the start of the lyric, after the
    // tag.
    if (line->Pos >= -5 && line->Pos <= -1) {
        const int d = canvas.TextWidth("  ");
        canvas.Disc({x + tagWidth, y - d, x + tagWidth + d, y}, CountdownColor(line->Pos));
    }
}

int TTaloOkDemoer::InterpolateWidth(TOkCanvas& canvas, int height, const OkLine& line, int prevPos,
                                    int nextPos, int32_t prevTime, int32_t nextTime,
                                    int32_t time) const {
    canvas.SetFont(Scaled(LyricFont, height));
    const int16_t prevWidth = static_cast<int16_t>(canvas.TextWidth(SungBytes(line, prevPos)));
    const int16_t nextWidth = static_cast<int16_t>(canvas.TextWidth(SungBytes(line, nextPos)));
    // When the next mark is not later, the width stays at the earlier mark's.
    if (nextTime <= prevTime) return prevWidth;
    // With widths 40 and 60, times 1000 and 1400, and a time of 1100, the result is 40 +
    // 20*100/400 = 45.
    return prevWidth + RoundEven(double(nextWidth - prevWidth) * (double(time) - prevTime) /
                                 (double(nextTime) - prevTime));
}

bool TTaloOkDemoer::DrawTrack(TOkCanvas& canvas, int width, int height, int32_t time,
                              std::vector<OkLine>& lines, const std::vector<TTaloOkMark>& marks,
                              bool titleAllowed) {
    const auto later = std::find_if(marks.begin(), marks.end(),
                                    [time](const TTaloOkMark& m) { return m.Time > time; });
    // Before the first mark or after the last one, the track draws nothing and reports false.
    if (later == marks.end() || later == marks.begin()) return false;
    const size_t k = static_cast<size_t>(later - marks.begin());
    const TTaloOkMark& prev = marks[k - 1];
    const TTaloOkMark& next = marks[k];
    // A mark that names no line of its track counts as absent.
    if (!ValidOkLine(lines, next.Line)) return false;
    OkLine& line = lines[next.Line];
    // Between the last mark of one line and the first mark of the next, the coming line is drawn
    // unsung.
    if (next.Line != prev.Line) {
        line.Pos = 0; // the coming line, unsung
        DrawLine(&line, canvas, width, height, 0);
        return true;
    }
    line.Pos = prev.Pos;
    int sung = 0;
    // A countdown state (negative Pos) draws the dot with no sung part. Otherwise the line shows
    // the next mark's Pos, with the width interpolated in time.
    if (prev.Pos >= 0) {
        line.Pos = next.Pos;
        sung =
            InterpolateWidth(canvas, height, line, prev.Pos, next.Pos, prev.Time, next.Time, time);
    }
    // A title shows only while the next mark is the track's second or third, and only when the
    // lower track drew nothing.
    if (line.Kind == okTitleLine && (!titleAllowed || k > 2)) return false;
    DrawLine(&line, canvas, width, height, sung);
    return true;
}

void TTaloOkDemoer::DrawAt(TOkCanvas& canvas, int width, int height, int32_t time) {
    const bool lowerDrawn = DrawTrack(canvas, width, height, time, LowerLines, LowerMarks, true);
    DrawTrack(canvas, width, height, time, UpperLines, UpperMarks, !lowerDrawn);
}
