// Reading the texture of a video clip made by the indexed-clip fixture: a texel, and the index of
// the clip's picture the texture holds.
#pragma once

#include "TaloExchangeTexture.h"
#include "VideoFixtures.h"

#include <cstdint>
#include <vector>

// The texel at (column, row) of level 0 as 0xAARRGGBB; row 0 is the picture's bottom row.
inline uint32_t Texel(const TTaloExchangeTexture& texture, int column, int row) {
    const uint8_t* p = texture.Texture->Bits() + (size_t(row) * texture.TextureWidth + column) * 4;
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// The index the picture in the texture shows.
inline int TextureIndex(const TTaloExchangeTexture& texture) {
    std::vector<uint8_t> rows;
    for (int row = 0; row < texture.BitmapHeight; ++row)
        for (int column = 0; column < texture.BitmapWidth; ++column) {
            const uint32_t texel = Texel(texture, column, row);
            rows.insert(rows.end(), {uint8_t(texel), uint8_t(texel >> 8), uint8_t(texel >> 16)});
        }
    return fixtures::ReadPictureIndex(rows.data(), texture.BitmapWidth, texture.BitmapHeight);
}
