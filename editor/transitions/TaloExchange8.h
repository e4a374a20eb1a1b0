// TTaloExchange8: the sphere transitions (family 8). A card with the first picture on its front
// and the second, mirrored, on its back turns half a turn about the vertical axis while it moves
// back and returns; six untextured petals lit in the parameter's colour turn with it. Kinds 1
// and 2 differ only in where the petals stand.
#pragma once

#include "TaloExchangeBase.h"

#include <functional>

class TTaloExchange8 : public TTaloBaseExchange {
public:
    static constexpr int FirstKind = 1, LastKind = 2;
    static constexpr int PetalCount = 6, PetalTriangles = 224;

    // `color` is a colour value (red in the low byte); 0 takes one from `randomColor`, whose
    // bytes are read the same way. Kinds other than 1 and 2 build nothing.
    TTaloExchange8(TkvDx8* dx8, int kind, TTaloExchangeTexture* first, TTaloExchangeTexture* second,
                   int32_t color, float depth, float width, float height, bool overlay,
                   const std::function<D3DCOLOR()>& randomColor = nullptr);

    // Keeps the progress and turns the card; always true.
    bool Step(float progress) override;
    // The card (back, then front; a side whose picture has no texture is not drawn), then the
    // six petals in untextured colour with their own world matrices; the card's matrix is set
    // back. False without groups or when a card draw failed.
    bool Draw() override;

    // The world matrix of petal n at the current progress.
    D3DXMATRIX PetalWorld(int n) const;

    float Progress = 0;
};
