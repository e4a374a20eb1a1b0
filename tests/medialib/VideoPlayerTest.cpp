#include "VideoPlayer.h"

#include "AudioDecoder.h"

#include "MediaFixtures.h"
#include "TempFolder.h"
#include "TestWait.h"
#include "VideoFixtures.h"
#include "WaitPolicy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <vector>

using namespace TaloHelp;

namespace {

// The caller's side of the hand-off, as the editor's reader keeps it: counters and a buffer of
// 1,440,000 bytes followed by canary bytes that must never change.
struct TCaller {
    static constexpr size_t kBufferBytes = 1440000;
    static constexpr size_t kCanaryBytes = 4096;
    int32_t width = 0, height = 0, frameTime = 0, delivered = 0, wanted = 0, duration = 0;
    int32_t pictureMs = 0;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kBufferBytes + kCanaryBytes, 0xCD);
    char* frame = reinterpret_cast<char*>(buffer.data());

    TVideoHandoff Handoff() {
        return {&width, &height, &frameTime, &delivered, &wanted, &frame, &pictureMs};
    }
    int32_t Delivered() { return LoadCaller(&delivered); }
    int32_t Wanted() { return LoadCaller(&wanted); }
    void Zero() {
        StoreCaller(&delivered, 0);
        StoreCaller(&wanted, 0);
    }
    // Asks for picture k and waits for it: the index it shows, -1 at the end, -2 when nothing
    // came before the deadline.
    int Want(int32_t k) {
        StoreCaller(&wanted, k);
        int32_t d = 0;
        if (!testwait::WaitUntil([&] { return (d = Delivered()) == -1 || d > k; })) return -2;
        return d == -1 ? -1 : Index();
    }
    int Index() const { return fixtures::ReadPictureIndex(buffer.data(), width, height); }
    bool CanaryIntact() const {
        for (size_t i = kBufferBytes; i < buffer.size(); ++i)
            if (buffer[i] != 0xCD) return false;
        return true;
    }
};

// The picture of millisecond `ms` of a clip of rate / den pictures a second: the last one that
// begins within it (a picture that begins at 33.3 ms is that of 33 ms).
constexpr int64_t PictureOfMs(int64_t ms, int rate, int den = 1) {
    return ((ms + 1) * rate + 1000 * den - 1) / (1000 * den) - 1;
}
static_assert(PictureOfMs(39, 25) == 0 && PictureOfMs(40, 25) == 1);
static_assert(PictureOfMs(32, 30) == 0 && PictureOfMs(33, 30) == 1 && PictureOfMs(1000, 30) == 30);
static_assert(PictureOfMs(1000, 30000, 1001) == 29 && PictureOfMs(1001, 30000, 1001) == 30);

// The times (ms) of the clicks in a sound as its reader plays it: the loudest sample of each.
std::vector<double> ClickTimes(TAudioDecoder& sound) {
    constexpr int kBlock = 4410, kLoud = 16000, kApart = 441;
    std::vector<int16_t> block(size_t(kBlock) * 2);
    std::vector<double> clicks;
    int64_t at = 0, loudestAt = -1;
    int loudest = 0;
    auto end = [&] {
        if (loudestAt >= 0) clicks.push_back(double(loudestAt) * 1000 / kAudioRate);
        loudestAt = -1;
        loudest = 0;
    };
    for (int got; (got = sound.Read(block.data(), kBlock)) > 0; at += got)
        for (int i = 0; i < got; ++i) {
            if (loudestAt >= 0 && at + i - loudestAt > kApart) end();
            const int level = std::abs(int(block[size_t(i) * 2]));
            if (level > kLoud && level > loudest) loudest = level, loudestAt = at + i;
        }
    end();
    return clicks;
}

class VideoPlayerTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (int32_t slot : {1, 2})
            VideoPlayerAt(slot)->Close();
        SetPassScale(1);
    }
    std::string Clip(const char* name, const fixtures::TIndexedClip& spec) {
        const std::string path = folder + name;
        const std::string error = fixtures::WriteIndexedClip(path, spec);
        EXPECT_EQ(error, "") << name;
        return path;
    }
    int32_t Open(const std::string& path, TCaller& caller, int32_t startMs = 0) {
        caller.Zero();
        return OpenVideoSlot(path, &caller.duration, startMs, caller.Handoff());
    }
    // Callers outlive the players, which are closed before them.
    TCaller& Caller() { return callers.emplace_back(); }
    testsupport::TTempFolder temp{"video"};
    std::string folder = temp.Prefix();
    std::deque<TCaller> callers;
};

TEST(VideoDecoder, FittedPictureSizes) {
    const struct {
        int w, h;
        TPictureSize fitted;
    } cases[] = {
        {352, 288, {352, 288}},  {800, 600, {800, 600}},  {1280, 720, {800, 450}},
        {720, 1280, {337, 600}}, {1024, 768, {800, 600}}, {350, 262, {350, 262}},
        {0, 100, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FittedPictureSize(c.w, c.h), c.fitted) << c.w << " x " << c.h;
}

TEST(VideoDecoder, FrameTimes) {
    const struct {
        int num, den, ms;
    } cases[] = {{25, 1, 40}, {30, 1, 33}, {30000, 1001, 33}, {0, 1, 40}, {120, 1, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(FrameTimeOfRate(c.num, c.den), c.ms) << c.num << "/" << c.den;
}

TEST_F(VideoPlayerTest, OpenAndSeekDeliverThePictureAtThePosition) {
    const std::string clip = Clip("a.mpg", {.Frames = 50});
    TCaller& caller = Caller();
    ASSERT_EQ(Open(clip, caller, 0), 1);
    // Size, frame time and duration are written before OpenVideo returns.
    EXPECT_EQ(caller.width, 64);
    EXPECT_EQ(caller.height, 48);
    EXPECT_EQ(caller.frameTime, 40);
    // A program stream's length is estimated from its time stamps, up to three pictures short.
    EXPECT_NEAR(caller.duration, 2000, 120);
    EXPECT_EQ(caller.Delivered(), 1);
    EXPECT_EQ(caller.Index(), 0);
    EXPECT_EQ(caller.pictureMs, 40);
    EXPECT_FALSE(VideoPlayerAt(1)->IsPlaying());

    const int32_t positions[] = {1000, 1480, 40, 0, 1999};
    for (int32_t ms : positions) {
        caller.Zero();
        ASSERT_TRUE(VideoPlayerAt(1)->Seek(ms));
        EXPECT_EQ(caller.Delivered(), 1) << ms;
        EXPECT_EQ(caller.Index(), ms / 40) << ms;
    }

    TCaller& later = Caller();
    ASSERT_EQ(Open(clip, later, 1000), 2);
    EXPECT_EQ(later.Index(), 25);
}

TEST_F(VideoPlayerTest, ABareVideoStreamIsTimedByItsPicturesInShowingOrder) {
    // A ".m1v" stream stamps no times; FFmpeg numbers its pictures in stored order, in which
    // each pair of B pictures comes after the picture they precede on screen.
    const std::string clip = Clip("a.m1v", {.Frames = 50, .Muxer = "mpeg1video"});
    TCaller& caller = Caller();
    ASSERT_EQ(Open(clip, caller, 0), 1);
    EXPECT_EQ(caller.Index(), 0);
    // Its length is its pictures' (the bit rate it tells would make it a fraction of a second).
    EXPECT_EQ(caller.duration, 2000);
    for (int32_t ms : {40, 1000, 1480, 80, 0, 1999, 520}) {
        caller.Zero();
        ASSERT_TRUE(VideoPlayerAt(1)->Seek(ms));
        EXPECT_EQ(caller.Index(), ms / 40) << ms;
    }
    TCaller& later = Caller();
    ASSERT_EQ(Open(clip, later, 1000), 2);
    EXPECT_EQ(later.Index(), 25);
}

TEST_F(VideoPlayerTest, PlayingHandsOverThePictureOfEachTime) {
    TCaller& caller = Caller();
    ASSERT_EQ(Open(Clip("25.mpg", {.Frames = 30}), caller), 1);
    caller.Zero();
    ASSERT_TRUE(VideoPlayerAt(1)->Play());
    EXPECT_TRUE(VideoPlayerAt(1)->IsPlaying());
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(caller.Want(k), k);
    // A caller that jumps ahead gets the picture it asks for.
    EXPECT_EQ(caller.Want(20), 20);
    EXPECT_EQ(caller.Delivered(), 21);

    // At 30 pictures a second the frame time is 33 ms: picture k is the picture of 33 k ms.
    TCaller& fast = Caller();
    ASSERT_EQ(Open(Clip("30.mpg", {.Rate = 30, .Frames = 30}), fast), 2);
    EXPECT_EQ(fast.frameTime, 33);
    fast.Zero();
    ASSERT_TRUE(VideoPlayerAt(2)->Play());
    for (int k = 0; k < 27; ++k)
        EXPECT_EQ(fast.Want(k), PictureOfMs(k * 33, 30)) << k;
}

// Counted in milliseconds, each time gets the clip's own picture of that time, the one whose time
// on screen holds it: at 25, 30 and 29.97 pictures a second, from the start and from a run that
// starts inside a picture.
TEST_F(VideoPlayerTest, CountedInMsEachTimeGetsThePictureOnScreenThen) {
    const struct { int rate, den; } rates[] = {{25, 1}, {30, 1}, {30000, 1001}};
    // Times into the run, many of them just before or at a picture's start at one of the rates.
    const int32_t times[] = {0,    33,   34,   39,   40,   66,   67,   100,  999,
                             1000, 1001, 1033, 1034, 1500, 1901, 1966, 1967, 2002};
    for (const auto& r : rates) {
        const std::string clip =
            Clip("clip.mpg", {.Rate = r.rate, .Frames = 100, .RateDen = r.den});
        for (int32_t start : {0, 1010}) {
            SCOPED_TRACE(testing::Message() << r.rate << "/" << r.den << " from " << start);
            TCaller& caller = Caller();
            ASSERT_EQ(Open(clip, caller, start), 1);
            ASSERT_TRUE(VideoPlayerAt(1)->CountInMs());
            caller.Zero();
            ASSERT_TRUE(VideoPlayerAt(1)->Play());
            for (int32_t t : times)
                EXPECT_EQ(caller.Want(t), PictureOfMs(start + t, r.rate, r.den)) << t;
            VideoPlayerAt(1)->Close();
        }
    }
}

// A sound that starts before the pictures, as in an MPEG file whose pictures wait for their
// reordering: the picture at the time of a click, as the sound's own reader places it, is the
// picture the click was made with.
TEST_F(VideoPlayerTest, ThePictureOfAClicksTimeIsThePictureItWasMadeWith) {
    // One click late in picture 20, one early in picture 40, at 30 pictures a second.
    const std::string clip =
        Clip("sound.mpg", {.Rate = 30, .Frames = 60, .SoundEncoder = "mp2", .Clicks = {692, 1341}});
    std::unique_ptr<TAudioDecoder> sound = TAudioDecoder::Open(clip);
    ASSERT_TRUE(sound);
    const std::vector<double> clicks = ClickTimes(*sound);
    ASSERT_EQ(clicks.size(), 2u);
    TCaller& caller = Caller();
    ASSERT_EQ(Open(clip, caller), 1);
    const int pictures[] = {20, 40};
    for (size_t i = 0; i < 2; ++i) {
        caller.Zero();
        ASSERT_TRUE(VideoPlayerAt(1)->Seek(int32_t(std::lround(clicks[i]))));
        EXPECT_EQ(caller.Index(), pictures[i]) << "click at " << clicks[i] << " ms";
    }
}

TEST_F(VideoPlayerTest, TheEndIsSignalledAfterTheLastPictureFromAnyStart) {
    const std::string clip = Clip("ten.mpg", {.Frames = 10});
    for (int32_t start : {0, 200}) {
        TCaller& caller = Caller();
        ASSERT_EQ(Open(clip, caller, start), 1);
        caller.Zero();
        ASSERT_TRUE(VideoPlayerAt(1)->Play());
        const int pictures = 10 - start / 40;
        for (int k = 0; k < pictures; ++k)
            EXPECT_EQ(caller.Want(k), start / 40 + k) << start;
        EXPECT_EQ(caller.Want(pictures), -1) << start;
        EXPECT_EQ(caller.Wanted(), -1);
        VideoPlayerAt(1)->Close();
    }
    // A seek past the end gives the end at once.
    TCaller& caller = Caller();
    ASSERT_EQ(Open(clip, caller), 1);
    caller.Zero();
    VideoPlayerAt(1)->Seek(5000);
    EXPECT_EQ(caller.Delivered(), -1);
}

TEST_F(VideoPlayerTest, ExactSeekFarIntoALongClip) {
    // 520 s of small pictures with a key picture every 12: 500,000 ms is picture 12500, which is
    // not a key picture, and does not fit 32-bit arithmetic in 100-ns units. (An AVI file: a
    // program stream of such tiny pictures packs many into one stamped packet, and FFmpeg then
    // mislabels some of them even when it reads straight through.)
    const std::string clip =
        Clip("long.avi", {.Frames = 520 * 25, .Muxer = "avi", .Encoder = "mpeg4"});
    TCaller& caller = Caller();
    ASSERT_EQ(Open(clip, caller, 500000), 1);
    EXPECT_EQ(caller.Index(), 12500);
    caller.Zero();
    ASSERT_TRUE(VideoPlayerAt(1)->Seek(499960));
    EXPECT_EQ(caller.Index(), 12499);
    caller.Zero();
    ASSERT_TRUE(VideoPlayerAt(1)->Seek(120));
    EXPECT_EQ(caller.Index(), 3);
}

TEST_F(VideoPlayerTest, TwoSlotsAtOnceAndAThirdRefused) {
    const std::string clip = Clip("a.mpg", {.Frames = 10});
    TCaller& first = Caller();
    TCaller& second = Caller();
    TCaller& third = Caller();
    ASSERT_EQ(Open(clip, first, 0), 1);
    ASSERT_EQ(Open(clip, second, 200), 2);
    EXPECT_EQ(Open(clip, third), 0);
    EXPECT_EQ(first.Index(), 0);
    EXPECT_EQ(second.Index(), 5);
    // Both play at the same time, each from its own position.
    first.Zero();
    second.Zero();
    VideoPlayerAt(1)->Play();
    VideoPlayerAt(2)->Play();
    EXPECT_EQ(second.Want(1), 6);
    EXPECT_EQ(first.Want(1), 1);
    EXPECT_TRUE(VideoPlayerAt(1)->Close());
    EXPECT_EQ(Open(clip, third, 80), 1);
    EXPECT_EQ(third.Index(), 2);
}

TEST_F(VideoPlayerTest, StopEndsAWaitingCallerAtOnce) {
    TCaller& caller = Caller();
    ASSERT_EQ(Open(Clip("a.mpg", {.Frames = 10}), caller), 1);
    caller.Zero();
    VideoPlayerAt(1)->Play();
    EXPECT_EQ(caller.Want(0), 0);
    ASSERT_TRUE(VideoPlayerAt(1)->Stop());
    EXPECT_EQ(caller.Delivered(), -1);
    EXPECT_EQ(caller.Wanted(), -1);
    EXPECT_FALSE(VideoPlayerAt(1)->IsPlaying());
    // After a stop a new run starts where the old one was.
    caller.Zero();
    VideoPlayerAt(1)->Play();
    EXPECT_EQ(caller.Want(0), 1);
}

TEST_F(VideoPlayerTest, LargePicturesAreFittedAndNeverOverrunTheBuffer) {
    TCaller& caller = Caller();
    ASSERT_EQ(Open(Clip("hd.mpg", {.Width = 1280, .Height = 720, .Frames = 3}), caller, 40), 1);
    EXPECT_EQ(caller.width, 800);
    EXPECT_EQ(caller.height, 450);
    EXPECT_EQ(caller.Index(), 1);
    // Back to the start: its key picture spans several packets stamped before its own time.
    caller.Zero();
    ASSERT_TRUE(VideoPlayerAt(1)->Seek(0));
    EXPECT_EQ(caller.Index(), 0);
    EXPECT_TRUE(caller.CanaryIntact());
}

TEST_F(VideoPlayerTest, WidthsNotAMultipleOfFourArePackedRows) {
    TCaller& caller = Caller();
    ASSERT_EQ(Open(Clip("odd.mpg", {.Width = 350, .Height = 262, .Frames = 3}), caller, 80), 1);
    EXPECT_EQ(caller.width, 350);
    EXPECT_EQ(caller.Index(), 2);
    // Rows of exactly 350 × 3 bytes: the row above the last one begins right after it.
    EXPECT_EQ(fixtures::ReadPictureIndex(caller.buffer.data(), 350, 262, 350 * 3), 2);
    EXPECT_EQ(fixtures::ReadPictureIndex(caller.buffer.data(), 350, 262, 1052), -1);
}

TEST_F(VideoPlayerTest, AFileWithoutPicturesKeepsNoSlot) {
    fixtures::WriteWav(folder + "sound.wav", 4410);
    TCaller& caller = Caller();
    EXPECT_EQ(Open(folder + "sound.wav", caller), 0);
    EXPECT_EQ(Open(folder + "missing.mpg", caller), 0);
    EXPECT_FALSE(VideoPlayerAt(1)->Running());
    EXPECT_FALSE(VideoPlayerAt(1)->Play());
    const std::string clip = Clip("a.mpg", {.Frames = 3});
    EXPECT_EQ(Open(clip, caller), 1);
}

TEST_F(VideoPlayerTest, ACallerThatStopsAskingGetsTheNextPictureAnyway) {
    SetPassScale(1000); // the 20 s wait of the renderer becomes 20 ms
    TCaller& caller = Caller();
    ASSERT_EQ(Open(Clip("a.mpg", {.Frames = 10}), caller), 1);
    caller.Zero();
    VideoPlayerAt(1)->Play();
    // Asked for the first picture only, the caller gets the next ones once the renderer's scaled
    // wait for an ask has passed, up to the clip's end (-1). The buffer is not read: by the time
    // a loaded test looks, any later picture may stand in it.
    EXPECT_TRUE(testwait::WaitUntil([&] {
        const int32_t delivered = caller.Delivered();
        return delivered >= 2 || delivered == -1;
    }));
    // Counted in milliseconds, the next picture is a frame time on, not the next millisecond.
    TCaller& timed = Caller();
    ASSERT_EQ(Open(Clip("b.mpg", {.Frames = 100}), timed), 2);
    ASSERT_TRUE(VideoPlayerAt(2)->CountInMs());
    timed.Zero();
    VideoPlayerAt(2)->Play();
    int32_t delivered = 0;
    EXPECT_TRUE(testwait::WaitUntil([&] { return (delivered = timed.Delivered()) >= 2; }));
    EXPECT_EQ((delivered - 1) % 40, 0) << delivered;
}

} // namespace
