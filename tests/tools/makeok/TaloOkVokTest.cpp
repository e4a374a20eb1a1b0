// The karaoke lyric file ".Vok": its bytes, round trips that keep every byte, damaged files that
// change nothing, and models too large for the file that are not written.
#include "TaloOKTYPE.h"
#include "TempFolder.h"
#include "TestBytes.h"
#include "ZonStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using ZonFiles::TMemoryStream;
using Lines = std::vector<std::string>;

// Saves the model into memory and returns the bytes. A refused save counts as a test failure, but
// the bytes are still returned so that callers can compare whatever was written.
std::vector<uint8_t> Saved(const TTaloOkDemoer& model) {
    TMemoryStream stream;
    EXPECT_TRUE(model.SaveToStream(stream));
    return stream.Bytes();
}

// Sets every field the file stores. The text has one title line and one lyric line, both fonts
// have all seven fields set, and the upper and lower lists hold one and two marks. The font fields
// go in this order: face, colour, size, then four one-byte flags.
TTaloOkDemoer SmallModel() {
    TTaloOkDemoer model;
    model.SetLines({":T", "ab"});
    model.TitleFont = {"F", 0x11223344, 10, 1, 0, 0, 1};
    model.LyricFont = {"\xCB\xCE\xCC\xE5", 0xFF, 20, 0, 1, 1, 0}; // 宋体
    model.TagColor = 0x00FFFF;
    model.UpperSungColor = 0x0000FF;
    model.LowerSungColor = 0xFF0000;
    model.UpperMarks = {{0, 0, 0}};
    model.LowerMarks = {{100, 0, 0}, {200, 0, 2}};
    return model;
}

// The file is laid out in this order. First come the magic string and the text with CRLF line
// ends. Then each font follows as face, 32-bit colour, 16-bit size and four bytes. Next come the
// three 32-bit colours. Last, each mark list is written as a 16-bit count followed by one 32-bit
// and two 16-bit values per mark.
TEST(OkVok, GoldenBytesOfASmallModel) {
    testbytes::TBytes expected;
    expected.Str("VovuDo KaLaOK").Str(":T\r\nab\r\n");
    expected.Str("F").I32(0x11223344).I16(10).U8(1).U8(0).U8(0).U8(1);
    expected.Str("\xCB\xCE\xCC\xE5").I32(0xFF).I16(20).U8(0).U8(1).U8(1).U8(0);
    expected.I32(0x00FFFF).I32(0x0000FF).I32(0xFF0000);
    expected.I16(1).I32(0).I16(0).I16(0);
    expected.I16(2).I32(100).I16(0).I16(0).I32(200).I16(0).I16(2);
    EXPECT_EQ(Saved(SmallModel()), expected.Bytes());
}

TEST(OkVok, ReadingAndWritingAgainKeepsEveryByte) {
    // An undecodable byte, a four-byte GB18030 character, bare LF line ends, no final line end
    // and an odd style byte all survive.
    const std::vector<std::string> texts = {
        ":T\r\nab\r\n",
        "\xFF\x81\x30\x81\x30:x\n,y\rz",
        "",
    };
    // Each text goes through a save, a load and a second save. The second save must match the
    // first one byte for byte.
    for (const std::string& text : texts) {
        TTaloOkDemoer model = SmallModel();
        model.Text = text;
        // A Bold value of 7 is not a plain flag, so this checks that the byte is stored as it is,
        // not reduced to 0 or 1.
        model.TitleFont.Bold = 7;
        const std::vector<uint8_t> bytes = Saved(model);
        TTaloOkDemoer read;
        Lines lines;
        TMemoryStream in(bytes);
        ASSERT_TRUE(read.LoadFromStream(in, &lines));
        EXPECT_EQ(read.Text, text);
        // The caller's line list is whatever SplitOkText makes of the stored text, not the lines
        // the saved model held before.
        EXPECT_EQ(lines, SplitOkText(text));
        EXPECT_EQ(read.TitleFont, model.TitleFont);
        EXPECT_EQ(read.LowerMarks, model.LowerMarks);
        EXPECT_EQ(Saved(read), bytes);
    }
}

TEST(OkVok, TheLinesComeFromTheText) {
    TMemoryStream in(Saved(SmallModel()));
    TTaloOkDemoer read;
    Lines lines;
    ASSERT_TRUE(read.LoadFromStream(in, &lines));
    ASSERT_EQ(read.UpperLines.size(), 1u);
    EXPECT_EQ(read.UpperLines[0].Kind, okTitleLine);
    ASSERT_EQ(read.LowerLines.size(), 1u);
    EXPECT_EQ(read.LowerLines[0].Text, "ab");
    EXPECT_EQ(read.CurrentUpper, -1);
}

// The damaged inputs are every prefix of a good file, from 0 bytes to one byte short, plus the
// whole file with its third magic byte changed.
TEST(OkVok, AWrongMagicOrAnyCutLeavesTheModelAsItWas) {
    const std::vector<uint8_t> good = Saved(SmallModel());
    std::vector<std::vector<uint8_t>> damaged;
    for (size_t size = 0; size < good.size(); ++size)
        damaged.emplace_back(good.begin(), good.begin() + size);
    std::vector<uint8_t> magic = good;
    magic[2] = 'X';
    damaged.push_back(magic);
    for (const std::vector<uint8_t>& bytes : damaged) {
        TTaloOkDemoer model;
        model.SetLines({",old", "line"});
        model.UpperMarks = {{5, 0, 2}};
        model.TagColor = 9;
        // The snapshot is taken after Reset. A failed load must leave that state in place: the
        // first upper line and a line cursor of 0. The caller's line list must stay as it was.
        model.Reset();
        const std::vector<uint8_t> before = Saved(model);
        Lines lines = {"kept"};
        TMemoryStream in(bytes);
        EXPECT_FALSE(model.LoadFromStream(in, &lines)) << bytes.size();
        EXPECT_EQ(Saved(model), before) << bytes.size();
        EXPECT_EQ(model.UpperLines[0].Text, "old");
        EXPECT_EQ(model.CurrentUpper, 0);
        EXPECT_EQ(lines, Lines{"kept"});
    }
    // A null line list is refused even when the bytes are good.
    TTaloOkDemoer model;
    TMemoryStream in(good);
    EXPECT_FALSE(model.LoadFromStream(in, nullptr));
}

// The largest size allowed is 32767 for the text and for each mark list, which is the largest
// signed 16-bit count. One more text byte, one more mark, or a 40000-byte face name refuses the
// save and leaves the stream empty.
TEST(OkVok, AModelTooLargeForTheFileIsNotWritten) {
    TTaloOkDemoer longText = SmallModel();
    longText.Text.assign(32768, 'a');
    TTaloOkDemoer manyMarks = SmallModel();
    manyMarks.UpperMarks.resize(32768);
    TTaloOkDemoer longFace = SmallModel();
    longFace.LyricFont.Name.assign(40000, 'f');
    for (const TTaloOkDemoer* model : {&longText, &manyMarks, &longFace}) {
        TMemoryStream stream;
        EXPECT_FALSE(model->SaveToStream(stream));
        EXPECT_EQ(stream.Size(), 0);
    }
    TTaloOkDemoer largest = SmallModel();
    largest.Text.assign(32767, 'a');
    largest.LowerMarks.resize(32767);
    TMemoryStream stream;
    EXPECT_TRUE(largest.SaveToStream(stream));
}

class OkVokFile : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return (folder_ / name).string(); }
    testsupport::TTempFolder temp_{"okvok"};
    const std::filesystem::path folder_ = temp_.Path();
};

// A refused save must not truncate the file that is already there, which is why the file size is
// compared. Loading a missing name, or a folder, must fail.
TEST_F(OkVokFile, ARefusedSaveKeepsTheFileThatWasThere) {
    const std::string path = Path("song.Vok");
    ASSERT_TRUE(SmallModel().SaveToFile(path));
    const auto size = std::filesystem::file_size(path);
    TTaloOkDemoer tooLong = SmallModel();
    tooLong.Text.assign(40000, 'a');
    EXPECT_FALSE(tooLong.SaveToFile(path));
    EXPECT_EQ(std::filesystem::file_size(path), size);

    TTaloOkDemoer read;
    Lines lines;
    ASSERT_TRUE(read.LoadFromFile(path, &lines));
    EXPECT_EQ(lines, (Lines{":T", "ab"}));
    EXPECT_FALSE(read.LoadFromFile(Path("missing.Vok"), &lines));
    EXPECT_FALSE(read.LoadFromFile(folder_.string(), &lines));
}

} // namespace
