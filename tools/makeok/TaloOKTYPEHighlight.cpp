// The editor's play-time query of the lyric model: which title and lyric lines show at a time,
// how many characters of each are sung and how far the one being sung is.
#include "TaloOKTYPE.h"

void TTaloOkDemoer::PutHighlight(const OkLine& line, float progress, THighlight& result) {
    // Characters are two bytes; a negative Pos is a countdown state and passes unchanged.
    const int count = line.Pos < 0 ? line.Pos : line.Pos / 2;
    switch (line.Kind) {
    case okTitleLine:
        result.Title = line.Text;
        break;
    case okUpperLine:
        result.Upper = line.Text;
        result.UpperCount = count;
        result.UpperProgress = progress;
        break;
    default:
        result.Lower = line.Text;
        result.LowerCount = count;
        result.LowerProgress = progress;
        break;
    }
}

float TTaloOkDemoer::SungFraction(const TTaloOkMark& prev, const TTaloOkMark& next, int32_t time) {
    if (prev.Pos == next.Pos) return 1.0f;
    // The query asks only between a mark and a later one, so the times differ.
    const float x = float(next.Pos - prev.Pos) * 0.5f * float(int64_t(time) - prev.Time) /
                    float(int64_t(next.Time) - prev.Time);
    return prev.Pos % 2 != 0 ? x + 0.5f : x;
}

void TTaloOkDemoer::HighlightTrack(std::vector<OkLine>& lines,
                                   const std::vector<TTaloOkMark>& marks, int& cache, int32_t time,
                                   THighlight& result) {
    if (marks.empty()) return;
    const int count = static_cast<int>(marks.size());
    int start = cache > 0 && cache < count && marks[cache].Time < time ? cache : 0;
    int n = start;
    while (n < count && marks[n].Time <= time)
        ++n;
    if (n >= count) return;
    cache = n - 1;
    if (n == 0) return;
    const TTaloOkMark& prev = marks[n - 1];
    const TTaloOkMark& next = marks[n];
    // A mark that names no line of its track counts as absent.
    if (!ValidOkLine(lines, next.Line)) return;
    OkLine& line = lines[next.Line];
    if (next.Line != prev.Line) {
        line.Pos = 0;
        PutHighlight(line, 0.0f, result);
        return;
    }
    line.Pos = prev.Pos;
    if (prev.Pos < 0) {
        PutHighlight(line, 0.0f, result);
        return;
    }
    line.Pos = next.Pos;
    PutHighlight(line, SungFraction(prev, next, time), result);
}

TTaloOkDemoer::THighlight TTaloOkDemoer::GetHighlight(int32_t time) {
    THighlight result;
    HighlightTrack(UpperLines, UpperMarks, upperCache_, time, result);
    HighlightTrack(LowerLines, LowerMarks, lowerCache_, time, result);
    return result;
}
