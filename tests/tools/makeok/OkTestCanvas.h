// A canvas for lyric model tests: every byte is 10 pixels wide, every text 20 high, and each
// call is recorded, so tests read which lines were drawn, how far sung and with which dot.
#pragma once

#include "TaloOKTYPE.h"

#include <ostream>
#include <string>
#include <vector>

struct TDrawnLine {
    std::string Text;
    int Pos = 0;
    int SungWidth = 0;
    int64_t Dot = -1; // the countdown dot's colour, -1 without one
    bool operator==(const TDrawnLine&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TDrawnLine& line) {
    return out << "{" << line.Text << " pos " << line.Pos << " sung " << line.SungWidth << " dot "
               << line.Dot << "}";
}

class TOkTestCanvas : public TOkCanvas {
public:
    struct TText {
        int X, Y;
        std::string Text;
        uint32_t Color;
        bool Clipped;
        TOkRect Clip;
    };
    std::vector<TText> Texts;
    std::vector<std::pair<TOkRect, uint32_t>> Discs;
    std::vector<std::string> Order; // "text" and "disc" in call order
    int FontSize = 0;

    void SetFont(const TOkFont& font) override { FontSize = font.Size; }
    int TextWidth(std::string_view gbk) override { return 10 * int(gbk.size()); }
    int TextHeight(std::string_view) override { return 20; }
    void TextOut(int x, int y, std::string_view gbk, uint32_t color, const TOkRect* clip) override {
        Texts.push_back({x, y, std::string(gbk), color, clip != nullptr, clip ? *clip : TOkRect{}});
        Order.push_back("text");
    }
    void Disc(const TOkRect& box, uint32_t color) override {
        Discs.push_back({box, color});
        Order.push_back("disc");
    }

    // The lines drawn, read from the calls: a title is its font's colour, a row line ends with
    // its sung part (whose clip width is the sung width), a dot follows its line.
    std::vector<TDrawnLine> Lines(const TTaloOkDemoer& model) const {
        std::vector<TDrawnLine> lines;
        size_t text = 0, disc = 0;
        for (const std::string& call : Order) {
            if (call == "disc") {
                lines.back().Dot = Discs[disc++].second;
                continue;
            }
            const TText& t = Texts[text++];
            const bool title = t.Color == model.TitleFont.Color && !t.Clipped;
            const bool sung =
                t.Clipped && (t.Color == model.UpperSungColor || t.Color == model.LowerSungColor);
            if (!title && !sung) continue;
            lines.push_back({t.Text, PosOf(model, t.Text), sung ? t.Clip.Right - t.Clip.Left : 0});
        }
        return lines;
    }

private:
    static int PosOf(const TTaloOkDemoer& model, const std::string& text) {
        for (const auto* track : {&model.UpperLines, &model.LowerLines})
            for (const OkLine& line : *track)
                if (line.Text == text) return line.Pos;
        return 0;
    }
};
