#include "TaloAnimateGlyph.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace TaloAnimate {

TTaloBgr BgrOf(uint32_t color) {
    return {uint8_t(color >> 16 & 0xFF), uint8_t(color >> 8 & 0xFF), uint8_t(color & 0xFF)};
}

namespace {

// The fall of a glow value per texel over a walk of `width` texels: 255 / width, rounded.
int GlowStep(int width) {
    return width > 0 ? int(std::nearbyint(255.0 / width)) : 1;
}

// One cell under conversion, in cell coordinates (x to the right, y down from the cell's top).
class TGlyphCell {
public:
    TGlyphCell(const talo::TBitmap& surface, int x, int y, int width, int height,
               const TTaloTexels& texels)
        : texels_(texels), x_(x), y_(y), width_(width), height_(height),
          ink_(size_t(width) * size_t(height)) {
        for (int row = 0; row < height; ++row) {
            const uint8_t* pixel = surface.ScanLine(y + row) + x * 3;
            for (int column = 0; column < width; ++column, pixel += 3)
                ink_[size_t(row) * size_t(width) + size_t(column)] =
                    (pixel[0] | pixel[1] | pixel[2]) != 0;
        }
    }

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Inside(int cx, int cy) const { return cx >= 0 && cy >= 0 && cx < width_ && cy < height_; }
    bool Ink(int cx, int cy) const { return ink_[size_t(cy) * size_t(width_) + size_t(cx)] != 0; }
    // Inside the cell and not ink.
    bool BlackAt(int cx, int cy) const { return Inside(cx, cy) && !Ink(cx, cy); }
    bool InkAt(int cx, int cy) const { return Inside(cx, cy) && Ink(cx, cy); }
    // The surface column and memory row (bottom-up) of a cell pixel; the texel row equals it.
    int Column(int cx) const { return x_ + cx; }
    int MemoryRow(int cy) const { return texels_.Height - 1 - (y_ + cy); }
    uint8_t* Texel(int cx, int cy) const {
        return texels_.Bits + size_t(MemoryRow(cy)) * size_t(texels_.Pitch) +
               size_t(Column(cx)) * 4;
    }
    void SetColor(int cx, int cy, const TTaloBgr& color) const {
        uint8_t* texel = Texel(cx, cy);
        texel[0] = color.B;
        texel[1] = color.G;
        texel[2] = color.R;
    }
    void RaiseAlpha(int cx, int cy, int value) const {
        uint8_t& alpha = Texel(cx, cy)[3];
        alpha = uint8_t(std::max<int>(alpha, value));
    }

private:
    TTaloTexels texels_;
    int x_, y_, width_, height_;
    std::vector<uint8_t> ink_;
};

constexpr int kInnerWalkSteps = 255;

// Fill mode 1: from a black pixel into the ink next to it, the ink's alpha falling from 255 by
// 1 a pixel, so that afterwards each ink texel's alpha tells how near the glyph's rim it is.
void WalkInward(const TGlyphCell& cell, int cx, int cy) {
    static const int orthogonal[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& d : orthogonal) {
        if (!cell.InkAt(cx + d[0], cy + d[1])) continue;
        for (int s = 1; s <= kInnerWalkSteps && cell.InkAt(cx + s * d[0], cy + s * d[1]); ++s)
            cell.RaiseAlpha(cx + s * d[0], cy + s * d[1], 256 - s);
    }
    // A diagonal runs along the row towards its side and, from every step, up or down.
    static const int diagonal[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& d : diagonal) {
        const int dx = d[0], dy = d[1];
        if (!cell.InkAt(cx + dx, cy) || !cell.InkAt(cx, cy + dy) || !cell.InkAt(cx + dx, cy + dy))
            continue;
        for (int s = 1; s <= kInnerWalkSteps && cell.InkAt(cx + s * dx, cy); ++s) {
            const int sx = cx + s * dx, value = 256 - s;
            cell.RaiseAlpha(sx, cy, value);
            for (int j = 1; value - j >= 1 && cell.InkAt(sx, cy + j * dy); ++j)
                cell.RaiseAlpha(sx, cy + j * dy, value - j);
        }
    }
}

// From an ink pixel outwards over the black around it: the alpha of the outline falls from 255
// by 255 / width a texel, so a width of 4 gives 191, 127 and 63.
void Glow(const TGlyphCell& cell, const TTaloGlyphStyle& style, int cx, int cy) {
    const struct {
        int dx, dy, width;
    } orthogonal[] = {{-1, 0, style.EdgeLeft},
                      {1, 0, style.EdgeRight},
                      {0, -1, style.EdgeTop},
                      {0, 1, style.EdgeBottom}};
    for (const auto& d : orthogonal) {
        if (d.width <= 0 || !cell.BlackAt(cx + d.dx, cy + d.dy)) continue;
        const int step = GlowStep(d.width);
        for (int k = 1; k <= d.width; ++k) {
            const int value = 255 - k * step, tx = cx + k * d.dx, ty = cy + k * d.dy;
            if (value < 0 || !cell.Inside(tx, ty)) break;
            cell.RaiseAlpha(tx, ty, value);
        }
    }
    // A diagonal walks along the row towards its side and, at every step, over width - 1
    // texels up or down from that step's own texel.
    const struct {
        int dx, dy, across, along;
    } diagonal[] = {{-1, -1, style.EdgeLeft, style.EdgeTop},
                    {-1, 1, style.EdgeLeft, style.EdgeBottom},
                    {1, -1, style.EdgeRight, style.EdgeTop},
                    {1, 1, style.EdgeRight, style.EdgeBottom}};
    for (const auto& d : diagonal) {
        if (d.across <= 0 || d.along <= 0 || !cell.BlackAt(cx + d.dx, cy + d.dy)) continue;
        const int step = GlowStep(d.across), fall = GlowStep(d.along);
        for (int k = 1; k <= d.across; ++k) {
            const int value = 255 - k * step, sx = cx + k * d.dx;
            if (value < 0 || !cell.Inside(sx, cy)) break;
            cell.RaiseAlpha(sx, cy, value);
            for (int j = 1; j <= d.along - 2; ++j) {
                const int fallen = value - j * fall, sy = cy + j * d.dy;
                if (fallen < 0 || !cell.Inside(sx, sy)) break;
                cell.RaiseAlpha(sx, sy, fallen);
            }
        }
    }
}

TTaloBgr PicturePixel(const talo::TBitmap& picture, int column, int memoryRow) {
    const uint8_t* pixel =
        picture.Row(memoryRow % picture.Height()) + size_t(column % picture.Width()) * 3;
    return {pixel[0], pixel[1], pixel[2]};
}

// Fill mode 1 afterwards: the ink runs from the first colour at its rim (alpha 255) to the
// second where it is deepest (the smallest alpha). The ink is chosen by the mask, not by
// colour, so an outline in the font colour stays outline.
void ShadeRaised(const TGlyphCell& cell, const TTaloGlyphStyle& style) {
    int deepest = 255;
    bool anyInk = false;
    for (int cy = 0; cy < cell.Height(); ++cy)
        for (int cx = 0; cx < cell.Width(); ++cx)
            if (cell.Ink(cx, cy)) {
                anyInk = true;
                deepest = std::min<int>(deepest, cell.Texel(cx, cy)[3]);
            }
    if (!anyInk || deepest >= 255) return;
    const int span = 255 - deepest;
    const int stepB = (int(style.Second.B) - int(style.First.B)) / span;
    const int stepG = (int(style.Second.G) - int(style.First.G)) / span;
    const int stepR = (int(style.Second.R) - int(style.First.R)) / span;
    for (int cy = 0; cy < cell.Height(); ++cy)
        for (int cx = 0; cx < cell.Width(); ++cx) {
            if (!cell.Ink(cx, cy)) continue;
            uint8_t* texel = cell.Texel(cx, cy);
            const int depth = 255 - texel[3];
            texel[0] = uint8_t(style.First.B + stepB * depth);
            texel[1] = uint8_t(style.First.G + stepG * depth);
            texel[2] = uint8_t(style.First.R + stepR * depth);
            texel[3] = 255;
        }
}

} // namespace

bool ConvertGlyphCell(const talo::TBitmap& surface, int x, int y, int width, int height,
                      const TTaloGlyphStyle& style, const TTaloTexels& texels) {
    if (!texels.Bits || x < 0 || y < 0 || width <= 0 || height <= 0) return false;
    if (surface.Width() != texels.Width || surface.Height() != texels.Height) return false;
    if (x + width > texels.Width || y + height > texels.Height) return false;

    const TGlyphCell cell(surface, x, y, width, height, texels);
    for (int cy = 0; cy < height; ++cy)
        for (int cx = 0; cx < width; ++cx)
            cell.Texel(cx, cy)[3] = 0;

    const bool raised = style.FillMode == 1;
    const talo::TBitmap* picture =
        style.FillMode == 2 && style.FillPicture && !style.FillPicture->Empty() ? style.FillPicture
                                                                                : nullptr;
    for (int cy = 0; cy < height; ++cy)
        for (int cx = 0; cx < width; ++cx) {
            if (!cell.Ink(cx, cy)) {
                cell.SetColor(cx, cy, style.Outline);
                const bool border = cx == 0 || cy == 0 || cx == width - 1 || cy == height - 1;
                if (raised && !border) WalkInward(cell, cx, cy);
                continue;
            }
            if (raised) {
                cell.SetColor(cx, cy, style.First);
            } else {
                cell.SetColor(cx, cy,
                              picture ? PicturePixel(*picture, cell.Column(cx), cell.MemoryRow(cy))
                                      : style.First);
                cell.Texel(cx, cy)[3] = 255;
            }
            Glow(cell, style, cx, cy);
        }
    if (raised) ShadeRaised(cell, style);
    return true;
}

} // namespace TaloAnimate
