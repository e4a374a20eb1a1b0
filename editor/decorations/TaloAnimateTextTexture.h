// The subtitle text: the characters of a subtitle record laid out in one of nine layouts,
// drawn into the glyph atlas (equal characters share a cell, cells of characters that left the
// frame are reused), the subtitle's duration, and the frame of a progress value with one of
// nineteen motion effects. Effect 18 draws the whole text as one page that two transitions
// bring in and take away.
#pragma once

#include "TaloAnimateText.h"
#include "TaloAnimateTextBase.h"

#include <functional>
#include <memory>
#include <string>

class TTaloExchangeTexture;

namespace TaloAnimate {

// Layouts (`State`) and motion effects (`MoveMode`).
constexpr int LayoutCount = 9;
constexpr int EffectCount = 19;
constexpr int PageEffect = 18;
// Fly directions of effect 8 (`ComeMode`, `GoMode`).
enum TFlyMode {
    fmTop,
    fmBottom,
    fmLeft,
    fmRight,
    fmTopLeft,
    fmBottomLeft,
    fmTopRight,
    fmBottomRight,
    fmGrow
};

// The transition that brings the page of effect 18 in or takes it away.
class ITaloPageExchange {
public:
    virtual ~ITaloPageExchange() = default;
    // Progress 0 shows the page whole, 1 has taken it away; false when nothing was drawn.
    virtual bool Render(float progress) = 0;
};

// Where a motion stands still: p' of a progress p for the home fraction h and the pause
// fraction s (the still flag keeps it at h).
float PausedProgress(float p, float home, float pause, bool still);

class TTaloTextTexture : public TTaloTextBaseTexture {
public:
    // Width and height are the frame's; `data` (not owned) is the subtitle drawn. The page
    // view of effect 18 shows the frame-sized top left of the atlas.
    TTaloTextTexture(TkvDx8* dx8, int width, int height, TTaloPoemData* data);
    ~TTaloTextTexture() override;

    // Rebuilds everything for the data's text and style: the fill picture, the glyph records,
    // a black surface, then RenderGlyphs.
    void LoadText();
    // One record per character with its cell size; the start point of the layout.
    void Measure();
    // The atlas (or the page of effect 18) from the measured characters; then the extents and,
    // for effect 18, the transitions.
    void RenderGlyphs();
    // Lines, spans and the block of the layout; the duration, handed to the data's `Life` and
    // the owner; the phase fractions.
    void ComputeExtents();
    // The come and go transitions of effect 18 over the page view; none for other effects.
    void BuildTransitions();
    // New edge widths for the style; when they changed, measures again (the atlas keeps its
    // cells until the next LoadText).
    void SetEdges(int16_t left, int16_t right, int16_t top, int16_t bottom);
    // The vertices of progress p (0 to 1).
    void Animate(float p);
    // One frame of progress p.
    bool Draw(float p);
    // Character `index` shows the cell of an earlier equal character that owns one.
    bool ShareCell(int index);
    // A cell for character `index`: a shared one, else the cell of a character outside the
    // frame that nobody shows and that is large enough, redrawn.
    bool ClaimCell(int index);

    // The width of the line that starts at record `from` (up to the next CR or LF).
    int LineWidth(int from) const;
    int FrameWidth() const { return frameWidth_; }
    int FrameHeight() const { return frameHeight_; }

    bool PageMode = false;
    int CharCount = 0; // bytes of the text
    TTaloPoemData* Data = nullptr;
    // Told each new duration: the subtitle decoration.
    std::function<void(int32_t)> OnDuration;
    bool Still = false;
    int WidestCell = 0, TallestCell = 0;
    int LineCount = 0, VisibleCount = 0;
    float WidestLine = 0, TallestColumn = 0, TotalWidth = 0, TotalHeight = 0;
    int StartX = 0, StartY = 0;
    float SpanX = 0, SpanY = 0, BlockLeft = 0, BlockTop = 0;
    int AreaWidth = 0, AreaHeight = 0;
    std::unique_ptr<TTaloExchangeTexture> PageView;
    std::unique_ptr<ITaloPageExchange> ComeExchange, GoExchange;
    float PhaseIn = 0.5f, PhaseOut = 0.5f;
    // The data's text in code page 936 as last loaded.
    std::string Text;

private:
    struct TPlacement;
    void RenderPage(const TTaloTexels& texels);
    void RenderAtlas(const TTaloTexels& texels);
    // Moves a layout pen (frame pixels, y up) past a CR or LF at record `index`, or a
    // character.
    void BreakPen(int index, int& x, int& y) const;
    void AdvancePen(const TTaloTextData& glyph, int& x, int& y) const;
    // Hides, shows or finds the cell of a character placed at (x, y); false when it is not
    // to be drawn.
    bool PlaceGlyph(int index, float x, float y);
    void EmitGlyph(const TTaloTextData& glyph, float x, float y, const TPlacement& placement);

    int frameWidth_ = 0, frameHeight_ = 0;
};

} // namespace TaloAnimate
