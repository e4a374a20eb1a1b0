/*
 * Reads and writes the packed alpha format, two 16-bit sides of 128 followed by 16384 mask bytes,
 * and turns such a file into a Direct3D 8 texture. ReadPackedAlpha is the one check the loader
 * relies on: LoadPackedAlphaTexture finds the file, reads it through that function, then copies
 * the mask into the alpha bytes of level 0 of a new texture.
 */
#include "TaloAnimatePacked.h"

#include "Paths.h"

namespace TaloAnimate {

std::optional<TPackedAlpha> ReadPackedAlpha(ZonFiles::TStream& stream) {
    // At least 16388 bytes (4 for the sides, 16384 for the mask) must remain before anything is
    // read, so a short stream is refused without a partial read.
    if (stream.Remaining() < PackedFileBytes) return std::nullopt;
    const int16_t width = ZonFiles::ReadInt16(stream);
    const int16_t height = ZonFiles::ReadInt16(stream);
    if (!stream.ok() || width != PackedSide || height != PackedSide) return std::nullopt;
    TPackedAlpha mask;
    mask.Alpha.resize(PackedMaskBytes);
    if (stream.Read(mask.Alpha.data(), mask.Alpha.size()) != mask.Alpha.size() || !stream.ok())
        return std::nullopt;
    return mask;
}

bool WritePackedAlpha(ZonFiles::TStream& stream, const TPackedAlpha& mask) {
    if (mask.Alpha.size() != size_t(PackedMaskBytes)) return false;
    ZonFiles::WriteInt16(stream, PackedSide);
    ZonFiles::WriteInt16(stream, PackedSide);
    stream.Write(mask.Alpha.data(), mask.Alpha.size());
    return stream.ok();
}

bool LoadPackedAlphaTexture(IDirect3DDevice8* device, const std::string& file,
                            LPDIRECT3DTEXTURE8* texture) {
    if (!texture) return false;
    // The out texture is released first, so every false return below leaves it empty.
    texture->reset();
    if (!device || talo::AsciiUpper(talo::ExtractFileExt(file)) != ".BBB") return false;
    const std::string found = talo::FindExistingFile(file);
    if (found.empty()) return false;
    ZonFiles::TStreamReader in(found);
    if (!in.ok()) return false;
    const std::optional<TPackedAlpha> mask = ReadPackedAlpha(in);
    if (!mask) return false;
    LPDIRECT3DTEXTURE8 created;
    // Zero levels asks for the full mip chain, but only level 0 receives the mask.
    if (FAILED(device->CreateTexture(PackedSide, PackedSide, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                     &created)))
        return false;
    D3DLOCKED_RECT locked;
    if (FAILED(created->LockRect(0, &locked, nullptr, 0))) return false;
    auto* bits = static_cast<uint8_t*>(locked.pBits);
    // Each mask row goes to its texture row by the lock's pitch; the alpha is byte 3 of B G R A.
    for (int row = 0; row < PackedSide; ++row) {
        // The pitch can exceed 128 × 4 bytes, so each row start comes from the pitch rather than
        // from the width.
        uint8_t* texel = bits + size_t(row) * size_t(locked.Pitch);
        const uint8_t* alpha = mask->Alpha.data() + size_t(row) * PackedSide;
        for (int column = 0; column < PackedSide; ++column)
            texel[column * 4 + 3] = alpha[column];
    }
    if (FAILED(created->UnlockRect(0))) return false;
    *texture = std::move(created);
    return true;
}

} // namespace TaloAnimate
