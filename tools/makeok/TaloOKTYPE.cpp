/*
 * Turns lyric text into two tracks of lines, keeps the timing marks made while a song plays, and
 * reads and writes the ".Vok" file. SetLines parses each text line with ParseLine and files it in
 * the upper track (title and upper-row lines) or the lower track, numbering it within that track.
 * Reset, MarkStart, Advance and NextLine then move CurrentUpper and CurrentLower forward and
 * append marks through AddMark. SeekTo cuts the marks back to a time and works out where timing
 * resumes. SaveToStream and LoadFromStream write and read the fields in one fixed order.
 */
#include "TaloOKTYPE.h"

#include "ZonFiles.h"

#include <algorithm>
#include <filesystem>

using namespace ZonFiles;

namespace {

// The colour DefaultOkFont gives every new font.
constexpr uint32_t ClWindowText = 0x80000008;

// The line-end test of timing: every byte after the singer tag sung.
bool LineFinished(const OkLine& line, int pos) {
    // Text includes the tag but Pos counts only the bytes after it. With Text "A:abcd" and tag
    // "A:", the line is finished once pos reaches 4, which is two Advance steps of 2. The tag is a
    // prefix of Text, so the subtraction cannot go below zero. A line with nothing after its tag
    // counts as finished at Pos 0.
    return pos >= static_cast<int>(line.Text.size() - line.SingerTag.size());
}

// Saturates rather than wraps: 40000 becomes 32767 and -40000 becomes -32768.
int16_t ClampInt16(int value) {
    return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}

// The layout is an int16 count, then 8 bytes per mark: an int32 time and two int16 values. The
// cast would wrap above 32767, which is why SaveToStream refuses such lists before it gets here.
void WriteMarks(TStream& stream, const std::vector<TTaloOkMark>& marks) {
    WriteInt16(stream, static_cast<int16_t>(marks.size()));
    for (const TTaloOkMark& mark : marks) {
        WriteInteger(stream, mark.Time);
        WriteInt16(stream, mark.Line);
        WriteInt16(stream, mark.Pos);
    }
}

// A negative count is read as no marks; a count beyond the stream fails it without allocating.
std::vector<TTaloOkMark> ReadMarks(TStream& stream) {
    std::vector<TTaloOkMark> marks;
    const int16_t count = ReadInt16(stream);
    if (count <= 0) return marks;
    // Each mark takes 8 bytes, so a count of 1000 needs 8000 bytes still in the stream. The check
    // comes before resize, so a damaged count fails the stream instead of allocating memory for
    // marks that are not there.
    if (int64_t(count) * 8 > stream.Remaining()) {
        stream.MarkFailed();
        return marks;
    }
    marks.resize(static_cast<size_t>(count));
    for (TTaloOkMark& mark : marks) {
        mark.Time = ReadInteger(stream);
        mark.Line = ReadInt16(stream);
        mark.Pos = ReadInt16(stream);
    }
    return marks;
}

} // namespace

TOkFont DefaultOkFont() {
    TOkFont font;
    font.Name = "MS Sans Serif";
    font.Color = ClWindowText;
    font.Size = 8;
    return font;
}

std::vector<std::string> SplitOkText(std::string_view text) {
    // Cuts the text at its first NUL. With no NUL, find returns npos and the whole text stays.
    text = text.substr(0, text.find('\0'));
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find_first_of("\r\n", at);
        if (end == text.npos) {
            lines.emplace_back(text.substr(at));
            break;
        }
        lines.emplace_back(text.substr(at, end - at));
        at = end + 1;
        // A CR directly followed by LF ends one line, not two. So "a\r\n\r\nb" gives "a", "", "b",
        // while "a\r\rb" gives the same three lines.
        if (text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
    }
    return lines;
}

std::string JoinOkText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text.append(line).append("\r\n");
    return text;
}

TTaloOkDemoer::TTaloOkDemoer() : TitleFont(DefaultOkFont()), LyricFont(DefaultOkFont()) {}

OkLine* TTaloOkDemoer::CurrentUpperLine() {
    return ValidOkLine(UpperLines, CurrentUpper) ? &UpperLines[CurrentUpper] : nullptr;
}

OkLine* TTaloOkDemoer::CurrentLowerLine() {
    return ValidOkLine(LowerLines, CurrentLower) ? &LowerLines[CurrentLower] : nullptr;
}

// The marker is taken first, then the indent, then the tag. For ",  A:la" this gives an upper line
// with Indent 2, Text "A:la" and SingerTag "A:". The tag runs to the first ':' wherever that falls
// in the text.
OkLine TTaloOkDemoer::ParseLine(std::string_view text) {
    OkLine line;
    line.Kind = okLowerLine;
    if (!text.empty() && text.front() == ':') {
        line.Kind = okTitleLine;
        text.remove_prefix(1);
    } else if (!text.empty() && text.front() == ',') {
        line.Kind = okUpperLine;
        text.remove_prefix(1);
    }
    const size_t spaces = text.find_first_not_of(' ');
    // A line of spaces alone keeps them.
    if (spaces != text.npos) {
        line.Indent = ClampInt16(static_cast<int>(spaces));
        text.remove_prefix(spaces);
    }
    line.Text = std::string(text);
    const size_t colon = text.find(':');
    if (colon != text.npos) line.SingerTag = std::string(text.substr(0, colon + 1));
    return line;
}

// Index counts places within the line's own track, and titles share the upper track with upper-row
// lines. For ":T", ",a", "b", ",c" the upper track is T(0), a(1), c(2) and the lower track is
// b(0).
void TTaloOkDemoer::SetLines(const std::vector<std::string>& lines) {
    std::vector<OkLine> upper, lower;
    for (const std::string& text : lines) {
        OkLine line = ParseLine(text);
        std::vector<OkLine>& track = line.Kind == okLowerLine ? lower : upper;
        line.Index = ClampInt16(static_cast<int>(track.size()));
        track.push_back(std::move(line));
    }
    // The tracks are replaced only after every line is parsed. The marks are left as they were, so
    // they may now name lines of a different text.
    UpperLines = std::move(upper);
    LowerLines = std::move(lower);
    // Both tracks have no current line until Reset or SeekTo is called.
    CurrentUpper = CurrentLower = -1;
    // Text becomes the lines joined with CR LF, whatever line ends the caller's text had.
    Text = JoinOkText(lines);
}

void TTaloOkDemoer::ClearLines() {
    UpperLines.clear();
    LowerLines.clear();
    CurrentUpper = CurrentLower = -1;
}

void TTaloOkDemoer::ClearMarks() {
    UpperMarks.clear();
    LowerMarks.clear();
    // With both caches at 0, the next GetHighlight scans each track from its first mark.
    upperCache_ = lowerCache_ = 0;
}

// Title and upper-row lines both mark into UpperMarks. Each mark stores the line's Index and its
// current Pos.
void TTaloOkDemoer::AddMark(const OkLine* line, int32_t time) {
    if (!line) return;
    std::vector<TTaloOkMark>& marks = line->Kind == okLowerLine ? LowerMarks : UpperMarks;
    // Mark times never decrease within a track.
    if (!marks.empty() && marks.back().Time > time) time = marks.back().Time;
    // A mark with a smaller time is raised to the last one's time. For example, 1200 after 1500 is
    // stored as 1500.
    marks.push_back({time, line->Index, line->Pos});
}

// When a track starts on a title, the title is marked at 0. When it starts on an upper-row line
// and lower lines exist, the current lower line is marked at 0 instead. AddMark raises that 0 to
// the track's last mark time, if the track has marks.
void TTaloOkDemoer::MarkStartLine() {
    const OkLine* upper = CurrentUpperLine();
    if (!upper) return;
    if (upper->Kind == okTitleLine)
        AddMark(upper, 0);
    else if (upper->Kind == okUpperLine && !LowerLines.empty())
        AddMark(CurrentLowerLine(), 0);
}

void TTaloOkDemoer::Reset() {
    // The marks and each line's Pos are left alone; only the current lines move back to the first
    // of each track.
    CurrentUpper = UpperLines.empty() ? -1 : 0;
    CurrentLower = LowerLines.empty() ? -1 : 0;
    MarkStartLine();
}

void TTaloOkDemoer::NextLine(uint8_t kind) {
    // okTitleLine and okUpperLine both move CurrentUpper, because both kinds live in the upper
    // track. A track with no current line stays without one.
    int& current = kind == okLowerLine ? CurrentLower : CurrentUpper;
    std::vector<OkLine>& lines = TrackOf(kind);
    if (!ValidOkLine(lines, current)) return;
    ++current;
    if (ValidOkLine(lines, current))
        lines[current].Pos = 0;
    else
        current = -1;
}

void TTaloOkDemoer::MarkStart(const OkLine* line, int32_t time) {
    if (!line) return;
    AddMark(line, time);
    // After a title is marked, the upper track moves to the next line. A second mark with the
    // title's Index and Pos is then added at the same time.
    if (line->Kind == okTitleLine) {
        NextLine(okUpperLine);
        AddMark(line, time);
    }
}

void TTaloOkDemoer::Advance(OkLine* line, int32_t time) {
    if (!line) return;
    // Pos moves on by two bytes. For example, Pos 2 becomes 4 on "abcd".
    line->Pos = ClampInt16(line->Pos + 2); // one double-byte character
    AddMark(line, time);
    // On a finished line, timing goes on to the next line of the same track. The finished line is
    // marked a second time at the same time, with its final Pos.
    if (LineFinished(*line, line->Pos)) {
        NextLine(line->Kind);
        AddMark(line, time);
    }
}

// Marks with a time at or after `time` are dropped. Marks that name no line are dropped only while
// they are at the end. lastTime reports the time of the last kept mark, or 0 when the line it
// names was finished. For example, with L0 "abcd" and kept marks (1000,L0,2) and (2000,L0,4),
// timing resumes at L1 with Pos 0 and lastTime 0. If instead only (1000,L0,2) is kept, timing
// resumes on L0 at Pos 2 and lastTime is 1000.
OkLine* TTaloOkDemoer::SeekTrack(std::vector<OkLine>& lines, std::vector<TTaloOkMark>& marks,
                                 int& current, int32_t time, int32_t& lastTime) {
    // Later marks go, and so do marks at the end that name no line of the track.
    while (!marks.empty() && (marks.back().Time >= time || !ValidOkLine(lines, marks.back().Line)))
        marks.pop_back();
    lastTime = marks.empty() ? 0 : marks.back().Time;
    if (lines.empty()) {
        current = -1;
    } else if (marks.empty()) {
        current = 0;
        lines[0].Pos = 0;
    } else {
        const TTaloOkMark& last = marks.back();
        if (!LineFinished(lines[last.Line], last.Pos)) {
            current = last.Line;
            lines[current].Pos = last.Pos;
        } else {
            current = last.Line + 1;
            if (ValidOkLine(lines, current))
                lines[current].Pos = 0;
            else
                current = -1;
            lastTime = 0;
        }
    }
    return ValidOkLine(lines, current) ? &lines[current] : nullptr;
}

OkLine* TTaloOkDemoer::SeekTo(int32_t time) {
    int32_t upperTime = 0, lowerTime = 0;
    OkLine* upper = SeekTrack(UpperLines, UpperMarks, CurrentUpper, time, upperTime);
    OkLine* lower = SeekTrack(LowerLines, LowerMarks, CurrentLower, time, lowerTime);
    // May add a start mark. Through AddMark's rule, that mark takes the track's last kept time.
    MarkStartLine();
    // Returns the line of the track whose last kept mark is later, with a tie going to the upper
    // track. For example, an upper time of 3000 and a lower time of 4000 return the lower line.
    return upperTime < lowerTime ? lower : upper;
}

bool TTaloOkDemoer::SaveToFile(const std::string& fileName) const {
    TSafeFileWriter writer(fileName);
    // Commit runs only when the whole model was written with the stream still ok.
    return SaveToStream(writer) && writer.Commit();
}

bool TTaloOkDemoer::SaveToStream(TStream& stream) const {
    // A count that wrapped would make the file unreadable; such a model is not written at all.
    for (const std::string* bytes : {&Text, &TitleFont.Name, &LyricFont.Name})
        if (bytes->size() > MaxStringBytes) return false;
    // 32767 is the largest count WriteMarks' int16 can hold.
    if (UpperMarks.size() > 32767 || LowerMarks.size() > 32767) return false;
    // This field order is the file format, and LoadFromStream reads the fields back in exactly
    // this order.
    WriteRawString(stream, Magic);
    WriteRawString(stream, Text);
    WriteRawFont(stream, TitleFont);
    WriteRawFont(stream, LyricFont);
    WriteUInt32(stream, TagColor);
    WriteUInt32(stream, UpperSungColor);
    WriteUInt32(stream, LowerSungColor);
    WriteMarks(stream, UpperMarks);
    WriteMarks(stream, LowerMarks);
    return stream.ok();
}

bool TTaloOkDemoer::LoadFromFile(const std::string& fileName, std::vector<std::string>* lines) {
    std::error_code ec;
    // The error_code overload keeps a missing or unreadable path from throwing; such a path just
    // returns false.
    if (fileName.empty() || !std::filesystem::is_regular_file(fileName, ec)) return false;
    TStreamReader reader(fileName);
    return reader.ok() && LoadFromStream(reader, lines);
}

bool TTaloOkDemoer::LoadFromStream(TStream& stream, std::vector<std::string>* lines) {
    if (!lines) return false;
    // A wrong magic string returns false before anything else is read.
    if (ReadRawString(stream) != Magic || !stream.ok()) return false;
    // Everything is read into a fresh model, which replaces this one only when the whole file
    // was there.
    TTaloOkDemoer read;
    const std::string text = ReadRawString(stream);
    std::vector<std::string> readLines = SplitOkText(text);
    read.SetLines(readLines);
    // Keeps the file's own text, which SetLines would otherwise have rewritten with CR LF line
    // ends and cut at a NUL.
    read.Text = text;
    read.TitleFont = ReadRawFont(stream);
    read.LyricFont = ReadRawFont(stream);
    read.TagColor = ReadUInt32(stream);
    read.UpperSungColor = ReadUInt32(stream);
    read.LowerSungColor = ReadUInt32(stream);
    read.UpperMarks = ReadMarks(stream);
    read.LowerMarks = ReadMarks(stream);
    // Any short or failed read leaves this model and `lines` untouched.
    if (!stream.ok()) return false;
    *this = std::move(read);
    *lines = std::move(readLines);
    return true;
}
