#include "TaloVideoRecorder.h"
#include "TaloVideoRecorderSource.h"

#include "Clock.h"
#include "MediaFixtures.h"
#include "TempFolder.h"
#include "VideoFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// A library that opens every file in slot 1 and records what it is asked; the test moves the
// counters itself.
struct TFake {
    static inline int32_t* delivered = nullptr;
    static inline int32_t* wanted = nullptr;
    static inline char** frame = nullptr;
    static inline int32_t startRead = -1;
    static inline int32_t slot = 1, width = 350, height = 2, frameTime = 40;
    static inline bool running = false;
    static inline int opens = 0, seeks = 0, plays = 0, stops = 0, closes = 0;

    static int32_t OpenVideo(const char*, int32_t* duration, int32_t* w, int32_t* h, int32_t* ft,
                             int32_t* d, int32_t* wn, char** f, int32_t* start, int32_t) {
        ++opens;
        *duration = 2000;
        *w = width;
        *h = height;
        *ft = frameTime;
        delivered = d;
        wanted = wn;
        frame = f;
        startRead = *start;
        *start = 40; // from now on: picture durations
        return slot;
    }
    static TaloBool CloseVideo(int32_t) { return ++closes, 1; }
    static TaloBool SeekVideo(int32_t, int32_t, int32_t) { return ++seeks, 1; }
    static TaloBool PlayVideo(int32_t) { return ++plays, running = true, 1; }
    static TaloBool StopVideo(int32_t) {
        *delivered = *wanted = -1;
        running = false;
        return ++stops, 1;
    }
    static TaloBool GetVideoState(int32_t) { return running; }

    static constexpr TTaloVideoLibrary kLibrary{OpenVideo, CloseVideo, SeekVideo,
                                                PlayVideo, StopVideo,  GetVideoState};
};

class TaloVideoRecorderFake : public ::testing::Test {
protected:
    void SetUp() override {
        TFake::slot = 1;
        TFake::width = 350;
        TFake::height = 2;
        TFake::frameTime = 40;
        TFake::running = false;
        TFake::opens = TFake::seeks = TFake::plays = TFake::stops = TFake::closes = 0;
        SetVideoLibrary(&TFake::kLibrary);
        std::ofstream(clip) << "read by the fake only";
    }
    void TearDown() override { SetVideoLibrary(nullptr); }
    testsupport::TTempFolder temp{"reader"};
    std::string folder = temp.Prefix();
    std::string clip = folder + "clip.mpg";
};

TEST_F(TaloVideoRecorderFake, OpensOnlyExistingFilesAtTheStartEveryTime) {
    TTaloVideoRecorder reader;
    reader.Open(folder + "missing.mpg");
    EXPECT_EQ(TFake::opens, 0);
    reader.Open(clip);
    ASSERT_EQ(reader.Slot, 1);
    EXPECT_TRUE(reader.IsOpen);
    EXPECT_EQ(reader.FileName, clip);
    EXPECT_EQ(TFake::startRead, 0);
    // The library wrote a picture duration into the start's variable: the next open still
    // starts at 0, and a seek to 40 is not taken for the position on hand.
    reader.Open(clip);
    EXPECT_EQ(TFake::startRead, 0);
    EXPECT_EQ(TFake::closes, 1);
    reader.Seek(40);
    EXPECT_EQ(TFake::seeks, 1);

    TFake::slot = 0; // refused: later calls do nothing
    TTaloVideoRecorder refused;
    refused.Open(clip);
    EXPECT_FALSE(refused.IsOpen);
    refused.Seek(500);
    refused.Play(0);
    EXPECT_EQ(TFake::seeks, 1);
    EXPECT_EQ(TFake::plays, 0);
}

TEST_F(TaloVideoRecorderFake, SeekingToThePositionOnHandDoesNotSeekAgain) {
    TTaloVideoRecorder reader;
    reader.Open(clip);
    reader.Seek(0);
    EXPECT_EQ(TFake::seeks, 0);
    reader.Seek(1000);
    reader.Seek(1000);
    EXPECT_EQ(TFake::seeks, 1);
    EXPECT_EQ(reader.StartPosition, 1000);
    // After playing, the picture on hand is no longer that of the position: seek again.
    reader.Play(1000);
    EXPECT_EQ(TFake::seeks, 1);
    reader.Seek(1000);
    EXPECT_EQ(TFake::stops, 1);
    EXPECT_EQ(TFake::seeks, 2);
    EXPECT_FALSE(reader.Playing);
    // Playing from the position on hand needs no seek; playing it again after a stop does.
    reader.Play(1000);
    EXPECT_EQ(TFake::seeks, 2);
    reader.Stop();
    reader.Play(1000);
    EXPECT_EQ(TFake::seeks, 3);
}

TEST_F(TaloVideoRecorderFake, WantedPictures) {
    const struct {
        int32_t frameTime, wantedBefore, ms;
        bool jump;
        int32_t wanted;
    } cases[] = {
        {0, 0, 200, true, 5},     // a frame time of 0 is read as 40 ms
        {40, 0, 200, false, 5},   // making, 200 ms ahead: the picture of the time
        {40, 10, 200, false, 10}, // making never goes back
        {40, 10, 200, true, 5},   // previewing follows the time
        {33, 0, 1000, false, 30}, // a 30 fps clip: its own picture of the time
        {40, -1, 400, true, -1},  // the end stays the end
    };
    for (const auto& c : cases) {
        TTaloVideoRecorder reader;
        reader.FrameTime = c.frameTime;
        reader.WantedCount = c.wantedBefore;
        reader.WantFrame(c.ms, c.jump);
        EXPECT_EQ(reader.WantedCount, c.wanted) << c.frameTime << " " << c.ms << " " << c.jump;
        EXPECT_EQ(reader.WantedTime, c.ms);
    }
}

TEST_F(TaloVideoRecorderFake, WaitFramePassLimits) {
    talo::TManualClock clock;
    talo::TScopedClock installed(clock);
    TTaloVideoRecorder reader;
    reader.Open(clip);

    reader.DeliveredCount = 3;
    reader.WantedCount = 2;
    EXPECT_TRUE(reader.WaitFrame()); // already delivered
    EXPECT_EQ(clock.TickCount(), 0u);

    reader.DeliveredCount = -1;
    EXPECT_FALSE(reader.WaitFrame());

    // Only sought, the player not running: after 2000 rounds the picture on hand is used.
    reader.DeliveredCount = 1;
    reader.WantedCount = 5;
    EXPECT_TRUE(reader.WaitFrame());
    EXPECT_EQ(clock.TickCount(), 2001u);

    // Playing, but the player stopped running: the end.
    reader.Playing = true;
    uint32_t before = clock.TickCount();
    EXPECT_FALSE(reader.WaitFrame());
    EXPECT_EQ(clock.TickCount() - before, 2001u);
    EXPECT_EQ(reader.DeliveredCount, -1);
    EXPECT_EQ(reader.WantedCount, -1);

    // Running, but nothing comes: after 4000 rounds the picture on hand is taken.
    TFake::running = true;
    reader.DeliveredCount = 1;
    reader.WantedCount = 5;
    before = clock.TickCount();
    EXPECT_TRUE(reader.WaitFrame());
    EXPECT_EQ(clock.TickCount() - before, 4001u);
}

TEST_F(TaloVideoRecorderFake, CopyFrameKeepsRowsApartAndRefusesOversizedPictures) {
    TTaloVideoRecorder reader;
    reader.Open(clip);
    // Two packed rows of 350 pixels: the second begins right after the first.
    for (int i = 0; i < 350 * 3 * 2; ++i)
        (*TFake::frame)[i] = char(i < 350 * 3 ? 0x11 : 0x22);
    talo::TBitmap bitmap;
    reader.CopyFrame(&bitmap);
    ASSERT_EQ(bitmap.Width(), 350);
    ASSERT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(bitmap.Pixel(349, 1), 0x111111u); // bottom row, last pixel
    EXPECT_EQ(bitmap.Pixel(0, 0), 0x222222u);   // top row, first pixel
    EXPECT_EQ(bitmap.Pixel(349, 0), 0x222222u);

    reader.Width = 1280; // more than the buffer holds
    reader.Height = 720;
    talo::TBitmap untouched(4, 4);
    reader.CopyFrame(&untouched);
    EXPECT_EQ(untouched.Width(), 4);
}

// ---- Through the media library ----

class TaloVideoRecorderLibrary : public ::testing::Test {
protected:
    std::string Clip(const char* name, const fixtures::TIndexedClip& spec) {
        const std::string path = folder + name;
        EXPECT_EQ(fixtures::WriteIndexedClip(path, spec), "");
        return path;
    }
    static int Index(const talo::TBitmap& bitmap) {
        return fixtures::ReadPictureIndex(bitmap.Bits(), bitmap.Width(), bitmap.Height(),
                                          bitmap.Stride());
    }
    testsupport::TTempFolder temp{"reader"};
    std::string folder = temp.Prefix();
};

TEST_F(TaloVideoRecorderLibrary, PicturesAtTimes) {
    const struct { int rate, width; } clips[] = {{25, 64}, {30, 64}, {25, 350}};
    for (const auto& c : clips) {
        TTaloVideoRecorder reader;
        reader.Open(Clip("clip.mpg",
                         {.Width = c.width, .Height = 48, .Rate = c.rate, .Frames = 2 * c.rate}));
        ASSERT_NE(reader.Slot, 0);
        talo::TBitmap bitmap;
        for (int32_t ms : {0, 1000, 40}) {
            reader.GetFrame(ms, &bitmap);
            EXPECT_EQ(Index(bitmap), ms * c.rate / 1000) << c.rate << " fps, " << ms << " ms";
        }
        EXPECT_EQ(bitmap.Width(), c.width);
    }
}

TEST_F(TaloVideoRecorderLibrary, AFasterClipKeepsTimeWhileAMovieIsMade) {
    // A 30 fps clip in a 25 fps movie: each movie frame shows the clip's picture of its time.
    TTaloVideoRecorder reader;
    reader.Open(Clip("fast.mpg", {.Rate = 30, .Frames = 60}));
    ASSERT_NE(reader.Slot, 0);
    reader.Play(0);
    talo::TBitmap bitmap;
    int last = -1;
    int frames = 0;
    for (int32_t t = 0;; t += 40, ++frames) {
        reader.WantFrame(t, false);
        if (!reader.WaitFrame()) break;
        reader.CopyFrame(&bitmap);
        const int index = Index(bitmap);
        const int due = t * 30 / 1000;
        EXPECT_TRUE(index == due || index == due - 1) << t << " ms shows " << index;
        EXPECT_GE(index, last);
        last = index;
    }
    // The clip lasts 2 s: fifty movie frames (one more where 2000 ms falls on the 33 ms grid
    // inside the last picture), and its last picture among them.
    EXPECT_NEAR(frames, 50, 1);
    EXPECT_GE(last, 58);
}

TEST_F(TaloVideoRecorderLibrary, TwoReadersAtOnceAndAThirdRefused) {
    const std::string clip = Clip("a.mpg", {.Frames = 5});
    TTaloVideoRecorder first, second, third;
    first.Open(clip);
    second.Open(clip);
    third.Open(clip);
    EXPECT_EQ(first.Slot, 1);
    EXPECT_EQ(second.Slot, 2);
    EXPECT_EQ(third.Slot, 0);
    talo::TBitmap bitmap;
    third.GetFrame(0, &bitmap); // nothing happens
    EXPECT_TRUE(bitmap.Empty());
}

} // namespace

TEST_F(TaloVideoRecorderFake, TheEndOfTheClipKeepsTheSourcesPosition) {
    TTaloVideoRecorderSource source;
    ASSERT_TRUE(source.Open(clip));
    source.Play(0);
    source.WantFrame(200, true);
    EXPECT_EQ(source.Position(), 200);
    // The library's thread marks the end of the clip in the wanted counter.
    std::atomic_ref<int32_t>(*TFake::wanted).store(-1);
    EXPECT_EQ(source.Position(), 200);
    // Playing again starts from the new position.
    source.Play(0);
    EXPECT_EQ(source.Position(), 0);
}
