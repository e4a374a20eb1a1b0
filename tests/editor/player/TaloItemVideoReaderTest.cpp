/*
 * Tests the item video reader: a clip of numbered pictures is written, opened through the
 * installed factory, and checked for length, size and the picture at given times, then each clip
 * form is checked for its length.
 */
#include "TaloItemVideoReader.h"

#include "MediaFixtures.h"
#include "TempFolder.h"
#include "VideoFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(TTaloItemVideoReader, LengthSizeAndTheFramesAtThePoints) {
    const testsupport::TTempFolder temp("itemvideo");
    const std::string folder = temp.Prefix();
    const std::string clip = folder + "clip.avi";
    ASSERT_EQ(
        fixtures::WriteIndexedClip(
            clip, {.Width = 350, .Height = 48, .Frames = 50, .Muxer = "avi", .Encoder = "mpeg4"}),
        "");
    InstallItemVideoReader();
    std::unique_ptr<TTaloItemVideo> reader = MakeItemVideo();
    // Clearing the factory after the reader is made leaves this reader in use.
    SetItemVideoFactory({});
    ASSERT_TRUE(reader->Open(clip));
    // 50 pictures of 40 ms each.
    EXPECT_EQ(reader->LengthMs(), 2000);
    EXPECT_EQ(reader->FrameWidth(), 350);
    EXPECT_EQ(reader->FrameHeight(), 48);
    talo::TBitmap frame(350, 48);
    for (int ms : {1000, 0, 1960}) {
        ASSERT_TRUE(reader->GetFrame(ms, frame)) << ms;
        // Each picture lasts 40 ms, so 1960 ms lands on picture 49, the last one.
        EXPECT_EQ(fixtures::ReadPictureIndex(frame.Bits(), 350, 48, frame.Stride()), ms / 40);
    }
    EXPECT_FALSE(reader->Open(folder + "missing.avi"));
}

// The item's length of a 50-picture clip at 25 a second is 2000 ms whatever holds the pictures.
TEST(TTaloItemVideoReader, FiftyPicturesLastTwoSecondsInEveryForm) {
    const testsupport::TTempFolder temp("itemvideoforms");
    const std::string folder = temp.Prefix();
    InstallItemVideoReader();
    for (const fixtures::TClipForm& form : fixtures::ClipForms) {
        ASSERT_EQ(fixtures::WriteFiftyPictures(folder, form), "") << form.Name;
        std::unique_ptr<TTaloItemVideo> reader = MakeItemVideo();
        ASSERT_TRUE(reader->Open(folder + form.Name)) << form.Name;
        // Allows one picture's 40 ms of difference between forms.
        EXPECT_NEAR(reader->LengthMs(), 2000, 40) << form.Name;
    }
    SetItemVideoFactory({});
}

} // namespace
