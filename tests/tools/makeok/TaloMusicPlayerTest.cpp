/*
 * Tests the music wrappers TTaloMusicDemo and TTaloAudioRecorder against a fake library table set
 * with SetMusicLibrary, and in one test against the real library with generated tone files. The
 * fake records each call as text and returns results the test sets, so tests compare exact call
 * sequences. They show that opening first ends the player, that an object whose player a newer
 * object has taken sends no calls, and that a recorder freed while recording stops it.
 */
#include "TaloMusicPlayer.h"

#include "MediaFixtures.h"
#include "TempFolder.h"
#include "TestWait.h"
#include "VideoFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A library that records every call as text and answers as the test sets it.
struct TFake {
    // The members are static because the table holds plain function pointers without captures, and
    // SetUp resets them because they outlive each test.
    static inline std::vector<std::string> calls;
    static inline bool beginResult = true, recordResult = true;
    static inline int32_t state = 0, position = 0;
    static void Call(const std::string& text) { calls.push_back(text); }

    static TaloBool Begin(int32_t player, const char*, int32_t* length, int32_t* start) {
        Call("Begin " + std::to_string(player) + " " + std::to_string(*start));
        *length = 3000;
        return beginResult;
    }
    // The comma operator records the call, then returns 1.
    static TaloBool End(int32_t player) { return Call("End " + std::to_string(player)), 1; }
    static TaloBool Seek(int32_t player, int32_t ms) {
        return Call("Seek " + std::to_string(player) + " " + std::to_string(ms)), 1;
    }
    static int32_t Position(int32_t) { return position; }
    static TaloBool Command(int32_t player, int32_t command) {
        Call("Command " + std::to_string(player) + " " + std::to_string(command));
        // The state follows the last command: 2, 1, or 0 for any other command.
        state = command == 2 ? 2 : command == 1 ? 1 : 0;
        return 1;
    }
    static int32_t State(int32_t) { return state; }
    static TaloBool BeginRecord(const char* output, int32_t, int32_t, int32_t kind, int32_t first,
                                int32_t second) {
        Call(std::string("Record ") + output + " " + std::to_string(kind) + " " +
             std::to_string(first) + " " + std::to_string(second));
        return recordResult;
    }
    static TaloBool StopRecord() { return Call("StopRecord"), 1; }

    // The functions are listed in the positional order of TTaloMusicLibrary's fields.
    static constexpr TTaloMusicLibrary kLibrary{Begin,   End,   Seek,        Position,
                                                Command, State, BeginRecord, StopRecord};
};

class MusicWrappers : public ::testing::Test {
protected:
    void SetUp() override {
        TFake::calls.clear();
        TFake::beginResult = TFake::recordResult = true;
        TFake::state = TFake::position = 0;
        SetMusicLibrary(&TFake::kLibrary);
        // The file only has to exist: the fake never reads it, while a missing path sends no
        // Begin.
        std::ofstream(music) << "read by the fake only";
    }
    // The library is unset after each test.
    void TearDown() override { SetMusicLibrary(nullptr); }
    using TCalls = std::vector<std::string>;
    testsupport::TTempFolder temp{"wrappers"};
    std::string folder = temp.Prefix();
    std::string music = folder + "song.mp3";
};

TEST_F(MusicWrappers, AMissingFileGivesAClosedSilentObject) {
    {
        TTaloMusicDemo demo(folder + "missing.mp3", 1);
        EXPECT_FALSE(demo.Opened);
        demo.Play();
        EXPECT_FALSE(demo.Playing);
        // Nothing is open, so the position is stored and no Seek reaches the library.
        demo.Seek(1500); // stored only
        EXPECT_EQ(demo.Position, 1500);
    }
    // Opening ends the player first; nothing else reaches the library, not even the end.
    EXPECT_EQ(TFake::calls, TCalls{"End 1"});
}

TEST_F(MusicWrappers, OpenPlayAndTheirLibraryCalls) {
    TTaloMusicDemo demo(music, 0);
    ASSERT_TRUE(demo.Opened);
    EXPECT_EQ(demo.Length, 3000);
    // Opening has already sent End then Begin with start 0. Play turns this position back to 0 and
    // sends command 2.
    demo.Position = -1;
    demo.Play();
    EXPECT_EQ(demo.Position, 0);
    EXPECT_TRUE(demo.Playing);
    demo.Pause();
    EXPECT_FALSE(demo.Playing);
    TFake::position = 1234;
    EXPECT_EQ(demo.GetPosition(), 1234);
    demo.Seek(200);
    demo.Stop();
    // The calls show Pause as command 1, Seek as the position in ms, and Stop as command 0.
    EXPECT_EQ(TFake::calls, (TCalls{"End 0", "Begin 0 0", "Command 0 2", "Command 0 1",
                                    "Seek 0 200", "Command 0 0"}));
    // Reopening when Begin fails leaves the object closed.
    TFake::beginResult = false;
    demo.Open(music);
    EXPECT_FALSE(demo.Opened);
}

TEST_F(MusicWrappers, AnOlderObjectOnTheSamePlayerDoesNotSilenceTheNewerOne) {
    // The newer object on the same player 1 takes the player over.
    auto older = std::make_unique<TTaloMusicDemo>(music, 1);
    TTaloMusicDemo newer(music, 1);
    newer.Play();
    // The list is cleared so that only the older object's calls are left to count.
    TFake::calls.clear();
    older->Stop();
    older->Pause();
    older->Seek(10);
    EXPECT_FALSE(older->IsPlaying());
    older.reset();
    EXPECT_TRUE(TFake::calls.empty()) << TFake::calls.front();
    EXPECT_TRUE(newer.IsPlaying());
    // The other player is another matter.
    TTaloMusicDemo other(music, 0);
    // Opening on player 0 sends End 0 only, which leaves player 1 playing.
    EXPECT_TRUE(newer.IsPlaying());
}

TEST_F(MusicWrappers, Recorder) {
    {
        // The recorder uses its defaults here, which the expected call shows as kind 13 with 128
        // and 128.
        TTaloAudioRecorder recorder;
        recorder.OutputFile = folder + "take.Mp3";
        ASSERT_TRUE(recorder.Start());
        EXPECT_TRUE(recorder.Recording);
    } // freed while recording: the recording stops
    // The destructor sent StopRecord because the recorder was still recording.
    EXPECT_EQ(TFake::calls, (TCalls{"Record " + folder + "take.Mp3 13 128 128", "StopRecord"}));

    TFake::calls.clear();
    TFake::recordResult = false;
    TTaloAudioRecorder refused;
    EXPECT_FALSE(refused.Start());
    EXPECT_FALSE(refused.Recording);
    // A refused start still ends with StopRecord.
    EXPECT_EQ(TFake::calls.back(), "StopRecord"); // what the failed start left is released
}

// Uses the real library with two 2000 ms tones at different pitches on the same player.
TEST(MusicDemoWithTheLibrary, PlaysAndHandsThePlayerOnWithoutSilencingIt) {
    const testsupport::TTempFolder temp("musicdemo");
    const std::string folder = temp.Prefix();
    fixtures::WriteToneWav(folder + "a.wav", 2000);
    fixtures::WriteToneWav(folder + "b.wav", 2000, 660);
    {
        auto first = std::make_unique<TTaloMusicDemo>(folder + "a.wav", 1);
        ASSERT_TRUE(first->Opened);
        EXPECT_EQ(first->Length, 2000);
        first->Play();
        EXPECT_TRUE(first->IsPlaying());
        EXPECT_TRUE(testwait::WaitUntil([&] { return first->GetPosition() > 0; }));

        // The second object opens on player 1 while the first is playing.
        TTaloMusicDemo second(folder + "b.wav", 1);
        second.Seek(500);
        second.Play();
        first.reset(); // the older object goes: the newer one keeps playing
        EXPECT_TRUE(second.IsPlaying());
        EXPECT_TRUE(testwait::WaitUntil([&] { return second.GetPosition() > 500; }));
    }
    EXPECT_EQ(AudioDemoState(1), 0); // the last object ended the player
}

} // namespace
