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
        bool countsMs = false;
    } cases[] = {
        {0, 0, 200, true, 5},     // a frame time of 0 is read as 40 ms
        {40, 0, 200, false, 5},   // making, 200 ms ahead: the picture of the time
        {40, 10, 200, false, 10}, // making never goes back
        {40, 10, 200, true, 5},   // previewing follows the time
        {33, 0, 1000, false, 30}, // a 30 fps clip, counted in pictures of 33 ms
        {40, -1, 400, true, -1},  // the end stays the end
        // Where the library counts milliseconds the time itself is asked for.
        {33, 0, 1000, false, 1000, true},
        {33, 1040, 1000, false, 1040, true}, // making never goes back
        {33, 1040, 1000, true, 1000, true},
        {33, 40, -20, true, 0, true}, // before the run's start: its first picture
        {33, -1, 400, true, -1, true},
    };
    for (const auto& c : cases) {
        TTaloVideoRecorder reader;
        reader.CountsMs = c.countsMs;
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

// Each frame of a movie shows the clip's picture of the frame's time, the one whose time on screen
// holds it: clips at 25, 30 and 29.97 pictures a second in movies at the same rates, played from
// their start while making and from inside a picture in the preview. The frames' times are whole
// milliseconds, as the player gives them (33 for 33.3).
TEST_F(TaloVideoRecorderLibrary, EachMovieFrameShowsTheClipsPictureOfItsTime) {
    struct TRate {
        int num, den;
    };
    const TRate rates[] = {{25, 1}, {30, 1}, {30000, 1001}};
    for (const TRate& clipRate : rates) {
        const std::string clip =
            Clip("clip.mpg", {.Rate = clipRate.num, .Frames = 90, .RateDen = clipRate.den});
        for (const TRate& movie : rates)
            for (int32_t start : {0, 1010}) {
                const bool jump = start != 0;
                SCOPED_TRACE(testing::Message()
                             << clipRate.num << "/" << clipRate.den << " fps clip from " << start
                             << " ms, movie at " << movie.num << "/" << movie.den
                             << (jump ? ", preview" : ", making"));
                TTaloVideoRecorder reader;
                reader.Open(clip);
                ASSERT_NE(reader.Slot, 0);
                reader.Play(start);
                talo::TBitmap bitmap;
                for (int64_t frame = 0; frame < 30; ++frame) {
                    const int64_t units = frame * 1000 * movie.den; // ms × movie.num
                    reader.WantFrame(int32_t(units / movie.num), jump);
                    ASSERT_TRUE(reader.WaitFrame()) << "frame " << frame;
                    reader.CopyFrame(&bitmap);
                    // The clip's picture of the frame's exact time; where the next picture begins
                    // less than a millisecond later, that one is as good.
                    const int64_t clipUnits = int64_t(start) * movie.num + units;
                    const int64_t per = int64_t{1000} * clipRate.den * movie.num;
                    const int64_t due = clipUnits * clipRate.num / per;
                    const int64_t nextGap = (due + 1) * per / clipRate.num - clipUnits;
                    const int shown = Index(bitmap);
                    EXPECT_TRUE(shown == due || (shown == due + 1 && nextGap < movie.num))
                        << "frame " << frame << " shows " << shown << ", due " << due;
                }
            }
    }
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
