// The music tracks against fake decoders: the level arithmetic, the mailbox between decoder
// and reader, where a track's sound lands in the samples, replacing and dropping tracks, and
// the pass limits (scaled down in their own tests).
#include "MusicTrack.h"
#include "HelpUi.h"
#include "TestWait.h"
#include "WaitPolicy.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace TaloHelp;

namespace {

// Blocks of a constant value (frame n of the track holds first + n in both channels), of a
// given size; with `stalled`, none until it turns false.
class TFakeBlocks : public TTrackBlocks {
public:
    TFakeBlocks(int64_t frames, int blockFrames, int16_t first = 1,
                const std::atomic<bool>* stalled = nullptr)
        : left_(frames), blockFrames_(blockFrames), next_(first), stalled_(stalled) {}
    bool NextBlock(std::vector<int16_t>& block) override {
        if (left_ <= 0) return false;
        if (stalled_) testwait::WaitUntil([&] { return !stalled_->load(); });
        const int n = int(std::min<int64_t>(left_, blockFrames_));
        block.clear();
        for (int i = 0; i < n; ++i) {
            block.push_back(next_);
            block.push_back(next_);
            ++next_;
        }
        left_ -= n;
        return true;
    }

private:
    int64_t left_;
    int blockFrames_;
    int16_t next_;
    const std::atomic<bool>* stalled_;
};

std::unique_ptr<TMusicTrack> MakeTrack(int64_t frames, int blockFrames, int64_t startFrame,
                                       uint8_t* left, uint8_t* right, int16_t first = 1) {
    TTrackPlace place;
    place.StartFrame = startFrame;
    place.EndFrame = startFrame + frames;
    place.LeftLevel = left;
    place.RightLevel = right;
    auto track = std::make_unique<TMusicTrack>(
        std::make_unique<TFakeBlocks>(frames, blockFrames, first), place);
    track->Start();
    return track;
}

class MusicTrack : public ::testing::Test {
protected:
    // Full limits unless a test reaches one: every wait then ends with the hand-over it waits
    // for, however slowly the threads are scheduled.
    void SetUp() override { SetPassScale(1); }
    void TearDown() override { SetPassScale(1); }
    // For the tests of the limits themselves: a hundredth of them.
    void ScaleLimitsDown() { SetPassScale(100); }

    // Mixes sample `index` (4096 frames) into a fresh silent buffer.
    std::vector<int16_t> Mix(TTrackMixer& mixer, int index) {
        std::vector<int16_t> sample(4096 * 2, 0);
        mixer.MixInto(sample.data(), 4096, int64_t(index) * 4096, 0);
        return sample;
    }

    TMakingClocks clocks;
    uint8_t full = 255, half = 128, none = 0;
};

} // namespace

TEST(MixLevel, Arithmetic) {
    const struct {
        int16_t out, in;
        uint8_t level;
        int16_t result;
    } cases[] = {
        {1000, 2000, 0, 1000},    {1000, 2000, 255, 2000},    {0, 32767, 255, 32767},
        {0, -32768, 255, -32768}, {32767, -32768, 128, -129}, {-1000, 0, 128, -498},
        {0, -1000, 128, -501},    {100, 300, 128, 49 + 150},  {-32768, 32767, 0, -32768},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MixLevel(c.out, c.in, c.level), c.result)
            << c.out << " " << c.in << " " << int(c.level);
}

TEST_F(MusicTrack, MailboxHandsOverEveryBlockInOrder) {
    TTrackMailbox mailbox;
    std::thread decoder([&] {
        for (int16_t b = 0; b < 5; ++b)
            mailbox.Park(std::vector<int16_t>(6, int16_t(b + 1)));
        mailbox.MarkEnd();
    });
    std::vector<int16_t> out(4 * 2, 0);
    std::vector<int16_t> seen;
    for (int n; (n = mailbox.Copy(out.data(), 2, 0, 255, 255)) > 0;)
        for (int i = 0; i < n; ++i)
            seen.push_back(out[2 * i]);
    decoder.join();
    // Three frames a block, taken two at a time.
    EXPECT_EQ(seen, (std::vector<int16_t>{1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5}));
    EXPECT_TRUE(mailbox.Ended());
}

TEST_F(MusicTrack, AbandonedBlockIsNeverRead) {
    ScaleLimitsDown();
    TTrackMailbox mailbox;
    std::vector<int16_t> out(2, 0);
    std::atomic<bool> gaveUp{false};
    // Only the decoder's wait for its first block to be used up is cut short: the reader
    // waits for each block, and the decoder for its second, as long as in a run.
    SetCopyPassScale(1);
    std::thread decoder([&] {
        mailbox.Park({7, 7, 7, 7}); // the reader takes one frame of it, then stays away
        SetPassScale(1);
        gaveUp = true;
        mailbox.Park({9, 9});
    });
    ASSERT_EQ(mailbox.Copy(out.data(), 1, 0, 255, 255), 1);
    EXPECT_EQ(out[0], 7);
    // The decoder gives up on its first block after its pass limit and parks the next.
    ASSERT_TRUE(testwait::WaitUntil([&] { return gaveUp.load(); }));
    ASSERT_EQ(mailbox.Copy(out.data(), 1, 0, 255, 255), 1);
    EXPECT_EQ(out[0], 9);
    decoder.join();
}

TEST_F(MusicTrack, EndMarkDuringABlockStopsTheReader) {
    TTrackMailbox mailbox;
    std::thread decoder([&] { mailbox.Park(std::vector<int16_t>(200, 3)); });
    std::vector<int16_t> out(20, 0);
    ASSERT_EQ(mailbox.Copy(out.data(), 10, 0, 255, 255), 10);
    mailbox.MarkEnd();
    EXPECT_EQ(mailbox.Copy(out.data(), 10, 0, 255, 255), -1);
    decoder.join();
}

TEST_F(MusicTrack, SoundLandsAtItsPlaceAndEndsAtItsEnd) {
    const struct {
        const char* what;
        int64_t startFrame, frames;
        int blockFrames;
        int sample;         // the sample mixed first
        int firstAt;        // where in it the track begins
        int16_t firstValue; // the track frame that lands there
    } cases[] = {
        {"from the run's start", 0, 10000, 4096, 0, 0, 1},
        {"inside the first sample", 1000, 10000, 4096, 0, 1000, 1},
        {"handed over late", 1000, 10000, 333, 1, 0, 4096 - 1000 + 1},
        {"due in a later sample", 9000, 3000, 4096, 0, 9000, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTrackMixer mixer(clocks, 0);
        mixer.Install(TTrackChannel::A,
                      MakeTrack(c.frames, c.blockFrames, c.startFrame, &full, &full));
        std::vector<int16_t> sound;
        for (int s = c.sample; s < 4; ++s) {
            const std::vector<int16_t> sample = Mix(mixer, s);
            sound.insert(sound.end(), sample.begin(), sample.end());
        }
        const int64_t base = int64_t(c.sample) * 4096;
        for (int64_t f = 0; f < int64_t(sound.size() / 2); ++f) {
            const int64_t line = base + f;
            int16_t expected = 0;
            if (line >= c.startFrame && line < c.startFrame + c.frames)
                expected = int16_t(line - c.startFrame + 1);
            if (f == c.firstAt) {
                EXPECT_EQ(sound[2 * f], c.firstValue);
            }
            ASSERT_EQ(sound[2 * f], expected) << "frame " << line;
            ASSERT_EQ(sound[2 * f + 1], expected) << "frame " << line;
        }
        // After its end the channel is empty again.
        if (c.startFrame + c.frames < 4 * 4096) {
            EXPECT_EQ(mixer.TrackIn(TTrackChannel::A), nullptr);
        }
    }
}

TEST_F(MusicTrack, LevelsWeighTheTracksAndBComesSecond) {
    const struct {
        uint8_t a, b;
        int16_t result; // A's frames hold 1000, B's 3000
    } cases[] = {{255, 0, 1000},
                 {255, 255, 3000},
                 {255, 128, 1000 * 127 / 255 + 3000 * 128 / 255},
                 {0, 128, 3000 * 128 / 255},
                 {128, 0, 1000 * 128 / 255}};
    for (const auto& c : cases) {
        uint8_t a = c.a, b = c.b;
        TTrackMixer mixer(clocks, 0);
        mixer.Install(TTrackChannel::A, MakeTrack(4096, 4096, 0, &a, &a, 1000));
        TTrackPlace place{0, 4096, &b, nullptr};
        auto trackB =
            std::make_unique<TMusicTrack>(std::make_unique<TFakeBlocks>(4096, 4096, 3000), place);
        trackB->Start();
        mixer.Install(TTrackChannel::B, std::move(trackB));
        const std::vector<int16_t> sample = Mix(mixer, 0);
        EXPECT_EQ(sample[0], c.result) << int(c.a) << " " << int(c.b);
        // B's right level byte is missing: it counts as 0, so the right channel is A's alone.
        EXPECT_EQ(sample[1], MixLevel(0, 1000, c.a));
    }
}

TEST_F(MusicTrack, LevelChangesTakeEffectWithTheNextStretch) {
    uint8_t level = 255;
    TTrackMixer mixer(clocks, 0);
    mixer.Install(TTrackChannel::A, MakeTrack(3 * 4096, 4096, 0, &level, &level, 1));
    EXPECT_EQ(Mix(mixer, 0)[2 * 100], 101);
    level = 0;
    EXPECT_EQ(Mix(mixer, 1)[2 * 100], 0);
    level = 255;
    EXPECT_EQ(Mix(mixer, 2)[2 * 100], int16_t(2 * 4096 + 101));
}

TEST_F(MusicTrack, ReplacedTrackFadesOutUnderItsSuccessor) {
    TTrackMixer mixer(clocks, 0);
    mixer.Install(TTrackChannel::A, MakeTrack(100000, 4096, 0, &full, &full, 1));
    EXPECT_EQ(Mix(mixer, 0)[0], 1);
    // The successor comes 1000 frames into the next sample, for 20000 frames.
    constexpr int64_t kAt = 4096 + 1000;
    mixer.Install(TTrackChannel::A, MakeTrack(20000, 4096, kAt, &half, &half, 5000));
    std::vector<int16_t> sound = Mix(mixer, 1);
    const std::vector<int16_t> more = Mix(mixer, 2);
    sound.insert(sound.end(), more.begin(), more.end());
    // Frame f of the sound line, as mixed: the old track's frames hold 1 + f, the new one's
    // 5000 + (f - kAt).
    const auto at = [&](int64_t f) { return sound[size_t(2 * (f - 4096))]; };
    const auto expected = [&](int64_t f, int64_t fadeStep) {
        const int16_t successor = MixLevel(0, int16_t(5000 + f - kAt), half);
        const auto level = uint8_t(255 * (kReplacedFadeFrames - fadeStep) / kReplacedFadeFrames);
        return MixLevel(successor, int16_t(1 + f), level);
    };
    EXPECT_EQ(at(kAt - 1), int16_t(kAt)) << "the old track plays up to its successor's start";
    // From there no silence: it fades out in steps of 32 frames over 100 ms, under the new one;
    // the next sample (from frame 8192, 3096 frames into the fade) begins a step of its own.
    for (const int64_t step : {0, 32, 1024, 2048, 3096 + 32 * 30}) {
        EXPECT_EQ(at(kAt + step), expected(kAt + step, step)) << step;
        EXPECT_EQ(at(kAt + step + 31), expected(kAt + step + 31, step)) << step;
    }
    for (const int64_t f : {kAt + kReplacedFadeFrames, kAt + kReplacedFadeFrames + 500})
        EXPECT_EQ(at(f), MixLevel(0, int16_t(5000 + f - kAt), half)) << f;
    // Covered, not gone: it is still due.
    EXPECT_EQ(mixer.TracksIn(TTrackChannel::A), 2u);
    mixer.Clear(TTrackChannel::A);
    EXPECT_EQ(mixer.TracksIn(TTrackChannel::A), 0u);
}

TEST_F(MusicTrack, ReplacedTrackComesBackAtItsPlaceWhenItsSuccessorEnds) {
    const struct {
        const char* what;
        int64_t oldStart, newStart, newFrames;
        bool oldHeardFirst; // a sample mixed before the successor is handed over
    } cases[] = {
        {"a clip across music", 0, 5000, 6000, true},
        {"two clips handed over at the same start", 0, 0, 3000, false},
        {"a successor that ends inside the old one's fade", 0, 5000, 1000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t oldLevel = 200;
        TTrackMixer mixer(clocks, 0);
        mixer.Install(TTrackChannel::A, MakeTrack(100000, 4096, c.oldStart, &oldLevel, &oldLevel));
        std::vector<int16_t> sound;
        if (c.oldHeardFirst) sound = Mix(mixer, 0);
        mixer.Install(TTrackChannel::A,
                      MakeTrack(c.newFrames, 4096, c.newStart, &full, &full, 20000));
        // Its level moves while it is covered; it comes back at the level it has then.
        oldLevel = 100;
        for (int i = c.oldHeardFirst ? 1 : 0; i < 4; ++i) {
            const std::vector<int16_t> sample = Mix(mixer, i);
            sound.insert(sound.end(), sample.begin(), sample.end());
        }
        const int64_t back = c.newStart + c.newFrames;
        // The successor's last frame (unless the old track still fades over it), then the old
        // track at its own frame of the sound line.
        if (!c.oldHeardFirst || back > c.newStart + kReplacedFadeFrames) {
            EXPECT_EQ(sound[size_t(2 * (back - 1))], int16_t(20000 + c.newFrames - 1));
        }
        for (const int64_t f : {back, back + 1, back + 3000})
            EXPECT_EQ(sound[size_t(2 * f)], MixLevel(0, int16_t(1 + f), 100)) << f;
        EXPECT_EQ(mixer.TracksIn(TTrackChannel::A), 1u);
        if (!c.oldHeardFirst) {
            // Never heard before it was covered: nothing of it fades under its successor.
            EXPECT_EQ(sound[0], 20000);
            EXPECT_EQ(sound[2 * 100], 20100);
        }
    }
}

TEST_F(MusicTrack, DroppedTrackDoesNotWipeItsSuccessor) {
    TTrackMixer mixer(clocks, 0);
    // The first track ends inside the first sample; its successor is installed before the
    // reader gets to drop it.
    mixer.Install(TTrackChannel::B, MakeTrack(100, 100, 0, &full, &full, 1));
    TMusicTrack* first = mixer.TrackIn(TTrackChannel::B);
    TTrackPlace place{0, 50000, &full, &full};
    auto second =
        std::make_unique<TMusicTrack>(std::make_unique<TFakeBlocks>(50000, 4096, 7), place);
    second->Start();
    TMusicTrack* secondAddress = second.get();
    // The reader took the first track from the slot; then the caller replaced it.
    first->Teardown();
    mixer.Install(TTrackChannel::B, std::move(second));
    EXPECT_EQ(mixer.TrackIn(TTrackChannel::B), secondAddress);
    Mix(mixer, 0);
    EXPECT_EQ(mixer.TrackIn(TTrackChannel::B), secondAddress);
    EXPECT_TRUE(secondAddress->Running());
}

TEST_F(MusicTrack, TeardownFromTwoThreadsAtOnce) {
    for (int round = 0; round < 20; ++round) {
        TTrackMixer mixer(clocks, 0);
        mixer.Install(TTrackChannel::A, MakeTrack(100000, 64, 0, &full, &full));
        TMusicTrack* track = mixer.TrackIn(TTrackChannel::A);
        std::thread reader([&] { track->Teardown(); });
        mixer.Clear(TTrackChannel::A);
        reader.join();
        EXPECT_FALSE(track->Running());
    }
}

TEST_F(MusicTrack, TrackHoldingASampleTooLongAbortsTheRun) {
    ScaleLimitsDown();
    // The reader waits for each of the few hundred one-frame blocks as long as in a run: cut
    // short, a decoder thread scheduled late would drop the track instead of timing it out.
    SetCopyPassScale(1);
    // One-frame blocks: each stretch moves one frame, so a sample takes thousands of passes.
    int passesA = 0, passesB = 0;
    for (TTrackChannel channel : {TTrackChannel::A, TTrackChannel::B}) {
        TScriptedHelpUi ui;
        TScopedHelpUi scoped(ui);
        TMakingClocks runClocks;
        TTrackMixer mixer(runClocks, 0);
        mixer.Install(channel, MakeTrack(100000, 1, 0, &full, &full, 1));
        std::vector<int16_t> sample(4096 * 2, 0);
        mixer.MixInto(sample.data(), 4096, 0, 0);
        EXPECT_TRUE(runClocks.VideoAborted());
        int mixed = 0;
        while (mixed < 4096 && sample[2 * mixed] != 0)
            ++mixed;
        (channel == TTrackChannel::A ? passesA : passesB) = mixed;
        const auto messages = ui.Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].Text,
                  channel == TTrackChannel::A ? "等待超时 错误C0011" : "等待超时 错误C0012");
        EXPECT_EQ(messages[0].Caption, "Kavo2002");
    }
    // 20000 passes for A, about 10,500 for B, divided by the scale.
    EXPECT_NEAR(passesA, 20000 / 100 + 1, 2);
    EXPECT_NEAR(double(passesB) / passesA, 10500.0 / 20000, 0.05);
}

TEST_F(MusicTrack, TrackWhoseDecoderStallsIsDropped) {
    ScaleLimitsDown();
    TTrackMixer mixer(clocks, 0);
    TTrackPlace place{0, 100000, &full, &full};
    // The decoder has no block for the reader until the reader has given up on it.
    std::atomic<bool> stalled{true};
    auto track = std::make_unique<TMusicTrack>(
        std::make_unique<TFakeBlocks>(100000, 4096, 1, &stalled), place);
    const TMusicTrack* stalling = track.get(); // the mixer keeps it until it goes
    track->Start();
    mixer.Install(TTrackChannel::A, std::move(track));
    std::thread release([&] {
        testwait::WaitUntil([&] { return !stalling->Running(); });
        stalled = false;
    });
    // The copy waits 5000 / 100 passes of 2 ms for the first block, then gives up.
    const std::vector<int16_t> sample = Mix(mixer, 0);
    release.join();
    EXPECT_EQ(sample[0], 0);
    EXPECT_EQ(mixer.TrackIn(TTrackChannel::A), nullptr);
    EXPECT_FALSE(clocks.VideoAborted());
}
