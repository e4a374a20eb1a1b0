// Music in the player: the making track's fades, the hand-overs the player makes as music and
// video items come due, a refused track in the run's result, a movie made from pictures and a
// music file whose sound is decoded and measured, karaoke items with and without their song, and
// the sample song wiped in time in a made movie and in preview.
#include "TaloRunMusic.h"

#include "Clock.h"
#include "FakeProgram.h"
#include "MakingFixtures.h"
#include "MediaFixtures.h"
#include "RecordingDx8.h"
#include "RunSettings.h"
#include "SampleSong.h"
#include "ScopedRegistry.h"
#include "TaloBaseInterfaceMusic.h"
#include "TaloBaseInterfacePhoto.h"
#include "TaloExchanging.h"
#include "TaloRecorderLink.h"
#include "TaloVideoRecorderSource.h"
#include "TestApp.h"
#include "TextCodec.h"
#include "ToneFixtures.h"
#include "TransitionPictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <map>

namespace {

using namespace transitionpictures;

struct THandOver {
    char Track;
    std::string File;
    int32_t Stop, FileStart, TimelineStart;
    int64_t StopLimitThen; // the recorder's stop limit when the track came
    const uint8_t* Levels; // the clip's left level byte, its right one after it
};
std::vector<THandOver> handOvers;
TaloBool answer = 1;
const int64_t* stopLimit = nullptr;

TaloBool Record(char track, const char* file, int32_t* stop, int32_t* start, int32_t* at,
                uint8_t* left, uint8_t* right) {
    EXPECT_EQ(right, left + 1);
    handOvers.push_back({track, file, *stop, *start, *at, stopLimit ? *stopLimit : -2, left});
    return answer;
}
TaloBool FakeA(const char* f, int32_t* s, int32_t* fs, int32_t* at, uint8_t* l, uint8_t* r) {
    return Record('A', f, s, fs, at, l, r);
}
TaloBool FakeB(const char* f, int32_t* s, int32_t* fs, int32_t* at, uint8_t* l, uint8_t* r) {
    return Record('B', f, s, fs, at, l, r);
}

// A recorder that takes every frame and keeps its stop limit and error lines.
class TQuietRecorder : public ITaloMakingRecorder {
public:
    TQuietRecorder() { stopLimit = &limit; }
    ~TQuietRecorder() override { stopLimit = nullptr; }
    std::string FileName() const override { return file; }
    void SetFileName(const std::string& f) override { file = f; }
    bool Begin(int32_t) override { return true; }
    bool End() override { return true; }
    bool GrabFrame() override { return true; }
    void SetStopLimit(int64_t l) override { limit = l; }
    std::string ErrorText() const override { return errors; }
    void AddError(const std::string& text) override { errors += text + "\r\n"; }
    std::string file, errors;
    int64_t limit = 0;
};

TTaloRecorderFactory QuietRecorders() {
    return [](TkvDx8*) -> std::unique_ptr<ITaloMakingRecorder> {
        return std::make_unique<TQuietRecorder>();
    };
}

// Starts making `movie` into a quiet recorder, the music handed to the fake tracks.
bool StartQuietMaking(TTaloDemoer& player, const std::string& movie) {
    player.MusicCalls = {FakeA, FakeB};
    player.SetMaking(true);
    player.SetOutputFile(movie);
    return player.Start();
}

QImage Solid(QRgb colour) {
    QImage image(176, 144, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Makes the player's movie tick by tick, each tick once the sound is made up to its frame's
// start, where the stop limit holds it however far it lagged behind; the ticks made. The run's
// result names the movie, followed by `notes` (its error lines, each ending in CR LF).
int MakeWithMusic(TTaloDemoer& player, const std::string& movie, int maxFrames,
                  const std::string& notes = "") {
    player.SetMaking(true);
    player.SetOutputFile(movie);
    EXPECT_TRUE(player.Start());
    auto* link = dynamic_cast<TTaloRecorderLink*>(player.Recorder.get());
    EXPECT_NE(link, nullptr);
    int frames = 0;
    for (; link && player.Running() && frames < maxFrames; ++frames) {
        const bool held = fixtures::WaitForSoundAtStopLimit(&link->Recorder.AudioPosition,
                                                            &link->Recorder.StopLimit);
        EXPECT_TRUE(held) << "frame " << frames;
        if (!held) break;
        player.Tick();
    }
    EXPECT_EQ(player.TakeResultText(),
              std::string(TaloRunText::MovieMade) + movie + (notes.empty() ? "" : "\r\n" + notes));
    return frames;
}

// A movie of 176 × 144 made with its music through the media library on the software device,
// with settings, a registry and a folder of its own, of the program the test fills.
struct TMusicMovie {
    explicit TMusicMovie(const std::string& tag) : folder(tag) {}
    // Makes the program into `movie`, at most `maxFrames` frames, its result noting `notes`;
    // the movie read back.
    fixtures::TMovieProbe Make(const std::string& movie, int maxFrames,
                               const std::string& notes = "") {
        {
            TTaloDemoer player(dx8.get(), &program, MediaLibraryRecorders());
            MakeWithMusic(player, movie, maxFrames, notes);
        }
        return fixtures::ProbeMovie(movie);
    }
    // A red picture to 1 s, the kept clip `clip` from 1 s to 2 s at full level and a blue
    // picture to `rangeEnd`, under the foreground song `music` at level 200 over the whole
    // range; the clip's item.
    TTaloIPhoto& ClipUnderSong(const std::string& clip, const std::string& music,
                               int32_t rangeEnd) {
        program.RangeEnd = rangeEnd;
        program.AddPicture(0, 1000, WriteBmp(folder, "red.bmp", Solid(qRgb(220, 30, 30))));
        TTaloIPhoto& video = program.AddVideo(1000, 1000, clip, 0, 1000);
        video.LeftVolume = video.RightVolume = 255;
        program.AddPicture(2000, rangeEnd - 2000,
                           WriteBmp(folder, "blue.bmp", Solid(qRgb(30, 30, 220))));
        TTaloIMusic& fg = program.AddMusic(1, music, 0, 0, rangeEnd);
        fg.LeftVolume = fg.RightVolume = 200;
        return video;
    }
    TRunSettings settings;
    testpictures::TTempFolder folder;
    testsupport::TScopedRegistry registry{folder / "registry.json"};
    TFrameSize frame{176, 144};
    TFakeProgram program;
    std::unique_ptr<TkvDx8> dx8 = MakeSoftwareDx8(176, 144);
};

} // namespace

namespace {

// The levels a making track is given at `d` ms into its item.
struct TLevelsAt {
    int d, left, right;
};
void ExpectLevels(TTaloRunMusic& music, const std::vector<TLevelsAt>& cases) {
    for (const auto& c : cases) {
        music.Run(music.StartTime + c.d);
        EXPECT_EQ(music.Track->Levels()[0], c.left) << c.d;
        EXPECT_EQ(music.Track->Levels()[1], c.right) << c.d;
    }
}

} // namespace

TEST(TTaloRunMusic, FadesOfAMakingTrack) {
    testpictures::TTempFolder folder;
    const std::string file = folder / "a.wav";
    fixtures::WriteToneWav(file, {{440, 100}});
    // One second of fade-in (1100 ms), no fade-out (100 ms), over 5 s.
    TTaloRunMusic music(nullptr, true, 1, file, nullptr, 0, 1, 100, 200, 5000, 5000, 0, 1000, 1000,
                        {FakeA, FakeB});
    ASSERT_TRUE(music.Track);
    ExpectLevels(music, {{0, 0, 0},
                         {550, 100, 50},
                         {1080, 196, 98},
                         {1120, 200, 100},
                         {3000, 200, 100},
                         {4950, 100, 50},
                         {4999, 2, 1}});
    // Past its end the track is left to the library.
    music.Run(6000);
    EXPECT_FALSE(music.Track);

    // A clip shorter than its two fades rises to where they meet and falls from there, without
    // a jump: 3 s with 2.1 s fades meet at 1.5 s, at 1500 / 2100 of the level.
    TTaloRunMusic shorter(nullptr, true, 1, file, nullptr, 2, 2, 210, 210, 3000, 3000, 0, 0, 0,
                          {FakeA, FakeB});
    ASSERT_TRUE(shorter.Track);
    ExpectLevels(
        shorter,
        {{1000, 100, 100}, {1500, 150, 150}, {1520, 148, 148}, {2000, 100, 100}, {2900, 10, 10}});
}

TEST(TTaloDemoer, HandsMusicAndVideoSoundOverAsTheyComeDue) {
    TRunSettings settings;
    TFrameSize frame(352, 288);
    testpictures::TTempFolder folder;
    const std::string song = folder / "song.wav", clip = folder / "clip.mpg";
    fixtures::WriteToneWav(song, {{440, 100}});
    std::ofstream(clip) << "a video";
    TFakeProgram program{1000};
    program.RangeEnd = 2000;
    program.AddMusic(0, song, 0, 500, 3000);               // background
    program.AddMusic(1, song, 420, 0, 1000);               // foreground, reached at 440 ms
    program.AddMusic(1, folder / "gone.wav", 600, 0, 500); // missing: skipped
    program.AddVideo(800, 700, clip, 2000, 2700);
    auto dx8 = MakeRecordingDx8();
    handOvers.clear();
    answer = 1;
    TTaloDemoer player(dx8.get(), &program, QuietRecorders());
    ASSERT_TRUE(StartQuietMaking(player, folder / "movie.mpg"));
    for (int i = 0; i < 30; ++i)
        player.Tick();
    ASSERT_EQ(handOvers.size(), 3u);
    const struct {
        char track;
        std::string file;
        int32_t stop, fileStart, at;
        int64_t limitThen;
    } expected[] = {
        {'B', song, 3000, 500, 0, 0},
        // Due at 420, reached at 440: the sound waits at 420 for it, so it starts there with
        // the clip's start.
        {'A', song, 1000, 0, 420, 4200000},
        {'A', clip, 2700, 2000, 800, 8000000},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(handOvers[i].Track, expected[i].track);
        EXPECT_EQ(handOvers[i].File, expected[i].file);
        EXPECT_EQ(handOvers[i].Stop, expected[i].stop);
        EXPECT_EQ(handOvers[i].FileStart, expected[i].fileStart);
        EXPECT_EQ(handOvers[i].TimelineStart, expected[i].at);
        // The stop limit moves on only after the track is handed over.
        EXPECT_EQ(handOvers[i].StopLimitThen, expected[i].limitThen);
    }
}

// A movie of a range that begins inside a clip's item, after the transition that started the
// clip: its picture and its sound are at the place of the clip the program has there, as in a
// run that came through the transition, and the sound's fades span the whole clip.
TEST(TTaloDemoer, ARangeInsideAClipPlaysItFromItsTransition) {
    TRunSettings settings;
    TFrameSize frame(352, 288);
    testpictures::TTempFolder folder;
    const std::string clip = folder / "clip.mpg";
    ASSERT_EQ(fixtures::WriteClip(clip, fixtures::MpegClipWithTone("mpeg", 10)), "");
    TFakeProgram program{6000};
    program.RangeStart = 3000;
    program.AddPicture(0, 1000, WriteBmp(folder, "red.bmp", Solid(qRgb(220, 30, 30))));
    program.AddAlpha(1000, 1000);
    program.AddVideo(2000, 3000, clip, 500, 5500);
    auto dx8 = MakeRecordingDx8();
    handOvers.clear();
    answer = 1;
    InstallVideoRecorderSource();
    TTaloDemoer player(dx8.get(), &program, QuietRecorders());
    ASSERT_TRUE(StartQuietMaking(player, folder / "movie.mpg"));
    player.Tick();
    SetVideoSourceFactory(nullptr);
    // The clip's in point plays at 1 s, with the transition: at 3 s it is 2.5 s into its file.
    ASSERT_TRUE(player.CurrentTexture && player.CurrentTexture->IsVideo);
    EXPECT_EQ(player.CurrentVideoOffset, 1000 - 500);
    ASSERT_EQ(handOvers.size(), 1u);
    EXPECT_EQ(handOvers[0].FileStart, 2500);
    EXPECT_EQ(handOvers[0].TimelineStart, 3000);
    EXPECT_EQ(handOvers[0].Stop, 5500);
    const auto sound =
        std::find_if(player.ActiveList.begin(), player.ActiveList.end(),
                     [](const auto& o) { return o->Layer == TTaloRunMusic::RunLayer; });
    ASSERT_NE(sound, player.ActiveList.end());
    EXPECT_EQ((*sound)->StartTime, 1000);
    EXPECT_EQ((*sound)->EndTime, 6000) << "with the clip's end";
}

TEST(TTaloDemoer, RefusedMusicIsNamedInTheResult) {
    TRunSettings settings;
    TFrameSize frame(352, 288);
    testpictures::TTempFolder folder;
    const std::string song = folder / "song.wav";
    fixtures::WriteToneWav(song, {{440, 100}});
    TFakeProgram program{1000};
    program.RangeEnd = 200;
    program.AddMusic(0, song, 0, 0, 200);
    auto dx8 = MakeRecordingDx8();
    handOvers.clear();
    answer = 0;
    TTaloDemoer player(dx8.get(), &program, QuietRecorders());
    ASSERT_TRUE(StartQuietMaking(player, folder / "movie.mpg"));
    for (int i = 0; i < 20 && player.Running(); ++i)
        player.Tick();
    EXPECT_EQ(player.TakeResultText(), std::string(TaloRunText::MovieMade) +
                                           (folder / "movie.mpg") + "\r\n" + kMusicHandOverFailed +
                                           song + "\r\n");
    answer = 1;
}

TEST(TTaloDemoer, MovieFromPicturesAndAMusicFile) {
    TMusicMovie m("music");
    ASSERT_TRUE(m.dx8->Ready);
    const std::string movie = m.folder / "movie.mpg";
    const std::string background = m.folder / "bg.wav", foreground = m.folder / "fg.wav";
    fixtures::WriteToneWav(background, {{440, 3000}});
    // The foreground clip is the file's 880 Hz part, 300 to 900 ms.
    fixtures::WriteToneWav(foreground, {{660, 300}, {880, 600}, {660, 300}});
    m.program.RangeEnd = 2000;
    m.program.AddPicture(0, 1000, WriteBmp(m.folder, "red.bmp", Solid(qRgb(220, 30, 30))));
    m.program.AddPicture(1000, 1000, WriteBmp(m.folder, "blue.bmp", Solid(qRgb(30, 30, 220))));
    TTaloIMusic& bg = m.program.AddMusic(0, background, 0, 0, 2000);
    bg.LeftVolume = bg.RightVolume = 128;
    bg.FadeIn = 1; // 1.1 s
    m.program.AddMusic(1, foreground, 1200, 300, 900);
    const fixtures::TMovieProbe probe = m.Make(movie, 100);
    ASSERT_EQ(probe.Error, "");
    ASSERT_GE(int(probe.Pictures.size()), 50);
    EXPECT_GT(qRed(probe.Pictures[10].pixel(88, 72)), 150);
    EXPECT_GT(qBlue(probe.Pictures[40].pixel(88, 72)), 150);

    const std::vector<int16_t> sound = fixtures::DecodeSound(movie);
    ASSERT_GE(sound.size() / 2, size_t(44100 * 19 / 10));
    auto level = [&](double hz, int from) { return fixtures::ToneLevel(sound, hz, from, 100); };
    // The background fades in, then holds at its level; B at 128 keeps 127/255 of A.
    EXPECT_LT(level(440, 0), level(440, 400) - 0.03);
    EXPECT_LT(level(440, 400), level(440, 800) - 0.03);
    // Half way through the fade-in (550 ms of 1100) the level is about half: a level takes
    // effect with its frame, or up to one sound sample (93 ms) before it.
    EXPECT_NEAR(level(440, 500), 0.5 * 70 / 255, 0.025);
    EXPECT_NEAR(level(440, 1400), 0.5 * 128 / 255, 0.03);
    // The foreground plays its clip from 1200 to 1800 ms, in step with the pictures.
    EXPECT_LT(level(880, 1050), 0.02);
    EXPECT_GT(level(880, 1200), 0.05);
    EXPECT_NEAR(level(880, 1350), 0.5 * 127 / 255, 0.03);
    EXPECT_NEAR(level(880, 1500), 0.5 * 127 / 255, 0.03);
    EXPECT_LT(level(880, 1700), 0.5 * 127 / 255 - 0.05) << "fading out";
    EXPECT_LT(level(880, 1850), 0.02);
    EXPECT_LT(level(660, 1250), 0.02) << "nothing from outside the clip";
    EXPECT_LT(level(660, 1850), 0.02);
}

// A movie of a play range that begins inside two music items: both sound from its first frame,
// each from the place of its file the program has there (told by the tone playing there), and
// the background's fade-in is where the program has it.
TEST(TTaloDemoer, AMovieOfARangeKeepsItsMusicFromItsFirstFrame) {
    TMusicMovie m("range-music");
    ASSERT_TRUE(m.dx8->Ready);
    const std::string movie = m.folder / "range.mpg";
    const std::string background = m.folder / "bg.wav", foreground = m.folder / "fg.wav";
    fixtures::WriteToneWav(background, {{440, 2000}, {660, 2000}, {880, 2000}});
    fixtures::WriteToneWav(foreground, {{550, 2500}, {770, 2500}});
    m.program.RangeStart = 3000;
    m.program.RangeEnd = 5000;
    m.program.AddPicture(0, 6000, WriteBmp(m.folder, "red.bmp", Solid(qRgb(220, 30, 30))));
    TTaloIMusic& bg = m.program.AddMusic(0, background, 0, 0, 6000);
    bg.LeftVolume = bg.RightVolume = 128;
    bg.FadeIn = 4; // 4.1 s
    TTaloIMusic& fg = m.program.AddMusic(1, foreground, 1000, 0, 5000);
    fg.LeftVolume = fg.RightVolume = 255;
    const fixtures::TMovieProbe probe = m.Make(movie, 100);
    ASSERT_EQ(probe.Error, "");
    ASSERT_GE(int(probe.Pictures.size()), 50);

    const std::vector<int16_t> sound = fixtures::DecodeSound(movie);
    ASSERT_GE(sound.size() / 2, size_t(44100 * 19 / 10));
    auto level = [&](double hz, int from) { return fixtures::ToneLevel(sound, hz, from, 100); };
    // The movie's first 100 ms are the program's 3.0 to 3.1 s: the background at 3 s of its file
    // (660 Hz), 3000/4100 of the way through its fade-in (B at 128 × 0.73 ≈ 94); the foreground
    // at 2 s of its file (550 Hz), under what the background leaves of it.
    EXPECT_NEAR(level(660, 0), 0.5 * 95 / 255, 0.03);
    EXPECT_NEAR(level(550, 0), 0.5 * (255 - 95) / 255, 0.04);
    EXPECT_LT(level(440, 0), 0.02);
    // The foreground reaches 2.5 s of its file at 0.5 s of the movie.
    EXPECT_GT(level(550, 300), 0.2);
    EXPECT_LT(level(770, 300), 0.02);
    EXPECT_GT(level(770, 600), 0.2);
    EXPECT_LT(level(550, 600), 0.02);
    // The background reaches 4 s of its file at 1 s of the movie, its fade-in over by then.
    EXPECT_GT(level(660, 800), 0.15);
    EXPECT_LT(level(880, 800), 0.02);
    EXPECT_NEAR(level(880, 1200), 0.5 * 128 / 255, 0.03);
    EXPECT_LT(level(660, 1200), 0.02);
}

// At the NTSC rate the pictures take their times from the library's clock (30000/1001 frames a
// second), so a picture change and a click in the music, both at 10 s in the program, stay
// together in the movie instead of drifting a third of a second apart.
TEST(TTaloDemoer, NtscMovieKeepsPictureAndSoundTogether) {
    TMusicMovie m("ntsc");
    ASSERT_TRUE(m.dx8->Ready);
    TaloPublic::AviFrameRate = 29;
    const std::string movie = m.folder / "ntsc.mpg", music = m.folder / "click.wav";
    fixtures::WriteToneWav(music, {{0, 10000}, {1000, 300}}, 44100, 2, 0.8);
    m.program.RangeEnd = 10300;
    m.program.AddPicture(0, 10000, WriteBmp(m.folder, "dark.bmp", Solid(qRgb(0, 0, 0))));
    m.program.AddPicture(10000, 300, WriteBmp(m.folder, "light.bmp", Solid(qRgb(250, 250, 250))));
    m.program.AddMusic(0, music, 0, 0, 10300);
    const fixtures::TMovieProbe probe = m.Make(movie, 400);
    ASSERT_EQ(probe.Error, "");
    ASSERT_EQ(probe.RateNum * 1001, probe.RateDen * 30000);
    int change = -1;
    for (size_t k = 0; k < probe.Pictures.size() && change < 0; ++k)
        if (qGray(probe.Pictures[k].pixel(88, 72)) > 128) change = int(k);
    ASSERT_GT(change, 0) << "the light picture is in the movie";
    const double changeSeconds = change * 1001.0 / 30000;

    const std::vector<int16_t> sound = fixtures::DecodeSound(movie);
    int clickMs = -1;
    for (int ms = 0; ms + 1 < int(sound.size() / 2 * 1000 / 44100) && clickMs < 0; ++ms)
        if (fixtures::PeakLevel(sound, ms, 1) > 0.2) clickMs = ms;
    ASSERT_GT(clickMs, 0) << "the click is in the movie";
    EXPECT_NEAR(changeSeconds, clickMs / 1000.0, 1001.0 / 30000 + 0.002)
        << "picture at frame " << change << ", click at " << clickMs << " ms";
    EXPECT_NEAR(clickMs, 10000, 40);
}

// Frames that cannot differ from the one before are handed again instead of drawn: a program of
// pictures with a cross fade between them and music under them makes the same movie, frame by
// frame within the encoder's loss, with the repeating on and off.
TEST(TTaloDemoer, RepeatedFramesMakeTheSameMovie) {
    TMusicMovie m("repeat");
    ASSERT_TRUE(m.dx8->Ready);
    const std::string music = m.folder / "tone.wav";
    fixtures::WriteToneWav(music, {{440, 2400}});
    m.program.RangeEnd = 2400;
    m.program.AddPicture(0, 1000,
                         WriteBmp(m.folder, "first.bmp", MarkedPicture(picFirst, 176, 144)));
    m.program.AddAlpha(1000, 600);
    m.program.AddPicture(1600, 800,
                         WriteBmp(m.folder, "second.bmp", MarkedPicture(picSecond, 176, 144)));
    m.program.AddMusic(0, music, 0, 0, 2400);
    auto make = [&](const std::string& movie, bool repeat) {
        TTaloDemoer player(m.dx8.get(), &m.program, MediaLibraryRecorders());
        player.RepeatUnchangedFrames = repeat;
        MakeWithMusic(player, movie, 100);
        return player.RepeatedFrames;
    };
    const std::string drawn = m.folder / "drawn.mpg", repeated = m.folder / "repeated.mpg";
    EXPECT_EQ(make(drawn, false), 0);
    // All but the first frame of each picture at rest, and none of the fade.
    EXPECT_GE(make(repeated, true), 40);
    const fixtures::TMovieProbe a = fixtures::ProbeMovie(drawn), b = fixtures::ProbeMovie(repeated);
    ASSERT_EQ(a.Error, "");
    ASSERT_EQ(b.Error, "");
    ASSERT_GE(a.Pictures.size(), 60u);
    ASSERT_EQ(b.Pictures.size(), a.Pictures.size());
    // The outermost pixels of every frame carry a colour that changes from frame to frame (and
    // from run to run): the blocks at the edges are left out.
    auto inner = [](const QImage& picture) {
        return picture.copy(8, 8, picture.width() - 16, picture.height() - 16);
    };
    for (size_t k = 0; k < a.Pictures.size(); ++k)
        EXPECT_LT(fixtures::MeanDifference(inner(a.Pictures[k]), inner(b.Pictures[k])), 2.0)
            << "frame " << k;
    const std::vector<int16_t> soundA = fixtures::DecodeSound(drawn);
    const std::vector<int16_t> soundB = fixtures::DecodeSound(repeated);
    EXPECT_EQ(soundA, soundB) << "the music is made alike";
}

// ---- The sound of video clips ----

// A 5 s clip with its sound between two pictures and a cross fade of a second on either side:
// the clip plays whole from the first fade's start to the second one's end (1 to 6 s; its item
// lies between, 2 to 5 s), and so does its sound, faded in from where it starts and out to where
// the clip ends, at the item's level in between. As an MPEG clip and as an AVI clip.
TEST(TTaloDemoer, AClipKeepsItsSoundThroughItsTransitions) {
    const struct {
        const char *name, *muxer, *video, *audio;
    } forms[] = {{"clip.mpg", "mpeg", "mpeg1video", "mp2"},
                 {"clip.avi", "avi", "mpeg4", "libmp3lame"}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        TMusicMovie m(std::string("clip-sound-") + form.muxer);
        ASSERT_TRUE(m.dx8->Ready);
        const std::string clip = m.folder / form.name, movie = m.folder / "movie.mpg";
        ASSERT_EQ(fixtures::WriteClip(clip, {.Muxer = form.muxer,
                                             .VideoEncoder = form.video,
                                             .VideoFrames = 125,
                                             .AudioEncoder = form.audio,
                                             .AudioSeconds = 5,
                                             .ToneHertz = 440}),
                  "");
        m.program.RangeEnd = 7000;
        m.program.AddPicture(0, 1000, WriteBmp(m.folder, "red.bmp", Solid(qRgb(220, 30, 30))));
        m.program.AddAlpha(1000, 1000);
        TTaloIPhoto& video = m.program.AddVideo(2000, 3000, clip, 0, 5000);
        video.LeftVolume = video.RightVolume = 128;
        video.FadeIn = video.FadeOut = 1; // 1.1 s
        m.program.AddAlpha(5000, 1000);
        m.program.AddPicture(6000, 1000, WriteBmp(m.folder, "blue.bmp", Solid(qRgb(30, 30, 220))));
        InstallVideoRecorderSource();
        const fixtures::TMovieProbe probe = m.Make(movie, 200);
        SetVideoSourceFactory(nullptr);
        ASSERT_EQ(probe.Error, "");

        const std::vector<int16_t> sound = fixtures::DecodeSound(movie);
        ASSERT_GE(sound.size() / 2, size_t(44100 * 69 / 10));
        auto level = [&](int from) { return fixtures::ToneLevel(sound, 440, from, 100); };
        const double full = 0.5 * 128 / 255;
        EXPECT_LT(level(850), 0.02) << "nothing before the clip";
        // The start: the fade-in begins with the first cross fade (half way at 1.55 s). A level
        // takes effect with its frame, or up to one sound sample (93 ms) before it.
        EXPECT_LT(level(1000), full / 4);
        EXPECT_NEAR(level(1500), full / 2, 0.03);
        // The middle: the item's level, all through the clip's own item.
        for (int at : {2200, 3000, 3800, 4600})
            EXPECT_NEAR(level(at), full, 0.03) << at << " ms";
        // The end: the fade-out ends with the second cross fade, where the clip ends.
        EXPECT_NEAR(level(5400), full / 2, 0.03);
        EXPECT_LT(level(5850), full / 4);
        EXPECT_LT(level(6100), 0.02) << "nothing after the clip";
    }
}

// The quietest of the 10 ms windows from `fromMs` to `toMs` by its RMS, and where it is: a
// hand-over with a gap or a cut shows as a window near silence.
struct TWindowsRms {
    double Lowest = 1, LowestAt = -1;
};
TWindowsRms QuietestWindow(const std::vector<int16_t>& sound, int fromMs, int toMs) {
    TWindowsRms result;
    for (int at = fromMs; at < toMs; at += 10) {
        const double rms = fixtures::RmsLevel(sound, at, 10);
        if (rms < result.Lowest) {
            result.Lowest = rms;
            result.LowestAt = at;
        }
    }
    return result;
}

// Two neighbouring clips that keep their sound, a cross fade between them: the first is heard
// at its level up to the fade's start and then fades out over 100 ms under the second, which
// starts there; no window between them is silent. As MPEG clips and as AVI clips.
TEST(TTaloDemoer, NeighbouringClipsHandTheirSoundOnWithoutAGap) {
    const struct {
        const char *suffix, *muxer, *video, *audio;
    } forms[] = {{".mpg", "mpeg", "mpeg1video", "mp2"}, {".avi", "avi", "mpeg4", "libmp3lame"}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.muxer);
        TMusicMovie m(std::string("neighbours-") + form.muxer);
        ASSERT_TRUE(m.dx8->Ready);
        const std::string first = m.folder / (std::string("first") + form.suffix);
        const std::string second = m.folder / (std::string("second") + form.suffix);
        const std::string movie = m.folder / "movie.mpg";
        for (const auto& [clip, hz] : {std::pair{first, 440.0}, std::pair{second, 660.0}})
            ASSERT_EQ(fixtures::WriteClip(clip, {.Muxer = form.muxer,
                                                 .VideoEncoder = form.video,
                                                 .VideoFrames = 45,
                                                 .AudioEncoder = form.audio,
                                                 .AudioSeconds = 1.8,
                                                 .ToneHertz = hz}),
                      "");
        // The first clip sounds from 0 to 1.8 s, the second from the fade's start, 1.2 s, on.
        m.program.RangeEnd = 3000;
        TTaloIPhoto& a = m.program.AddVideo(0, 1200, first, 0, 1800);
        m.program.AddAlpha(1200, 600);
        TTaloIPhoto& b = m.program.AddVideo(1800, 1200, second, 0, 1800);
        for (TTaloIPhoto* clip : {&a, &b}) {
            clip->LeftVolume = clip->RightVolume = 255;
            clip->FadeIn = clip->FadeOut = 0; // the shortest fades, 100 ms
        }
        InstallVideoRecorderSource();
        const fixtures::TMovieProbe probe = m.Make(movie, 100);
        SetVideoSourceFactory(nullptr);
        ASSERT_EQ(probe.Error, "");

        const std::vector<int16_t> sound = fixtures::DecodeSound(movie);
        ASSERT_GE(sound.size() / 2, size_t(44100 * 29 / 10));
        auto level = [&](double hz, int from, int length) {
            return fixtures::ToneLevel(sound, hz, from, length);
        };
        // Up to the hand-over the first clip plays at its level, not cut before it.
        EXPECT_NEAR(level(440, 1000, 100), 0.5, 0.05);
        EXPECT_NEAR(level(440, 1140, 60), 0.5, 0.05);
        // Then it fades out under the second one, gone 100 ms later.
        const double fading = level(440, 1200, 50);
        EXPECT_GT(fading, 0.1);
        EXPECT_LT(fading, 0.45);
        EXPECT_LT(level(440, 1320, 100), 0.02);
        EXPECT_NEAR(level(660, 1320, 100), 0.5, 0.05);
        const TWindowsRms quietest = QuietestWindow(sound, 1000, 1500);
        EXPECT_GT(quietest.Lowest, 0.15) << "at " << quietest.LowestAt << " ms";
    }
}

// Foreground music across a clip that keeps its sound: the clip's sound replaces it, and when
// the clip ends the music comes back at the place of its file the program has reached, at its
// level, to its own end.
TEST(TTaloDemoer, MusicAcrossAClipComesBackWhenTheClipEnds) {
    TMusicMovie m("music-across");
    ASSERT_TRUE(m.dx8->Ready);
    const std::string clip = m.folder / "clip.avi", music = m.folder / "music.wav";
    const std::string movie = m.folder / "movie.mpg";
    ASSERT_EQ(fixtures::WriteClip(clip, {.Muxer = "avi",
                                         .VideoEncoder = "mpeg4",
                                         .VideoFrames = 25,
                                         .AudioEncoder = "libmp3lame",
                                         .AudioSeconds = 1,
                                         .ToneHertz = 440}),
              "");
    // 880 Hz for the first 2 s of the file, 660 Hz after: heard again from 2 s of the program.
    fixtures::WriteToneWav(music, {{880, 2000}, {660, 1500}});
    TTaloIPhoto& video = m.ClipUnderSong(clip, music, 3000);
    video.FadeIn = video.FadeOut = 0;
    InstallVideoRecorderSource();
    const fixtures::TMovieProbe probe = m.Make(movie, 100);
    SetVideoSourceFactory(nullptr);
    ASSERT_EQ(probe.Error, "");

    const std::vector<int16_t> sound = fixtures::DecodeSound(movie);
    ASSERT_GE(sound.size() / 2, size_t(44100 * 29 / 10));
    auto level = [&](double hz, int from) { return fixtures::ToneLevel(sound, hz, from, 100); };
    const double music200 = 0.5 * 200 / 255;
    EXPECT_NEAR(level(880, 500), music200, 0.03);
    EXPECT_NEAR(level(440, 1400), 0.5, 0.05);
    EXPECT_LT(level(880, 1400), 0.02) << "the clip's sound replaces the music";
    // After the clip: the music at 2 s of its file and on, at its level.
    for (int at : {2100, 2500, 2750})
        EXPECT_NEAR(level(660, at), music200, 0.03) << at << " ms";
    EXPECT_LT(level(880, 2100), 0.02);
    EXPECT_LT(level(440, 2100), 0.02);
    const TWindowsRms quietest = QuietestWindow(sound, 900, 2900);
    EXPECT_GT(quietest.Lowest, 0.02) << "at " << quietest.LowestAt << " ms";
}

// An AVI clip of `frames` pictures whose sound stream is in a format no decoder knows: it is
// there, and it cannot be read.
void WriteClipWithUnreadableSound(const std::string& path, int frames) {
    ASSERT_EQ(fixtures::WriteClip(path, {.Muxer = "avi",
                                         .VideoEncoder = "mpeg4",
                                         .VideoFrames = frames,
                                         .AudioEncoder = "libmp3lame",
                                         .AudioSeconds = frames / 25.0,
                                         .ToneHertz = 440}),
              "");
    std::string bytes = fixtures::FileBytes(path);
    // The sound stream's header ("auds"), then its format ("strf", its size, the format tag).
    const size_t sound = bytes.find("auds");
    ASSERT_NE(sound, std::string::npos);
    const size_t format = bytes.find("strf", sound);
    ASSERT_NE(format, std::string::npos);
    bytes[format + 8] = char(0x77);
    bytes[format + 9] = char(0x77);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Foreground music across a clip that keeps its sound but has none to hand over: the clip takes
// nothing from the music, which plays on through it at its place and level, and the result says
// the clip's sound could not be added.
TEST(TTaloDemoer, AClipWithNoSoundToHandOverLeavesTheMusicPlaying) {
    const struct {
        const char* what;
        bool soundStream; // the file has one, which cannot be read
    } cases[] = {{"no sound stream", false}, {"a sound that cannot be read", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TMusicMovie m(std::string("soundless-") + (c.soundStream ? "unreadable" : "none"));
        ASSERT_TRUE(m.dx8->Ready);
        const std::string clip = m.folder / "clip.avi", music = m.folder / "music.wav";
        const std::string movie = m.folder / "movie.mpg";
        if (c.soundStream)
            WriteClipWithUnreadableSound(clip, 25);
        else
            ASSERT_EQ(fixtures::WriteClip(
                          clip, {.Muxer = "avi", .VideoEncoder = "mpeg4", .VideoFrames = 25}),
                      "");
        // 880 Hz for the first 1.5 s of the file, 660 Hz after.
        fixtures::WriteToneWav(music, {{880, 1500}, {660, 1500}});
        m.ClipUnderSong(clip, music, 2500);
        InstallVideoRecorderSource();
        const fixtures::TMovieProbe probe =
            m.Make(movie, 100, std::string(kMusicHandOverFailed) + clip + "\r\n");
        SetVideoSourceFactory(nullptr);
        ASSERT_EQ(probe.Error, "");

        const std::vector<int16_t> sound = fixtures::DecodeSound(movie);
        ASSERT_GE(sound.size() / 2, size_t(44100 * 24 / 10));
        auto level = [&](double hz, int from) { return fixtures::ToneLevel(sound, hz, from, 100); };
        const double music200 = 0.5 * 200 / 255;
        // Through the clip and after it, the music at its own place and level.
        const struct {
            double hz;
            int at;
        } heard[] = {{880, 500}, {880, 1100}, {880, 1350}, {660, 1600}, {660, 2100}, {660, 2300}};
        for (const auto& h : heard)
            EXPECT_NEAR(level(h.hz, h.at), music200, 0.03) << h.hz << " Hz at " << h.at << " ms";
        const TWindowsRms quietest = QuietestWindow(sound, 900, 2400);
        EXPECT_GT(quietest.Lowest, 0.1) << "at " << quietest.LowestAt << " ms";
    }
}

namespace {

std::vector<std::string> previewCalls;
TaloBool PreviewBegin(int32_t player, const char* file, int32_t* length, int32_t*) {
    *length = 5000;
    previewCalls.push_back("begin " + std::to_string(player) + " " +
                           std::filesystem::path(file).filename().string());
    return 1;
}
TaloBool PreviewEnd(int32_t player) {
    previewCalls.push_back("end " + std::to_string(player));
    return 1;
}
TaloBool PreviewSeek(int32_t player, int32_t ms) {
    previewCalls.push_back("seek " + std::to_string(player) + " " + std::to_string(ms));
    return 1;
}
int32_t PreviewPosition(int32_t) {
    return 0;
}
TaloBool PreviewCommand(int32_t player, int32_t command) {
    previewCalls.push_back("command " + std::to_string(player) + " " + std::to_string(command));
    return 1;
}
int32_t PreviewState(int32_t) {
    return 2;
}

} // namespace

TEST(TTaloRunMusic, PreviewPlaysTheClipFromWhereTheRunReachedIt) {
    testpictures::TTempFolder folder;
    const std::string file = folder / "a.wav";
    fixtures::WriteToneWav(file, {{440, 100}});
    const TTaloMusicLibrary fake{PreviewBegin,   PreviewEnd,   PreviewSeek, PreviewPosition,
                                 PreviewCommand, PreviewState, nullptr,     nullptr};
    SetMusicLibrary(&fake);
    previewCalls.clear();
    talo::TManualClock clock; // making the object takes no time
    talo::TScopedClock installed(clock);
    {
        // Background music on the second player (0), reached 300 ms after its start.
        TTaloRunMusic music(nullptr, false, 0, file, nullptr, 0, 0, 255, 255, 4000, 5000, 1000,
                            2000, 2300, {FakeA, FakeB});
        EXPECT_FALSE(music.Track);
        ASSERT_TRUE(music.Demo);
    }
    SetMusicLibrary(nullptr);
    ASSERT_GE(previewCalls.size(), 4u);
    EXPECT_EQ(previewCalls[0], "begin 0 a.wav");
    EXPECT_EQ(previewCalls[1], "seek 0 1300");
    EXPECT_EQ(previewCalls[2].rfind("command 0 ", 0), 0u) << previewCalls[2];
    EXPECT_EQ(previewCalls.back(), "end 0") << "freeing the run object ends its sound";
}

namespace {

// One preview player of THeardPlayers.
struct THeardPlayer {
    std::string file; // empty: ended
    int32_t sought = 0;
    uint32_t since = 0; // clock time of the seek or of the start of playing
    bool playing = false;
};

// The two preview players of a library whose files play in time from where they were opened or
// sought, on a manual clock; a file named `Refused` has no sound that plays, and trying it leaves
// the player as it was. The first player's calls are kept, each as a line.
struct THeardPlayers {
    using TPlayer = THeardPlayer;
    static inline talo::TManualClock* clock = nullptr;
    static inline std::string Refused;
    static inline TPlayer players[2];
    static inline std::vector<std::string> firstCalls;

    static TPlayer& Of(int32_t player) { return players[player != 0 ? 0 : 1]; }
    static void Note(int32_t player, const std::string& call) {
        if (player != 0) firstCalls.push_back(call);
    }
    static TaloBool Begin(int32_t player, const char* file, int32_t* length, int32_t* start) {
        TPlayer& p = Of(player);
        const std::string name = std::filesystem::path(file).filename().string();
        if (name == Refused) {
            Note(player, "refused " + name);
            return 0;
        }
        Note(player, "begin " + name);
        *length = 60000;
        p = {name, *start, clock->TickCount(), false};
        return 1;
    }
    static TaloBool End(int32_t player) {
        Note(player, "end");
        Of(player) = {};
        return 1;
    }
    static TaloBool Seek(int32_t player, int32_t ms) {
        Note(player, "seek " + std::to_string(ms));
        Of(player).sought = ms;
        Of(player).since = clock->TickCount();
        return 1;
    }
    static int32_t Position(int32_t player) {
        const TPlayer& p = Of(player);
        return p.playing ? p.sought + int32_t(clock->TickCount() - p.since) : p.sought;
    }
    static TaloBool Command(int32_t player, int32_t command) {
        Note(player, "command " + std::to_string(command));
        TPlayer& p = Of(player);
        if (command == 2 && !p.playing) {
            p.sought = Position(player);
            p.since = clock->TickCount();
        }
        p.playing = command == 2;
        return 1;
    }
    static int32_t State(int32_t player) { return Of(player).playing ? 2 : 0; }
    // What the player is heard playing: the file and its position, or "" when it is silent.
    static std::string Heard(int32_t player) {
        const TPlayer& p = Of(player);
        if (p.file.empty() || !p.playing) return "";
        return p.file + " at " + std::to_string(Position(player));
    }
};

// THeardPlayers as the media library on `clock` while it lives, `refused` (a file name, or "")
// having no sound that plays.
class THeardLibrary {
public:
    THeardLibrary(talo::TManualClock& clock, const std::string& refused) {
        THeardPlayers::clock = &clock;
        THeardPlayers::Refused = refused;
        THeardPlayers::firstCalls.clear();
        SetMusicLibrary(&library_);
    }
    ~THeardLibrary() { SetMusicLibrary(nullptr); }
    THeardLibrary(const THeardLibrary&) = delete;
    THeardLibrary& operator=(const THeardLibrary&) = delete;

private:
    using P = THeardPlayers;
    const TTaloMusicLibrary library_{P::Begin,   P::End,   P::Seek, P::Position,
                                     P::Command, P::State, nullptr, nullptr};
};

// What the first preview player is heard playing at a time of a run.
struct THeardAt {
    int32_t t;
    std::string heard;
};

// The tick of `player` at `t` on `clock`, which shows t.
void TickAt(TTaloDemoer& player, talo::TManualClock& clock, int32_t t) {
    clock.Advance(uint32_t(t - player.Position()));
    player.Tick();
    ASSERT_EQ(player.Position(), t);
}

} // namespace

// In preview, foreground music from 0 to 6 s and a clip keeping its sound from 1 to 4 s on the
// first player, background music on the second: the clip's sound replaces the music, which
// comes back at its place when the clip ends, as in a made movie; a later song across the clip
// replaces it in turn, and each comes back as the one over it ends; a clip with no sound to
// play replaces nothing. The background music plays on throughout.
TEST(TTaloDemoer, PreviewBringsReplacedMusicBackWhenTheClipEnds) {
    TRunSettings settings;
    TFrameSize frame(352, 288);
    testpictures::TTempFolder folder;
    const std::string song = folder / "song.wav", bg = folder / "bg.wav";
    const std::string later = folder / "later.wav", clip = folder / "clip.avi";
    for (const std::string& file : {song, bg, later})
        fixtures::WriteToneWav(file, {{440, 100}});
    std::ofstream(clip) << "a video";
    auto dx8 = MakeRecordingDx8();
    const struct {
        const char* what;
        bool clipSounds, laterSong;
        std::vector<THeardAt> times;
    } cases[] = {
        {"a clip with sound",
         true,
         false,
         {{500, "song.wav at 500"},
          {1000, "clip.avi at 0"},
          {2500, "clip.avi at 1500"},
          {3990, "clip.avi at 2990"},
          {4000, "song.wav at 4000"},
          {5500, "song.wav at 5500"}}},
        {"a song from 2 to 3 s over the clip",
         true,
         true,
         {{1500, "clip.avi at 500"},
          {2000, "later.wav at 0"},
          {3000, "clip.avi at 2000"},
          {3500, "clip.avi at 2500"},
          {4000, "song.wav at 4000"},
          {5000, "song.wav at 5000"}}},
        {"a clip whose sound does not play",
         false,
         false,
         {{500, "song.wav at 500"},
          {1000, "song.wav at 1000"},
          {2500, "song.wav at 2500"},
          {4000, "song.wav at 4000"},
          {5500, "song.wav at 5500"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TFakeProgram program{6000};
        program.AddMusic(0, bg, 0, 0, 6000);
        program.AddMusic(1, song, 0, 0, 6000);
        program.AddVideo(1000, 3000, clip, 0, 3000);
        if (c.laterSong) program.AddMusic(1, later, 2000, 0, 1000);
        talo::TManualClock clock;
        talo::TScopedClock installed(clock);
        const THeardLibrary library(clock, c.clipSounds ? "" : "clip.avi");
        {
            TTaloDemoer player(dx8.get(), &program, nullptr);
            ASSERT_TRUE(player.Start());
            player.Tick(); // the background music
            player.Tick(); // the foreground music
            for (const THeardAt& at : c.times) {
                ASSERT_NO_FATAL_FAILURE(TickAt(player, clock, at.t));
                EXPECT_EQ(THeardPlayers::Heard(1), at.heard) << at.t;
                EXPECT_EQ(THeardPlayers::Heard(0), "bg.wav at " + std::to_string(at.t)) << at.t;
            }
            player.RequestStop();
            player.Tick();
        }
        EXPECT_EQ(THeardPlayers::Heard(1), "") << "the run's end ends its sounds";
        EXPECT_EQ(THeardPlayers::Heard(0), "");
    }
}

// In preview, foreground music from 0 to `songEnd` and a clip keeping its sound from 1 to 4 s on
// the first player, background music from 2 s on the second, played from the cursor. The run
// starts with the sound the movie has at the cursor: the clip's inside it, the music's after it,
// neither opened nor ended before. A clip's sound is tried before anything heard is ended, so
// one that does not play leaves the music playing untouched; and a sound that ends while another
// is heard leaves that one as it is. The first player's calls show every hand-over.
TEST(TTaloDemoer, PreviewStartsWithTheMoviesSoundAndTriesAClipBeforeEndingWhatPlays) {
    TRunSettings settings;
    TFrameSize frame(352, 288);
    testpictures::TTempFolder folder;
    const std::string song = folder / "song.wav", bg = folder / "bg.wav";
    const std::string clip = folder / "clip.avi";
    for (const std::string& file : {song, bg})
        fixtures::WriteToneWav(file, {{440, 100}});
    std::ofstream(clip) << "a video";
    auto dx8 = MakeRecordingDx8();
    using TCalls = std::vector<std::string>;
    const TCalls songAt0 = {"begin song.wav", "seek 0", "command 2"};
    // Opened over the clip's sound, so the sound output is not closed between them.
    const TCalls songBackAt4000 = {"begin song.wav", "seek 4000", "command 2"};
    const auto join = [](std::initializer_list<TCalls> parts) {
        TCalls all;
        for (const TCalls& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const struct {
        const char* what;
        int32_t cursor, songEnd;
        bool clipSounds;
        std::vector<THeardAt> times; // the first at the cursor
        TCalls calls;                // of the first player, to the run's end
    } cases[] = {
        {"from the start, a clip with sound",
         0,
         6000,
         true,
         {{0, "song.wav at 0"},
          {1000, "clip.avi at 0"},
          {2500, "clip.avi at 1500"},
          {4000, "song.wav at 4000"},
          {5500, "song.wav at 5500"}},
         join({songAt0, {"begin clip.avi", "seek 0", "command 2"}, songBackAt4000, {"end"}})},
        {"from the start, a clip whose sound does not play",
         0,
         6000,
         false,
         {{0, "song.wav at 0"},
          {1000, "song.wav at 1000"},
          {2500, "song.wav at 2500"},
          {4000, "song.wav at 4000"}},
         join({songAt0, {"refused clip.avi", "end"}})},
        {"from inside the clip",
         2500,
         6000,
         true,
         {{2500, "clip.avi at 1500"}, {4000, "song.wav at 4000"}, {5500, "song.wav at 5500"}},
         join({{"begin clip.avi", "seek 1500", "command 2"}, songBackAt4000, {"end"}})},
        {"from the clip's start",
         1000,
         6000,
         true,
         {{1000, "clip.avi at 0"}, {4000, "song.wav at 4000"}},
         join({{"begin clip.avi", "seek 0", "command 2"}, songBackAt4000, {"end"}})},
        {"from inside a clip whose sound does not play",
         2500,
         6000,
         false,
         {{2500, "song.wav at 2500"}, {4000, "song.wav at 4000"}},
         {"refused clip.avi", "begin song.wav", "seek 2500", "command 2", "end"}},
        {"from after the clip",
         4500,
         6000,
         true,
         {{4500, "song.wav at 4500"}, {5500, "song.wav at 5500"}},
         {"begin song.wav", "seek 4500", "command 2", "end"}},
        {"music that ends under the clip",
         0,
         3000,
         true,
         {{0, "song.wav at 0"},
          {1000, "clip.avi at 0"},
          {3000, "clip.avi at 2000"},
          {3990, "clip.avi at 2990"},
          {4000, ""}},
         join({songAt0, {"begin clip.avi", "seek 0", "command 2", "end"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TFakeProgram program{6000};
        program.Cursor = c.cursor;
        program.AddMusic(1, song, 0, 0, c.songEnd);
        program.AddVideo(1000, 3000, clip, 0, 3000);
        program.AddMusic(0, bg, 2000, 0, 4000);
        talo::TManualClock clock;
        talo::TScopedClock installed(clock);
        const THeardLibrary library(clock, c.clipSounds ? "" : "clip.avi");
        {
            TTaloDemoer player(dx8.get(), &program, nullptr);
            ASSERT_TRUE(player.Start());
            // The items running at the cursor start one a tick, before the clock moves on.
            for (int i = 0; i < 3; ++i)
                player.Tick();
            for (const THeardAt& at : c.times) {
                ASSERT_NO_FATAL_FAILURE(TickAt(player, clock, at.t));
                EXPECT_EQ(THeardPlayers::Heard(1), at.heard) << at.t;
                if (at.t >= 2000) {
                    EXPECT_EQ(THeardPlayers::Heard(0), "bg.wav at " + std::to_string(at.t - 2000))
                        << at.t;
                }
            }
            player.RequestStop();
            player.Tick();
        }
        EXPECT_EQ(THeardPlayers::firstCalls, c.calls);
    }
}

// ---- Karaoke items: the sample song's lyric file with its song beside it ----

namespace {

// The sample song in `folder`, without its song when `withSong` is false; the lyric file.
std::string SampleSong(const testpictures::TTempFolder& folder, bool withSong) {
    EXPECT_TRUE(MakeSampleSong(folder / ""));
    if (!withSong) std::filesystem::remove(folder / samplesong::SoundFile);
    return folder / samplesong::LyricFile;
}

std::string Gbk(const char* utf8) {
    return talo::Utf8ToGbkOnly(utf8);
}

} // namespace

// A karaoke item given styles shows its lyric, also when its song is missing; without styles it
// is music alone. Its song is handed over as any music is.
TEST(TTaloRunMusic, KaraokeShowsTheLyricWithOrWithoutItsSong) {
    const TaloAnimate::TTaloOkType styles(TaloAnimate::TTaloOkType::TSource::BuiltIn);
    const struct {
        bool withSong, withStyles;
        bool lyric;
    } cases[] = {{true, true, true}, {false, true, true}, {true, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "song " << c.withSong << ", styles " << c.withStyles);
        testpictures::TTempFolder folder;
        const std::string lyric = SampleSong(folder, c.withSong);
        handOvers.clear();
        answer = 1;
        TTaloRunMusic music(nullptr, true, 0, lyric, c.withStyles ? &styles : nullptr, 0, 0, 255,
                            255, 8000, 12000, 4000, 0, 0, {FakeA, FakeB});
        EXPECT_EQ(bool(music.Karaoke), c.lyric);
        EXPECT_EQ(music.LyricFile, c.lyric ? lyric : "");
        EXPECT_EQ(music.Look(), c.lyric ? TRunLook::Moving : TRunLook::Unseen);
        EXPECT_EQ(music.SoundFile, c.withSong ? folder / samplesong::SoundFile : "");
        ASSERT_EQ(handOvers.size(), c.withSong ? 1u : 0u);
        if (c.withSong) {
            EXPECT_EQ(handOvers[0].Track, 'B');
            EXPECT_EQ(handOvers[0].File, folder / samplesong::SoundFile);
            EXPECT_EQ(handOvers[0].FileStart, 4000);
        }
    }
}

// The lyric shows at the time into the song: the time since the item's start plus its clip-in.
TEST(TTaloRunMusic, KaraokeFollowsTheTimeIntoTheSong) {
    testpictures::TTempFolder folder;
    const std::string lyric = SampleSong(folder, false);
    const TaloAnimate::TTaloOkType styles(TaloAnimate::TTaloOkType::TSource::BuiltIn);
    // The item starts at 10 s and plays the song from its first lyric line on.
    const int32_t clipIn = samplesong::LineStart(0);
    TTaloRunMusic music(nullptr, false, 0, lyric, &styles, 0, 0, 255, 255, 8000, clipIn + 8000,
                        clipIn, 10000, 10000);
    ASSERT_TRUE(music.Karaoke);
    // Half way through the first character's key: one character, half wiped.
    music.Run(10000 + samplesong::HoldMs / 2);
    const TTaloOkDemoer::THighlight& shown = music.Karaoke->Shown;
    EXPECT_EQ(music.Karaoke->LastTime, samplesong::HoldMs / 2);
    EXPECT_EQ(shown.Title, "");
    EXPECT_EQ(shown.Upper, Gbk("男:月亮弯弯像小船"));
    EXPECT_EQ(shown.UpperCount, 1);
    EXPECT_FLOAT_EQ(shown.UpperProgress, 0.5f);
    EXPECT_EQ(shown.Lower, Gbk("女:载着星星过山川"));
    EXPECT_EQ(shown.LowerCount, 0);
    // Three characters later the fourth is being wiped.
    music.Run(10000 + 3 * samplesong::BeatMs + samplesong::HoldMs * 2 / 3);
    EXPECT_EQ(shown.UpperCount, 4);
    EXPECT_FLOAT_EQ(shown.UpperProgress, 2.0f / 3);
}

// The lyric draws nothing new while the title shows, or between two notes: the frame there can
// be handed again. A lyric not drawn yet always moves.
TEST(TTaloRunMusic, KaraokeIsStillWhileItsLyricStays) {
    testpictures::TTempFolder folder;
    const std::string lyric = SampleSong(folder, false);
    const TaloAnimate::TTaloOkType styles(TaloAnimate::TTaloOkType::TSource::BuiltIn);
    TTaloRunMusic music(nullptr, false, 0, lyric, &styles, 0, 0, 255, 255, 20000, 20000, 0, 0, 0);
    ASSERT_TRUE(music.Karaoke);
    EXPECT_EQ(music.LookAt(1000), TRunLook::Moving);
    using namespace samplesong;
    const int32_t note = LineStart(0);
    const struct {
        int32_t shown, asked;
        TRunLook look;
    } cases[] = {
        {1000, 1040, TRunLook::Still},                             // the title
        {note + 100, note + 140, TRunLook::Moving},                // the first note is wiped
        {note + HoldMs + 5, note + HoldMs + 45, TRunLook::Still},  // between two notes
        {note + HoldMs + 5, note + BeatMs + 10, TRunLook::Moving}, // the next note begins
    };
    for (const auto& c : cases) {
        music.Run(c.shown);
        EXPECT_EQ(music.LookAt(c.asked), c.look) << c.shown << " " << c.asked;
    }
}

namespace {

// A 2 s program of the sample song as a karaoke item at 0, played from `clipIn`, made into a
// quiet recorder on the recording device.
struct TKaraokeProgram {
    TKaraokeProgram(bool withSong, int32_t clipIn) {
        testapp::EnsureApp(); // the lyric's fonts
        program.RangeEnd = 2000;
        TTaloIMusic& added = program.AddMusic(0, SampleSong(folder, withSong), 0, clipIn, 8000);
        added.OkType.emplace(TaloAnimate::TTaloOkType::TSource::BuiltIn);
        item = &added;
        handOvers.clear();
    }
    // Starts making and makes `frames` frames.
    void Make(int frames) {
        player = std::make_unique<TTaloDemoer>(dx8.get(), &program, QuietRecorders());
        ASSERT_TRUE(StartQuietMaking(*player, folder / "movie.mpg"));
        for (int i = 0; i < frames; ++i)
            player->Tick();
    }
    TRunSettings settings;
    TFrameSize frame{352, 288};
    testpictures::TTempFolder folder;
    TFakeProgram program{1000};
    TTaloIMusic* item = nullptr;
    std::unique_ptr<TkvDx8> dx8 = MakeRecordingDx8();
    std::unique_ptr<TTaloDemoer> player;
};

} // namespace

// While the title of a karaoke item shows, its frames are handed again, and its song still
// fades in over them.
TEST(TTaloDemoer, KaraokeTitleFramesAreHandedAgainAsTheSongFadesIn) {
    TKaraokeProgram karaoke(true, 0);
    karaoke.item->FadeIn = 1; // 1.1 s
    karaoke.Make(20);         // 0 to 760 ms: the title
    ASSERT_EQ(handOvers.size(), 1u);
    EXPECT_EQ(karaoke.player->RepeatedFrames, 19);
    // Background music is track B; at 760 ms of the 1100 ms fade-in.
    EXPECT_EQ(handOvers[0].Track, 'B');
    EXPECT_EQ(handOvers[0].Levels[0], 255 * 760 / 1100);
    EXPECT_EQ(handOvers[0].Levels[1], 255 * 760 / 1100);
}

// A karaoke item whose song is missing still shows its lyric in the program, and plays nothing.
TEST(TTaloDemoer, KaraokeWithoutItsSongShowsItsLyric) {
    TKaraokeProgram karaoke(false, samplesong::LineStart(0));
    karaoke.program.AddMusic(0, karaoke.folder / "gone.wav", 100, 0, 1000); // missing: skipped
    karaoke.Make(10);
    EXPECT_TRUE(handOvers.empty());
    TTaloDemoer& player = *karaoke.player;
    ASSERT_EQ(player.ActiveList.size(), 1u);
    auto* music = dynamic_cast<TTaloRunMusic*>(player.ActiveList[0].get());
    ASSERT_TRUE(music && music->Karaoke);
    EXPECT_EQ(music->Karaoke->Shown.Upper, Gbk("男:月亮弯弯像小船"));
    EXPECT_EQ(player.RepeatedFrames, 0) << "the lyric moves";
}

namespace {

// The song of a preview player that takes OpenMs of the clock to open, then plays in time from
// where it was sought: its position is the time into the song the user hears.
struct TSlowSong {
    static inline talo::TManualClock* clock = nullptr;
    static inline uint32_t OpenMs = 0;
    static inline int32_t sought = 0;
    static inline uint32_t since = 0; // clock time of the seek or of the start of playing
    static inline bool playing = false;

    static TaloBool Begin(int32_t, const char*, int32_t* length, int32_t*) {
        *length = samplesong::LengthMs;
        clock->Advance(OpenMs);
        sought = 0;
        playing = false;
        return 1;
    }
    static TaloBool End(int32_t) {
        playing = false;
        return 1;
    }
    static TaloBool Seek(int32_t, int32_t ms) {
        sought = ms;
        since = clock->TickCount();
        return 1;
    }
    static int32_t Position(int32_t) {
        return playing ? sought + int32_t(clock->TickCount() - since) : sought;
    }
    static TaloBool Command(int32_t, int32_t command) {
        if (command == 2 && !playing) {
            sought = Position(0);
            since = clock->TickCount();
        }
        playing = command == 2;
        return 1;
    }
    static int32_t State(int32_t) { return playing ? 2 : 0; }
};

// What the sample song's marks say at times into the song: a countdown dot, then the characters
// of the upper line and of the lower line, each wiped while its key was held (HoldMs from its
// beat) and sung after. The times are frames of a movie made at 25 frames a second.
struct TMarkedTime {
    int32_t t;
    bool lower; // the line being sung
    int count;  // its sung count
    float progress;
};
std::vector<TMarkedTime> SampleSongMarks() {
    using namespace samplesong;
    return {
        {LineStart(0) - 3 * BeatMs + 100, false, -3, 0},              // the third dot from last
        {LineStart(0) + 2 * BeatMs + 200, false, 3, 200.0f / HoldMs}, // the third character
        {LineStart(0) + 4 * BeatMs + HoldMs + 30, false, 5, 1},       // the fifth, sung
        {LineStart(1) + 3 * BeatMs + 100, true, 4, 100.0f / HoldMs},  // the lower line's fourth
    };
}

// What the lyric drew last, which a frame handed again while making shows too.
void ExpectShowsTheMarks(const TTaloDemoer& player, const TMarkedTime& mark) {
    SCOPED_TRACE(testing::Message() << "at " << mark.t << " ms");
    ASSERT_EQ(player.ActiveList.size(), 1u);
    auto* music = dynamic_cast<TTaloRunMusic*>(player.ActiveList[0].get());
    ASSERT_TRUE(music && music->Karaoke);
    const TTaloOkDemoer::THighlight& shown = music->Karaoke->Shown;
    EXPECT_EQ(mark.lower ? shown.LowerCount : shown.UpperCount, mark.count);
    EXPECT_NEAR(mark.lower ? shown.LowerProgress : shown.UpperProgress, mark.progress, 1e-4);
}

} // namespace

// The sample song as a karaoke item from the program's start. In preview, on a machine where
// drawing the lyric's lines and opening the song take 600 ms: the song begins where the
// preview's clock is when it starts to play, the frame drawn then shows that time, and every later
// frame shows what the marks say at the time into the song that is heard. The frames of a movie
// made of it show the marks at their own times.
TEST(TTaloDemoer, KaraokeShowsTheMarksAtTheTimeTheSongIsHeard) {
    TRunSettings settings;
    testapp::EnsureApp(); // the lyric's fonts
    TFrameSize frame{352, 288};
    testpictures::TTempFolder folder;
    TFakeProgram program{samplesong::LineStart(2)};
    TTaloIMusic& song = program.AddMusic(0, SampleSong(folder, true), 0, 0, samplesong::LengthMs);
    song.OkType.emplace(TaloAnimate::TTaloOkType::TSource::BuiltIn);
    auto dx8 = MakeRecordingDx8();
    const std::vector<TMarkedTime> marks = SampleSongMarks();

    {
        SCOPED_TRACE("preview");
        talo::TManualClock clock;
        talo::TScopedClock installed(clock);
        TSlowSong::clock = &clock;
        TSlowSong::OpenMs = 600;
        const TTaloMusicLibrary slow{
            TSlowSong::Begin,   TSlowSong::End,   TSlowSong::Seek, TSlowSong::Position,
            TSlowSong::Command, TSlowSong::State, nullptr,         nullptr};
        SetMusicLibrary(&slow);
        TTaloDemoer player(dx8.get(), &program, nullptr);
        ASSERT_TRUE(player.Start());
        player.Tick(); // sets the karaoke item up
        EXPECT_EQ(TSlowSong::Position(0), 600) << "the song starts where the clock is";
        EXPECT_EQ(player.Position(), 600) << "the frame shows the time it is drawn at";
        for (const TMarkedTime& mark : marks) {
            clock.Advance(uint32_t(mark.t - player.Position()));
            player.Tick();
            EXPECT_EQ(TSlowSong::Position(0), mark.t) << "heard";
            ExpectShowsTheMarks(player, mark);
        }
        player.RequestStop();
        player.Tick();
        SetMusicLibrary(nullptr);
    }
    {
        SCOPED_TRACE("movie");
        TTaloDemoer player(dx8.get(), &program, QuietRecorders());
        ASSERT_TRUE(StartQuietMaking(player, folder / "movie.mpg"));
        for (const TMarkedTime& mark : marks) {
            while (player.Running() && player.Position() < mark.t)
                player.Tick();
            ASSERT_EQ(player.Position(), mark.t);
            ExpectShowsTheMarks(player, mark);
        }
    }
}

// While a movie is made the preview follows at most every 40 ms, and frames that cannot differ
// from the one before are handed again without drawing. The preview must still show what the
// movie holds at the cursor: after the last lyric line is sung and the karaoke item has ended,
// neither a later preview nor the one left at the end of the run shows that line.
TEST(TTaloDemoer, MakingPreviewDropsTheLyricOnceItsItemEnds) {
    testapp::EnsureApp(); // the lyric's fonts
    struct TWindow : TkvPresentTarget {
        int ClientWidth() const override { return 352; }
        int ClientHeight() const override { return 288; }
        void ShowFrame(const QImage& frame) override { shown = frame; }
        QImage shown;
    };
    // Keeps the picture of every frame of the movie by its time; a frame handed again is the
    // picture handed before.
    struct TPictureRecorder : TQuietRecorder {
        TPictureRecorder(TkvDx8& dx8, const TTaloDemoer& player, std::map<int, QImage>& frames)
            : dx8_(dx8), player_(player), frames_(frames) {}
        bool GrabFrame() override {
            last_ = dx8_.Device->FrameImage();
            frames_[player_.Position()] = last_;
            return true;
        }
        bool RepeatFrame() override {
            frames_[player_.Position()] = last_;
            return true;
        }
        TkvDx8& dx8_;
        const TTaloDemoer& player_;
        std::map<int, QImage>& frames_;
        QImage last_;
    };
    // Pixels far from the grey picture: the lyric's.
    auto lyricPixels = [](const QImage& frame) {
        int count = 0;
        for (int y = 0; y < frame.height(); y += 2)
            for (int x = 0; x < frame.width(); x += 2) {
                const QRgb p = frame.pixel(x, y);
                const int off =
                    std::abs(qRed(p) - 128) + std::abs(qGreen(p) - 128) + std::abs(qBlue(p) - 128);
                count += off > 90;
            }
        return count;
    };

    talo::TManualClock clock; // frames are made faster than the preview follows
    talo::TScopedClock installed(clock);
    TRunSettings settings;
    TFrameSize frame{352, 288};
    testpictures::TTempFolder folder;
    TWindow window;
    TkvDx8 dx8(&window, false, 352, 288, 0, 0, false, true);
    ASSERT_TRUE(dx8.Ready);
    TFakeProgram program{4000};
    program.AddPicture(0, 5000, WriteBmp(folder, "grey.bmp", Solid(qRgb(128, 128, 128))));
    // The last character of the last line is being sung from the item's start (it starts a frame
    // after the picture); the song's last mark passes at 450 ms and the item ends at 2 s.
    const int32_t clipIn = samplesong::LineStart(3) + 6 * samplesong::BeatMs;
    TTaloIMusic& song = program.AddMusic(0, SampleSong(folder, false), 0, clipIn, clipIn + 2000);
    song.OkType.emplace(TaloAnimate::TTaloOkType::TSource::BuiltIn);

    std::map<int, QImage> frames;
    TTaloDemoer* playing = nullptr;
    TTaloDemoer player(&dx8, &program, [&](TkvDx8*) -> std::unique_ptr<ITaloMakingRecorder> {
        return std::make_unique<TPictureRecorder>(dx8, *playing, frames);
    });
    playing = &player;
    ASSERT_TRUE(StartQuietMaking(player, folder / "movie.mpg"));
    player.Tick(); // the picture
    clock.Advance(TTaloDemoer::MakingPreviewMs);
    player.Tick(); // 40 ms, shown: the line being sung
    ASSERT_GT(lyricPixels(window.shown), 50) << "the lyric is drawn";
    while (player.Running() && player.Position() < 2960)
        player.Tick();
    ASSERT_GT(player.RepeatedFrames, 0);
    EXPECT_EQ(lyricPixels(frames[2960]), 0) << "the movie has no lyric after the song";
    clock.Advance(TTaloDemoer::MakingPreviewMs); // the preview is due again
    player.Tick();
    EXPECT_EQ(program.Cursor, 3000);
    EXPECT_TRUE(window.shown == frames[3000]) << "the preview at 3 s";
    while (player.Running())
        player.Tick();
    EXPECT_EQ(program.Cursor, 4000);
    EXPECT_TRUE(window.shown == frames[4000]) << "the preview left at the end";
    EXPECT_EQ(lyricPixels(window.shown), 0);
    fixtures::SavePictureOnFailure(window.shown, "making-preview-at-the-end");
}

// ---- The sample song end to end ----

namespace {

// Where the line being sung is wiped in a frame: the rightmost column of the sung colour (red)
// and the leftmost of the upper line's unsung colour (blue). The picture under the lyric is grey
// and the lower line waits in green and yellow, so nothing else shows these colours; the edge of
// a made frame, whose colour changes from frame to frame, is left out.
struct TWipe {
    int SungRight = -1, UnsungLeft = std::numeric_limits<int>::max();
    int SungPixels = 0, UnsungPixels = 0;
};

TWipe FindWipe(const QImage& frame) {
    TWipe wipe;
    constexpr int edge = 4;
    for (int y = edge; y < frame.height() - edge; ++y)
        for (int x = edge; x < frame.width() - edge; ++x) {
            const QRgb p = frame.pixel(x, y);
            if (qRed(p) > 150 && qGreen(p) < 100 && qBlue(p) < 100) {
                wipe.SungRight = std::max(wipe.SungRight, x);
                ++wipe.SungPixels;
            } else if (qBlue(p) > 150 && qRed(p) < 100 && qGreen(p) < 100) {
                wipe.UnsungLeft = std::min(wipe.UnsungLeft, x);
                ++wipe.UnsungPixels;
            }
        }
    return wipe;
}

} // namespace

// The sample song as a karaoke item over a grey picture: in the made movie and in preview frames
// at the same times the first line's sung part lies left of its wipe and the unsung rest right
// of it, and the wipe moves on a character at a time.
TEST(TTaloDemoer, SampleSongIsWipedInTimeInMoviesAndPreview) {
    testapp::EnsureApp(); // the lyric's fonts
    TMusicMovie m("karaoke");
    ASSERT_TRUE(m.dx8->Ready);
    const std::string lyric = SampleSong(m.folder, true);
    m.program.RangeEnd = 2000;
    m.program.AddPicture(0, 2000, WriteBmp(m.folder, "grey.bmp", Solid(qRgb(128, 128, 128))));
    // Two seconds of the song from just before its first lyric line.
    const int32_t clipIn = samplesong::LineStart(0) - 200;
    TTaloIMusic& song = m.program.AddMusic(0, lyric, 0, clipIn, clipIn + 2000);
    song.OkType.emplace(TaloAnimate::TTaloOkType::TSource::BuiltIn);
    // Frames of the making clock, each about half way through the wipe of a character.
    const int32_t times[] = {440, 920, 1440, 1920};

    const std::string movie = m.folder / "karaoke.mpg";
    const fixtures::TMovieProbe probe = m.Make(movie, 100);
    ASSERT_EQ(probe.Error, "");
    ASSERT_GE(int(probe.Pictures.size()), 50);

    std::vector<QImage> previews;
    {
        const TTaloMusicLibrary quiet{PreviewBegin,   PreviewEnd,   PreviewSeek, PreviewPosition,
                                      PreviewCommand, PreviewState, nullptr,     nullptr};
        SetMusicLibrary(&quiet);
        talo::TManualClock clock;
        talo::TScopedClock installed(clock);
        TTaloDemoer player(m.dx8.get(), &m.program, MediaLibraryRecorders());
        ASSERT_TRUE(player.Start());
        player.Tick(); // the picture
        clock.Advance(1);
        player.Tick(); // the song
        uint32_t now = 1;
        for (const int32_t time : times) {
            clock.Advance(uint32_t(time) - now);
            now = uint32_t(time);
            player.Tick();
            EXPECT_EQ(player.Position(), time);
            previews.push_back(m.dx8->Device->FrameImage());
        }
        player.RequestStop();
        player.Tick();
        SetMusicLibrary(nullptr);
    }

    int lastWipe = -1;
    for (size_t k = 0; k < std::size(times); ++k) {
        SCOPED_TRACE(testing::Message() << "at " << times[k] << " ms");
        const QImage& made = probe.Pictures[size_t(times[k] / 40)];
        const TWipe inMovie = FindWipe(made), inPreview = FindWipe(previews[k]);
        for (const auto& [wipe, name] : {std::pair{inMovie, "movie"}, {inPreview, "preview"}}) {
            SCOPED_TRACE(name);
            EXPECT_GE(wipe.SungPixels, 5);
            EXPECT_GE(wipe.UnsungPixels, 20);
            EXPECT_LE(wipe.SungRight, wipe.UnsungLeft + 2) << "sung left of the wipe";
            EXPECT_GT(wipe.SungRight, lastWipe + 4) << "the wipe moves on";
        }
        EXPECT_NEAR(inMovie.SungRight, inPreview.SungRight, 3) << "the movie shows the preview";
        lastWipe = std::max(inMovie.SungRight, inPreview.SungRight);
        fixtures::SavePictureOnFailure(made, "karaoke-movie-" + std::to_string(times[k]));
        fixtures::SavePictureOnFailure(previews[k], "karaoke-preview-" + std::to_string(times[k]));
    }
}
