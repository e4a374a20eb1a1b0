/*
 * Tests the mapping from file names to media kinds, and the kinds each timeline track accepts.
 * They also cover splitting drag payloads on CRLF line breaks and the length measurement of media
 * files. The MediaLength fixture swaps in a fake length reader that records every path it is given
 * and returns fixed units. TearDown restores the default reader, so the fake cannot leak into
 * other tests. Files are made at exact byte sizes to test the size limits that decide whether a
 * file is measured at all.
 */
#include "TaloMediaKind.h"
#include "MediaFixtures.h"
#include "TaloPublic.h"
#include "TempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace talo;

// Only the text after the last dot of the file name counts, in any letter case. "x.tar.mp3" is
// audio, a dot in a folder name as in "dir.jpg/file" gives none, and backslash paths work too.
// .M1A is none even though .m1v is video.
TEST(MediaKind, ByExtension) {
    const struct {
        const char* name;
        TMediaKind kind;
    } cases[] = {
        {"a.JPG", mkPicture},
        {"b.jpeg", mkPicture},
        {"a.JpEg", mkPicture},
        {"x.Gif", mkPicture},
        {"p.bmp", mkPicture},
        {"f.Hfm", mkFrame},
        {"f.sfm", mkFrame},
        {"m.HO", mkMask},
        {"m.so", mkMask},
        {"c.Dat", mkVideo},
        {"c.MPV", mkVideo},
        {"c.m1v", mkVideo},
        {"s.M1A", mkNone},
        {"c.mpeg", mkVideo},
        {"c.avi", mkVideo},
        {"c.mpg", mkVideo},
        {"d.mpa", mkAudio},
        {"x.tar.mp3", mkAudio},
        {"w.WAVE", mkAudio},
        {"w.wav", mkAudio},
        {"e.Vok", mkKaraoke},
        {"t.Exc", mkExchange},
        {"t.Fni", mkAnimate},
        {"t.ani", mkAnimate},
        {"f.txt", mkNone},
        {"noext", mkNone},
        {"bare.", mkNone},
        {"", mkNone},
        {"dir.jpg/file", mkNone},
        {"/媒体/照片.JPG", mkPicture},
        {"C:\\Music\\song.MP3", mkAudio},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MediaKindOf(c.name), c.kind) << c.name;
}

TEST(MediaKind, TracksTakeTheirKinds) {
    const struct {
        int track;
        std::vector<TMediaKind> accepted;
    } cases[] = {
        {1, {mkPicture, mkVideo, mkExchange}},
        {2, {mkAudio, mkKaraoke}},
        {3, {mkAudio}},
        {4, {mkAnimate}},
        {0, {}},
        {5, {}},
    };
    // Every kind is tried on every track, so a kind a track should refuse is caught as well;
    // tracks 0 and 5 accept nothing.
    const TMediaKind all[] = {mkNone,  mkPicture, mkFrame,    mkMask,   mkVideo,
                              mkAudio, mkKaraoke, mkExchange, mkAnimate};
    for (const auto& c : cases)
        for (TMediaKind kind : all) {
            const bool expected =
                std::find(c.accepted.begin(), c.accepted.end(), kind) != c.accepted.end();
            EXPECT_EQ(TrackAccepts(c.track, kind), expected) << c.track << " / " << kind;
        }
    // Lyrics go on the background music only.
    EXPECT_TRUE(TrackAccepts(2, MediaKindOf("s.Vok")));
    EXPECT_FALSE(TrackAccepts(3, MediaKindOf("s.Vok")));
}

TEST(MediaKind, FirstLineOfADragPayload) {
    EXPECT_EQ(FirstLine("/a/x.jpg\r\n/a/y.jpg"), "/a/x.jpg");
    EXPECT_EQ(FirstLine("/a/x.jpg"), "/a/x.jpg");
    EXPECT_EQ(FirstLine(""), "");
}

// PopLine returns the first line and removes it with its CRLF; on an empty string it returns empty
// and leaves the string empty.
TEST(MediaKind, PopLineTakesOneLineAtATime) {
    std::string text = "/a/x.jpg\r\n/a/y.mp3\r\n";
    EXPECT_EQ(PopLine(text), "/a/x.jpg");
    EXPECT_EQ(text, "/a/y.mp3\r\n");
    EXPECT_EQ(PopLine(text), "/a/y.mp3");
    EXPECT_EQ(text, "");
    EXPECT_EQ(PopLine(text), "");
    std::string single = "/a/z.wav";
    EXPECT_EQ(PopLine(single), "/a/z.wav");
    EXPECT_EQ(single, "");
}

class MediaLength : public ::testing::Test {
protected:
    // An empty function restores the default reader after each test.
    void TearDown() override { SetMediaLengthReader({}); }
    // A file of `size` bytes; large sizes stay sparse and take no disk space.
    std::string File(const std::string& name, uintmax_t size) {
        const std::string path = folder + name;
        // put('x') creates the file with one byte; resize_file then sets the exact size asked for.
        std::ofstream(path).put('x');
        fs::resize_file(path, size);
        return path;
    }
    void Measure(int64_t units) {
        // Captures this so each call appends its path to measured, letting tests count which files
        // reached the reader.
        SetMediaLengthReader([this, units](const std::string& path) {
            measured.push_back(path);
            return units;
        });
    }
    testsupport::TTempFolder temp{"kinds"};
    std::string folder = temp.Prefix();
    std::vector<std::string> measured;
};

TEST_F(MediaLength, SizesAndExtensions) {
    // 123'456'789 units come back as 12345 ms, so units are divided by 10000 and the remainder
    // dropped.
    Measure(123'456'789);
    const struct {
        const char* name;
        uintmax_t size;
        int32_t ms;
    } cases[] = {
        {"small.mp3", 512, 0},
        {"smallest.mp3", 513, 12345},
        {"border.WAV", 102'399'999, 12345},
        // Long recordings are measured, however large.
        {"long.wav", 102'400'000, 12345},
        {"longer.Dat", 3'000'000'000, 12345},
        {"clip.avi", 10'000, 0},
        {"clip.MPV", 10'000, 0},
        {"photo.jpg", 10'000, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MediaLengthOf(File(c.name, c.size)), c.ms) << c.name;
    EXPECT_EQ(MediaLengthOf(folder + "missing.mp3"), 0);
    // Counts the four cases with a nonzero length; the small file, the missing file and the
    // unmeasured kinds never call the reader.
    EXPECT_EQ(measured.size(), 4u) << "only measurable files reach the library";
}

TEST_F(MediaLength, UnreadableMediaMeasuresZero) {
    Measure(-1);
    // A negative reader result is reported as 0 ms.
    EXPECT_EQ(MediaLengthOf(File("broken.mp3", 4000)), 0);
}

TEST_F(MediaLength, LyricsAreMeasuredByTheirSoundFile) {
    Measure(20'000'000);
    File("song.vok", 600);
    EXPECT_EQ(MediaLengthOf(folder + "song.Vok"), 0) << "no sound file beside it";
    EXPECT_TRUE(measured.empty());

    const std::string mpa = File("song.mpa", 4000);
    File("song.dat", 4000);
    EXPECT_EQ(MediaLengthOf(folder + "song.Vok"), 2000);
    ASSERT_EQ(measured.size(), 1u);
    EXPECT_EQ(measured[0], mpa) << ".MPA comes before .DAT";
}

TEST_F(MediaLength, ThroughTheMediaLibrary) {
    fixtures::WriteWav(folder + "tone.wav", 11025);
    EXPECT_EQ(MediaLengthOf(folder + "tone.wav"), 250);
}
