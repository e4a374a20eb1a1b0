/*
 * Builds a Direct3D 8 texture from a picture file through the project's picture loader. The entry
 * point checks its arguments, finds the file and decodes it with ZonGraphic::LoadPictureFile. It
 * then creates an A8R8G8B8 texture, whose defaulted sides are the picture's sides rounded up to
 * powers of two, stretches the picture to that size unless filtering is off, and copies its 24-bit
 * rows into level 0 with the colour key applied. IsDefault and SideFor decide each texture side.
 */
#include "kvD3DXFile.h"

#include "Bitmap.h"
#include "Paths.h"
#include "ZonGraphic.h"
#include "ZonMath.h"

#include <algorithm>

namespace {

// Returned when the picture cannot be decoded or decodes empty.
constexpr HRESULT D3DXERR_INVALIDDATA = static_cast<HRESULT>(0x88760B59U);

bool IsDefault(UINT asked) {
    return asked == 0 || asked == D3DX_DEFAULT;
}

// A side that is asked for is kept as it is; a defaulted side becomes the picture's side rounded
// up, so a file 300 pixels wide gives 512.
UINT SideFor(UINT asked, int fileSide) {
    if (IsDefault(asked)) return UINT(ZonMath::NextPowerOfTwo(fileSide));
    return asked;
}

} // namespace

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice8* device, const char* srcFile, UINT width,
                                     UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                     D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                     void* srcInfo, void* palette, LPDIRECT3DTEXTURE8* texture) {
    if (!texture) return D3DERR_INVALIDCALL;
    // The output is emptied before any other check, so every later failure return leaves it null.
    texture->reset();
    if (!device || !srcFile || srcInfo || palette ||
        (format != D3DFMT_A8R8G8B8 && format != D3DFMT_UNKNOWN))
        return D3DERR_INVALIDCALL;
    const std::string path = talo::FindExistingFile(srcFile);
    if (path.empty()) return D3DERR_NOTAVAILABLE;
    // A texture of the file's size holds at most the frame: a large photo is decoded at the
    // smallest scale that still covers the frame, not at its own size.
    talo::TBitmap picture;
    // Only when both sides are defaulted does the bitmap carry the device's frame size into the
    // loader; otherwise it goes in empty.
    if (IsDefault(width) && IsDefault(height))
        picture.SetSize(int(device->Width()), int(device->Height()));
    ZonGraphic::TPictureSize size;
    if (!ZonGraphic::LoadPictureFile(picture, path, size, ZonGraphic::TPictureBuild::MakeOk) ||
        picture.Empty())
        return D3DXERR_INVALIDDATA;
    const UINT w = SideFor(width, picture.Width()), h = SideFor(height, picture.Height());
    LPDIRECT3DTEXTURE8 created;
    HRESULT hr = device->CreateTexture(w, h, mipLevels, usage, D3DFMT_A8R8G8B8, pool, &created);
    if (FAILED(hr)) return hr;

    talo::TBitmap image = picture;
    // With D3DX_FILTER_NONE, or when the sizes already match, image stays a copy of picture. For
    // example, a 300 × 200 picture going into a defaulted 512 × 256 texture is stretched unless
    // filtering is off.
    if (filter != D3DX_FILTER_NONE && (UINT(picture.Width()) != w || UINT(picture.Height()) != h)) {
        image.SetSize(int(w), int(h));
        talo::StretchDraw(image, picture);
    }
    D3DLOCKED_RECT locked;
    if (FAILED(hr = created->LockRect(0, &locked, nullptr, 0))) return hr;
    // Copying stops at the smaller of image and texture on each axis. An unstretched picture
    // therefore lands at the top left and a larger one is cropped; texels beyond it are not
    // written here.
    const int rows = std::min(image.Height(), int(h)), columns = std::min(image.Width(), int(w));
    for (int r = 0; r < rows; ++r) {
        const uint8_t* src = image.ScanLine(r); // the file's top row becomes row 0 (v = 0)
        auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) +
                                                size_t(r) * size_t(locked.Pitch));
        // Source pixels are 3 bytes each in blue, green, red order, as the shifts read them, and
        // each becomes an opaque ARGB texel.
        for (int c = 0; c < columns; ++c, src += 3) {
            const D3DCOLOR texel =
                0xFF000000u | uint32_t(src[2]) << 16 | uint32_t(src[1]) << 8 | uint32_t(src[0]);
            // Every texel carries alpha FF, so only a key whose alpha is FF can match; a match
            // becomes the fully transparent 0.
            dst[c] = colorKey != 0 && texel == colorKey ? 0 : texel;
        }
    }
    created->UnlockRect(0);
    *texture = std::move(created);
    return D3D_OK;
}
