// The karaoke text: a title and two lyric lines laid out into bands of the glyph atlas (each
// lyric line twice, unsung and sung), five countdown discs, and each frame the quads that show
// the sung part of a line, the character being sung wiped by its progress, and the unsung rest.
// Texts are code page 936 bytes, as the lyric model keeps them.
#pragma once

#include "TaloAnimateOkType.h"
#include "TaloAnimateTextBase.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace TaloAnimate {

// The lines of karaoke text.
enum TOkLine { olTitle = 0, olUpper = 1, olLower = 2 };
constexpr int OkLineCount = 3;
// Countdown marks: five drawn discs and a sixth record that shows nothing.
constexpr int OkMarkCount = 6;
constexpr int OkMarkSide = 32;

// The glyphs of a karaoke text: a byte of 128 or more starts a two-byte character; two
// single-byte characters in a row make one glyph; a CR or LF ends the text.
std::vector<std::string_view> SplitOkGlyphs(std::string_view gbk);

// Alpha of a countdown disc texel at `distance` pixels from the cell centre.
uint8_t OkMarkAlpha(double distance);

class TTaloTextOKTexture : public TTaloTextBaseTexture {
public:
    // One line as last laid out.
    struct TLine {
        std::string Text;                  // code page 936
        std::vector<TTaloTextData> Unsung; // the title's only array
        std::vector<TTaloTextData> Sung;   // lyric lines only
        int GlyphCount = 0;                // glyphs of the text (drawn or not)
        int SpeakerCount = 0;              // glyphs of the speaker part (lyric lines)
        int SungCount = 0;                 // characters sung; negative: a countdown state
        float Progress = 0;                // of the character being sung, 0 to 1
        int X = 0, Y = 0;                  // top left in the 352 × 288 frame, y down
        int Width = 0, Height = 0;         // in frame pixels
    };

    // Width and height are the frame's; `styles` is copied (none: the defaults with
    // "OkFont.old"). The fill pictures of the six styles are loaded.
    TTaloTextOKTexture(TkvDx8* dx8, int width, int height, const TTaloOkType* styles = nullptr);
    ~TTaloTextOKTexture() override;

    // Line `line` (TOkLine) shows `text`; the sung count (held to the text's bytes) and the
    // progress are kept for the lyric lines. Lays the line out and builds the quads.
    void SetLine(int line, const std::string& text, bool force, int sungCount, float progress);
    // The frame's three texts with the lyric lines' sung counts and progress values; a line
    // is drawn into the atlas again only when its text changed.
    void SetLines(const std::string& title, const std::string& upper, const std::string& lower,
                  int upperCount, int lowerCount, float upperProgress, float lowerProgress);
    // Style `index` of `styles` changed: the own styles take all six, the lines it shows in
    // are laid out again with sample counts (redrawn when `force`), then placed.
    void ApplyStyle(const TTaloOkType& styles, int index, bool force);
    // The quads of the current counts and progress values, then drawn; false when drawing
    // failed.
    bool Draw(int32_t time);

    // Stores count and progress; with a new text or `force` draws the line into its bands.
    void LayLine(int line, const std::string& text, bool force, int sungCount, float progress);
    // The face, edges, colours and fill picture of style `index` (TOkStyle).
    void UseStyle(int index);
    // Draws the glyphs of `text` into the atlas as one row from (x, y), glyph records from
    // `first` on in the scratch array; a cell that does not fit is not drawn. The title's
    // call also draws the countdown marks. Gives back the index after the last glyph and
    // moves x and y on.
    int DrawLine(int line, int first, int& x, int& y, std::string_view text);
    // Size and position of the three lines from their styles' layouts; a horizontal upper
    // line keeps clear above a horizontal lower one, whatever their spacing and fonts.
    void PlaceLines();
    // The vertices of the title and both lyric lines with their wipes.
    void BuildQuads();

    // The atlas row where a band starts: the line unsung or sung.
    int BandRow(int line, bool sung) const;
    int FrameWidth() const { return frameWidth_; }
    int FrameHeight() const { return frameHeight_; }

    TTaloOkType Styles;
    std::array<TLine, OkLineCount> Lines;
    std::array<TTaloTextData, OkMarkCount> Marks;
    // One fill picture per style, in style order.
    std::array<TTaloTextFrontBmp, OkStyleCount> FillPictures;

private:
    void DrawMarks(const TTaloTexels& locked);
    // The style's font at the frame's size.
    ZonFiles::TFontRecord ScaledFont(const TTaloTextType& style) const;
    // The height of a cell of style `index`, in frame pixels.
    int RowHeight(int index);
    // The top of the lower lyric line in the reference frame (y down).
    int LowerLineTop();
    void HoldSungCount(TLine& line) const;
    // A glyph's six front vertices with its cell's top left at (x, y) (frame pixels, y up),
    // or centred at a point.
    void EmitQuad(const TTaloTextData& glyph, float x, float y);
    void EmitQuadAt(const TTaloTextData& glyph, float centreX, float centreY);
    void EmitLyricLine(int line, int style);
    // The countdown mark or the wiped character at the pen; false when the line stops there.
    bool EmitBoundary(int line, int style, float& x, float& y);
    void Advance(const TTaloTextData& glyph, int style, float& x, float& y) const;
    float PenX(int line) const;
    float PenY(int line) const;

    int frameWidth_ = 0, frameHeight_ = 0;
    float worldScale_ = 0; // frame pixels to world units
    // The last font RowHeight measured, and its height.
    ZonFiles::TFontRecord measuredFont_;
    std::optional<int> measuredFontHeight_;
};

} // namespace TaloAnimate
