/*
 * Tests how TTaloExchangeTexture turns bitmaps, JPEG photos and video frames into textures.
 * PictureTextureLayout picks power-of-two texture sides and a window fitted into the frame set
 * with TFrameSize. The picture is stored bottom row first with its edge texels repeated into the
 * padding. KeyedAlpha fades texels near a key colour. Further tests cover reloading into the same
 * or a new texture, adopting an outside texture, video frames fed by a fake source installed
 * through SetVideoSourceFactory, and a keyed draw on the software device.
 */
#include "TaloExchangeTexture.h"

#include "BmpFile.h"
#include "Clock.h"
#include "FlatJpeg.h"
#include "FrameSize.h"
#include "Prompt.h"
#include "RecordingDx8.h"
#include "TaloPublic.h"
#include "TestPictures.h"
#include "kvD3D.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

using testframesize::TFrameSize;

// The texel at (column, row) of level 0 as 0xAARRGGBB.
uint32_t Texel(const TTaloExchangeTexture& texture, int column, int row) {
    // Rows are TextureWidth texels of four bytes, and a texel's bytes lie blue, green, red, alpha
    // in memory. For example, column 10 of row 2 in a 512-wide texture starts at byte (2 × 512 +
    // 10) × 4 = 4136.
    const uint8_t* p = texture.Texture->Bits() + (size_t(row) * texture.TextureWidth + column) * 4;
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

std::string WriteBmp(const testpictures::TTempFolder& folder, const std::string& name,
                     const QImage& image) {
    std::string path = folder / name;
    // Saving goes through a TBitmap made from the image. A failed save fails the test, but the
    // path is returned anyway.
    EXPECT_TRUE(ZonFiles::SaveBmpFile(path, talo::TBitmap::FromImage(image)));
    return path;
}

// A layout is texture width, texture height, window width, window height. The window width is
// rounded down to a multiple of four, and each texture side is a power of two no smaller than the
// window's. For example, 1920 × 1080 into 720 × 576 gives 720 × 1080 / 1920 = 405 rows in a 1024 ×
// 1024 texture.
TEST(TextureLayout, PictureFittedIntoTheFrame) {
    const struct {
        int pictureWidth, pictureHeight, frameWidth, frameHeight;
        TTextureLayout layout;
    } cases[] = {
        {1000, 800, 352, 288, {512, 512, 352, 281}}, // 352 × 800 / 1000 = 281.6
        {300, 2000, 352, 288, {512, 512, 40, 288}},  // 300 × 288 / 2000 = 43, lowered to 40
        {250, 100, 352, 288, {256, 128, 248, 100}},  // fits; the width lowered to 248
        {720, 576, 720, 576, {1024, 1024, 720, 576}},
        {1920, 1080, 720, 576, {1024, 1024, 720, 405}},
        {3, 3, 352, 288, {4, 4, 0, 3}}, // too narrow for one group of four
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            PictureTextureLayout(c.pictureWidth, c.pictureHeight, c.frameWidth, c.frameHeight),
            c.layout)
            << c.pictureWidth << "x" << c.pictureHeight;
}

TEST(TextureLayout, ColourKeyFadesNearTheKeyColour) {
    // The key is pure green. KeyedAlpha is given the blue, green and red channels in that order.
    const uint32_t green = 0x0000FF00; // 0x00BBGGRR
    const struct {
        uint8_t red, green, blue;
        int tolerance;
        uint8_t alpha;
    } cases[] = {
        {0, 255, 0, 30, 0},
        {10, 245, 5, 30, 212},
        {200, 0, 0, 30, 255},
        {15, 255, 0, 30, 127},
    };
    // The exact key gives alpha 0, a distant red gives 255, and colours within the tolerance fall
    // in between. For example, 10, 245, 5 gives 212.
    for (const auto& c : cases)
        EXPECT_EQ(KeyedAlpha(c.blue, c.green, c.red, green, c.tolerance, 255), c.alpha)
            << int(c.red) << "," << int(c.green) << "," << int(c.blue);
}

TEST(TTaloExchangeTexture, PictureLiesBottomRowFirstInTheLowerLeft) {
    TFrameSize frame(352, 288);
    testpictures::TTempFolder folder;
    // Fitting 1000 × 800 into 352 wide gives a 352 × 281 window in a 512 × 512 texture. So uMax =
    // 352 / 512 = 0.6875 and vMax = 281 / 512.
    const std::string path = WriteBmp(folder, "big.bmp", testpictures::Quadrants(1000, 800));
    auto dx8 = MakeRecordingDx8();
    TTaloExchangeTexture texture(dx8.get(), path);
    ASSERT_TRUE(texture.Texture);
    EXPECT_EQ(texture.FileName, path);
    EXPECT_FALSE(texture.IsVideo);
    EXPECT_EQ(texture.PictureWidth, 1000);
    EXPECT_EQ(texture.TextureWidth, 512);
    EXPECT_EQ(texture.TextureHeight, 512);
    EXPECT_EQ(texture.BitmapWidth, 352);
    EXPECT_EQ(texture.BitmapHeight, 281);
    EXPECT_FLOAT_EQ(texture.uMax, 0.6875f);
    EXPECT_FLOAT_EQ(texture.vMax, 281.0f / 512);
    EXPECT_EQ(texture.uMin, 0);
    EXPECT_EQ(texture.vMin, 0);
    // Row 0 holds the picture's bottom row: blue on the left, white on the right; the top rows
    // red and green. The edge texels repeat into the padding next to the window, on the left
    // and below across the texture's wrap; further out nothing is written.
    EXPECT_TRUE(testpictures::Near(Texel(texture, 10, 2), 0xFF0000FF, 8));
    EXPECT_TRUE(testpictures::Near(Texel(texture, 340, 2), 0xFFFFFFFF, 8));
    EXPECT_TRUE(testpictures::Near(Texel(texture, 10, 278), 0xFFFF0000, 8));
    EXPECT_TRUE(testpictures::Near(Texel(texture, 340, 278), 0xFF00FF00, 8));
    const struct {
        int column, row, fromColumn, fromRow;
    } repeated[] = {{352, 2, 351, 2}, {511, 2, 0, 2},       {10, 281, 10, 280},
                    {10, 511, 10, 0}, {352, 281, 351, 280}, {511, 511, 0, 0}};
    for (const auto& r : repeated)
        EXPECT_EQ(Texel(texture, r.column, r.row), Texel(texture, r.fromColumn, r.fromRow))
            << r.column << ", " << r.row;
    EXPECT_EQ(Texel(texture, 400, 2), 0u);
    EXPECT_EQ(Texel(texture, 10, 300), 0u);

    // A missing file changes nothing; a picture of the same texture size rewrites the texture,
    // one of another size replaces it.
    LPDIRECT3DTEXTURE8 first = texture.Texture;
    // A file that cannot be read keeps the previous file name and texture.
    texture.LoadFromFile(folder / "missing.bmp");
    EXPECT_EQ(texture.FileName, path);
    // 900 × 700 gives 352 × 273, which still needs a 512 × 512 texture, so the same texture object
    // is written over.
    texture.LoadFromFile(WriteBmp(folder, "same.bmp", testpictures::Quadrants(900, 700)));
    EXPECT_EQ(texture.Texture, first);
    EXPECT_EQ(texture.BitmapHeight, 273); // 352 × 700 / 900
    // 250 × 100 needs only 256 × 128, so a new texture replaces the old one. The width is lowered
    // to 248, so uMax = 248 / 256.
    texture.LoadFromFile(WriteBmp(folder, "small.bmp", testpictures::Quadrants(250, 100)));
    EXPECT_EQ(texture.TextureWidth, 256);
    EXPECT_EQ(texture.TextureHeight, 128);
    EXPECT_NE(texture.Texture, first);
    EXPECT_EQ(texture.BitmapWidth, 248);
    EXPECT_FLOAT_EQ(texture.uMax, 248.0f / 256);

    // Neither an empty name nor a file that starts like a BMP but holds no picture produces a
    // texture.
    TTaloExchangeTexture empty(dx8.get(), "");
    EXPECT_FALSE(empty.Texture);
    std::ofstream(folder / "damaged.bmp") << "BM not a picture";
    TTaloExchangeTexture damaged(dx8.get(), folder / "damaged.bmp");
    EXPECT_FALSE(damaged.Texture);
}

// A phone's 64 MP photo and a 200 MP one become textures, decoded at the smallest scale that
// still covers the frame, where the 200 MP one was refused.
TEST(TTaloExchangeTexture, LargePhotosAreDecodedForTheFrame) {
    TFrameSize frame(352, 288);
    testpictures::TTempFolder folder;
    ASSERT_TRUE(testpictures::WriteFlatJpeg(folder / "phone64.jpg", 9248, 6936));
    // Only its first rows of blocks are written: the rest decodes grey, at a photo's cost.
    std::ofstream(folder / "photo200.jpg", std::ios::binary)
        << testpictures::WithStoredSize(testpictures::FlatJpegBytes(16320, 1024), 16320, 12240);
    auto dx8 = MakeRecordingDx8();
    for (const char* name : {"phone64.jpg", "photo200.jpg"}) {
        SCOPED_TRACE(name);
        TTaloExchangeTexture texture(dx8.get(), folder / name);
        ASSERT_TRUE(texture.Texture);
        // The decoded width must cover the 352-wide frame but stay under twice that width.
        EXPECT_GE(texture.PictureWidth, 352);
        EXPECT_LT(texture.PictureWidth, 2 * 352) << "no larger than the frame needs";
        // Three times width over height near 4 keeps the 4:3 shape of both 9248 × 6936 and 16320 ×
        // 12240.
        EXPECT_NEAR(texture.BitmapWidth * 3.0 / texture.BitmapHeight, 4, 0.05)
            << "the photo's shape";
        // Row 0 holds the photo's bottom row, so a row just under BitmapHeight samples its top,
        // where the left side is red.
        EXPECT_TRUE(
            testpictures::Near(Texel(texture, 10, texture.BitmapHeight - 2), 0xFFFF0000, 24))
            << "red top left";
    }
    const TTaloExchangeTexture phone(dx8.get(), folder / "phone64.jpg");
    // 352 × 6936 / 9248 = 264.
    EXPECT_EQ(phone.BitmapWidth, 352); // fitted into the frame, as the whole photo was
    EXPECT_EQ(phone.BitmapHeight, 264);
    EXPECT_TRUE(testpictures::Near(Texel(phone, 340, 2), 0xFFFFFFFF, 24)) << "white bottom right";
}

// The image's bottom row (y = 3) becomes texture row 0. So texel (1, 0) is the pure-green pixel
// and texel (2, 0) the near-green one.
TEST(TTaloExchangeTexture, ToleranceReloadsAndKeyColourWaitsForTheNextLoad) {
    TFrameSize frame(352, 288);
    testpictures::TTempFolder folder;
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(qRgb(200, 0, 0));
    image.setPixel(1, 3, qRgb(0, 255, 0)); // bottom row
    image.setPixel(2, 3, qRgb(10, 245, 5));
    auto dx8 = MakeRecordingDx8();
    TTaloExchangeTexture texture(dx8.get(), WriteBmp(folder, "key.bmp", image));
    ASSERT_TRUE(texture.Texture);
    EXPECT_EQ(Texel(texture, 1, 0) >> 24, 255u);

    // Setting the key colour alone leaves the loaded texels unchanged. Setting the tolerance
    // reloads the picture and applies both.
    texture.SetKeyColor(0x0000FF00);
    EXPECT_EQ(Texel(texture, 1, 0) >> 24, 255u); // not yet
    texture.SetKeyTolerance(30);
    EXPECT_EQ(Texel(texture, 1, 0) >> 24, 0u);
    EXPECT_EQ(Texel(texture, 2, 0) >> 24, 212u);
    EXPECT_EQ(Texel(texture, 0, 0) >> 24, 255u);
    EXPECT_EQ(Texel(texture, 1, 0) & 0xFFFFFF, 0x00FF00u); // the colour stays
}

TEST(TTaloExchangeTexture, AdoptedTextureWindowCountsTopFromTheLastRow) {
    auto dx8 = MakeRecordingDx8();
    TTaloExchangeTexture texture(dx8.get(), "");
    LPDIRECT3DTEXTURE8 atlas;
    ASSERT_EQ(dx8->Device->CreateTexture(256, 256, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &atlas),
              D3D_OK);
    // The window is 100 × 50 at the atlas's origin, so uMax = 100 / 256 = 0.390625. The window's
    // height is counted from the last row, so v runs from 1 − 50 / 256 up to 1.
    texture.SetTexture(atlas, 256, 256, 0, 0, 100, 50);
    EXPECT_EQ(texture.Texture, atlas);
    EXPECT_FLOAT_EQ(texture.uMin, 0);
    EXPECT_FLOAT_EQ(texture.uMax, 0.390625f);
    EXPECT_FLOAT_EQ(texture.vMin, 1 - 50.0f / 256);
    EXPECT_FLOAT_EQ(texture.vMax, 1);
    EXPECT_EQ(texture.BitmapWidth, 100);
}

// A clip reader that records what it is asked.
struct TFakeVideo : TTaloVideoSource {
    std::string name;
    int width = 1280, height = 720, frameWidth = 0, frameHeight = 0;
    int64_t position = 0;
    std::vector<uint8_t> frame;
    std::vector<std::pair<uint32_t, bool>> wanted;
    int waits = 0, seeks = 0;

    bool Open(const std::string& fileName) override {
        name = fileName;
        return true;
    }
    const std::string& FileName() const override { return name; }
    uint32_t Length() const override { return 5000; }
    int VideoWidth() const override { return width; }
    int VideoHeight() const override { return height; }
    void SetFrameSize(int w, int h) override {
        frameWidth = w;
        frameHeight = h;
        frame.assign(size_t(w) * h * 3, 0x40);
    }
    const uint8_t* FrameBuffer() const override { return frame.data(); }
    void Play(uint32_t) override {}
    void Stop() override {}
    void Seek(uint32_t) override { ++seeks; }
    bool WaitFrame() override {
        ++waits;
        return true;
    }
    void WantFrame(uint32_t time, bool jump) override { wanted.emplace_back(time, jump); }
    int64_t Position() const override { return position; }
    int64_t SeekBase() const override { return 0; }
    bool CopyFrame(talo::TBitmap&) override { return true; }
};

TEST(TTaloExchangeTexture, VideoFramesAreScaledToFitTheFrameSize) {
    TFrameSize frame(352, 288);
    testpictures::TTempFolder folder;
    const std::string clip = folder / "clip.mpv";
    std::ofstream(clip) << "not read by the fake";
    TFakeVideo* video = nullptr;
    // The factory captures the fake's pointer when the texture opens the clip. It is cleared right
    // after, so no later texture in the test is given this fake.
    SetVideoSourceFactory([&video]() {
        auto created = std::make_unique<TFakeVideo>();
        video = created.get();
        return created;
    });
    talo::TManualClock clock;
    talo::TScopedClock installed(clock);
    auto dx8 = MakeRecordingDx8();
    TTaloExchangeTexture texture(dx8.get(), clip);
    SetVideoSourceFactory(nullptr);
    ASSERT_TRUE(video);
    EXPECT_TRUE(texture.IsVideo);
    EXPECT_EQ(texture.VideoLength, 5000u);
    // 1280 × 720 is delivered fitted into 352 × 288, never at its own size.
    EXPECT_EQ(video->frameWidth, 352);
    EXPECT_EQ(video->frameHeight, 198);
    EXPECT_EQ(texture.TextureWidth, 512);
    EXPECT_FLOAT_EQ(texture.vMax, 198.0f / 512);
    EXPECT_EQ(Texel(texture, 351, 197), 0xFF404040u);

    // Preview: the wanted frame jumps to the time; making: one frame a call.
    texture.PlayVideo(1000);
    texture.UpdateVideo(1040);
    TaloPublic::MakingNow = true;
    texture.UpdateVideo(1080);
    TaloPublic::MakingNow = false;
    EXPECT_EQ(video->waits, 2);
    EXPECT_EQ(video->wanted, (std::vector<std::pair<uint32_t, bool>>{{40, true}, {80, false}}));
    // Once the position is 2000, well past the 120 the next update asks for, no further frame is
    // requested.
    video->position = 2000; // far enough ahead: nothing more is asked for
    texture.UpdateVideo(1120);
    EXPECT_EQ(video->wanted.size(), 2u);

    texture.SetKeyTolerance(30); // a video is not reloaded
    EXPECT_EQ(Texel(texture, 0, 0), 0xFF404040u);
    // The seek stops playback, and the manual clock shows that the seek advanced it by 200 ms.
    EXPECT_TRUE(texture.SeekVideo(300));
    EXPECT_FALSE(texture.Playing);
    EXPECT_EQ(clock.TickCount(), 200u); // the seek settles for 200 ms
}

TEST(TTaloExchangeTexture, ColourKeyOnTheSoftwareDevice) {
    TFrameSize frame(352, 288);
    testpictures::TTempFolder folder;
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 0));
    for (int y = 0; y < 16; ++y)
        for (int x = 8; x < 16; ++x)
            image.setPixel(x, y, qRgb(0, 255, 0)); // right half keyed
    talo::TScriptedPrompts prompts;
    talo::TScopedPrompts installed(prompts);
    // This builds a 16 × 16 software device. The texture's right half is keyed away.
    TkvDx8 dx8(nullptr, false, 16, 16, 0, 0, false, true);
    ASSERT_TRUE(dx8.Ready);
    TTaloExchangeTexture texture(&dx8, WriteBmp(folder, "key.bmp", image));
    texture.SetKeyColor(0x0000FF00);
    texture.SetKeyTolerance(30);
    ASSERT_TRUE(texture.Texture);

    IDirect3DDevice8& device = *dx8.Device;
    device.SetVertexShader(kvFVF_PosNormalDiffuseTex);
    device.SetTexture(0, texture.Texture);
    device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    // With an alpha test of at least 1, texels whose alpha is 0 are discarded, so the blue clear
    // colour shows through where the green half was.
    device.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    device.SetRenderState(D3DRS_ALPHAREF, 1);
    device.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    dx8.ClearColor = 0xFF0000FF;
    ASSERT_TRUE(dx8.BeginFrame());
    const float u = texture.uMax, v = texture.vMax;
    const TkvVertex quad[6] = {
        {-1, -1, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, 0}, {-1, 1, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, v},
        {1, 1, 0.5f, 0, 0, -1, 0xFFFFFFFF, u, v},   {-1, -1, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, 0},
        {1, 1, 0.5f, 0, 0, -1, 0xFFFFFFFF, u, v},   {1, -1, 0.5f, 0, 0, -1, 0xFFFFFFFF, u, 0}};
    // The stride is 36 bytes per TkvVertex: nine four-byte fields each, namely position, normal,
    // colour and u/v.
    ASSERT_EQ(device.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, 36), D3D_OK);
    dx8.EndScene();
    QImage frameImage = device.FrameImage();
    EXPECT_EQ(frameImage.pixel(3, 8) & 0xFFFFFF, 0xFF0000u);  // red kept
    EXPECT_EQ(frameImage.pixel(12, 8) & 0xFFFFFF, 0x0000FFu); // green keyed away: clear colour
    if (::testing::Test::HasFailure()) frameImage.save("failed-ColourKeyOnTheSoftwareDevice.png");
}

} // namespace
