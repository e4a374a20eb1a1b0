/*
 * Tests the saved records of text decorations: the style record TTaloTextType, the poem record
 * TTaloPoemData and the creative file header. Expected bytes are assembled field by field with
 * TBytes (StyleBytes mirrors the style layout), compared with the output of SavedBytes, and then
 * read back with LoadFromStream from a TMemoryStream. Optional parts are preceded by a presence
 * byte: on load, a 0 keeps the current style or font but removes a transition. A failed load,
 * whether from a truncated record or a pair count beyond the stream, leaves the object unchanged.
 * Several tests set TaloPublic globals that the code reads at construction or writes while
 * loading.
 */
#include "TaloAnimateText.h"

#include "TaloPublic.h"
#include "TestBytes.h"

#include <gtest/gtest.h>

using namespace TaloAnimate;
using testbytes::SavedBytes;
using testbytes::TBytes;
using ZonFiles::TMemoryStream;

namespace {

const std::string HeiTiGbk = "\xBA\xDA\xCC\xE5"; // "黑体"

// The bytes of a style record as written field by field.
TBytes StyleBytes(const TTaloTextType& s, bool withFont = true) {
    TBytes b;
    b.U8(withFont ? 1 : 0);
    // The saved font name is the GBK bytes held in HeiTiGbk, not Font->Name itself. The name is
    // followed by the colour as int32, the size as int16 and four zero bytes.
    if (withFont) b.Str(HeiTiGbk).I32(s.Font->Color).I16(s.Font->Size).U8(0).U8(0).U8(0).U8(0);
    b.Str(s.FrontBmpFile).I32(s.EdgeColor);
    // The four edges are written in left, right, top, bottom order, followed by FontType, all as
    // int16.
    b.I16(s.EdgeLeft).I16(s.EdgeRight).I16(s.EdgeTop).I16(s.EdgeBottom).I16(s.FontType);
    b.I32(s.FrontColor2).I16(s.State).I16(s.WordSpace).I16(s.LineSpace);
    b.I16(s.WidthSpace).I16(s.HeightSpace);
    return b;
}

TTaloTextType SampleStyle() {
    // Every field differs from its default, so a field skipped by either save or load shows up in
    // the round trip.
    TTaloTextType s;
    s.FrontBmpFile = "f.bmp";
    s.EdgeColor = 0x123456;
    s.SetEdges(1, 2, 3, 4);
    s.FontType = ftPicture;
    s.FrontColor2 = 0xABCDEF;
    s.State = 7;
    s.WordSpace = -3;
    s.LineSpace = 4;
    s.WidthSpace = 11;
    s.HeightSpace = 12;
    return s;
}

} // namespace

TEST(TaloTextType, DefaultsAreTheDocumentedOnes) {
    // The default FrontBmpFile is built from WorkDirectory at construction, so the global must be
    // set first.
    TaloPublic::WorkDirectory = "/prog/";
    TTaloTextType s;
    ASSERT_TRUE(s.Font);
    EXPECT_EQ(s.Font->Name, "黑体");
    EXPECT_EQ(s.Font->Size, 24);
    EXPECT_EQ(s.Font->Color, 255u);
    EXPECT_EQ(s.EdgeColor, 16777215u);
    EXPECT_EQ(s.FrontBmpFile, "/prog/Texture/Stone/Stone1.bmp");
    EXPECT_EQ(s.FrontColor2, 65535u);
    EXPECT_EQ(s.State, 1);
    EXPECT_EQ(s.WidthSpace, 30);
    EXPECT_EQ(s.HeightSpace, 30);
}

TEST(TaloTextType, RecordIsByteExactAndRoundTrips) {
    const TTaloTextType s = SampleStyle();
    EXPECT_EQ(SavedBytes(s), StyleBytes(s).Bytes());
    TMemoryStream in(SavedBytes(s));
    TTaloTextType read;
    ASSERT_TRUE(read.LoadFromStream(in));
    EXPECT_EQ(read, s);
    // The whole record is consumed, so a following record would start at the right byte.
    EXPECT_EQ(in.Remaining(), 0);
}

TEST(TaloTextType, PresenceZeroKeepsTheCurrentFont) {
    TTaloTextType stored = SampleStyle();
    TMemoryStream in(StyleBytes(stored, false).Bytes());
    TTaloTextType read;
    // These values differ from both the defaults and the stored record, so keeping them proves the
    // font was left untouched.
    read.Font->Name = "楷体_GB2312";
    read.Font->Size = 33;
    ASSERT_TRUE(read.LoadFromStream(in));
    EXPECT_EQ(read.Font->Name, "楷体_GB2312");
    EXPECT_EQ(read.Font->Size, 33);
    EXPECT_EQ(read.State, 7);
    EXPECT_EQ(read.EdgeBottom, 4);
}

TEST(TaloTextType, SetEdgesReportsAChange) {
    TTaloTextType s;
    // SetEdges returns true only if at least one of the four edges changed.
    EXPECT_FALSE(s.SetEdges(5, 5, 5, 5));
    EXPECT_TRUE(s.SetEdges(5, 5, 5, 6));
    EXPECT_EQ(s.EdgeBottom, 6);
    EXPECT_EQ(s.EdgeLeft, 5);
}

TEST(TaloTextType, TruncatedRecordChangesNothing) {
    std::vector<uint8_t> bytes = SavedBytes(SampleStyle());
    // Dropping the last byte cuts into the final int16, so the load must fail without assigning
    // anything read before it.
    bytes.resize(bytes.size() - 1);
    TMemoryStream in(bytes);
    TTaloTextType read;
    const TTaloTextType before = read;
    EXPECT_FALSE(read.LoadFromStream(in));
    EXPECT_EQ(read, before);
}

TEST(TaloPoemData, DefaultRecordHasTheDocumentedLength) {
    TaloPublic::WorkDirectory = "";
    TTaloPoemData poem;
    // Clearing both the directory and the bitmap path keeps the style record free of any path
    // text.
    poem.Style->FrontBmpFile = "";
    TMemoryStream style, parameter;
    poem.Style->SaveToStream(style);
    poem.ComeExchange->SaveToStream(parameter);
    // The sum follows the field order written out in the round-trip test below. Both transitions
    // are present by default, so the exchange record is counted twice.
    const size_t expected = 1 + style.Bytes().size() + 2 + 2 + 2 + 6 * 4 + 4 * 2 + 2 + 2 + 1 +
                            parameter.Bytes().size() + 1 + parameter.Bytes().size();
    EXPECT_EQ(SavedBytes(poem).size(), expected);
    EXPECT_EQ(poem.ComeExchange->Family, 6);
    EXPECT_EQ(poem.ComeExchange->Kind, 1);
    EXPECT_EQ(poem.GoExchange->Kind, 2);
    EXPECT_EQ(poem.Speed, 50);
}

TEST(TaloPoemData, RecordIsByteExactAndRoundTrips) {
    TTaloPoemData poem;
    *poem.Style = SampleStyle();
    poem.State = 3;
    poem.WordSpace = 1;
    poem.LineSpace = 2;
    poem.ComeMode = 4;
    poem.GoMode = 5;
    poem.MoveMode = 18;
    poem.Sleep = 700;
    poem.Speed = 9;
    poem.Life = 12345;
    poem.WidthSpace = 40;
    poem.HeightSpace = 41;
    poem.PoemText = "ab\r\ncd";
    poem.Pairs = {{1, -2}, {3, 4}};
    // With GoExchange removed, the record ends with a presence byte of 0 and no exchange bytes.
    poem.GoExchange.reset();

    TMemoryStream exchange;
    poem.ComeExchange->SaveToStream(exchange);
    TBytes b;
    b.U8(1).Raw(StyleBytes(*poem.Style).Bytes()).I16(3).I16(1).I16(2);
    b.I32(4).I32(5).I32(18).I32(700).I32(9).I32(12345).I16(0).I16(0).I16(40).I16(41);
    // The pair count is an int16, and each pair is written as two int32 values.
    b.Str("ab\r\ncd").I16(2).I32(1).I32(-2).I32(3).I32(4);
    b.U8(1).Raw(exchange.Bytes()).U8(0);
    EXPECT_EQ(SavedBytes(poem), b.Bytes());

    TMemoryStream in(b.Bytes());
    TTaloPoemData read;
    ASSERT_TRUE(read.LoadFromStream(in));
    EXPECT_EQ(read, poem);
    EXPECT_FALSE(read.GoExchange); // presence 0 removed it
    // Saving what was read gives the same bytes again, so load and save are symmetric.
    EXPECT_EQ(SavedBytes(read), b.Bytes());
}

TEST(TaloPoemData, StylePresenceZeroKeepsTheStyleAndNoPairsAreRead) {
    TTaloPoemData stored;
    stored.Style.reset();
    // Cleared pairs save a count of 0, and reading that count empties the target's pairs rather
    // than keeping {9, 9}.
    stored.Pairs.clear();
    TTaloPoemData read;
    read.Style->State = 8;
    read.Pairs = {{9, 9}};
    TMemoryStream in(SavedBytes(stored));
    ASSERT_TRUE(read.LoadFromStream(in));
    ASSERT_TRUE(read.Style);
    EXPECT_EQ(read.Style->State, 8);
    EXPECT_TRUE(read.Pairs.empty());
}

namespace {

// A poem record without style and transitions whose pair count, no pairs following, is
// `low` and `high` in its two bytes.
std::vector<uint8_t> BareRecordAnnouncingPairs(uint8_t low, uint8_t high) {
    TTaloPoemData stored;
    stored.Style.reset();
    stored.ComeExchange.reset();
    stored.GoExchange.reset();
    std::vector<uint8_t> bytes = SavedBytes(stored);
    // the pair count sits before the two presence bytes at the end
    bytes[bytes.size() - 4] = low;
    bytes[bytes.size() - 3] = high;
    return bytes;
}

} // namespace

TEST(TaloPoemData, NegativePairCountReadsNoEntries) {
    // A count of 0xFFFF reads as −1 in int16. A negative count is treated as no pairs, and the old
    // pairs are still cleared.
    TMemoryStream in(BareRecordAnnouncingPairs(0xFF, 0xFF));
    TTaloPoemData read;
    read.Pairs = {{1, 1}};
    ASSERT_TRUE(read.LoadFromStream(in));
    EXPECT_TRUE(read.Pairs.empty());
}

TEST(TaloPoemData, PairCountBeyondTheStreamIsRefusedBeforeReading) {
    // The count is checked against the bytes remaining before any pair is read, so the load fails
    // without touching PoemText.
    TMemoryStream in(BareRecordAnnouncingPairs(0xFF, 0x7F)); // 32767 pairs, none there
    TTaloPoemData read;
    read.PoemText = "kept";
    EXPECT_FALSE(read.LoadFromStream(in));
    EXPECT_EQ(read.PoemText, "kept");
}

TEST(TaloPoemData, AssignCopiesTransitionsOnlyWhereBothHaveOne) {
    TTaloPoemData source;
    source.PoemText = "x";
    source.ComeExchange->Kind = 9;
    source.GoExchange.reset();
    source.Pairs = {{1, 2}};
    TTaloPoemData target;
    target.ComeExchange.reset();
    // Plain fields and pairs are copied. The target's missing ComeExchange stays missing, and the
    // source's missing GoExchange leaves the target's default (Kind 2) in place.
    target.Assign(source);
    EXPECT_EQ(target.PoemText, "x");
    EXPECT_FALSE(target.ComeExchange);
    ASSERT_TRUE(target.GoExchange);
    EXPECT_EQ(target.GoExchange->Kind, 2);
    EXPECT_EQ(target.Pairs, source.Pairs);
}

TEST(CreativeHeader, WritesFiveStringsAndReadsIntoTheLoaderState) {
    TaloPublic::WorkDirectory = "/prog/";
    TMemoryStream out;
    WriteCreativeHeader(out, "/presets/a.Fni");
    TMemoryStream notice;
    ZonFiles::WriteString(notice, CreativeNotice);
    TBytes b;
    // The header is five strings: the version tag, CreativeNotice, the WorkDirectory at save time,
    // the path given, and an empty reserved string.
    b.Str("Version4.0E").Raw(notice.Bytes()).Str("/prog/").Str("/presets/a.Fni").Str("");
    EXPECT_EQ(out.Bytes(), b.Bytes());

    TaloPublic::FileVersion = "";
    TMemoryStream in(out.Bytes());
    ASSERT_TRUE(ReadCreativeHeader(in, "/moved/a.Fni"));
    EXPECT_EQ(TaloPublic::FileVersion, "Version4.0E");
    EXPECT_EQ(TaloPublic::SavedWorkDirectory, "/prog/");
    EXPECT_EQ(TaloPublic::SavedFilePath, "/presets/a.Fni");
    // LoadedFilePath takes the path passed to ReadCreativeHeader, not the path saved in the
    // header.
    EXPECT_EQ(TaloPublic::LoadedFilePath, "/moved/a.Fni");
    EXPECT_EQ(TaloPublic::CreativeReserved, "");
}

TEST(CreativeHeader, TruncatedHeaderLeavesTheLoaderState) {
    TMemoryStream out;
    WriteCreativeHeader(out, "/p/a.Fni");
    std::vector<uint8_t> bytes = out.Bytes();
    // Cutting 3 bytes breaks the last string, so the read fails before any global is assigned.
    bytes.resize(bytes.size() - 3);
    TaloPublic::LoadedFilePath = "before";
    TMemoryStream in(bytes);
    EXPECT_FALSE(ReadCreativeHeader(in, "after"));
    EXPECT_EQ(TaloPublic::LoadedFilePath, "before");
}
