#include "TaloAnimateOkText.h"

#include "TaloPublic.h"
#include "kvD3DX.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <tuple>
#include <utility>

namespace TaloAnimate {

namespace {

// Reference frame the lines are placed in.
constexpr int kRefWidth = 352, kRefHeight = 288;
// The world: frame pixels times 100.1 / W are world units at the depth of the text.
constexpr float kWorldWidth = 100.1f;
// Reference pixels the upper lyric line keeps clear above the lower one.
constexpr int kLyricLineGap = 10;
// Any two-byte character: a font's glyphs all stand in cells of the same height.
constexpr std::string_view kSampleGlyph = "\xb0\xa1";
// Sample sung counts and progress values the style preview lays lines out with.
constexpr int kSampleUpperCount = 1, kSampleLowerCount = 2;
constexpr float kSampleProgress = 0.5f;

struct TMarkColour {
    uint8_t R, G, B;
};
// Countdown discs, from the last one before a line starts (green) to the fifth (magenta).
constexpr TMarkColour kMarkColours[OkMarkCount - 1] = {
    {0, 255, 0}, {255, 255, 0}, {255, 0, 0}, {0, 0, 255}, {255, 0, 255}};

bool IsLineEnd(unsigned char byte) {
    return byte == '\r' || byte == '\n';
}

const TTaloTextType& StyleAt(const TTaloOkType& styles, int index) {
    static const TTaloTextType fallback;
    const auto& style = styles.Styles[size_t(std::clamp(index, 0, OkStyleCount - 1))];
    return style ? *style : fallback;
}

bool Horizontal(int state) {
    return state <= 2;
}

// Fonts grow with the frame's width alone (W / 288), so the bands need an atlas as tall as a
// frame of 352 × 288 proportions at that width gets. A frame with fewer lines (720 × 480,
// 352 × 240) would get one half as tall, too low for the title's cells in its band and for a
// lyric line's cells in theirs. Never less than the frame's own atlas.
int AtlasHeightAt(int width, int height) {
    const int reference = std::clamp(width, 1, 65536) * kRefHeight / kRefWidth;
    return std::max(AtlasSide(height, TaloPublic::TextureHeight),
                    int(std::bit_ceil(unsigned(std::clamp(reference, 2, 65536)))));
}

} // namespace

std::vector<std::string_view> SplitOkGlyphs(std::string_view gbk) {
    std::vector<std::string_view> glyphs;
    size_t at = 0;
    while (at < gbk.size() && !IsLineEnd(static_cast<unsigned char>(gbk[at]))) {
        const auto lead = static_cast<unsigned char>(gbk[at]);
        size_t bytes = 1;
        if (at + 1 < gbk.size()) {
            const auto next = static_cast<unsigned char>(gbk[at + 1]);
            // A two-byte character, or two single-byte characters drawn as one glyph.
            if (lead >= 128 || (next < 128 && !IsLineEnd(next))) bytes = 2;
        }
        glyphs.push_back(gbk.substr(at, bytes));
        at += bytes;
    }
    return glyphs;
}

uint8_t OkMarkAlpha(double distance) {
    if (distance >= OkMarkSide / 2) return 0;
    return uint8_t(std::clamp(255 - std::nearbyint(16 * distance), 0.0, 255.0));
}

TTaloTextOKTexture::TTaloTextOKTexture(TkvDx8* dx8, int width, int height,
                                       const TTaloOkType* styles)
    : TTaloTextBaseTexture(dx8, width, AtlasHeightAt(width, height)),
      Styles(styles ? *styles : TTaloOkType()), frameWidth_(std::max(width, 1)),
      frameHeight_(std::max(height, 1)), worldScale_(kWorldWidth / float(frameWidth_)) {
    D3DXMatrixTranslation(&World, -0.05f, 0, 98.9989f);
    Light.Direction.z = -1;
    for (int i = 0; i < OkStyleCount; ++i)
        FillPictures[size_t(i)].LoadFromFile(StyleAt(Styles, i).FrontBmpFile);
    // The discs are there from the start, so that a song without a title counts down too.
    TTaloAtlasLock lock(Texture);
    if (lock.Locked()) DrawMarks(lock.Texels);
}

TTaloTextOKTexture::~TTaloTextOKTexture() = default;

int TTaloTextOKTexture::BandRow(int line, bool sung) const {
    const int sixth = TextureHeight / 6, third = TextureHeight / 3;
    switch (line) {
    case olTitle:
        return TextureHeight * 2 / 3;
    case olUpper:
        return sung ? sixth : 0;
    default:
        return sung ? third + sixth : third;
    }
}

void TTaloTextOKTexture::SetLine(int line, const std::string& text, bool force, int sungCount,
                                 float progress) {
    LayLine(line, text, force, std::min(sungCount, int(text.size())), progress);
    BuildQuads();
}

void TTaloTextOKTexture::SetLines(const std::string& title, const std::string& upper,
                                  const std::string& lower, int upperCount, int lowerCount,
                                  float upperProgress, float lowerProgress) {
    if (title != Lines[olTitle].Text) SetLine(olTitle, title, true, 0, 0);
    SetLine(olUpper, upper, upper != Lines[olUpper].Text, upperCount, upperProgress);
    SetLine(olLower, lower, lower != Lines[olLower].Text, lowerCount, lowerProgress);
}

void TTaloTextOKTexture::HoldSungCount(TLine& line) const {
    // The count names glyphs after the speaker part; a larger one would run past the line.
    if (line.SungCount > 0)
        line.SungCount = std::min(line.SungCount, std::max(line.GlyphCount - line.SpeakerCount, 0));
}

void TTaloTextOKTexture::LayLine(int line, const std::string& text, bool force, int sungCount,
                                 float progress) {
    if (line < 0 || line >= OkLineCount) return;
    TLine& laid = Lines[size_t(line)];
    if (line != olTitle) {
        laid.SungCount = sungCount;
        laid.Progress = progress;
    }
    if (text == laid.Text && !force) {
        HoldSungCount(laid);
        return;
    }
    laid.Text = text;
    laid.Unsung.assign(text.size(), TTaloTextData{});
    if (line != olTitle) laid.Sung.assign(text.size(), TTaloTextData{});
    laid.GlyphCount = std::min(laid.GlyphCount, int(text.size()));

    // Nothing after a line end is drawn, so a ':' there is no speaker part.
    const std::string_view shown = std::string_view(text).substr(0, text.find_first_of("\r\n"));
    const size_t colon = shown.find(':');
    const std::string_view speaker =
        colon == shown.npos ? std::string_view{} : shown.substr(0, colon + 1);
    const std::string_view rest = shown.substr(speaker.size());

    auto drawBand = [&](int row, int mainStyle, std::vector<TTaloTextData>& into) {
        Glyphs.assign(text.size(), TTaloTextData{});
        GlyphCapacity = int(text.size());
        int x = 0, y = row, next = 0;
        if (!speaker.empty()) {
            UseStyle(okSpeaker);
            next = DrawLine(line, next, x, y, speaker);
        }
        const int speakerGlyphs = next;
        UseStyle(mainStyle);
        next = DrawLine(line, next, x, y, rest);
        std::copy_n(Glyphs.begin(), std::min(Glyphs.size(), into.size()), into.begin());
        return std::pair{speakerGlyphs, next};
    };

    if (line == olTitle) {
        laid.GlyphCount = drawBand(BandRow(line, false), okTitle, laid.Unsung).second;
    } else {
        const bool upper = line == olUpper;
        std::tie(laid.SpeakerCount, laid.GlyphCount) =
            drawBand(BandRow(line, false), upper ? okUpper : okLower, laid.Unsung);
        drawBand(BandRow(line, true), upper ? okUpperSung : okLowerSung, laid.Sung);
    }
    if (shown.empty()) laid.SpeakerCount = 0;
    HoldSungCount(laid);

    size_t bytes = 0;
    for (const TLine& each : Lines)
        bytes += each.Text.size();
    // Twelve vertices a byte, and room for a countdown mark before an empty line.
    Vertices.resize(bytes * 12 + 12);
    PlaceLines();
}

ZonFiles::TFontRecord TTaloTextOKTexture::ScaledFont(const TTaloTextType& style) const {
    // Lyrics keep their proportion to the frame at every frame width.
    ZonFiles::TFontRecord scaled = *style.Font;
    scaled.Size = int16_t(std::clamp(int(style.Font->Size) * frameWidth_ / kRefHeight, 1, 32767));
    return scaled;
}

int TTaloTextOKTexture::RowHeight(int index) {
    const TTaloTextType& style = StyleAt(Styles, index);
    int fontHeight = 0;
    if (style.Font && FontMaker) {
        const ZonFiles::TFontRecord font = ScaledFont(style);
        if (!measuredFontHeight_ || !(measuredFont_ == font)) {
            const auto measuring = FontMaker(font);
            measuredFont_ = font;
            measuredFontHeight_ = measuring ? measuring->Extent(kSampleGlyph).Height : 0;
        }
        fontHeight = *measuredFontHeight_;
    }
    // As DrawLine measures a cell.
    return std::max(style.EdgeLeft + style.EdgeRight,
                    fontHeight + style.EdgeTop + style.EdgeBottom);
}

void TTaloTextOKTexture::UseStyle(int index) {
    const TTaloTextType& style = StyleAt(Styles, index);
    TakeStyle(style);
    if (style.Font)
        SetFont(ScaledFont(style));
    else
        Font.reset();
    FillPicture = &FrontBmp;
    for (const TTaloTextFrontBmp& picture : FillPictures)
        if (picture.FileName == style.FrontBmpFile) FillPicture = &picture;
}

int TTaloTextOKTexture::DrawLine(int line, int first, int& x, int& y, std::string_view text) {
    TTaloAtlasLock lock(Texture);
    // As the subtitles measure, the running height starts at the two side widths.
    int lineHeight = EdgeLeft + EdgeRight;
    bool fits = lock.Locked();
    int index = std::max(first, 0);
    for (const std::string_view chars : SplitOkGlyphs(text)) {
        if (index >= int(Glyphs.size())) break;
        TTaloTextData& glyph = Glyphs[size_t(index)];
        glyph = TTaloTextData{};
        glyph.GlyphIndex = index;
        glyph.GlyphChars = std::string(chars);
        glyph.GlyphCode =
            uint16_t(static_cast<unsigned char>(chars[0]) +
                     (chars.size() == 2 ? static_cast<unsigned char>(chars[1]) * 256 : 0));
        const talo::TTextExtent extent = MeasureGlyph(chars);
        glyph.CellWidth = extent.Width + EdgeLeft + EdgeRight;
        lineHeight = std::max(lineHeight, extent.Height + EdgeTop + EdgeBottom);
        glyph.CellHeight = lineHeight;
        glyph.GlyphEdges = {EdgeLeft, EdgeRight, EdgeTop, EdgeBottom};
        glyph.Drawn = 1;
        // One row without wrapping: once a cell runs past the atlas, the rest of the line
        // gets no cell and is not shown.
        fits = fits && RenderGlyph(index, x, y, lock.Texels);
        if (fits) x += glyph.CellWidth;
        ++index;
    }
    if (line == olTitle && lock.Locked()) DrawMarks(lock.Texels);
    PlaceLines();
    return index;
}

void TTaloTextOKTexture::DrawMarks(const TTaloTexels& locked) {
    if (locked.Width < OkMarkSide || locked.Height < OkMarkSide * (OkMarkCount - 1)) return;
    const float scale = float(frameWidth_) / kRefWidth;
    const int cellX = locked.Width - OkMarkSide;
    for (int k = 0; k < OkMarkCount - 1; ++k) {
        const int cellY = locked.Height - OkMarkSide - OkMarkSide * k; // surface rows, top down
        const TMarkColour colour = kMarkColours[k];
        for (int row = 0; row < OkMarkSide; ++row) {
            // Surface row cellY + row is texel row height - 1 - (cellY + row).
            uint8_t* texel = locked.Bits +
                             size_t(locked.Height - 1 - cellY - row) * size_t(locked.Pitch) +
                             size_t(cellX) * 4;
            for (int column = 0; column < OkMarkSide; ++column, texel += 4) {
                const double distance = std::hypot(column - OkMarkSide / 2, row - OkMarkSide / 2);
                texel[0] = colour.B;
                texel[1] = colour.G;
                texel[2] = colour.R;
                texel[3] = OkMarkAlpha(distance);
            }
        }
        TTaloTextData& mark = Marks[size_t(k)];
        mark = TTaloTextData{};
        mark.GlyphIndex = k;
        mark.CellOwner = k;
        mark.CellUsers = 1;
        mark.CellX = cellX;
        mark.CellY = cellY;
        mark.CellWidth = mark.CellHeight = OkMarkSide;
        mark.Drawn = 1;
        BuildGlyphQuads(mark, TextureWidth, TextureHeight);
        for (TTaloTexVertex& corner : mark.Quads) {
            corner.x *= scale;
            corner.y *= scale;
        }
    }
}

void TTaloTextOKTexture::PlaceLines() {
    static constexpr std::pair<int, int> linesAndStyles[] = {
        {olTitle, okTitle}, {olLower, okLower}, {olUpper, okUpper}};
    const int w = frameWidth_;
    for (const auto& [index, styleIndex] : linesAndStyles) {
        TLine& line = Lines[size_t(index)];
        const TTaloTextType& style = StyleAt(Styles, styleIndex);
        const int state = style.State, wordSpace = style.WordSpace;
        int x = 0, y = 0, widest = 0, tallest = 0;
        for (const TTaloTextData& glyph : line.Unsung) {
            if (glyph.CellOwner < 0) break;
            if (Horizontal(state))
                x += glyph.CellWidth + wordSpace;
            else if (state <= 4)
                y -= glyph.CellHeight + wordSpace;
            widest = std::max(widest, glyph.CellWidth);
            tallest = std::max(tallest, glyph.CellHeight);
        }
        // In reference pixels.
        widest = widest * kRefWidth / w;
        tallest = tallest * kRefWidth / w;
        int width = widest, height = tallest;
        if (Horizontal(state))
            width = (x - wordSpace) * kRefWidth / w;
        else if (state <= 4)
            height = (wordSpace - y) * kRefWidth / w;
        switch (state) {
        case 0:
        case 1:
        case 2:
            line.X = state == 0   ? style.WidthSpace
                     : state == 1 ? (kRefWidth - width) / 2
                                  : kRefWidth - width - style.WidthSpace;
            line.Y = kRefHeight - style.HeightSpace - tallest;
            break;
        case 3:
            line.X = style.WidthSpace;
            line.Y = style.HeightSpace;
            break;
        case 4:
            line.X = kRefWidth - style.WidthSpace - widest;
            line.Y = style.HeightSpace;
            break;
        default:
            line.X = kRefWidth / 2;
            line.Y = kRefHeight / 2;
            break;
        }
        if (index == olUpper && Horizontal(state) && tallest > 0)
            line.Y = std::min(line.Y, LowerLineTop() - kLyricLineGap - tallest);
        line.Y = std::max(line.Y, 0);
        line.Width = width * w / kRefWidth;
        line.Height = height * w / kRefWidth;
    }
}

int TTaloTextOKTexture::LowerLineTop() {
    const TTaloTextType& style = StyleAt(Styles, okLower);
    if (!Horizontal(style.State)) return kRefHeight;
    // Where a line of the lower style stands, whether it shows text now or not, so that the
    // upper line does not move when the lower one comes and goes.
    int top = kRefHeight - style.HeightSpace - RowHeight(okLower) * kRefWidth / frameWidth_;
    const TLine& lower = Lines[olLower];
    if (lower.Height > 0) top = std::min(top, lower.Y);
    return top;
}

float TTaloTextOKTexture::PenX(int line) const {
    return float(Lines[size_t(line)].X - kRefWidth / 2) * float(frameWidth_) / kRefWidth;
}

float TTaloTextOKTexture::PenY(int line) const {
    return float(kRefHeight / 2 - Lines[size_t(line)].Y) * float(frameWidth_) / kRefWidth;
}

void TTaloTextOKTexture::Advance(const TTaloTextData& glyph, int style, float& x, float& y) const {
    const TTaloTextType& type = StyleAt(Styles, style);
    if (Horizontal(type.State))
        x += float(glyph.CellWidth + type.WordSpace);
    else if (type.State <= 4)
        y -= float(glyph.CellHeight + type.WordSpace);
}

void TTaloTextOKTexture::EmitQuad(const TTaloTextData& glyph, float x, float y) {
    EmitQuadAt(glyph, x + float(glyph.CellWidth) / 2, y - float(glyph.CellHeight) / 2);
}

void TTaloTextOKTexture::EmitQuadAt(const TTaloTextData& glyph, float centreX, float centreY) {
    if (VertexCount + 6 > int(Vertices.size())) return;
    for (int v = 0; v < 6; ++v) {
        TTaloTexVertex vertex = glyph.Quads[size_t(v)];
        vertex.x = (vertex.x + centreX) * worldScale_;
        vertex.y = (vertex.y + centreY) * worldScale_;
        vertex.z *= worldScale_;
        Vertices[size_t(VertexCount++)] = vertex;
    }
}

void TTaloTextOKTexture::BuildQuads() {
    VertexCount = 0;
    size_t bytes = 0;
    for (const TLine& line : Lines)
        bytes += line.Text.size();
    if (Vertices.size() < bytes * 12 + 12) Vertices.resize(bytes * 12 + 12);

    float x = PenX(olTitle), y = PenY(olTitle);
    for (const TTaloTextData& glyph : Lines[olTitle].Unsung) {
        if (glyph.CellOwner < 0) break;
        EmitQuad(glyph, x, y);
        Advance(glyph, okTitle, x, y);
    }
    EmitLyricLine(olUpper, okUpper);
    EmitLyricLine(olLower, okLower);
}

void TTaloTextOKTexture::EmitLyricLine(int index, int style) {
    const TLine& line = Lines[size_t(index)];
    const int speaker = std::clamp(line.SpeakerCount, 0, line.GlyphCount);
    const int sung = std::clamp(line.SungCount, 0, line.GlyphCount - speaker);
    const int count =
        std::min(line.GlyphCount, int(std::min(line.Unsung.size(), line.Sung.size())));
    float x = PenX(index), y = PenY(index);
    // False at the first glyph without a cell: the rest of the line did not fit the atlas.
    auto emitRun = [&](const std::vector<TTaloTextData>& glyphs, int from, int to) {
        for (int i = from; i < std::min(to, count); ++i) {
            const TTaloTextData& glyph = glyphs[size_t(i)];
            if (glyph.CellOwner < 0) return false;
            EmitQuad(glyph, x, y);
            Advance(glyph, style, x, y);
        }
        return true;
    };
    if (!emitRun(line.Unsung, 0, speaker)) return;
    if (!emitRun(line.Sung, speaker, speaker + sung - 1)) return;
    if (!EmitBoundary(index, style, x, y)) return;
    emitRun(line.Unsung, speaker + sung, count);
}

bool TTaloTextOKTexture::EmitBoundary(int index, int style, float& x, float& y) {
    const TLine& line = Lines[size_t(index)];
    const int state = StyleAt(Styles, style).State;
    if (line.SungCount < 0) {
        // The countdown mark stands one mark's side (in the reference frame) off the line's
        // start; the pen stays.
        const TTaloTextData& mark = Marks[size_t(std::min(-line.SungCount, OkMarkCount) - 1)];
        if (mark.CellOwner < 0) return true;
        const float scale = float(frameWidth_) / kRefWidth;
        const float side = OkMarkSide * scale, half = side / 2;
        if (Horizontal(state))
            EmitQuadAt(mark, x + half, y + side - half);
        else if (state == 3)
            EmitQuadAt(mark, x + side + half, y - half);
        else
            EmitQuadAt(mark, x - side + half, y - half);
        return true;
    }
    const int speaker = std::clamp(line.SpeakerCount, 0, line.GlyphCount);
    const int sung = std::clamp(line.SungCount, 0, line.GlyphCount - speaker);
    if (sung == 0) return true;
    const size_t at = size_t(speaker + sung - 1);
    if (at >= line.Unsung.size() || at >= line.Sung.size()) return false;
    const TTaloTextData& unsung = line.Unsung[at];
    if (unsung.CellOwner < 0 || line.Sung[at].CellOwner < 0) return false;

    // The sung and the unsung style may differ in font: each piece is its share of its own
    // glyph, at least one sung column, at most the whole glyph.
    const TTaloTextData& sungGlyph = line.Sung[at];
    const bool horizontal = Horizontal(state);
    auto extent = [horizontal](const TTaloTextData& g) {
        return horizontal ? g.CellWidth : g.CellHeight;
    };
    auto wiped = [&](int full) {
        return std::clamp(int(std::nearbyint(line.Progress * float(full))) + 1, 1,
                          std::max(full, 1));
    };
    const int sungFull = extent(sungGlyph), unsungFull = extent(unsung);
    const int sungPart = wiped(sungFull), unsungFrom = wiped(unsungFull);
    TTaloTextData sungPiece = sungGlyph, unsungPiece = unsung;
    if (horizontal) {
        sungPiece.CellWidth = sungPart;
        unsungPiece.CellWidth = unsungFull - unsungFrom;
        unsungPiece.CellX += unsungFrom;
    } else {
        sungPiece.CellHeight = sungPart;
        unsungPiece.CellHeight = unsungFull - unsungFrom;
        unsungPiece.CellY += unsungFrom;
    }
    BuildGlyphQuads(sungPiece, TextureWidth, TextureHeight);
    EmitQuad(sungPiece, x, y);
    if (unsungFull - unsungFrom > 0) {
        BuildGlyphQuads(unsungPiece, TextureWidth, TextureHeight);
        EmitQuad(unsungPiece, horizontal ? x + float(sungPart) : x,
                 horizontal ? y : y - float(sungPart));
    }
    // The pen passes both pieces, so the line runs on from the sung glyph's width to the
    // unsung one's without a jump.
    TTaloTextData passed = unsung;
    (horizontal ? passed.CellWidth : passed.CellHeight) = sungPart + unsungFull - unsungFrom;
    Advance(passed, style, x, y);
    return true;
}

void TTaloTextOKTexture::ApplyStyle(const TTaloOkType& styles, int index, bool force) {
    if (index < 0 || index >= OkStyleCount) return;
    const auto& changed = styles.Styles[size_t(index)];
    if (changed && changed->FrontBmpFile != StyleAt(Styles, index).FrontBmpFile)
        FillPictures[size_t(index)].LoadFromFile(changed->FrontBmpFile);
    Styles.Assign(styles);

    const bool title = index == okTitle || index >= okUpperSung;
    const bool upper = index == okSpeaker || index == okUpper || index >= okUpperSung;
    const bool lower = index == okSpeaker || index == okLower || index >= okUpperSung;
    if (title) LayLine(olTitle, Lines[olTitle].Text, force, 0, 0);
    if (upper) LayLine(olUpper, Lines[olUpper].Text, force, kSampleUpperCount, kSampleProgress);
    if (lower) LayLine(olLower, Lines[olLower].Text, force, kSampleLowerCount, kSampleProgress);
    PlaceLines();
}

bool TTaloTextOKTexture::Draw(int32_t /*time*/) {
    BuildQuads();
    return Render();
}

} // namespace TaloAnimate
