/*
 * Lays out and draws one subtitle. LoadText converts the text to code page 936 and resets the
 * per-character records; RenderGlyphs then runs Measure, which sizes each character's cell and
 * sets the layout's start point. Under one atlas lock it either packs characters into atlas cells
 * or, for the page effect, draws the whole laid-out page with the layout's pen. ComputeExtents
 * then derives spans, the duration handed to `Data->Life` and `OnDuration`, and the in/out phase
 * fractions. Draw either plays the page transitions or animates the vertices. ShareCell and
 * ClaimCell let equal characters share one cell and reuse cells nobody shows.
 */
#include "TaloAnimateTextTexture.h"

#include "TaloAnimateTextRows.h"
#include "TaloExchange.h"
#include "TaloExchangeTexture.h"
#include "TextCodec.h"
#include "kvD3DX.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace TaloAnimate {

namespace {

constexpr uint16_t kLineFeed = 10, kCarriageReturn = 13;
// The world: frame pixels times 100.2 / W are world units at the depth of the text.
constexpr float kWorldWidth = 100.2f;

// The page transitions of effect 18: a transition facade over the page view and an empty
// second picture, drawn over the frame.
class TTaloExchangePage : public ITaloPageExchange {
public:
    // The transition is given the page view as its first picture, no second picture, and
    // `kWorldWidth` as both widths; `height` is the frame height in world units, as
    // BuildTransitions derives it.
    TTaloExchangePage(TkvDx8* dx8, TTaloExchangeTexture* page,
                      const TaloPublic::TTaloExchangeParameter& parameter, float height)
        : exchange_(dx8, page, nullptr, parameter, kWorldWidth, kWorldWidth, height, true) {}
    // A nonzero result from the wrapped transition counts as drawn.
    bool Render(float progress) override { return exchange_.Render(progress) != 0; }

private:
    TTaloExchange exchange_;
};

// The static default style stands in when the record has no style, so the returned reference stays
// valid after the call.
const TTaloTextType& StyleOf(const TTaloPoemData& data) {
    static const TTaloTextType fallback;
    return data.Style ? *data.Style : fallback;
}

} // namespace

// Both frame sizes are held at 1 or more because later code divides by `frameWidth_` and halves
// both sizes.
TTaloTextTexture::TTaloTextTexture(TkvDx8* dx8, int width, int height, TTaloPoemData* data)
    : TTaloTextBaseTexture(dx8, width, height), Data(data), frameWidth_(std::max(width, 1)),
      frameHeight_(std::max(height, 1)) {
    D3DXMatrixTranslation(&World, -0.05f, 0, 99.0978f);
    PageView = std::make_unique<TTaloExchangeTexture>(dx8, "");
    // The page view is bound only when the atlas texture exists; it shows the frame-sized top-left
    // region of the atlas.
    if (Texture)
        PageView->SetTexture(Texture, TextureWidth, TextureHeight, 0, 0, frameWidth_, frameHeight_);
}

TTaloTextTexture::~TTaloTextTexture() = default;

void TTaloTextTexture::LoadText() {
    if (!Data) return;
    Text = talo::Utf8ToCodePage936(Data->PoemText);
    CharCount = int(Text.size());
    FrontBmp.LoadFromFile(StyleOf(*Data).FrontBmpFile);
    // One record per byte is an upper bound, because a character takes one or two bytes;
    // GlyphCapacity is 0 until Measure counts the actual characters.
    Glyphs.assign(Text.size(), TTaloTextData{});
    GlyphCapacity = 0;
    Surface.Fill(0);
    RenderGlyphs();
}

int TTaloTextTexture::LineWidth(int from) const {
    int width = 0;
    bool first = true;
    // The sum runs up to the next CR or LF and puts WordSpace between neighbours, not before the
    // first one. For example, widths 20 and 30 with WordSpace 4 give 54.
    for (int i = std::max(from, 0); i < GlyphCapacity; ++i) {
        const TTaloTextData& glyph = Glyphs[size_t(i)];
        if (glyph.GlyphCode == kLineFeed || glyph.GlyphCode == kCarriageReturn) break;
        width += glyph.CellWidth + (first ? 0 : Data->WordSpace);
        first = false;
    }
    return width;
}

void TTaloTextTexture::Measure() {
    if (!Data) return;
    const TTaloTextType& style = StyleOf(*Data);
    const int left = style.EdgeLeft, right = style.EdgeRight;
    const int top = style.EdgeTop, bottom = style.EdgeBottom;
    // LoadText sized the records already; this covers calls from SetEdges after the text grew.
    if (Glyphs.size() < Text.size()) Glyphs.resize(Text.size());
    // As the karaoke text does, the running line height starts at the two side widths.
    int lineHeight = left + right;
    WidestCell = TallestCell = 0;
    int count = 0;
    for (size_t at = 0; at < Text.size(); ++count) {
        const auto lead = static_cast<unsigned char>(Text[at]);
        // A lead byte of 128 or more takes the next byte with it as one double-byte character. A
        // high byte in the last position stands alone.
        const size_t bytes = lead >= 128 && at + 1 < Text.size() ? 2 : 1;
        TTaloTextData& glyph = Glyphs[size_t(count)];
        glyph.GlyphIndex = count;
        glyph.GlyphCode =
            uint16_t(lead + (bytes == 2 ? static_cast<unsigned char>(Text[at + 1]) * 256 : 0));
        glyph.Drawn = 1;
        // Cell heights only grow along the text, so each record holds the tallest height seen so
        // far, not its own.
        glyph.CellHeight = lineHeight;
        const std::string_view chars(Text.data() + at, bytes);
        at += bytes;
        if (glyph.GlyphCode == kLineFeed || glyph.GlyphCode == kCarriageReturn) {
            glyph.GlyphChars.clear();
            glyph.CellWidth = 0;
            // CR and LF records keep their code but have no characters and zero width; the
            // renderers and BreakPen recognise them by this.
            continue;
        }
        glyph.GlyphChars = std::string(chars);
        const talo::TTextExtent extent = MeasureGlyph(chars);
        glyph.CellWidth = extent.Width + left + right;
        if (extent.Height + top + bottom > lineHeight) {
            lineHeight = extent.Height + top + bottom;
            glyph.CellHeight = lineHeight;
        }
        glyph.GlyphEdges = {left, right, top, bottom};
        WidestCell = std::max(WidestCell, glyph.CellWidth);
        TallestCell = std::max(TallestCell, glyph.CellHeight);
    }
    GlyphCapacity = count;
    // The area is scaled from a 352-wide reference frame. For example, a 704-wide frame with
    // WidthSpace 32 gives 704*320/352 = 640. AreaHeight scales from the frame width as well,
    // against 288.
    AreaWidth = frameWidth_ * (352 - Data->WidthSpace) / 352;
    AreaHeight = frameWidth_ * (288 - Data->HeightSpace) / 352;
    const TTaloLayoutRow& layout = LayoutRowOf(Data->State);
    StartX = layout.StartX(*this);
    StartY = layout.StartY(*this);
}

// Pen coordinates are relative to the frame centre with y pointing up, so "down" subtracts from y.
void TTaloTextTexture::BreakPen(int index, int& x, int& y) const {
    const TTaloLayoutRow& layout = LayoutRowOf(Data->State);
    const uint16_t code = Glyphs[size_t(index)].GlyphCode;
    if (code == kLineFeed) {
        switch (layout.LineFeed) {
        case TLineFeed::None:
            break;
        case TLineFeed::ToStart:
            x = StartX;
            break;
        case TLineFeed::CentreNextLine:
            // Centres the following line on the origin. For example, a next line of width 54 puts
            // x at -27.
            x = -LineWidth(index + 1) / 2;
            break;
        case TLineFeed::RightNextLine:
            // Puts the next line so that it ends at the area's right half-width.
            x = AreaWidth / 2 - LineWidth(index + 1);
            break;
        case TLineFeed::ColumnRight:
            x += WidestCell + Data->LineSpace;
            break;
        case TLineFeed::ColumnLeft:
            x -= WidestCell + Data->LineSpace;
            break;
        }
    } else if (code == kCarriageReturn) {
        switch (layout.Return) {
        case TReturn::None:
            break;
        case TReturn::RowDown:
            y -= TallestCell + Data->LineSpace;
            break;
        case TReturn::ToStart:
            y = StartY;
            break;
        }
    }
}

void TTaloTextTexture::AdvancePen(const TTaloTextData& glyph, int& x, int& y) const {
    switch (LayoutRowOf(Data->State).Advance) {
    case TAdvance::None:
        break;
    case TAdvance::Right:
        x += glyph.CellWidth + Data->WordSpace;
        break;
    case TAdvance::Down:
        y -= glyph.CellHeight + Data->WordSpace;
        break;
    }
}

void TTaloTextTexture::RenderGlyphs() {
    if (!Data) return;
    const TTaloTextType& style = StyleOf(*Data);
    if (style.Font) SetFont(*style.Font);
    TakeStyle(style);
    PageMode = Data->MoveMode == PageEffect;
    {
        // Measure runs inside the lock scope even when locking fails, so the counts and start
        // point are always refreshed. The lock is released before the extents and transitions are
        // built.
        TTaloAtlasLock lock(Texture);
        Measure();
        if (lock.Locked()) {
            if (PageMode)
                RenderPage(lock.Texels);
            else
                RenderAtlas(lock.Texels);
        }
    }
    ComputeExtents();
    if (PageMode) BuildTransitions();
}

void TTaloTextTexture::RenderAtlas(const TTaloTexels& texels) {
    int x = 0, y = 0;
    for (int i = 0; i < GlyphCapacity; ++i) {
        const TTaloTextData& glyph = Glyphs[size_t(i)];
        // Break records and characters that reuse an earlier equal character's cell get no cell of
        // their own.
        if (glyph.GlyphChars.empty() || ShareCell(i)) continue;
        if (x + glyph.CellWidth > TextureWidth) {
            // A row wraps by the current cell height. Since cell heights never shrink along the
            // text, this is at least every height already placed in the row.
            y += glyph.CellHeight;
            x = 0;
        }
        // The rest find a cell later, when characters leave the frame.
        if (y + glyph.CellHeight >= TextureHeight) break;
        // x moves on only when the glyph was actually drawn, so a failed glyph leaves its space to
        // the next one.
        if (RenderGlyph(i, x, y, texels)) x += glyph.CellWidth;
    }
}

void TTaloTextTexture::RenderPage(const TTaloTexels& texels) {
    for (int row = 0; row < texels.Height; ++row)
        std::memset(texels.Bits + size_t(row) * size_t(texels.Pitch), 0, size_t(texels.Width) * 4);
    // The layout's pen, taken to the surface: its origin at the frame's centre, y down.
    int x = StartX, y = StartY;
    for (int i = 0; i < GlyphCapacity; ++i) {
        const TTaloTextData& glyph = Glyphs[size_t(i)];
        if (glyph.GlyphChars.empty()) {
            BreakPen(i, x, y);
            continue;
        }
        const int left = frameWidth_ / 2 + x, top = frameHeight_ / 2 - y;
        // A character that would cross the right edge is skipped without advancing the pen, while
        // one that reaches the bottom ends the page.
        if (left + glyph.CellWidth > frameWidth_) continue;
        if (top + glyph.CellHeight >= frameHeight_) break;
        if (RenderGlyph(i, left, top, texels)) AdvancePen(glyph, x, y);
    }
}

void TTaloTextTexture::ComputeExtents() {
    if (!Data) return;
    LineCount = 1;
    VisibleCount = 0;
    WidestLine = TallestColumn = TotalWidth = TotalHeight = 0;
    float lineWidth = 0, lineHeight = 0;
    bool lineStarted = false, textStarted = false;
    // Counting stops at the first record with code 0, so records past the measured text are
    // ignored.
    for (int i = 0; i < GlyphCapacity && Glyphs[size_t(i)].GlyphCode != 0; ++i) {
        const TTaloTextData& glyph = Glyphs[size_t(i)];
        if (glyph.GlyphCode == kLineFeed) {
            ++LineCount;
            lineWidth = lineHeight = 0;
            lineStarted = false;
            continue;
        }
        // A CR falls through to here; it neither starts a line nor counts as visible.
        if (glyph.GlyphCode <= kCarriageReturn) continue;
        ++VisibleCount;
        const float lineGap = lineStarted ? Data->WordSpace : 0;
        const float textGap = textStarted ? Data->WordSpace : 0;
        lineWidth += lineGap + float(glyph.CellWidth);
        lineHeight += lineGap + float(glyph.CellHeight);
        TotalWidth += textGap + float(glyph.CellWidth);
        TotalHeight += textGap + float(glyph.CellHeight);
        lineStarted = textStarted = true;
        WidestLine = std::max(WidestLine, lineWidth);
        TallestColumn = std::max(TallestColumn, lineHeight);
    }
    // Each record gets 24 vertices.
    if (Vertices.size() != Glyphs.size() * 24) Vertices.resize(Glyphs.size() * 24);

    const TTaloExtents extents = LayoutRowOf(Data->State).Extents(*this);
    // The layout's spans grow by one frame size, so text moves fully in and out of the frame.
    SpanX = extents.SpanX + float(frameWidth_);
    SpanY = extents.SpanY + float(frameHeight_);
    BlockLeft = extents.BlockLeft;
    BlockTop = extents.BlockTop;

    // A stored speed below 1 would give a subtitle without time.
    const double speed = std::max(Data->Speed, 1), sleep = Data->Sleep, w = frameWidth_;
    double duration = 0;
    switch (EffectRowOf(Data->MoveMode).Duration) {
    case TDurationBy::SpanY:
        // Example: speed 2, SpanY 300 and Sleep 100 give 700.
        duration = speed * SpanY + sleep;
        break;
    case TDurationBy::SpanX:
        duration = speed * SpanX + sleep;
        break;
    case TDurationBy::Characters:
        // Example: width 352, speed 1 and 10 visible characters give 352 + Sleep.
        duration = w * speed * VisibleCount * 0.1 + sleep;
        break;
    case TDurationBy::Frame:
        duration = w * speed + sleep;
        break;
    case TDurationBy::TwoFrames:
        duration = 2 * w * speed + sleep;
        break;
    }
    duration =
        std::clamp(std::nearbyint(duration), 0.0, double(std::numeric_limits<int32_t>::max()));
    Data->Life = int32_t(duration);
    if (OnDuration) OnDuration(Data->Life);

    const float life = float(Data->Life);
    // Half of the moving time goes to each side of the pause. For example, Life 1000 and Sleep 200
    // give PhaseIn 0.4 and PhaseOut 0.6; a Life of 1 or less gives 0.5.
    PhaseIn = Data->Life > 1 ? (life - float(Data->Sleep)) * 0.5f / life : 0.5f;
    PhaseOut = 1 - PhaseIn;
}

void TTaloTextTexture::BuildTransitions() {
    ComeExchange.reset();
    GoExchange.reset();
    if (!Data || Data->MoveMode != PageEffect || !Dx8) return;
    // The world height keeps the frame's aspect. For example, a 352×288 frame gives 100.2*288/352
    // ≈ 82.
    const float height = kWorldWidth * float(frameHeight_) / float(frameWidth_);
    if (Data->ComeExchange)
        ComeExchange =
            std::make_unique<TTaloExchangePage>(Dx8, PageView.get(), *Data->ComeExchange, height);
    if (Data->GoExchange)
        GoExchange =
            std::make_unique<TTaloExchangePage>(Dx8, PageView.get(), *Data->GoExchange, height);
}

void TTaloTextTexture::SetEdges(int16_t left, int16_t right, int16_t top, int16_t bottom) {
    // Nothing is measured again unless the style reports that the edges changed.
    if (!Data || !Data->Style || !Data->Style->SetEdges(left, right, top, bottom)) return;
    Measure();
    ComputeExtents();
}

bool TTaloTextTexture::ShareCell(int index) {
    TTaloTextData& glyph = Glyphs[size_t(index)];
    for (int j = 0; j < index; ++j) {
        TTaloTextData& owner = Glyphs[size_t(j)];
        // Only a record that owns its own cell (its CellOwner equals its index) can be shared, so
        // a chain always points at the first owner.
        if (owner.GlyphCode != glyph.GlyphCode || owner.CellOwner != j) continue;
        glyph.CellOwner = j;
        glyph.Hidden = 0;
        ++owner.CellUsers;
        return true;
    }
    return false;
}

bool TTaloTextTexture::ClaimCell(int index) {
    if (ShareCell(index)) return true;
    const TTaloTextData& glyph = Glyphs[size_t(index)];
    for (int k = 0; k < GlyphCapacity; ++k) {
        if (k == index) continue;
        TTaloTextData& other = Glyphs[size_t(k)];
        // A donor must be hidden, own its cell, have no users, and be at least as wide and tall as
        // the new glyph.
        if (!other.Hidden || other.CellOwner != k || other.CellUsers >= 1 ||
            other.CellWidth < glyph.CellWidth || other.CellHeight < glyph.CellHeight)
            continue;
        // The donor gives up its cell before the new glyph is drawn into the donor's cell
        // position.
        other.CellOwner = -1;
        other.Drawn = 0;
        TTaloAtlasLock lock(Texture);
        return lock.Locked() && RenderGlyph(index, other.CellX, other.CellY, lock.Texels);
    }
    return false;
}

bool TTaloTextTexture::Draw(float p) {
    if (!Data) return false;
    if (Data->MoveMode == PageEffect) {
        // The page shows whole at progress 0 of either transition.
        if (p < PhaseIn) return ComeExchange && ComeExchange->Render(1 - p / PhaseIn);
        // Because PhaseIn equals 1 - PhaseOut, progress runs from 0 at PhaseOut to 1 at p = 1.
        if (p > PhaseOut) return GoExchange && GoExchange->Render(1 - (1 - p) / PhaseIn);
        // Between the phases the page is shown whole by whichever transition exists.
        if (ComeExchange) return ComeExchange->Render(0);
        return GoExchange && GoExchange->Render(0);
    }
    Animate(p);
    // The light comes from the effect's row, which is set each frame after the vertices are
    // animated.
    Light.Direction = EffectRowOf(Data->MoveMode).LightDirection;
    return Render();
}

} // namespace TaloAnimate
