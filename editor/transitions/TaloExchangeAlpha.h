// The alpha transition (family 0, kind 1): the first picture in front of the second, faded out
// by rewriting its alpha every frame. It fades a private copy of the first picture, so the
// caller's texture, which photo items and other transitions show as well, keeps its alpha.
#pragma once

#include "TaloExchangeBase.h"

#include <cstdint>

class TTaloExchangeAlpha : public TTaloBaseExchange {
public:
    // Builds the two groups for kind 1; any other kind builds nothing and draws nothing.
    TTaloExchangeAlpha(TkvDx8* dx8, int kind, TTaloExchangeTexture* first,
                       TTaloExchangeTexture* second, float depth, float width, float height,
                       bool overlay);

    // The alpha of texel `number` of the picture's window (0 at its bottom-left texel,
    // counting along each row) at `progress`: 255 at 0, falling evenly to 0 at 1.
    static uint8_t TexelAlpha(int number, float progress);

    bool Step(float progress) override;
    bool Draw() override;

    // The picture's window in texels of the first texture.
    int TexelLeft = 0, TexelRight = 0, TexelBottom = 0, TexelTop = 0;
    int TexelWidth = 0, TexelHeight = 0;

private:
    // Brings the private copy's colours up to date with the caller's texture (a video changes
    // them every frame).
    void RefreshCopy();
    LPDIRECT3DTEXTURE8 source_;
    uint64_t copiedRevision_ = UINT64_MAX;
};
