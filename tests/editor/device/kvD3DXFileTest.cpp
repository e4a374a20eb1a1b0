#include "kvD3DXFile.h"

#include "BmpFile.h"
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
    ASSERT_EQ(D3DXCreateTextureFromFileExA(&device, path.c_str(), 0, 0, 0, 0, D3DFMT_A8R8G8B8,
                                           D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE,
                                           0xFF000000, nullptr, nullptr, &texture),
              D3D_OK);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->Width(), 4u); // rounded up to a power of two, not stretched
    EXPECT_EQ(texture->Height(), 2u);
    const auto* texels = reinterpret_cast<const uint32_t*>(texture->Bits());
    const uint32_t expected[8] = {0xFFFF0000, 0x00000000, 0xFF010000, 0,
                                  0xFF0000FF, 0xFF00FF00, 0xFFFFFFFF, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(texels[i], expected[i]) << i;

    EXPECT_EQ(D3DXCreateTextureFromFileExA(&device, (folder / "none.bmp").c_str(), 0, 0, 0, 0,
                                           D3DFMT_UNKNOWN, D3DPOOL_DEFAULT, D3DX_FILTER_NONE,
                                           D3DX_FILTER_NONE, 0xFF000000, nullptr, nullptr,
                                           &texture),
              D3DERR_NOTAVAILABLE);
    EXPECT_FALSE(texture);
}

} // namespace
