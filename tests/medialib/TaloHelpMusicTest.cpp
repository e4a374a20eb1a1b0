// Music in made movies, end to end through the built "TaloHelp.bbb": a producer that follows
// the editor's side hands over tone files as tracks A and B at their times, moves the stop
// limit and writes the level bytes; the movie's sound is decoded and each tone measured in
// windows of 100 ms.
#include "HelpConventions.h"
#include "HelpLibraryTest.h"
#include "HelpUi.h"
#include "MakingFixtures.h"
#include "MediaFixtures.h"
#include "TaloHelp.h"
#include "ToneFixtures.h"

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace {

using fixtures::TMakingMemory;

constexpr int kRate = 25, kFrameMs = 40;
constexpr int64_t kOpenStopLimit = int64_t{60} * 10000000;
// Expected strength of a tone of amplitude 0.5 at mixing weight `weight` / 255.
constexpr double Weighted(int weight) {
    return 0.5 * weight / 255;
}

// Something the editor does when the program reaches `AtMs`.
struct TEvent {
    int AtMs;
    std::function<void()> Act;
};

class MusicMaking : public THelpLibraryTest {
protected:
    MusicMaking() : THelpLibraryTest("music") {}

    bool Begin(TMakingMemory& m, const std::string& path) {
        const bool mpeg = path.ends_with(".mpg");
        return begin("", path.c_str(), "divx codec 4.0", "PCM", 0, 0, 0, &m.Produced, &m.Consumed,
                     &m.FramePointer, &m.AudioPosition, &m.StopLimit, 0, 0, mpeg ? 13 : 11, kWidth,
                     kHeight, kRate) != 0;
    }

    // Makes `frames` frames. Before frame i (program time i × 40 ms) the events due are run;
    // then the stop limit moves on to the next event, as the editor moves it after handing
    // over the music of an item. The movie's sound, decoded.
    std::vector<int16_t> Make(const std::string& name, int frames, std::vector<TEvent> events) {
        const std::string path = folder + name;
        TMakingMemory memory(kWidth, kHeight, 0);
        auto nextLimit = [&](size_t next) {
            return next < events.size() ? int64_t{events[next].AtMs} * 10000 : kOpenStopLimit;
        };
        memory.StopLimit = nextLimit(0);
        EXPECT_TRUE(Begin(memory, path));
        size_t next = 0;
        for (int i = 0; i < frames; ++i) {
            // The editor's side acts when the program reaches the event, the sound when it
            // reaches the limit: held there, it takes the change at its place, however far it
            // lagged behind the pictures.
            if (next < events.size() && events[next].AtMs <= i * kFrameMs) {
                EXPECT_TRUE(
                    fixtures::WaitForSoundAtStopLimit(&memory.AudioPosition, &memory.StopLimit))
                    << "before " << events[next].AtMs << " ms";
            }
            while (next < events.size() && events[next].AtMs <= i * kFrameMs)
                events[next++].Act();
            TaloHelp::StoreCaller(&memory.StopLimit, nextLimit(next));
            EXPECT_TRUE(fixtures::ProduceFrames(memory, kWidth, kHeight, i, 1)) << "frame " << i;
        }
        EXPECT_TRUE(fixtures::WaitUntilTaken(memory));
        fixtures::MarkEnd(memory);
        EXPECT_EQ(end(), 1);
        return fixtures::DecodeSound(path);
    }

    std::string Tone(const std::string& name, std::vector<fixtures::TTone> pieces) {
        fixtures::WriteToneWav(folder + name, pieces);
        return folder + name;
    }

    static constexpr int kWidth = 176, kHeight = 144;
};

// Strength of each tone in the 100 ms window from `fromMs`.
struct TWindow {
    int FromMs;
    double Hz440, Hz660, Hz880;
};
void ExpectWindows(const std::vector<int16_t>& sound, const std::vector<TWindow>& windows,
                   double tolerance) {
    for (const TWindow& w : windows) {
        SCOPED_TRACE("window from " + std::to_string(w.FromMs) + " ms");
        EXPECT_NEAR(fixtures::ToneLevel(sound, 440, w.FromMs, 100), w.Hz440, tolerance);
        EXPECT_NEAR(fixtures::ToneLevel(sound, 660, w.FromMs, 100), w.Hz660, tolerance);
        EXPECT_NEAR(fixtures::ToneLevel(sound, 880, w.FromMs, 100), w.Hz880, tolerance);
    }
}

} // namespace

TEST_F(MusicMaking, BackgroundAndForegroundTonesInAnMpegMovie) {
    const std::string background = Tone("bg.wav", {{440, 2000}});
    // The foreground clip is the file's 200 to 600 ms, placed at 400 ms.
    const std::string foreground = Tone("fg.wav", {{880, 1000}});
    uint8_t levelsA[2] = {255, 255}, levelsB[2] = {128, 128};
    int32_t stopA = 600, startA = 200, atA = 400;
    std::vector<TEvent> events = {
        // A null stop position means the whole file.
        {0,
         [&] {
             EXPECT_EQ(
                 setB(background.c_str(), nullptr, nullptr, nullptr, &levelsB[0], &levelsB[1]), 1);
         }},
        {400,
         [&] {
             EXPECT_EQ(setA(foreground.c_str(), &stopA, &startA, &atA, &levelsA[0], &levelsA[1]),
                       1);
         }},
    };
    // The background fades out over the last 400 ms, one step a frame.
    for (int t = 800; t < 1200; t += kFrameMs)
        events.push_back(
            {t, [&, t] { levelsB[0] = levelsB[1] = uint8_t(128 * (1200 - t) / 400); }});
    const std::vector<int16_t> sound = Make("tones.mpg", 30, events);
    ASSERT_GE(sound.size() / 2, size_t(44100 * 115 / 100));

    // B is mixed after A: at 128 it keeps 127/255 of A.
    ExpectWindows(sound,
                  {{0, Weighted(128), 0, 0},
                   {150, Weighted(128), 0, 0},
                   {290, Weighted(128), 0, 0},
                   {420, Weighted(128), 0, Weighted(127)},
                   {550, Weighted(128), 0, Weighted(127)},
                   {680, Weighted(128), 0, Weighted(127)}},
                  0.03);
    // The foreground ends with its clip.
    EXPECT_LT(fixtures::ToneLevel(sound, 880, 820, 100), 0.02);
    EXPECT_LT(fixtures::ToneLevel(sound, 880, 950, 100), 0.02);
    // The fade: the background grows weaker window by window.
    const double a = fixtures::ToneLevel(sound, 440, 850, 100);
    const double b = fixtures::ToneLevel(sound, 440, 950, 100);
    const double c = fixtures::ToneLevel(sound, 440, 1050, 100);
    EXPECT_GT(Weighted(128) - 0.02, a);
    EXPECT_GT(a, b + 0.02);
    EXPECT_GT(b, c + 0.02);
    EXPECT_EQ(stopA, 600);
}

TEST_F(MusicMaking, ClipWithAnInPointPlaysExactlyFromItToItsOutPoint) {
    // 440 Hz, then 880 Hz from 300 ms to 600 ms of the file, then silence.
    const std::string file = Tone("steps.wav", {{440, 300}, {880, 300}, {0, 300}});
    uint8_t levels[2] = {255, 255};
    int32_t stop = 600, start = 300, at = 200;
    const std::vector<int16_t> sound =
        Make("inpoint.avi", 20,
             {{200, [&] {
                   EXPECT_EQ(setA(file.c_str(), &stop, &start, &at, &levels[0], &levels[1]), 1);
               }}});
    ASSERT_GE(sound.size() / 2, size_t(44100 * 8 / 10));
    // Nothing but the clip, from 200 ms (frame 8820) to 500 ms (frame 22050), to the frame.
    int64_t first = -1, last = -1;
    for (size_t i = 0; i < sound.size() / 2; ++i)
        if (sound[2 * i] != 0) {
            if (first < 0) first = int64_t(i);
            last = int64_t(i);
        }
    EXPECT_NEAR(double(first), 8820, 1);
    EXPECT_NEAR(double(last), 22049, 1);
    ExpectWindows(sound, {{200, 0, 0, 0.5}, {300, 0, 0, 0.5}, {400, 0, 0, 0.5}}, 0.01);
}

TEST_F(MusicMaking, ReplacingATrackAndHandOversWithNoSoundToPlay) {
    const std::string high = Tone("880.wav", {{880, 1000}});
    const std::string middle = Tone("660.wav", {{660, 1000}});
    const std::string low = Tone("440.wav", {{440, 1000}});
    std::ofstream(folder + "notes.txt") << "no sound in here";
    const std::string broken = folder + "notes.txt";
    uint8_t levelsA[2] = {255, 255}, levelsB[2] = {64, 64}, unused[2] = {255, 255};
    int32_t zero = 0, at = 280, late = 520, later = 600, pastTheEnd = 1500;
    const std::vector<int16_t> sound = Make(
        "replace.avi", 20,
        {{0,
          [&] {
              EXPECT_EQ(setA(high.c_str(), nullptr, &zero, &zero, &levelsA[0], &levelsA[1]), 1);
              EXPECT_EQ(setB(low.c_str(), nullptr, &zero, &zero, &levelsB[0], &levelsB[1]), 1);
          }},
         {280,
          [&] {
              EXPECT_EQ(setA(middle.c_str(), nullptr, &zero, &at, &levelsA[0], &levelsA[1]), 1);
          }},
         // A file that does not decode is refused and takes nothing from B.
         {520,
          [&] {
              EXPECT_EQ(setB(broken.c_str(), nullptr, &zero, &late, &unused[0], &unused[1]), 0);
          }},
         // Nor does a clip that starts past its file's end take anything from A.
         {600, [&] {
              EXPECT_EQ(setA(low.c_str(), nullptr, &pastTheEnd, &later, &unused[0], &unused[1]), 1);
          }}});
    ExpectWindows(sound,
                  {{50, Weighted(64), 0, Weighted(191)},
                   {170, Weighted(64), 0, Weighted(191)},
                   {530, Weighted(64), Weighted(191), 0},
                   {680, Weighted(64), Weighted(191), 0}},
                  0.02);
    // The replaced track fades out over 100 ms under its successor instead of stopping dead.
    const double fading = fixtures::ToneLevel(sound, 880, 280, 50);
    EXPECT_GT(fading, 0.1);
    EXPECT_LT(fading, Weighted(191) - 0.05);
    EXPECT_GT(fixtures::ToneLevel(sound, 660, 280, 50), 0.03);
    EXPECT_LT(fixtures::ToneLevel(sound, 880, 390, 70), 0.02);
    EXPECT_NEAR(fixtures::ToneLevel(sound, 660, 390, 70), Weighted(191), 0.02);
    EXPECT_NEAR(fixtures::ToneLevel(sound, 440, 390, 70), Weighted(64), 0.02);
    // No window from the first hand-over to the movie's end falls silent.
    for (int ms = 0; ms < 770; ms += 10)
        EXPECT_GT(fixtures::RmsLevel(sound, ms, 10), 0.1) << ms << " ms";
}

TEST_F(MusicMaking, RefusedOutsideARunAndTheArgumentsOfAHandOver) {
    const std::string file = Tone("one.wav", {{440, 1000}});
    uint8_t levels[2] = {255, 255};
    int32_t stop = 5000;
    // Before the run.
    EXPECT_EQ(setA(file.c_str(), &stop, nullptr, nullptr, &levels[0], &levels[1]), 0);
    EXPECT_EQ(stop, 5000);

    auto threads = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                             std::filesystem::directory_iterator{});
    };
    const auto threadsBefore = threads();
    // The sound waits at 0 until the music is handed over.
    TMakingMemory memory(kWidth, kHeight, 0);
    ASSERT_TRUE(Begin(memory, folder + "args.avi"));
    // A stop past the file's end comes back as the file's length; no start position and no
    // place on the time line count as 0.
    EXPECT_EQ(setA(file.c_str(), &stop, nullptr, nullptr, &levels[0], &levels[1]), 1);
    EXPECT_EQ(stop, 1000);
    int32_t shorter = 400;
    EXPECT_EQ(setB(file.c_str(), &shorter, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(shorter, 400);
    EXPECT_EQ(setB(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    TaloHelp::StoreCaller(&memory.StopLimit, kOpenStopLimit);
    EXPECT_TRUE(fixtures::ProduceFrames(memory, kWidth, kHeight, 0, 5));
    EXPECT_TRUE(fixtures::WaitUntilTaken(memory));
    fixtures::MarkEnd(memory);
    // Both tracks still decoding: the end stops them at once, not after a pass limit of many
    // seconds.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(end(), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(threads(), threadsBefore);
    const std::vector<int16_t> sound = fixtures::DecodeSound(folder + "args.avi");
    EXPECT_NEAR(fixtures::ToneLevel(sound, 440, 20, 100), 0.5, 0.01);

    // After the run.
    stop = 5000;
    EXPECT_EQ(setA(file.c_str(), &stop, nullptr, nullptr, &levels[0], &levels[1]), 0);
    EXPECT_EQ(stop, 5000);
}

TEST_F(MusicMaking, AStereoThenMonoMp3OnTrackBMakesItsMovie) {
    const std::string joined = folder + "joined.mp3";
    ASSERT_EQ(fixtures::WriteJoinedToneClip(joined, "mp3", "libmp3lame", 22050, 1), "");
    uint8_t levels[2] = {255, 255};
    const std::vector<int16_t> sound = Make(
        "joined.avi", 25,
        {{0, [&] {
              EXPECT_EQ(setB(joined.c_str(), nullptr, nullptr, nullptr, &levels[0], &levels[1]), 1);
          }}});
    ASSERT_GE(sound.size() / 2, size_t(44100 * 95 / 100));
    // Both parts sound: the stereo one, and the mono one after the change at 500 ms.
    ExpectWindows(sound, {{100, 0.5, 0, 0}, {300, 0.5, 0, 0}, {600, 0.5, 0, 0}, {800, 0.5, 0, 0}},
                  0.05);
}
