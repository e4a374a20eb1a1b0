/*
 * Tests the binary format helpers and the safe file writer. Values are written little-endian, and
 * strings as a 16-bit count followed by GBK bytes. A failed read or a refused write leaves the
 * stream not ok. TSafeFileWriter writes to a temporary file beside the target and replaces the
 * target only on a successful Commit. The on-disk tests check that an uncommitted, killed or
 * full-disk save keeps the old file and leaves no stray file.
 */
#include "ZonFiles.h"
#include "FullDisk.h"
#include "TempFolder.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace ZonFiles;

namespace {

// Builds a byte vector from small int literals, taking each as one byte.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    return std::vector<uint8_t>(values.begin(), values.end());
}

// Reads the whole file as raw bytes for an exact comparison.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(ZonFiles, StringsAreCountedGbkBytes) {
    const struct { const char* text; std::vector<uint8_t> bytes; } cases[] = {
        {"", Bytes({0x00, 0x00})},
        {"ab", Bytes({0x02, 0x00, 'a', 'b'})},
        {"宋体", Bytes({0x04, 0x00, 0xCB, 0xCE, 0xCC, 0xE5})},
    };
    for (const auto& c : cases) {
        TMemoryStream out;
        // WriteString returns the count of text bytes without the 2-byte prefix; the two-character
        // Chinese name takes four bytes.
        EXPECT_EQ(WriteString(out, c.text), static_cast<int>(c.bytes.size()) - 2);
        EXPECT_EQ(out.Bytes(), c.bytes) << c.text;
        TMemoryStream in(c.bytes);
        EXPECT_EQ(ReadString(in), c.text);
        // Reading consumes exactly the prefix and the text.
        EXPECT_TRUE(in.ok());
        EXPECT_EQ(in.Remaining(), 0);
    }
}

TEST(ZonFiles, NegativeCountGivesEmptyStringAndConsumesOnlyTheCount) {
    // 0xFF 0xFF is −1 as a signed 16-bit count: the string is empty and the three bytes after the
    // count stay unread.
    TMemoryStream in(Bytes({0xFF, 0xFF, 'a', 'b', 'c'}));
    EXPECT_EQ(ReadString(in), "");
    EXPECT_EQ(in.Position(), 2);
}

TEST(ZonFiles, ShortReadInAStringGivesEmptyAndFailsTheStream) {
    // The count says 5, but only two bytes follow it.
    TMemoryStream in(Bytes({0x05, 0x00, 'a', 'b'}));
    EXPECT_EQ(ReadString(in), "");
    EXPECT_EQ(in.Position(), 4); // the bytes read stay consumed
    EXPECT_FALSE(in.ok());
}

TEST(ZonFiles, LongestStringRoundTrips) {
    std::string text(MaxStringBytes, 'x');
    TMemoryStream out;
    // 32767 is the largest count a signed 16-bit prefix holds, and MaxStringBytes one-byte
    // characters reach it exactly.
    EXPECT_EQ(WriteString(out, text), 32767);
    EXPECT_TRUE(out.ok());
    TMemoryStream in(out.Bytes());
    EXPECT_EQ(ReadString(in), text);
}

TEST(ZonFiles, TooLongStringIsRefusedNotWrittenOutOfStep) {
    // Over the limit in GBK bytes (16384 two-byte characters = 32768 bytes), and far over it.
    std::string chinese;
    for (int i = 0; i < 16384; ++i) chinese += "字";
    for (const std::string& text : {chinese, std::string(70000, 'y')}) {
        TMemoryStream out;
        WriteInteger(out, 7);
        // WriteString returns −1 and fails the stream instead of writing a count that no longer
        // matches the text; the integer written first stays intact.
        EXPECT_EQ(WriteString(out, text), -1);
        EXPECT_FALSE(out.ok());
        EXPECT_EQ(out.Size(), 4); // nothing of the string was written
    }
}

TEST(ZonFiles, FontRecordBytes) {
    // Byte layout: the name string, the colour as 4 bytes (0x0000FF gives FF 00 00 00), the size
    // 12 as 2 bytes, then the four flags at one byte each.
    TFontRecord font{"宋体", 0x0000FF, 12, true, false, true, false};
    TMemoryStream out;
    WriteFont(out, font);
    EXPECT_EQ(out.Bytes(), Bytes({0x04, 0x00, 0xCB, 0xCE, 0xCC, 0xE5, 0xFF, 0x00, 0x00, 0x00,
                                  0x0C, 0x00, 0x01, 0x00, 0x01, 0x00}));
    TMemoryStream in(out.Bytes());
    EXPECT_EQ(ReadFont(in), font);
    EXPECT_TRUE(in.ok());
}

TEST(ZonFiles, IntegersAndRectanglesAreLittleEndian) {
    TMemoryStream out;
    // WriteInteger returns the value it wrote.
    EXPECT_EQ(WriteInteger(out, -2), -2);
    EXPECT_TRUE(WriteRect(out, {1, 2, 800, -600}));
    WriteInt16(out, 0x1234);
    WriteInt64(out, 0x0102030405060708LL);
    WriteFloat(out, 1.0f);
    // −2 is FE FF FF FF; 800 is 0x320, stored as 20 03 00 00; −600 is A8 FD FF FF; the float 1.0
    // is its IEEE single-precision bytes 00 00 80 3F.
    EXPECT_EQ(out.Bytes(),
              Bytes({0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 2, 0, 0, 0, 0x20, 0x03, 0, 0, 0xA8, 0xFD,
                     0xFF, 0xFF, 0x34, 0x12, 8, 7, 6, 5, 4, 3, 2, 1, 0x00, 0x00, 0x80, 0x3F}));
    TMemoryStream in(out.Bytes());
    EXPECT_EQ(ReadInteger(in), -2);
    TRect rect;
    ReadRect(in, rect);
    EXPECT_EQ(rect, (TRect{1, 2, 800, -600}));
    EXPECT_EQ(ReadInt16(in), 0x1234);
    EXPECT_EQ(ReadInt64(in), 0x0102030405060708LL);
    EXPECT_EQ(ReadFloat(in), 1.0f);
    EXPECT_TRUE(in.ok());
    // A read past the end gives 0 and fails the stream.
    EXPECT_EQ(ReadInteger(in), 0); // past the end
    EXPECT_FALSE(in.ok());
}

TEST(ZonFiles, AddBackslashAndUpperExt) {
    const struct { const char* in; const char* out; } slashes[] = {
        {"", ""}, {"/a/b", "/a/b/"}, {"/a/b/", "/a/b/"}, {"D:\\x\\", "D:\\x\\"}};
    // An empty path stays empty, and '/' is appended only when no separator ends the path; a
    // trailing '\' counts as one.
    for (const auto& c : slashes) EXPECT_EQ(AddBackslash(c.in), c.out) << c.in;
    const struct { const char* in; const char* out; } exts[] = {
        {"a.jpg", ".JPG"}, {"/x/b.Mp3", ".MP3"}, {"/x.y/b", ""}, {"c", ""}, {"D:\\p.kv4", ".KV4"}};
    // The dot and the extension come back in upper case. A dot inside a folder name, as in /x.y/b,
    // gives no extension.
    for (const auto& c : exts) EXPECT_EQ(UpperExt(c.in), c.out) << c.in;
}

class ZonFilesOnDisk : public ::testing::Test {
protected:
    testsupport::TTempFolder temp{"files"};
    // root is declared after temp because it is initialised from temp.
    const fs::path root = temp.Path();
};

TEST_F(ZonFilesOnDisk, FileSizeOfPathOrMask) {
    std::ofstream(root / "b.Exc") << "12345";
    std::ofstream(root / "a.exc") << "123";
    // Names match without letter case. A mask gives the size of the first match in name order,
    // a.exc (3 bytes) before b.Exc; no match, a missing file or a missing folder gives 0.
    EXPECT_EQ(FileSizeOf((root / "b.Exc").string()), 5);
    EXPECT_EQ(FileSizeOf((root / "B.EXC").string()), 5);
    EXPECT_EQ(FileSizeOf((root / "*.EXC").string()), 3); // first in name order
    EXPECT_EQ(FileSizeOf((root / "none.*").string()), 0);
    EXPECT_EQ(FileSizeOf((root / "missing.exc").string()), 0);
    EXPECT_EQ(FileSizeOf((root / "nofolder" / "*.exc").string()), 0);
}

// A scratch file is put in place as a kept one is, only without the flush to the disk.
TEST_F(ZonFilesOnDisk, SafeWriterReplacesOnlyOnCommit) {
    // Both kinds reuse the same target, which is rewritten to "good" at the start of each pass.
    for (const TSaveKind kind : {TSaveKind::Kept, TSaveKind::Scratch}) {
        SCOPED_TRACE(kind == TSaveKind::Kept ? "kept" : "scratch");
        fs::path target = root / "p.kv4";
        std::ofstream(target) << "good";
        {
            TSafeFileWriter writer(target.string(), kind);
            WriteString(writer, "new");
            // No commit: the old file stays and no temporary file is left behind.
        }
        EXPECT_EQ(ReadAll(target), "good");
        {
            TSafeFileWriter writer(target.string(), kind);
            WriteString(writer, std::string(40000, 'z'));
            // 40000 bytes is over the 32767-byte string limit.
            EXPECT_FALSE(writer.Commit()); // a refused string fails the whole save
        }
        EXPECT_EQ(ReadAll(target), "good");
        {
            TSafeFileWriter writer(target.string(), kind);
            WriteString(writer, "new");
            EXPECT_TRUE(writer.Commit());
        }
        // The committed file holds the count 3, low byte first, then the text.
        EXPECT_EQ(ReadAll(target), std::string("\x03\x00new", 5));
        // Only the target is left, so the writer removed its temporary after both the dropped save
        // and the committed one.
        EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
    }
}

TEST_F(ZonFilesOnDisk, AKilledSavesTemporaryGoesAtTheNextGoodSave) {
    const fs::path target = root / "p.kv4";
    std::ofstream(target) << "good";
    // A file whose name begins with the target's name and that no save may remove.
    std::ofstream(root / "p.kv4.backup") << "the user's own";
    // The child writes about 100 KB (500 strings of 2 + 200 bytes) and kills itself before Commit,
    // so its temporary stays on disk.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TSafeFileWriter writer(target.string());
        for (int i = 0; i < 500; ++i)
            WriteString(writer, std::string(200, 'k'));
        ::kill(::getpid(), SIGKILL); // killed mid-save: no destructor runs
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadAll(target), "good");
    // Three entries: the old target, the user's file and the killed save's temporary.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 3);
    {
        TSafeFileWriter writer(target.string());
        WriteString(writer, "new");
        EXPECT_TRUE(writer.Commit());
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(root))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    // The next committed save removes the leftover temporary but keeps p.kv4.backup, even though
    // that name also begins with the target's.
    EXPECT_EQ(left, (std::vector<std::string>{"p.kv4", "p.kv4.backup"}));
}

TEST_F(ZonFilesOnDisk, SafeWriterOntoAFullDiskKeepsTheOldFile) {
    for (const TSaveKind kind : {TSaveKind::Kept, TSaveKind::Scratch}) {
        SCOPED_TRACE(kind == TSaveKind::Kept ? "kept" : "scratch");
        const fs::path target = root / "p.kv4";
        std::ofstream(target) << "good";
        {
            testsupport::TFullDisk full(1000);
            // The writer is declared after full, so it is destroyed first, while the disk is still
            // full, and its temporary must still be gone afterwards.
            TSafeFileWriter writer(target.string(), kind);
            for (int i = 0; i < 100; ++i)
                WriteString(writer, std::string(200, 'f'));
            EXPECT_FALSE(writer.Commit());
        }
        EXPECT_EQ(ReadAll(target), "good");
        EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
    }
}

TEST_F(ZonFilesOnDisk, SafeWriterIntoMissingFolderFails) {
    TSafeFileWriter writer((root / "no" / "p.kv4").string());
    // A writer whose folder does not exist is not ok from construction, and Commit refuses.
    EXPECT_FALSE(writer.ok());
    EXPECT_FALSE(writer.Commit());
}

TEST_F(ZonFilesOnDisk, ReaderOfMissingFileIsNotOk) {
    TStreamReader in((root / "missing").string());
    EXPECT_FALSE(in.ok());
    // ReadString on a reader that never opened returns an empty string.
    EXPECT_EQ(ReadString(in), "");
}
