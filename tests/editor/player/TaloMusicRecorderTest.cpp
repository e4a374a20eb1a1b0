// The music tracks of a movie being made: the hand-over's arguments and track choice against a
// fake library, each clip's own level bytes, and the real library's answer.
#include "TaloMusicRecorder.h"

#include "HelpConventions.h"
#include "MakingFixtures.h"
#include "MediaFixtures.h"
#include "TempFolder.h"
#include "ToneFixtures.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct THandOver {
    char Track;
    std::string File;
    int32_t Stop, FileStart, TimelineStart;
    uint8_t *Left, *Right;
    uint8_t LeftValue, RightValue;
};
std::vector<THandOver> handOvers;
TaloBool answer = 1;

TaloBool Record(char track, const char* file, int32_t* stop, int32_t* fileStart, int32_t* at,
                uint8_t* left, uint8_t* right) {
    handOvers.push_back({track, file, *stop, *fileStart, *at, left, right, *left, *right});
    return answer;
}
TaloBool FakeA(const char* f, int32_t* s, int32_t* fs, int32_t* at, uint8_t* l, uint8_t* r) {
    return Record('A', f, s, fs, at, l, r);
}
TaloBool FakeB(const char* f, int32_t* s, int32_t* fs, int32_t* at, uint8_t* l, uint8_t* r) {
    return Record('B', f, s, fs, at, l, r);
}
constexpr TMusicTrackCalls kFake{FakeA, FakeB};

class MusicRecorder : public ::testing::Test {
protected:
    void SetUp() override {
        handOvers.clear();
        answer = 1;
    }
};

} // namespace

TEST_F(MusicRecorder, HandsTheClipToItsTrack) {
    const struct {
        bool trackB;
        int32_t clipIn, clipOut, playTime, fileStart;
        uint32_t left, right;
    } cases[] = {
        {true, 0, 30000, 0, 0, 255, 200},
        {false, 10000, 25000, 4000, 10000, 127, 127},
        // A run that reaches the clip in its middle starts the sound there.
        {false, 10000, 25000, 6000, 12000, 300, 1000},
    };
    for (const auto& c : cases) {
        SetUp();
        TTaloMusicRecorder recorder("song.mp3", c.right, c.left, c.trackB, c.clipOut, c.clipIn,
                                    c.playTime, c.fileStart, kFake);
        ASSERT_EQ(handOvers.size(), 1u);
        const THandOver& h = handOvers[0];
        EXPECT_EQ(h.Track, c.trackB ? 'B' : 'A');
        EXPECT_EQ(h.File, "song.mp3");
        // The clip's end in the file, so the sound ends at the out point.
        EXPECT_EQ(h.Stop, c.clipOut);
        EXPECT_EQ(h.FileStart, c.fileStart);
        EXPECT_EQ(h.TimelineStart, c.playTime);
        EXPECT_EQ(h.Left, &recorder.Levels()[0]);
        EXPECT_EQ(h.Right, &recorder.Levels()[1]);
        EXPECT_EQ(h.LeftValue, std::min(c.left, 255u)) << "levels are set before the hand-over";
        EXPECT_EQ(h.RightValue, std::min(c.right, 255u));
        EXPECT_EQ(recorder.TrackLength, c.clipOut - c.clipIn);
        EXPECT_TRUE(recorder.Accepted);
    }
}

TEST_F(MusicRecorder, EachClipFadesItsOwnLevels) {
    // A background clip and two overlapping foreground clips: the second covers the first on
    // track A, and the first still fades, for the sound the library fades out or brings back.
    TTaloMusicRecorder background("bg.mp3", 255, 255, true, 60000, 0, 0, 0, kFake);
    TTaloMusicRecorder first("a.mp3", 200, 200, false, 9000, 0, 0, 0, kFake);
    TTaloMusicRecorder second("b.mp3", 180, 180, false, 9000, 0, 3000, 0, kFake);
    ASSERT_EQ(handOvers.size(), 3u);
    first.SetLeftVolume(10);
    first.SetRightVolume(300);
    EXPECT_EQ(first.RightLevel, 255);
    EXPECT_EQ(*handOvers[1].Left, 10);
    EXPECT_EQ(*handOvers[1].Right, 255);
    EXPECT_EQ(*handOvers[2].Left, 180);
    EXPECT_EQ(*handOvers[2].Right, 180);
    EXPECT_EQ(*handOvers[0].Left, 255);
    background.SetRightVolume(90);
    EXPECT_EQ(*handOvers[0].Right, 90);
    EXPECT_EQ(*handOvers[2].Right, 180);
}

TEST_F(MusicRecorder, LevelBytesOutliveTheRecorderUntilTheRunEnds) {
    // The library may still mix a clip whose run object has gone.
    { TTaloMusicRecorder gone("a.mp3", 200, 100, false, 9000, 0, 0, 0, kFake); }
    ASSERT_EQ(handOvers.size(), 1u);
    EXPECT_EQ(*handOvers[0].Left, 100);
    EXPECT_EQ(*handOvers[0].Right, 200);
    TTaloMusicRecorder alive("b.mp3", 50, 50, false, 9000, 0, 0, 0, kFake);
    ReleaseHandedLevels();
    alive.SetLeftVolume(60);
    EXPECT_EQ(*handOvers[1].Left, 60);
}

TEST_F(MusicRecorder, RefusedHandOverIsKnown) {
    answer = 0;
    TTaloMusicRecorder recorder("broken.mp3", 255, 255, false, 1000, 0, 0, 0, kFake);
    EXPECT_FALSE(recorder.Accepted);
}

TEST_F(MusicRecorder, WithTheMediaLibrary) {
    const testsupport::TTempFolder temp("recorder");
    const std::string folder = temp.Prefix();
    fixtures::WriteToneWav(folder + "tone.wav", {{440, 800}});
    // Outside a making run the library refuses.
    EXPECT_FALSE(TTaloMusicRecorder(folder + "tone.wav", 255, 255, true, 500, 0, 0, 0).Accepted);

    fixtures::TMakingMemory memory(64, 48, 0);
    ASSERT_NE(BeginBufMake("", (folder + "m.avi").c_str(), "divx codec 4.0", "PCM", 0, 0, 0,
                           &memory.Produced, &memory.Consumed, &memory.FramePointer,
                           &memory.AudioPosition, &memory.StopLimit, 0, 0, 11, 64, 48, 25),
              0);
    TTaloMusicRecorder track(folder + "tone.wav", 255, 255, true, 5000, 100, 0, 100);
    EXPECT_TRUE(track.Accepted);
    EXPECT_EQ(track.StopPosition, 800) << "the file ends before the wanted stop";
    TTaloMusicRecorder broken(folder + "m.avi", 255, 255, false, 500, 0, 0, 0);
    EXPECT_FALSE(broken.Accepted);
    fixtures::MarkEnd(memory);
    EndBufMake();
}
