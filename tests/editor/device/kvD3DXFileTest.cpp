/*
 * Tests D3DXCreateTextureFromFileExA on a recording device. A bitmap is read top row first, and
 * its size is padded up to powers of two, with the extra texels left at zero. Texels exactly equal
 * to the colour key 0xFF000000 become fully transparent. A missing file fails and sets the texture
 * pointer to null. A very large JPEG is decoded at a reduced scale that still covers the back
 * buffer, so its texture stays small.
 */
#include "kvD3DXFile.h"

#include "BmpFile.h"
#include "FlatJpeg.h"
#include "TestPictures.h"
#include "kvRecordingDevice.h"

#include <gtest/gtest.h>

namespace {

TEST(D3DXCreateTextureFromFileExA, FileTopRowFirstAndBlackKeyedAway) {
    testpictures::TTempFolder folder;
    QImage image(3, 2, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 0, 0)); // keyed
    image.setPixel(2, 0, qRgb(1, 0, 0)); // near black stays
    image.setPixel(0, 1, qRgb(0, 0, 255));
    image.setPixel(1, 1, qRgb(0, 255, 0));
    image.setPixel(2, 1, qRgb(255, 255, 255));
    const std::string path = folder / "Wood1.bmp";
    ASSERT_TRUE(ZonFiles::SaveBmpFile(path, talo::TBitmap::FromImage(image)));

    D3DPRESENT_PARAMETERS params;
    params.BackBufferWidth = params.BackBufferHeight = 4;
    TkvRecordingDevice device(params, D3DDEVTYPE_REF);
    LPDIRECT3DTEXTURE8 texture;
    // Width and height 0 take the picture's own 3 × 2. The key clears only pure opaque black, so
    // the red value 1 in the next texel keeps alpha FF.
    ASSERT_EQ(D3DXCreateTextureFromFileExA(&device, path.c_str(), 0, 0, 0, 0, D3DFMT_A8R8G8B8,
                                           D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE,
                                           0xFF000000, nullptr, nullptr, &texture),
              D3D_OK);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->Width(), 4u); // rounded up to a power of two, not stretched
    EXPECT_EQ(texture->Height(), 2u);
    const auto* texels = reinterpret_cast<const uint32_t*>(texture->Bits());
    // Each texture row is 4 texels wide: the picture's three texels, then one zero texel of
    // padding.
    const uint32_t expected[8] = {0xFFFF0000, 0x00000000, 0xFF010000, 0,
                                  0xFF0000FF, 0xFF00FF00, 0xFFFFFFFF, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(texels[i], expected[i]) << i;

    // The texture pointer set by the first call is overwritten, and after the failure it must read
    // null.
    EXPECT_EQ(D3DXCreateTextureFromFileExA(&device, (folder / "none.bmp").c_str(), 0, 0, 0, 0,
                                           D3DFMT_UNKNOWN, D3DPOOL_DEFAULT, D3DX_FILTER_NONE,
                                           D3DX_FILTER_NONE, 0xFF000000, nullptr, nullptr,
                                           &texture),
              D3DERR_NOTAVAILABLE);
    EXPECT_FALSE(texture);
}

// A texture of a photo's own size holds no more than the frame: a phone's 64 MP photo is
// decoded at the smallest scale covering the frame, where its own size gave a texture no
// device makes.
TEST(D3DXCreateTextureFromFileExA, ALargePhotoIsDecodedForTheFrame) {
    testpictures::TTempFolder folder;
    const std::string path = folder / "phone64.jpg";
    ASSERT_TRUE(testpictures::WriteFlatJpeg(path, 9248, 6936));
    D3DPRESENT_PARAMETERS params;
    params.BackBufferWidth = 352, params.BackBufferHeight = 288;
    TkvRecordingDevice device(params, D3DDEVTYPE_REF);
    LPDIRECT3DTEXTURE8 texture;
    // With D3DX_DEFAULT sizes, the decode scale is judged against this device's 352 × 288 back
    // buffer.
    ASSERT_EQ(D3DXCreateTextureFromFileExA(&device, path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 0, 0,
                                           D3DFMT_UNKNOWN, D3DPOOL_DEFAULT, D3DX_FILTER_NONE,
                                           D3DX_FILTER_NONE, 0xFF000000, nullptr, nullptr,
                                           &texture),
              D3D_OK);
    ASSERT_TRUE(texture);
    // 578 × 434: 1/16 of the photo, the first scale to cover 352 × 288.
    EXPECT_EQ(texture->Width(), 1024u);
    EXPECT_EQ(texture->Height(), 512u);
    const auto* texels = reinterpret_cast<const uint32_t*>(texture->Bits());
    // JPEG decoding is lossy, so colours are compared within a tolerance of 24.
    EXPECT_TRUE(testpictures::Near(texels[10], 0xFFFF0000, 24)) << "red top left";
    EXPECT_TRUE(testpictures::Near(texels[400 * 1024 + 500], 0xFFFFFFFF, 24)) << "white";
    // Column 600 lies past the 578 decoded columns, in padding that holds 0.
    EXPECT_EQ(texels[10 * 1024 + 600], 0u) << "beside the picture";
}

} // namespace
