// The sample karaoke song: its lyric file read back through the lyric model, the lines it shows
// as it is sung, and its song, which has a note under every character.
#include "SampleSong.h"

#include "MediaProbe.h"
#include "TaloOKTYPE.h"
#include "TaloPublic.h"
#include "TestPictures.h"
#include "TextCodec.h"
#include "ToneFixtures.h"
#include "ZonStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using namespace samplesong;

namespace {

std::string Gbk(const char* utf8) {
    return talo::Utf8ToGbkOnly(utf8);
}

std::vector<uint8_t> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void ExpectMarksInStep(const std::vector<TTaloOkMark>& marks, const std::vector<OkLine>& lines) {
    ASSERT_FALSE(marks.empty());
    for (size_t i = 0; i < marks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(ValidOkLine(lines, marks[i].Line));
        EXPECT_GE(marks[i].Time, i ? marks[i - 1].Time : 0);
        EXPECT_LT(marks[i].Time, LengthMs);
    }
}

TEST(SampleSong, ReadsBackThroughTheLyricModel) {
    testpictures::TTempFolder folder;
    ASSERT_TRUE(MakeSampleSong(folder / ""));
    const std::string lyricFile = folder / LyricFile;
    TTaloOkDemoer song;
    std::vector<std::string> lines;
    ASSERT_TRUE(song.LoadFromFile(lyricFile, &lines));
    EXPECT_EQ(lines.size(), 5u);
    ASSERT_EQ(song.UpperLines.size(), 3u);
    ASSERT_EQ(song.LowerLines.size(), 2u);
    EXPECT_EQ(song.UpperLines[0].Kind, okTitleLine);
    EXPECT_EQ(song.UpperLines[0].Text, Gbk("月亮船"));
    EXPECT_EQ(song.UpperLines[1].Kind, okUpperLine);
    EXPECT_EQ(song.UpperLines[1].SingerTag, Gbk("男:"));
    EXPECT_EQ(song.LowerLines[0].SingerTag, Gbk("女:"));
    for (const auto* track : {&song.UpperLines, &song.LowerLines})
        for (size_t i = 1; i < track->size(); ++i)
            EXPECT_EQ((*track)[i].Text.size() - (*track)[i].SingerTag.size(),
                      size_t(2 * LineCharacters));
    ExpectMarksInStep(song.UpperMarks, song.UpperLines);
    ExpectMarksInStep(song.LowerMarks, song.LowerLines);

    // The model writes the file it read byte for byte.
    ZonFiles::TMemoryStream written;
    ASSERT_TRUE(song.SaveToStream(written));
    EXPECT_EQ(written.Bytes(), Bytes(lyricFile));

    // The editor finds the song beside the lyric; it lasts as long as the lyric needs.
    EXPECT_EQ(TaloPublic::FindSoundFile(lyricFile), folder / SoundFile);
    const int64_t length = TaloHelp::MediaLength(folder / SoundFile);
    EXPECT_NEAR(double(length) / 10000, LengthMs, 50);

    // Existing files are left as they are.
    fs::resize_file(lyricFile, 10);
    ASSERT_TRUE(MakeSampleSong(folder / ""));
    EXPECT_EQ(fs::file_size(lyricFile), 10u);
}

// What the editor shows as the song goes on: the title, the countdown dots of the first line,
// then each line wiped character by character while the other row waits with its next line.
TEST(SampleSong, LinesShowAsTheSongGoesOn) {
    testpictures::TTempFolder folder;
    ASSERT_TRUE(MakeSampleSong(folder / ""));
    TTaloOkDemoer song;
    std::vector<std::string> lines;
    ASSERT_TRUE(song.LoadFromFile(folder / LyricFile, &lines));
    const std::string title = Gbk("月亮船"), upper1 = Gbk("男:月亮弯弯像小船"),
                      lower1 = Gbk("女:载着星星过山川"), upper2 = Gbk("风儿轻轻唱着歌"),
                      lower2 = Gbk("梦里花开满山坡");
    const int32_t half = HoldMs / 2;
    const struct {
        int32_t time;
        TTaloOkDemoer::THighlight shown;
    } cases[] = {
        {1000, {title, "", "", 0, 0, 0, 0}},
        {1600, {"", upper1, lower1, -5, 0, 0, 1}}, // the first dot, magenta
        {1900, {"", upper1, lower1, -9, 0, 0, 1}}, // between dots: none
        {3600, {"", upper1, lower1, -1, 0, 0, 1}}, // the last dot, green
        {LineStart(0) + half, {"", upper1, lower1, 1, 0, 0.5f, 1}},
        {LineStart(0) + 6 * BeatMs + HoldMs - 1, {"", upper1, lower1, 7, 0, 449.f / 450, 1}},
        {LineStart(1) + 2 * BeatMs + half, {"", upper2, lower1, 0, 3, 0, 0.5f}},
        {LineStart(2) + 4 * BeatMs + HoldMs, {"", upper2, lower2, 5, 0, 1, 0}},
        {LineStart(3) + 6 * BeatMs + half, {"", "", lower2, 0, 7, 0, 0.5f}},
        {LengthMs - 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        const TTaloOkDemoer::THighlight shown = song.GetHighlight(c.time);
        EXPECT_EQ(shown.Title, c.shown.Title);
        EXPECT_EQ(shown.Upper, c.shown.Upper);
        EXPECT_EQ(shown.Lower, c.shown.Lower);
        EXPECT_EQ(shown.UpperCount, c.shown.UpperCount);
        EXPECT_EQ(shown.LowerCount, c.shown.LowerCount);
        EXPECT_NEAR(shown.UpperProgress, c.shown.UpperProgress, 1e-4);
        EXPECT_NEAR(shown.LowerProgress, c.shown.LowerProgress, 1e-4);
    }
}

// Every character's key falls on a note: louder than the rest that ends its line.
TEST(SampleSong, ANoteUnderEveryCharacter) {
    testpictures::TTempFolder folder;
    ASSERT_TRUE(MakeSampleSong(folder / ""));
    const std::vector<int16_t> sound = fixtures::DecodeSound(folder / SoundFile);
    ASSERT_GE(sound.size() / 2, size_t(44100) * LengthMs / 1000 - 441);
    for (int line = 0; line < 4; ++line) {
        const double rest =
            fixtures::PeakLevel(sound, LineStart(line) + LineCharacters * BeatMs, 100);
        for (int character = 0; character < LineCharacters; ++character) {
            const int32_t down = LineStart(line) + character * BeatMs;
            EXPECT_GT(fixtures::PeakLevel(sound, down, 100), rest + 0.1)
                << "line " << line << ", character " << character;
        }
    }
}

} // namespace
