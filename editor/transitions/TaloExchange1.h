// TTaloExchange1: the 45 mesh transitions (family 1). It owns one grid face carrying the
// outgoing picture and every frame moves, bends, fades or breaks it up for the progress, one row
// of the kind table per kind; the facade draws the incoming picture behind it as the back face.
#pragma once

#include "TaloFace1.h"

#include <memory>

class TkvDx8;
class TTaloExchangeTexture;

class TTaloExchange1 {
public:
    static constexpr int KindCount = 45;
    // The distance the receding kinds move the face towards.
    static constexpr float Far = 220;

    // Pattern above 12 counts as 13 (all cells together); variants 1 to 7 give tile types 0 to
    // 6, any other variant 7; columns and rows are held to 1 … 100 here and to the grid's limits
    // by the face. Always asks the facade for a back face.
    TTaloExchange1(TkvDx8* dx8, int kind, TTaloExchangeTexture* firstTexture, int pattern,
                   int variant, int spread, int columns, int rows, bool mosaic, bool diagonal,
                   bool& backFace, float depth, float width, float height, bool overlay);

    // Draws the kind's frame at `progress`: 1 when the face was drawn, 0 otherwise (no device,
    // no first picture, a failed draw, or a kind outside 0 … 44). The one-shot matrix is
    // dropped in any case.
    int Render(float progress);
    // A caller's matrix used in place of the face's own world matrix by the next render only.
    void SetWorldMatrix(const D3DXMATRIX* matrix);

    // Whether a kind draws both sides of its grid.
    static bool IsTwoSided(int kind);
    // Whether the face the next render draws hides all that lies behind it: an opaque picture,
    // a kind that does not fade it, every vertex at full alpha. Blending such a face changes
    // nothing, so the depth test alone decides what shows, in whichever order the face and what
    // lies behind it are drawn.
    bool HidesWhatLiesBehind() const;

    TkvDx8* Dx8; // not owned
    float W, H;
    float D; // 0.99 × depth: where the face rests
    float F = Far;
    int Kind;
    float Depth, Width, Height;
    std::unique_ptr<TTaloFace1> Face;
    TTaloExchangeTexture* FirstTexture; // not owned
    int Pattern;
    int Spread;
    int TileType;
    bool Mosaic;
};
