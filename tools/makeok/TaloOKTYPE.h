// The karaoke lyric model: one song's lyric text split into two tracks of lines (title and upper
// row; lower row), one list of timing marks per track, the fonts and colours the timing tool
// draws with, and the karaoke lyric file ".Vok". Text stays in the file's GBK bytes throughout,
// because positions, indents and the line-end test count those bytes.
#pragma once

#include "TaloOkCanvas.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ZonFiles {
class TStream;
}

// Kinds of a lyric line, by its first character.
enum TOkLineKind : uint8_t {
    okTitleLine = 0, // ':'
    okUpperLine = 1, // ','
    okLowerLine = 2, // anything else
};

struct OkLine {
    std::string Text;      // GBK bytes after the marker and the indent; holds the singer tag
    std::string SingerTag; // the start of Text up to and including its first ':'
    int16_t Pos = 0;       // bytes sung after the tag; -5..-1 a countdown dot, -9 none
    int16_t Indent = 0;    // leading spaces removed
    uint8_t Kind = okTitleLine;
    int16_t Index = 0; // place in its track
    bool operator==(const OkLine&) const = default;
};

struct TTaloOkMark {
    int32_t Time = 0; // ms from the start of the music
    int16_t Line = 0; // Index of the line in the mark's own track
    int16_t Pos = 0;  // the line's Pos when the mark was made
    bool operator==(const TTaloOkMark&) const = default;
};

// Whether `index` names a line of `lines`; marks of a damaged file may name none.
inline bool ValidOkLine(const std::vector<OkLine>& lines, int index) {
    return index >= 0 && index < static_cast<int>(lines.size());
}

// The platform's default font (a new model's two fonts): "MS Sans Serif", 8 points, the
// window-text system colour.
TOkFont DefaultOkFont();

// A text's lines: CR, LF and CR LF each end a line, a final line break adds no empty line, and a
// NUL ends the text, so lyrics typed or pasted with any line ends split the same way.
std::vector<std::string> SplitOkText(std::string_view text);
// Every line followed by CR LF.
std::string JoinOkText(const std::vector<std::string>& lines);

class TTaloOkDemoer {
public:
    static constexpr const char* Magic = "VovuDo KaLaOK";

    TTaloOkDemoer();

    std::vector<OkLine> UpperLines; // title and upper-row lines
    std::vector<OkLine> LowerLines;
    std::vector<TTaloOkMark> UpperMarks;
    std::vector<TTaloOkMark> LowerMarks;
    TOkFont TitleFont;
    TOkFont LyricFont; // its colour is that of unsung text
    uint32_t TagColor = 0;
    uint32_t UpperSungColor = 0;
    uint32_t LowerSungColor = 0;
    // Track indexes of the lines at which timing continues; -1 for none. SetLines and a read set
    // both to none; Reset and SeekTo set them.
    int CurrentUpper = -1;
    int CurrentLower = -1;
    std::string Text; // the whole lyric text as the file holds it

    OkLine* CurrentUpperLine();
    OkLine* CurrentLowerLine();

    // Parsing.
    static OkLine ParseLine(std::string_view text);
    void SetLines(const std::vector<std::string>& lines);
    void ClearLines();
    void ClearMarks();

    // Timing. A null line does nothing.
    void AddMark(const OkLine* line, int32_t time);
    void Reset();
    void NextLine(uint8_t kind);
    void MarkStart(const OkLine* line, int32_t time);
    void Advance(OkLine* line, int32_t time);
    // Drops the marks at or after `time` and restores the current lines; the line to continue.
    OkLine* SeekTo(int32_t time);

    // Drawing through a canvas; fonts are sized for a picture `height` high.
    int SungWidth(const OkLine* line, TOkCanvas& canvas, int height) const;
    void DrawLine(const OkLine* line, TOkCanvas& canvas, int width, int height,
                  int sungWidth) const;
    int InterpolateWidth(TOkCanvas& canvas, int height, const OkLine& line, int prevPos,
                         int nextPos, int32_t prevTime, int32_t nextTime, int32_t time) const;
    void DrawAt(TOkCanvas& canvas, int width, int height, int32_t time);

    // The ".Vok" file. The writer refuses (writes nothing, false) a text, face name or mark list
    // longer than its 16-bit count holds.
    bool SaveToFile(const std::string& fileName) const;
    bool SaveToStream(ZonFiles::TStream& stream) const;
    // False for a missing file, another kind of file or a damaged one; the model and `lines`
    // then stay as they were. On success `lines` holds the lyric's lines.
    bool LoadFromFile(const std::string& fileName, std::vector<std::string>* lines);
    bool LoadFromStream(ZonFiles::TStream& stream, std::vector<std::string>* lines);

    // The editor's query for a play time: the lines shown and how far each is sung.
    struct THighlight {
        std::string Title, Upper, Lower;
        int UpperCount = 0, LowerCount = 0; // characters sung; negative: a countdown state
        float UpperProgress = 0, LowerProgress = 0;
        bool operator==(const THighlight&) const = default;
    };
    THighlight GetHighlight(int32_t time);
    static void PutHighlight(const OkLine& line, float progress, THighlight& result);
    static float SungFraction(const TTaloOkMark& prev, const TTaloOkMark& next, int32_t time);

private:
    std::vector<OkLine>& TrackOf(uint8_t kind) {
        return kind == okLowerLine ? LowerLines : UpperLines;
    }
    void MarkStartLine();
    OkLine* SeekTrack(std::vector<OkLine>& lines, std::vector<TTaloOkMark>& marks, int& current,
                      int32_t time, int32_t& lastTime);
    bool DrawTrack(TOkCanvas& canvas, int width, int height, int32_t time,
                   std::vector<OkLine>& lines, const std::vector<TTaloOkMark>& marks,
                   bool titleAllowed);
    void HighlightTrack(std::vector<OkLine>& lines, const std::vector<TTaloOkMark>& marks,
                        int& cache, int32_t time, THighlight& result);

    // One mark index per track for the play-time query, so rising times scan on from there.
    int upperCache_ = 0;
    int lowerCache_ = 0;
};
