#include "TaloVideoRecorderSource.h"

#include "Clock.h"
#include "FrameSize.h"
#include "MediaFixtures.h"
#include "RecordingDx8.h"
#include "TaloExchangeTexture.h"
#include "TaloPublic.h"
#include "TempFolder.h"
#include "VideoFixtures.h"
#include "VideoTextureIndex.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

using testframesize::TFrameSize;

TEST(TTaloVideoRecorderSource, AVideoTextureShowsTheClipFittedToTheFrame) {
    const testsupport::TTempFolder temp("videotexture");
    const std::string folder = temp.Prefix();
    const std::string clip = folder + "hd.mpg";
    ASSERT_EQ(fixtures::WriteIndexedClip(clip, {.Width = 1280, .Height = 720, .Frames = 12}), "");
    TFrameSize frame(352, 288);
    InstallVideoRecorderSource();
    auto dx8 = MakeRecordingDx8();
    {
        TTaloExchangeTexture texture(dx8.get(), clip);
        ASSERT_TRUE(texture.Recorder);
        EXPECT_EQ(texture.PictureWidth, 800); // as the library delivers it
        EXPECT_EQ(texture.BitmapWidth, 352);
        EXPECT_EQ(texture.BitmapHeight, 198);
        ASSERT_TRUE(texture.Texture);
        // Picture 0 from its first frame on: the marker row at the bottom, bits all blue above.
        const uint8_t* pixels = texture.Recorder->FrameBuffer();
        EXPECT_EQ(fixtures::ReadPictureIndex(pixels, 352, 198), 0);
        EXPECT_EQ(Texel(texture, 20, 10) & 0xFFFFFF, Texel(texture, 330, 10) & 0xFFFFFF);
        EXPECT_GT(Texel(texture, 20, 10) & 0xFF0000, 0xA00000u);  // white: red high
        EXPECT_LT(Texel(texture, 130, 10) & 0xFF0000, 0x600000u); // blue: red low

        {
            talo::TManualClock clock; // the texture's settling wait after a seek
            talo::TScopedClock installed(clock);
            EXPECT_TRUE(texture.SeekVideo(400));
        }
        EXPECT_EQ(TextureIndex(texture), 10);
        talo::TBitmap bitmap;
        texture.GetVideoFrame(&bitmap);
        EXPECT_EQ(bitmap.Width(), 800);
        EXPECT_EQ(fixtures::ReadPictureIndex(bitmap.Bits(), 800, 450, bitmap.Stride()), 10);

        // Playing in the preview: each time shows the picture of that time.
        texture.PlayVideo(0);
        texture.UpdateVideo(0);
        EXPECT_EQ(TextureIndex(texture), 0);
        texture.UpdateVideo(200);
        EXPECT_EQ(TextureIndex(texture), 5);
        texture.UpdateVideo(240);
        EXPECT_EQ(TextureIndex(texture), 6);
    }
    SetVideoSourceFactory(nullptr);
}

} // namespace
