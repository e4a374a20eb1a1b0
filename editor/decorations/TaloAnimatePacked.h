// Packed alpha textures (".bbb"): a 128 × 128 alpha mask behind its width and height, the
// shape of the flares and shines, whose colour comes from the material. The reader and the
// loader into an A8R8G8B8 texture.
#pragma once

#include "ZonFiles.h"
#include "kvD3D8.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TaloAnimate {

constexpr int PackedSide = 128;
constexpr int PackedMaskBytes = PackedSide * PackedSide;
constexpr int PackedFileBytes = 4 + PackedMaskBytes;

// The mask, 128 rows of 128 alpha bytes, first row first.
struct TPackedAlpha {
    std::vector<uint8_t> Alpha;
};

// Reads width, height and mask. A file whose width or height is not 128, or that is too short
// for the mask, is refused: the mask would not fit the texture.
std::optional<TPackedAlpha> ReadPackedAlpha(ZonFiles::TStream& stream);
// Writes a mask as a ".bbb" (the resource generator's and the tests' writer).
bool WritePackedAlpha(ZonFiles::TStream& stream, const TPackedAlpha& mask);

// A ".bbb" file (extension in any case) into a new texture of 128 × 128, a full chain of
// levels and the managed pool; mask row r, byte c goes to the alpha of texel (c, r) of level
// 0, the colour bytes stay as created. False, with `texture` released, when the file is
// missing or refused.
bool LoadPackedAlphaTexture(IDirect3DDevice8* device, const std::string& file,
                            LPDIRECT3DTEXTURE8* texture);

} // namespace TaloAnimate
