/*
 * Tests the photo and video timeline item against a fixture that sets a 352 × 288 output size,
 * writes a blue 400 × 300 BMP photo and a frame file whose window is (100, 100)-(500, 400), and
 * makes every item's video reader a fake. Each test builds an item on a test host and feeds it
 * files through SetFile or drops. It then checks the composed temporary BMP read back from disk,
 * the item's window and points, what the item asked of the host, and its saved record. SetUp
 * changes global TaloPublic settings, the FormMixer pointer and the video factory, and TearDown
 * resets the pointer and the factory.
 */
#include "TaloBaseInterfacePhoto.h"

#include "BmpFile.h"
#include "ItemTestHost.h"
#include "Prompt.h"
#include "TaloFrameFile.h"
#include "TaloMixer.h"
#include "TaloPublicResources.h"
#include "TestApp.h"
#include "TestBytes.h"
#include "TestPictures.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using ZonFiles::TMemoryStream;
using ZonFiles::TRect;

namespace {

// Builds a w × h bitmap of one colour, so any single pixel read back from a region shows which
// source was drawn there.
talo::TBitmap Filled(int w, int h, uint32_t colour) {
    talo::TBitmap b(w, h);
    b.Fill(colour);
    return b;
}

// A video of 20 s with 64 × 48 frames whose colour tells the time they were read at.
class TFakeVideo : public TTaloItemVideo {
public:
    bool Open(const std::string&) override { return true; }
    // After a video is set, ClipLength and the default OutPoint must both equal this 20000 ms.
    int LengthMs() const override { return 20000; }
    int FrameWidth() const override { return 64; }
    int FrameHeight() const override { return 48; }
    // Every pixel of a frame is ms / 100, so the frame read at 15000 ms is all 150, which the
    // out-point drag in the video test checks.
    bool GetFrame(int ms, talo::TBitmap& frame) override {
        frame.Fill(static_cast<uint32_t>(ms / 100));
        return true;
    }
};

class PhotoItem : public ::testing::Test {
protected:
    // The 352 × 288 set here is the size of every composed picture, and TempPictureCounter starts
    // at 0 for each test.
    void SetUp() override {
        testapp::EnsureApp();
        TaloPublic::AviFrameWidth = 352;
        TaloPublic::AviFrameHeight = 288;
        TaloPublic::BackColor = 0;
        TaloPublic::AutoAddForm = false;
        // Composed files land inside the test folder, so a test can check that one was removed or
        // made again.
        TaloPublic::TempDirectory = folder_ / "temp";
        TaloPublic::TempPictureCounter = 0;
        FormMixer = &mixer_;
        photo_ = folder_ / "photo.bmp";
        ASSERT_TRUE(ZonFiles::SaveBmpFile(photo_, Filled(400, 300, 0x0000FF)));
        // A frame whose mask shows the photo everywhere, with its window at (100, 100)-(500, 400).
        frame_ = folder_ / "frame.Hfm";
        TaloFrame::TFrameFile frame;
        frame.Window = {100, 100, 500, 400};
        frame.Picture = Filled(80, 60, 0x00FF00);
        ASSERT_TRUE(TaloFrame::SaveFrameFile(frame_, frame));
        // Every item the tests create gets a TFakeVideo in place of a real reader.
        SetItemVideoFactory([] { return std::make_unique<TFakeVideo>(); });
    }
    // The global mixer pointer is cleared because mixer_ is destroyed with the fixture.
    void TearDown() override {
        FormMixer = nullptr;
        SetItemVideoFactory({});
    }

    // A failed load is only a non-fatal expectation and yields an empty bitmap, so every
    // comparison that follows also fails.
    talo::TBitmap Composed(const TTaloIPhoto& item) {
        talo::TBitmap b;
        EXPECT_TRUE(ZonFiles::LoadBmpFile(item.ComposedFile, b)) << item.ComposedFile;
        return b;
    }

    // Members are destroyed in reverse order, so the temporary folder outlives the mixer and the
    // host.
    testpictures::TTempFolder folder_;
    TFormMixer mixer_;
    TTestItemHost host_;
    std::string photo_, frame_;
};

} // namespace

TEST_F(PhotoItem, PictureIsComposedIntoATemporaryBmpOfTheOutputSize) {
    TTaloIPhoto item(&host_);
    item.SetFile(photo_);
    EXPECT_EQ(item.Kind, TTaloIPhoto::kindPicture);
    // With no frame, the window is 0, 0, 800, 600, and the whole 352 × 288 output shows the blue
    // photo.
    EXPECT_EQ(item.Window, (TRect{0, 0, 800, 600}));
    EXPECT_EQ(item.Landscape, 1);
    const talo::TBitmap composed = Composed(item);
    EXPECT_EQ(composed.Width(), 352);
    EXPECT_EQ(composed.Height(), 288);
    EXPECT_EQ(composed.Pixel(176, 144), 0x0000FFu);
    EXPECT_EQ(item.Picture, composed);
    EXPECT_EQ(host_.Previews, 1);
    const std::string file = item.ComposedFile;
    {
        TTaloIPhoto gone(&host_);
        // An item that holds only the path of another item's composed file still deletes that file
        // when it is destroyed.
        gone.ComposedFile = file;
    }
    EXPECT_FALSE(fs::exists(file)); // an item deletes its composed picture with itself
}

TEST_F(PhotoItem, FrameWindowUnlessTheUserSetOne) {
    TTaloIPhoto item(&host_);
    item.SetFile(photo_);
    // The frame file becomes both FrameFile and MaskFile.
    item.SetFile(frame_); // dropping a frame composes at once, into the frame's window
    EXPECT_EQ(item.FrameFile, frame_);
    EXPECT_EQ(item.MaskFile, frame_);
    EXPECT_EQ(item.Window, (TRect{100, 100, 500, 400}));

    // With UserWindow set, Compose keeps the window given here instead of taking the frame's.
    item.UserWindow = 1;
    item.Window = {200, 150, 600, 450};
    EXPECT_TRUE(item.Compose(false, false));
    EXPECT_EQ(item.Window, (TRect{200, 150, 600, 450}));
    const talo::TBitmap composed = Composed(item);
    // The window scaled from 800 × 600 to 352 × 288 is (88, 72)-(264, 216), so (176, 144) lies
    // inside it and (20, 20) lies outside.
    EXPECT_EQ(composed.Pixel(176, 144), 0x0000FFu); // the photo in the window
    EXPECT_EQ(composed.Pixel(20, 20), 0x00FF00u);   // the frame picture outside it

    // "保存照片位置": the user's window becomes the frame file's own
    ASSERT_TRUE(item.SaveWindowToMask());
    EXPECT_EQ(item.UserWindow, 0);
    // Reading the frame file back from disk proves the window was written there, not only held in
    // the item.
    TaloFrame::TFrameFile stored;
    ASSERT_TRUE(TaloFrame::LoadFrameFile(frame_, stored, false));
    EXPECT_EQ(stored.Window, (TRect{200, 150, 600, 450}));
}

TEST_F(PhotoItem, PictureThatDoesNotDecodeKeepsThePreviousComposition) {
    TTaloIPhoto item(&host_);
    item.SetFile(photo_);
    const talo::TBitmap before = Composed(item);
    const std::string damaged = folder_ / "damaged.jpg";
    // A file of 2000 bytes of filler that no decoder accepts.
    std::ofstream(damaged) << std::string(2000, '\x7f');
    item.SetFile(damaged);
    EXPECT_EQ(Composed(item), before);
    EXPECT_EQ(item.Picture, before);
}

TEST_F(PhotoItem, AComposedPictureThatIsGoneIsMadeAgain) {
    const std::string photoAway = photo_ + ".away";
    const struct {
        const char* name;
        bool photoThere, photoDamaged, pictureHeld, folderWritable;
        std::string told; // "" when the picture is made again as it was
    } cases[] = {
        {"composed again from the photo", true, false, true, true, ""},
        {"photo gone: the picture held", false, false, true, true, ""},
        {"photo gone, nothing held", false, false, false, true, photo_ + " 文件不存在"},
        {"photo damaged, nothing held", true, true, false, true, "不能读取图象文件：" + photo_},
        {"folder not writable", true, false, true, false, "不能创建文件："},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again on each pass because the unwritable case points it elsewhere.
        TaloPublic::TempDirectory = folder_ / "temp";
        TTaloIPhoto item(&host_);
        item.SetFile(photo_);
        item.SetFile(frame_);
        const talo::TBitmap before = Composed(item);
        const int previews = host_.Previews;
        // A missing composed file is what RestoreComposedFile must repair.
        fs::remove(item.ComposedFile);
        if (!c.photoThere) fs::rename(photo_, photoAway);
        if (c.photoDamaged) {
            fs::rename(photo_, photoAway);
            std::ofstream(photo_) << std::string(2000, '\x7f');
        }
        // Releasing the picture in memory leaves only the photo on disk to rebuild from.
        if (!c.pictureHeld) item.Picture.Release();
        if (!c.folderWritable) {
            fs::remove_all(folder_ / "temp");
            // Both the temp directory and XDG_DATA_HOME point under /proc, where nothing can be
            // created, so the write fails.
            TaloPublic::TempDirectory = "/proc/talo-no-such-folder";
            ::setenv("XDG_DATA_HOME", "/proc/talo-no-such-folder", 1);
        }
        talo::TScriptedPrompts prompts;
        std::string told;
        {
            talo::TScopedPrompts scoped(prompts);
            told = item.RestoreComposedFile();
        }
        ::unsetenv("XDG_DATA_HOME");
        // The photo is put back before the checks, so the next case starts with it in place.
        if (fs::exists(photoAway)) fs::rename(photoAway, photo_);
        EXPECT_TRUE(prompts.Texts().empty()); // a run asks: it tells what went wrong itself
        EXPECT_EQ(host_.Previews, previews);
        // Only a prefix is compared, because a message may continue with a path.
        EXPECT_EQ(told.substr(0, c.told.size()), c.told);
        // Cases that expect a message end here, and the others must rebuild exactly the picture
        // composed before.
        if (!c.told.empty()) continue;
        EXPECT_TRUE(told.empty()) << told;
        EXPECT_EQ(Composed(item), before);
        EXPECT_EQ(item.Picture, before);
        EXPECT_EQ(item.RestoreComposedFile(), ""); // there now: nothing more to do
    }
    TTaloIPhoto video(&host_);
    video.SetFile(photo_);
    // Once the kind is video, RestoreComposedFile returns nothing and the removed file stays gone.
    video.Kind = TTaloIPhoto::kindVideo; // plays its own file: has no composed one to make
    fs::remove(video.ComposedFile);
    EXPECT_EQ(video.RestoreComposedFile(), "");
    EXPECT_FALSE(fs::exists(video.ComposedFile));
}

TEST_F(PhotoItem, TransitionDroppedOnAPictureGoesBeforeIt) {
    TTaloIPhoto item(&host_);
    item.SetFile(photo_);
    const std::string exc = folder_ / "t.Exc";
    std::ofstream(exc) << "x";
    // The browser drop carries the path followed by CRLF, and the host records it in Inserted,
    // while the item keeps its own file.
    item.DragDrop({TItemDragSource::dsBrowser, exc + "\r\n", nullptr}, 1, 1);
    ASSERT_EQ(host_.Inserted.size(), 1u);
    EXPECT_EQ(host_.Inserted[0], exc);
    EXPECT_EQ(item.FileName, photo_);
}

TEST_F(PhotoItem, LeftEdgeOfAPictureMovesIt) {
    TTaloIPhoto item(&host_);
    item.SetFile(photo_);
    // After SetLeft(100), a press at x = 2 is in the left-edge zone, and a move to x = 32 shifts
    // BoxLeft by 30 px with the width unchanged and one pack asked of the host.
    item.SetLeft(100);
    const int width = item.BoxWidth;
    item.MouseDown(TItemButton::Left, MouseAt(2, 5));
    ASSERT_EQ(item.DragZone, zoneLeft);
    item.MouseMove(MouseAt(32, 5, true));
    EXPECT_EQ(item.BoxLeft, 130);
    EXPECT_EQ(item.BoxWidth, width);
    EXPECT_EQ(host_.Packed, 1);
}

// A Shift- or Ctrl-drag of an edge that rescales track 1 is an edit: the mouse-up hands the
// item to the timeline to order and measure, as after any drag that moved it.
TEST_F(PhotoItem, ARescaleDragIsAnEdit) {
    for (const bool ctrl : {false, true}) {
        TTaloIPhoto item(&host_);
        item.SetLength(10000);
        host_.Edited = 0;
        host_.Rescale = true;
        // A 10000 ms item is 100 px wide here, as the DownX of 100 after the move shows, so x = 98
        // is in the right-edge zone.
        item.MouseDown(TItemButton::Left, MouseAt(98, 5));
        ASSERT_EQ(item.DragZone, zoneRight);
        TItemMouse mouse = MouseAt(60, 5, true);
        (ctrl ? mouse.Shift.Ctrl : mouse.Shift.Shift) = true;
        item.MouseMove(mouse);
        EXPECT_EQ(item.DownX, 100) << "the next step counts from the item's end";
        item.MouseUp(mouse);
        EXPECT_EQ(host_.Edited, 1) << ctrl;
        host_.Rescale = false;
    }
}

TEST_F(PhotoItem, VideoPointsStayInOrderWithinTheClip) {
    TTaloIPhoto item(&host_);
    const std::string video = folder_ / "clip.mpg";
    std::ofstream(video) << "x";
    // A .mpg file makes the item kind video, and the fake reader supplies its length and
    // 64-px-wide frames.
    item.SetFile(video);
    ASSERT_EQ(item.Kind, TTaloIPhoto::kindVideo);
    EXPECT_EQ(item.ClipLength, 20000);
    EXPECT_EQ(item.OutPoint, 20000);
    EXPECT_EQ(item.Picture.Width(), 64);
    EXPECT_EQ(item.VideoReader, nullptr); // a clip not selected holds no player slot
    item.SetWidth(300);
    item.BoxHeight = 48;
    // Show lays out FirstFrameRect and LastFrameRect, which VideoZoneAt tests against.
    item.Show();
    ASSERT_GT(item.FirstFrameRect.Width(), 0);
    EXPECT_EQ(item.VideoZoneAt(item.FirstFrameRect.Left + 3, 20), zoneInFrame);
    EXPECT_EQ(item.VideoZoneAt(item.LastFrameRect.Left + 3, 20), zoneOutFrame);
    // A point on the item's far right edge counts as the out frame.
    EXPECT_EQ(item.VideoZoneAt(item.BoxWidth, 1), zoneOutFrame);

    // the out point dragged in, then the in point dragged past it
    const int outX = item.LastFrameRect.Left + 3;
    item.MouseDown(TItemButton::Left, MouseAt(outX, 20));
    ASSERT_EQ(item.DragZone, zoneOutFrame);
    // A 50 px drag moves OutPoint from 20000 to 15000 ms, that is 100 ms a pixel here.
    item.MouseMove(MouseAt(outX - 50, 20, true));
    EXPECT_EQ(item.OutPoint, 15000);
    EXPECT_EQ(item.LastFrame.Pixel(1, 1), 150u); // the frame at the new out point
    item.MouseUp({});
    const int inX = item.FirstFrameRect.Left + 3;
    item.MouseDown(TItemButton::Left, MouseAt(inX, 20));
    ASSERT_EQ(item.DragZone, zoneInFrame);
    // +400 px would be 40000 ms, but the in point is held at the out point of 15000, and -900 px
    // is held at 0.
    item.MouseMove(MouseAt(inX + 400, 20, true));
    EXPECT_EQ(item.InPoint, 15000);
    item.MouseMove(MouseAt(inX - 900, 20, true));
    EXPECT_EQ(item.InPoint, 0);
    // A point past the clip is held to ClipLength.
    item.SetOutPoint(99999);
    EXPECT_EQ(item.OutPoint, 20000);
}

TEST_F(PhotoItem, RecordIsByteExact) {
    TTaloIPhoto item(&host_);
    item.SetFile(photo_);
    item.FrameFile = "/f.Hfm";
    TMemoryStream out;
    item.SaveToStream(out);

    TMemoryStream base, picture;
    // The base class's record is written on its own to form the expected prefix.
    item.TTaloIBaseAnimate::SaveToStream(base);
    ZonFiles::WriteBmp(picture, item.Picture);
    testbytes::TBytes b;
    // The base record, a 1 before the item's picture as BMP, then a 0.
    b.Raw(base.Bytes()).U8(1).Raw(picture.Bytes()).U8(0);
    b.I32(1).I32(0).I32(0).I32(0).U8(0).U8(1);
    // The third rectangle is the default window of 0, 0, 800, 600.
    b.Rect(0, 0, 0, 0).Rect(0, 0, 0, 0).Rect(0, 0, 800, 600);
    b.Str("/f.Hfm").Str("").Str(item.ComposedFile);
    b.U8(128).U8(128).U8(5).U8(5).U8(0);
    // The record ends with a 1 and the composed picture's bytes.
    b.U8(1).Raw(picture.Bytes()); // the composed file, stored
    EXPECT_EQ(out.Bytes(), b.Bytes());
}

TEST_F(PhotoItem, LoadingStoresTheComposedPictureUnderANewName) {
    TTaloIPhoto item(&host_);
    item.SetFile(photo_);
    TMemoryStream out;
    item.SaveToStream(out);

    TTaloIPhoto read(&host_);
    TMemoryStream in(out.Bytes());
    // Loading writes the stored composed picture under a fresh name, which matters because each
    // item deletes its own composed file.
    ASSERT_TRUE(read.LoadFromStream(in));
    EXPECT_NE(read.ComposedFile, item.ComposedFile);
    EXPECT_EQ(Composed(read), Composed(item));
    // A loaded item takes the photo item colour.
    EXPECT_EQ(read.NormalColor, TaloPublic::BackFaceColorPhoto);
    EXPECT_EQ(read.FileName, photo_);
}

TEST_F(PhotoItem, LoadingAtAnotherFrameSize) {
    TTaloIPhoto item(&host_);
    item.SetFile(photo_);
    TMemoryStream out;
    item.SaveToStream(out);
    // The record was saved at 352 wide, and it is read back with a 720 × 576 output size.
    TaloPublic::AviFrameWidth = 720;
    TaloPublic::AviFrameHeight = 576;

    const struct {
        const char* name;
        bool recompose, photoThere;
        int width;
    } cases[] = {
        {"stored picture kept", false, true, 352},
        {"recomposed", true, true, 720},
        {"photo gone: stored picture scaled", true, false, 720},
    };
    for (const auto& c : cases) {
        // In the last case the photo is away, so recomposing has only the stored picture to scale.
        if (!c.photoThere) fs::rename(photo_, photo_ + ".away");
        TTaloIPhoto read(&host_);
        read.RecomposeOnLoad = c.recompose;
        TMemoryStream in(out.Bytes());
        ASSERT_TRUE(read.LoadFromStream(in)) << c.name;
        const talo::TBitmap composed = Composed(read);
        EXPECT_EQ(composed.Width(), c.width) << c.name;
        EXPECT_EQ(composed.Pixel(composed.Width() / 2, composed.Height() / 2), 0x0000FFu) << c.name;
        // the next save keeps the picture
        TMemoryStream again;
        read.SaveToStream(again);
        TTaloIPhoto reread(&host_);
        TMemoryStream againIn(again.Bytes());
        ASSERT_TRUE(reread.LoadFromStream(againIn)) << c.name;
        EXPECT_EQ(Composed(reread).Width(), c.width) << c.name;
    }
}

// Composed alone or side by side with others (the message then comes on the caller's thread).
TEST_F(PhotoItem, FailedWritesRetryOnceThenTellTheUser) {
    for (const bool inBatch : {false, true}) {
        TTaloIPhoto item(&host_);
        TPhotoComposeBatch batch;
        TaloPublic::TempDirectory = "/proc/talo-no-such-folder";
        ::setenv("XDG_DATA_HOME", "/proc/talo-no-such-folder", 1);
        talo::TScriptedPrompts prompts;
        {
            talo::TScopedPrompts scoped(prompts);
            // In the batch case the composition is handed to the batch, and Run carries it out.
            if (inBatch) item.ComposeBatch = &batch;
            item.SetFile(photo_);
            batch.Run();
        }
        ::unsetenv("XDG_DATA_HOME");
        ASSERT_EQ(prompts.Texts().size(), 1u) << inBatch;
        // rfind at position 0 tests that the message starts with this text.
        EXPECT_EQ(prompts.Texts()[0].rfind("不能创建文件：", 0), 0u) << inBatch;
        EXPECT_FALSE(item.Picture.Empty()) << inBatch; // it works on with the picture in memory
    }
}

TEST_F(PhotoItem, TruncatedRecordLeavesTheItem) {
    TTaloIPhoto item(&host_);
    item.SetFile(photo_);
    TMemoryStream out;
    item.SaveToStream(out);
    std::vector<uint8_t> bytes = out.Bytes();
    // Dropping the last 10 bytes makes the load fail, and the new item is left with no file name
    // and no composed file.
    bytes.resize(bytes.size() - 10);
    TTaloIPhoto read(&host_);
    TMemoryStream in(bytes);
    EXPECT_FALSE(read.LoadFromStream(in));
    EXPECT_TRUE(read.FileName.empty());
    EXPECT_TRUE(read.ComposedFile.empty());
}

TEST_F(PhotoItem, PaintingShowsThePictureAndTheCaption) {
    TaloPublic::FormColor = 0x000000;
    TTaloIPhoto item(&host_);
    // A 400 × 300 picture fitted to a 48 px high item is 64 px wide, and is centred in 140 px at x
    // = (140 - 64) / 2 = 38.
    item.Picture = talo::TBitmap::FromImage(testpictures::Quadrants(400, 300));
    item.SetWidth(140);
    item.SetHeight(48);
    item.SetColor(0x303030);
    item.Show();
    // the picture fitted into the middle between the ridged ends: 64 × 48 at x = 38
    const talo::TBitmap& b = item.Bitmap;
    talo::TBitmap fitted(64, 48);
    // That 64 × 48 region is copied out and checked quadrant by quadrant with a tolerance of 40.
    talo::StretchDraw(fitted, QRect(0, 0, 64, 48), b, QRect(38, 0, 64, 48));
    testpictures::ExpectQuadrants(fitted, 40);
    // At x = 20, left of the picture, the item's own colour shows.
    EXPECT_EQ(b.Pixel(20, 24), 0x303030u);
    testpictures::SaveOnFailure(b, "photo-item");

    // a caption is drawn along a plain item in black or white by the item's colour
    TTaloIBaseAnimate plain(&host_);
    plain.SetWidth(200);
    plain.SetHeight(17);
    plain.SetColor(0x303030);
    plain.Caption = "ABC";
    plain.Show();
    // Near-white pixels are counted across the middle of the item, and more than 20 means a white
    // caption was drawn on the dark 0x303030.
    int white = 0;
    for (int y = 0; y < 17; ++y)
        for (int x = 10; x < 190; ++x)
            white += testpictures::Near(plain.Bitmap.Pixel(x, y), 0xFFFFFF, 60);
    EXPECT_GT(white, 20);
    testpictures::SaveOnFailure(plain.Bitmap, "caption-item");
}
