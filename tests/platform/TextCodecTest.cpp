#include "TextCodec.h"

#include <gtest/gtest.h>

using namespace talo;

TEST(TextCodec, KnownGbkBytes) {
    const struct {
        const char* utf8;
        const char* gbk;
    } cases[] = {
        {"", ""},
        {"abc 123", "abc 123"},
        {"宋体", "\xCB\xCE\xCC\xE5"},
        {"Kavo项目文件", "Kavo\xCF\xEE\xC4\xBF\xCE\xC4\xBC\xFE"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk) << c.utf8;
        EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8) << c.utf8;
    }
}

TEST(TextCodec, CharactersOutsideGbkSurviveARoundTrip) {
    const std::string text = "😀 ÅÄÖ ẞ"; // not in GBK, but in GB18030
    EXPECT_EQ(GbkToUtf8(Utf8ToGbk(text)), text);
}

TEST(TextCodec, DamagedBytesAreReplacedNotDropped) {
    // A lead byte without its trail byte, in the middle and at the end.
    EXPECT_EQ(GbkToUtf8("a\xCB"), "a\xEF\xBF\xBD");
    EXPECT_EQ(GbkToUtf8("\xFF"
                        "b"),
              "\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(Utf8ToGbk("x\xC3"), "x?");
}

TEST(TextCodec, ACharacterGb18030CannotHoldBecomesOneQuestionMark) {
    const struct {
        const char* utf8;
        const char* gbk;
    } cases[] = {
        {"a\xED\xA0\x80z", "a?z"},         // a surrogate half, three bytes
        {"\xF8\x88\x80\x80\x80", "?????"}, // no UTF-8 lead byte: each byte alone
        {"\xE5\xAEz", "?z"},               // a character cut short
        {"\x80\x80", "??"},                // stray continuation bytes
        {"\xF4\x90\x80\x80z", "?z"},       // past U+10FFFF
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk) << c.gbk;
}

TEST(TextCodec, GbkAloneReadsTwoByteUnits) {
    const struct {
        std::string gbk;
        const char* utf8;
    } cases[] = {
        {"a\xD6\xD0z", "a中z"},
        // A four-byte GB18030 character is two units GBK cannot read: two blanks.
        {"\x81\x30\x81\x30", "\u3000\u3000"},
        {"a\xD6", "a\u3000"}, // a lead byte at the end
        {"\xFF\xFFx", "\u3000x"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GbkOnlyToUtf8(c.gbk), c.utf8) << c.utf8;
}

TEST(TextCodec, GbkAloneWritesQuestionMarksForWhatGbkLacks) {
    EXPECT_EQ(Utf8ToGbkOnly("中a"), "\xD6\xD0"
                                    "a");
    EXPECT_EQ(Utf8ToGbkOnly("😀b"), "?b");
    EXPECT_EQ(Utf8ToGbkOnly("x\xC3"), "x?");
    EXPECT_EQ(Utf8ToGbkOnly("ẞ中"), "?\xD6\xD0");
}

TEST(TextCodec, CodePage936KeepsEveryCharacterToOneOrTwoBytes) {
    const struct {
        const char* utf8;
        const char* bytes;
    } cases[] = {
        {"上下\r\nab", "\xC9\xCF\xCF\xC2\r\nab"},
        {"a😀b", "a?b"},       // outside GBK: never a four-byte GB18030 sequence
        {"€上", "?\xC9\xCF"}, // the euro sign's one byte would start a pair
        {"ẞ", "?"},
        {"x\xC3", "x?"}, // damaged UTF-8
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToCodePage936(c.utf8), c.bytes) << c.utf8;
}

TEST(TextCodec, FileBytesKeepNamesThatAreRawGbk) {
    const struct {
        const char* what;
        std::string text, bytes;
    } cases[] = {
        {"UTF-8 text as Utf8ToGbk", "/音乐/歌曲.mp3", Utf8ToGbk("/音乐/歌曲.mp3")},
        {"a raw GBK name kept byte for byte", "/音乐/\xB8\xE8\xC7\xFA.mp3",
         Utf8ToGbk("/音乐/") + "\xB8\xE8\xC7\xFA.mp3"},
        {"a raw GBK folder", "/\xD2\xF4\xC0\xD6/a.mp3", "/\xD2\xF4\xC0\xD6/a.mp3"},
        {"a part neither UTF-8 nor GBK", "/a/\xFF.mp3", "/a/?.mp3"},
        {"ASCII", "C:\\a\\b.jpg", "C:\\a\\b.jpg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextToFileBytes(c.text), c.bytes) << c.what;
        // What the file holds reads back to text whose file bytes are the same again.
        EXPECT_EQ(Utf8ToGbk(GbkToUtf8(c.bytes)), c.bytes) << c.what;
    }
}

TEST(TextCodec, DisplayTextShowsRawGbkNamesDecoded) {
    const struct {
        const char* what;
        std::string bytes, shown;
    } cases[] = {
        {"a raw GBK file name", "/photos/\xB8\xE8\xC7\xFA.jpg", "/photos/歌曲.jpg"},
        {"a raw GBK folder beside UTF-8 ones", "/音乐/\xD2\xF4\xC0\xD6/歌曲.mp3",
         "/音乐/音乐/歌曲.mp3"},
        {"UTF-8 stays as it is", "/音乐/歌曲.mp3", "/音乐/歌曲.mp3"},
        // A UTF-8 name whose bytes are also GB18030 is UTF-8: names of this system are.
        {"UTF-8 that is also GB18030", "\xE6\xAD\x8C.jpg", "歌.jpg"},
        {"neither: left to the widget to replace", "/a/\xFF.jpg", "/a/\xFF.jpg"},
        {"ASCII", "a b/c.jpg", "a b/c.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DisplayText(c.bytes), c.shown) << c.what;
}
