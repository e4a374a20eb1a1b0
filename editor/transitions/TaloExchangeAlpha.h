// The alpha transition (family 0, kind 1): the first picture in front of the second, faded out
// evenly. The fade's alpha, the same for the whole picture, is the alpha of the quad's corners,
// which the device multiplies with the texture's: the caller's texture, which photo items and
// other transitions show as well, is drawn as it is and never rewritten. Where the second
// picture is opaque both are mixed in one draw through the texture stages, each lit on its
// own as when drawn apart.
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
    // counting along each row) at `progress`: 255 at 0, falling evenly to 0 at 1, the same for
    // every texel.
    static uint8_t TexelAlpha(int number, float progress);

    bool Step(float progress) override;
    bool Draw() override;

    // Mixes the two pictures in one draw where it can; off, each picture is always drawn on
    // its own (for comparing the two).
    bool OnePass = true;

private:
    bool CanDrawInOnePass() const;
    bool DrawInOnePass();
};
