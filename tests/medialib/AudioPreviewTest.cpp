#include "AudioPreview.h"

#include "AudioOutput.h"
#include "HelpConventions.h"
#include "MediaFixtures.h"
#include "TempFolder.h"
#include "TestWait.h"
#include "VideoFixtures.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

using namespace TaloHelp;
using namespace std::chrono_literals;

namespace {

// Counts the blocks the sound output mixes, so a test lets sound time pass by the output's own
// clock, however slowly a loaded machine runs it.
class TOutputBlocks : public TAudioVoice {
public:
    TOutputBlocks() { EXPECT_TRUE(AttachVoice(this)); }
    ~TOutputBlocks() override { DetachVoice(this); }
    void MixInto(int32_t*, int, std::chrono::steady_clock::time_point) override { ++blocks_; }
    // Whether `count` more blocks (11.6 ms of sound each) were mixed before the deadline.
    bool Pass(int count) {
        const int target = blocks_ + count;
        return testwait::WaitUntil([&] { return blocks_ >= target; });
    }

private:
    std::atomic<int> blocks_ = 0;
};

// SDL's disk driver writing the sound output into `file` for as long as it lives; the driver named
// before comes back after it.
class TDiskOutput {
public:
    explicit TDiskOutput(const std::string& file)
        : driver_(getenv("SDL_AUDIODRIVER") ? getenv("SDL_AUDIODRIVER") : "") {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    }
    ~TDiskOutput() {
        if (driver_.empty())
            unsetenv("SDL_AUDIODRIVER");
        else
            setenv("SDL_AUDIODRIVER", driver_.c_str(), 1);
    }
    TDiskOutput(const TDiskOutput&) = delete;
    TDiskOutput& operator=(const TDiskOutput&) = delete;
    // Whether the output that opened is the disk driver's.
    static bool Used() { return std::string(SDL_GetCurrentAudioDriver()) == "disk"; }

private:
    std::string driver_;
};

class AudioPreviewTest : public ::testing::Test {
protected:
    void TearDown() override {
        AudioPreviewPlayer(1).End();
        AudioPreviewPlayer(0).End();
    }
    std::string Tone(const char* name, int ms, double hz = 440) {
        fixtures::WriteToneWav(folder + name, ms, hz);
        return folder + name;
    }
    testsupport::TTempFolder temp{"audio"};
    std::string folder = temp.Prefix();
};

TEST_F(AudioPreviewTest, BeginReportsTheLengthAndStopsAtTheStart) {
    int32_t duration = 0;
    TAudioPreviewPlayer& player = AudioPreviewPlayer(1);
    ASSERT_TRUE(player.Begin(Tone("a.wav", 3000), &duration, 1200));
    EXPECT_EQ(duration, 3000);
    EXPECT_EQ(player.State(), TAudioPreviewPlayer::Stopped);
    EXPECT_EQ(player.PositionMs(), 1200);
    ASSERT_TRUE(TOutputBlocks().Pass(5));
    EXPECT_EQ(player.PositionMs(), 1200); // stopped: time does not run
}

TEST_F(AudioPreviewTest, CommandsAndStates) {
    TAudioPreviewPlayer& player = AudioPreviewPlayer(0);
    ASSERT_TRUE(player.Begin(Tone("a.wav", 1000), nullptr, 0));
    const struct {
        int32_t command, state;
    } cases[] = {{2, 2}, {1, 1}, {2, 2}, {0, 0}, {2, 2}, {7, 0}, {-1, 0}};
    for (const auto& c : cases) {
        EXPECT_TRUE(player.Command(c.command));
        EXPECT_EQ(player.State(), c.state) << c.command;
    }
}

TEST_F(AudioPreviewTest, PositionsAdvanceWhilePlayingAndNeverGoBack) {
    TAudioPreviewPlayer& player = AudioPreviewPlayer(1);
    ASSERT_TRUE(player.Begin(Tone("a.wav", 3000), nullptr, 0));
    ASSERT_TRUE(player.Command(2));
    const auto started = std::chrono::steady_clock::now();
    // About real time: it gets past 100 ms, however long a loaded machine takes, and never runs
    // ahead of the clock.
    int32_t last = 0;
    while (last <= 100 && std::chrono::steady_clock::now() - started < 10s) {
        const auto elapsed = std::chrono::steady_clock::now() - started;
        const int32_t now = player.PositionMs();
        ASSERT_GE(now, last);
        ASSERT_LE(now, std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() + 50);
        last = now;
        std::this_thread::sleep_for(1ms); // the pace of the samples, not a wait
    }
    EXPECT_GT(last, 100);

    ASSERT_TRUE(player.Command(1));
    const int32_t paused = player.PositionMs();
    ASSERT_TRUE(TOutputBlocks().Pass(8));
    EXPECT_EQ(player.PositionMs(), paused);
    ASSERT_TRUE(player.Command(0)); // a stop keeps the position
    EXPECT_EQ(player.PositionMs(), paused);
}

TEST_F(AudioPreviewTest, SeekingWhilePlaying) {
    TAudioPreviewPlayer& player = AudioPreviewPlayer(1);
    ASSERT_TRUE(player.Begin(Tone("a.wav", 3000), nullptr, 0));
    player.Command(2);
    ASSERT_TRUE(testwait::WaitUntil([&] { return player.PositionMs() > 50; }));
    const auto seeking = std::chrono::steady_clock::now();
    ASSERT_TRUE(player.Seek(2000));
    // Playing goes on from the new position while the seek waits for its first sound, never
    // faster than the clock.
    auto since = [&] {
        const auto elapsed = std::chrono::steady_clock::now() - seeking;
        return int32_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    };
    EXPECT_GE(player.PositionMs(), 2000);
    EXPECT_LE(player.PositionMs(), 2000 + since() + 50);
    ASSERT_TRUE(TOutputBlocks().Pass(8));
    const int32_t after = player.PositionMs();
    EXPECT_GT(after, 2000);
    EXPECT_LE(after, 2000 + since() + 50);
    // Back again: the position follows the seek, and counts on from there.
    ASSERT_TRUE(player.Seek(500));
    EXPECT_GE(player.PositionMs(), 500);
    EXPECT_LT(player.PositionMs(), 600);
}

TEST_F(AudioPreviewTest, TheTwoPlayersAreIndependent) {
    TAudioPreviewPlayer& first = AudioPreviewPlayer(1);
    TAudioPreviewPlayer& second = AudioPreviewPlayer(0);
    ASSERT_TRUE(first.Begin(Tone("a.wav", 2000, 440), nullptr, 0));
    ASSERT_TRUE(second.Begin(Tone("b.wav", 2000, 1000), nullptr, 300));
    first.Command(2);
    second.Command(1);
    EXPECT_TRUE(testwait::WaitUntil([&] { return first.PositionMs() > 50; }));
    EXPECT_EQ(second.PositionMs(), 300);
    EXPECT_EQ(first.State(), 2);
    EXPECT_EQ(second.State(), 1);
    second.Command(2);
    EXPECT_TRUE(testwait::WaitUntil([&] { return second.PositionMs() > 300; }));
}

TEST_F(AudioPreviewTest, APlayedOutFileStaysRunningAtItsEnd) {
    TAudioPreviewPlayer& player = AudioPreviewPlayer(1);
    ASSERT_TRUE(player.Begin(Tone("short.wav", 150), nullptr, 0));
    player.Command(2);
    ASSERT_TRUE(testwait::WaitUntil([&] { return player.Finished(); }));
    ASSERT_TRUE(TOutputBlocks().Pass(3));
    EXPECT_EQ(player.State(), 2);
    EXPECT_EQ(player.PositionMs(), 150);
}

// A file that cannot be played is tried before what the player has is ended: a playing file
// plays on at its place, an empty player stays empty, and nothing of the refused file is kept.
TEST_F(AudioPreviewTest, AFailedBeginLeavesThePlayerAsItWas) {
    fixtures::WriteWav(folder + "unknown.wav", 4410, 44100, 2, 0x55AA); // no decoder knows it
    std::ofstream(folder + "text.mp3") << "not sound";
    const std::string silentClip = folder + "pictures.avi";
    ASSERT_EQ(fixtures::WriteClip(silentClip,
                                  {.Muxer = "avi", .VideoEncoder = "mpeg4", .VideoFrames = 10}),
              "");
    const std::string bad[] = {folder + "missing.mp3", folder + "unknown.wav", folder + "text.mp3",
                               silentClip, std::string()};
    TAudioPreviewPlayer& player = AudioPreviewPlayer(1);
    ASSERT_TRUE(player.Begin(Tone("a.wav", 5000), nullptr, 1000));
    ASSERT_TRUE(player.Command(2));
    for (const std::string& file : bad) {
        const int32_t before = player.PositionMs();
        int32_t duration = -5;
        EXPECT_FALSE(player.Begin(file, &duration, 0)) << file;
        EXPECT_EQ(duration, -5);
        EXPECT_TRUE(player.Running()) << file;
        EXPECT_EQ(player.State(), 2) << file;
        EXPECT_GE(player.PositionMs(), before) << file;
    }
    EXPECT_TRUE(testwait::WaitUntil([&] { return player.PositionMs() > 1050; }))
        << "the first file still plays";

    player.End();
    for (const std::string& file : bad) {
        EXPECT_FALSE(player.Begin(file, nullptr, 0)) << file;
        EXPECT_FALSE(player.Running());
        EXPECT_FALSE(player.Command(2)); // nothing half-built answers
        EXPECT_FALSE(player.Seek(10));
        EXPECT_EQ(player.State(), 0);
        EXPECT_EQ(player.PositionMs(), 0);
    }
}

TEST_F(AudioPreviewTest, ANeverBegunPlayer) {
    TAudioPreviewPlayer player;
    EXPECT_EQ(player.State(), 0);
    EXPECT_EQ(player.PositionMs(), 0);
    EXPECT_FALSE(player.Command(2));
    EXPECT_FALSE(player.Seek(100));
}

TEST_F(AudioPreviewTest, PlayMusicFilePlaysToTheEndOrUntilStopped) {
    int32_t duration = 0, position = 0, command = 0;
    EXPECT_TRUE(PlayMusicFileBlocking(Tone("a.wav", 200), &duration, &position, &command));
    EXPECT_EQ(duration, 200);
    EXPECT_EQ(position, -1);

    // Stopped from another thread once a 20 s file plays: it returns long before the end,
    // however loaded the machine is.
    position = 0;
    std::thread stopper([&] {
        testwait::WaitUntil([&] { return LoadCaller(&position) != 0; }); // playing, or ended
        StoreCaller(&command, int32_t(2));
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(PlayMusicFileBlocking(Tone("long.wav", 20000), &duration, &position, &command));
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_EQ(position, -1);
}

// A file that cannot be played answers false, never a success; the position is -1 as after
// any play, so a caller that watches only the position sees the play end at once.
TEST_F(AudioPreviewTest, PlayMusicFileAnswersFalseForAFileItCannotPlayNotASuccess) {
    int32_t duration = 0, position = 0, command = 0;
    std::ofstream(folder + "noise.mp3") << std::string(4000, 'x');
    for (const std::string& file : {folder + "missing.mp3", folder + "noise.mp3"}) {
        position = 0;
        EXPECT_FALSE(PlayMusicFileBlocking(file, &duration, &position, &command)) << file;
        EXPECT_EQ(position, -1) << file;
    }
}

// The mixed output, through SDL's disk driver: the sound system starts afresh with this test, as
// every player before it has ended.
TEST_F(AudioPreviewTest, BothPlayersAreHeardTogether) {
    const std::string output = folder + "output.raw";
    ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "sound is still held by an ended player";
    std::optional<TDiskOutput> disk(std::in_place, output);
    TAudioPreviewPlayer& first = AudioPreviewPlayer(1);
    TAudioPreviewPlayer& second = AudioPreviewPlayer(0);
    ASSERT_TRUE(first.Begin(Tone("a.wav", 1000, 441), nullptr, 0));
    ASSERT_TRUE(second.Begin(Tone("b.wav", 1000, 1102.5), nullptr, 0));
    if (!TDiskOutput::Used()) GTEST_SKIP() << "no disk driver";
    WithOutputLocked([&] {
        first.Command(2);
        second.Command(2);
    });
    // The disk driver writes at the pace of real time, which a loaded machine stretches: wait
    // until 0.15 s of sound after the first loud sample has been written, at most 5 s.
    std::vector<char> bytes;
    size_t onset = 0;
    auto readOutput = [&] {
        std::ifstream in(output, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        const int16_t* left = reinterpret_cast<const int16_t*>(bytes.data());
        for (onset = 0; onset < bytes.size() / 4; ++onset)
            if (std::abs(left[2 * onset]) > 1000) break;
        return bytes.size() / 4 >= onset + 6615;
    };
    EXPECT_TRUE(testwait::WaitUntil(readOutput));
    first.End();
    second.End();
    disk.reset();
    const int16_t* samples = reinterpret_cast<const int16_t*>(bytes.data());
    const size_t frames = bytes.size() / 4;
    ASSERT_GE(frames, onset + 6615);
    // The strength of a frequency in 0.1 s of the left channel, 50 ms after the sound began.
    auto strength = [&](double hz) {
        double re = 0, im = 0;
        for (size_t i = onset + 2205; i < onset + 2205 + 4410; ++i) {
            re += samples[2 * i] * std::cos(2 * M_PI * hz * double(i) / 44100);
            im += samples[2 * i] * std::sin(2 * M_PI * hz * double(i) / 44100);
        }
        return std::hypot(re, im) / 4410;
    };
    EXPECT_GT(strength(441), 3000);
    EXPECT_GT(strength(1102.5), 3000);
    EXPECT_LT(strength(700), 500);
}

// A file opened in place of another on a playing player keeps the sound output open: SDL's disk
// driver, which starts its file afresh whenever the output opens, still holds the first file's
// sound after the second one has played.
TEST_F(AudioPreviewTest, AFileOpenedInPlaceOfAnotherKeepsTheOutputOpen) {
    const std::string output = folder + "output.raw";
    ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "sound is still held by an ended player";
    const TDiskOutput disk(output);
    TAudioPreviewPlayer& player = AudioPreviewPlayer(1);
    std::vector<int16_t> written; // interleaved pairs
    const auto loudFrames = [&] {
        std::ifstream in(output, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        written.resize(bytes.size() / 4 * 2);
        std::memcpy(written.data(), bytes.data(), written.size() * sizeof(int16_t));
        return size_t(std::count_if(written.begin(), written.end(),
                                    [](int16_t sample) { return std::abs(sample) > 1000; }) /
                      2);
    };
    ASSERT_TRUE(player.Begin(Tone("a.wav", 3000, 441), nullptr, 0));
    if (!TDiskOutput::Used()) GTEST_SKIP() << "no disk driver";
    player.Command(2);
    size_t first = 0;
    // 0.1 s of the first file's sound written, however slowly a loaded machine writes.
    EXPECT_TRUE(testwait::WaitUntil([&] { return (first = loudFrames()) >= 4410; }));
    ASSERT_TRUE(player.Begin(Tone("b.wav", 3000, 1102.5), nullptr, 0));
    player.Command(2);
    EXPECT_TRUE(testwait::WaitUntil([&] { return loudFrames() >= first + 4410; }));
    // The file begins with the first file's 441 Hz (88 sign changes in 0.1 s), not with the
    // second's 1102.5 Hz (220): the output was not opened again.
    const auto onset = std::find_if(written.begin(), written.end(),
                                    [](int16_t sample) { return std::abs(sample) > 1000; });
    const size_t from = size_t(onset - written.begin()) / 2 * 2;
    ASSERT_GE(written.size(), from + 2 * 4410);
    int changes = 0;
    for (size_t i = from + 2; i < from + 2 * 4410; i += 2)
        changes += (written[i] < 0) != (written[i - 2] < 0);
    EXPECT_LT(changes, 150) << "the output was opened again and its file started afresh";
}

} // namespace
