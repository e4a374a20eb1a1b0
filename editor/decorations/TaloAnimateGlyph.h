// The conversion of one glyph cell of the text drawing surface into atlas texels: the surface
// holds the character as ink (any pixel that is not black) on black, and the texels take the
// style's fill (plain, two-colour raised, or a tiled picture) and an outline glow in alpha.
#pragma once

#include "Bitmap.h"

#include <cstdint>

namespace TaloAnimate {

// A colour as the glyph renderer keeps it: blue, green, red bytes.
struct TTaloBgr {
    uint8_t B = 0, G = 0, R = 0;
    bool operator==(const TTaloBgr&) const = default;
};
// A class-library colour 0x00BBGGRR as bytes.
TTaloBgr BgrOf(uint32_t color);

// How a cell is filled and outlined.
struct TTaloGlyphStyle {
    int EdgeTop = 0, EdgeBottom = 0, EdgeLeft = 0, EdgeRight = 0;
    int FillMode = 0; // 0 single colour, 1 two-colour raised, 2 picture
    TTaloBgr Outline, First, Second;
    // The fill picture of mode 2; null or empty: the first colour.
    const talo::TBitmap* FillPicture = nullptr;
};

// Level 0 of an A8R8G8B8 texture as locked: bytes B, G, R, A; row 0 is v = 0.
struct TTaloTexels {
    uint8_t* Bits = nullptr;
    int Pitch = 0;
    int Width = 0, Height = 0;
};

// Converts the cell of width × height at (x, y) (surface rows counted from the top) of
// `surface` into `texels`, which must be of the surface's size: texel row r takes surface row
// height - 1 - r, so the picture stays upright with v growing upwards. Every walk stays inside
// the cell. False, with nothing written, when the cell does not lie wholly inside both.
bool ConvertGlyphCell(const talo::TBitmap& surface, int x, int y, int width, int height,
                      const TTaloGlyphStyle& style, const TTaloTexels& texels);

} // namespace TaloAnimate
