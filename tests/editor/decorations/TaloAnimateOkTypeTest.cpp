/*
 * Tests the karaoke style set TTaloOkType in three ways: the values it starts with, the record it
 * writes to a stream and reads back, and how it loads from the OkFont file. The record holds a
 * presence byte for each style slot, followed by that style's own saved bytes when the byte is 1.
 * On loading, a slot whose presence byte is 0 is left as it was. A default-constructed object
 * reads TaloPublic::OkFontFile, so the last test points that global into a temporary folder before
 * writing, damaging or removing the file.
 */
#include "TaloAnimateOkType.h"

#include "TaloPublic.h"
#include "TestPictures.h"

#include <gtest/gtest.h>

using namespace TaloAnimate;
using ZonFiles::TMemoryStream;

TEST(TaloOkType, BuiltInStylesAreTheKaraokeDefaults) {
    // BuiltIn takes the built-in values, not the OkFont file that a default construction reads, so
    // no earlier test's saved file affects these rows.
    const TTaloOkType ok(TTaloOkType::TSource::BuiltIn);
    const struct {
        int index;
        int size;
        uint32_t color;
        int wordSpace, widthSpace, heightSpace;
    } cases[] = {
        {okTitle, 48, 255, 0, 0, 115},       {okSpeaker, 20, 65535, 0, 30, 30},
        {okUpper, 20, 16711680, -7, 30, 67}, {okLower, 20, 65280, -7, 30, 30},
        {okUpperSung, 20, 255, 0, 30, 30},   {okLowerSung, 20, 255, 0, 30, 30},
    };
    // Every expectation streams the row's index, so a failure names the style slot it came from.
    for (const auto& c : cases) {
        const TTaloTextType& s = *ok.Styles[c.index];
        EXPECT_EQ(s.Font->Size, c.size) << c.index;
        EXPECT_EQ(s.Font->Color, c.color) << c.index;
        EXPECT_EQ(s.WordSpace, c.wordSpace) << c.index;
        EXPECT_EQ(s.WidthSpace, c.widthSpace) << c.index;
        EXPECT_EQ(s.HeightSpace, c.heightSpace) << c.index;
        EXPECT_EQ(s.State, 1) << c.index;
    }
}

TEST(TaloOkType, RecordIsSixPresenceBytesWithStylesAndRoundTrips) {
    TTaloOkType ok(TTaloOkType::TSource::BuiltIn);
    ok.Styles[okLower]->WordSpace = 3;
    // An empty slot in the middle makes the record carry a presence byte of 0 with no style bytes
    // after it.
    ok.Styles[okSpeaker].reset();
    TMemoryStream out;
    ok.SaveToStream(out);

    // The expected bytes come from each style's own SaveToStream, so this fixes the container
    // layout without fixing the style format.
    std::vector<uint8_t> expected;
    for (const auto& style : ok.Styles) {
        expected.push_back(style ? 1 : 0);
        if (!style) continue;
        TMemoryStream one;
        style->SaveToStream(one);
        expected.insert(expected.end(), one.Bytes().begin(), one.Bytes().end());
    }
    EXPECT_EQ(out.Bytes(), expected);

    TTaloOkType read(TTaloOkType::TSource::BuiltIn);
    // A marker value that only survives if the absent slot is skipped rather than reset or
    // cleared.
    read.Styles[okSpeaker]->HeightSpace = 99;
    TMemoryStream in(out.Bytes());
    ASSERT_TRUE(read.LoadFromStream(in));
    EXPECT_EQ(read.Styles[okLower]->WordSpace, 3);
    ASSERT_TRUE(read.Styles[okSpeaker]); // presence 0 leaves the style as it was
    EXPECT_EQ(read.Styles[okSpeaker]->HeightSpace, 99);
}

TEST(TaloOkType, NewStylesReadOkFontAndIgnoreADamagedOne) {
    testpictures::TTempFolder folder;
    TaloPublic::OkFontFile = folder / "OkFont.old";
    TTaloOkType custom(TTaloOkType::TSource::BuiltIn);
    custom.Styles[okTitle]->Font->Size = 60;
    ASSERT_TRUE(custom.SaveOkFont());
    // The default constructor reads the file just saved, which the title size of 60 shows.
    EXPECT_EQ(TTaloOkType().Styles[okTitle]->Font->Size, 60);

    {
        ZonFiles::TFileStream damaged(TaloPublic::OkFontFile, ZonFiles::TFileStream::TMode::Write);
        // A presence byte followed by too few bytes for a whole style; the equality below shows
        // the whole file is then ignored, not partly applied.
        const uint8_t bytes[] = {1, 5, 0};
        damaged.Write(bytes, sizeof bytes);
    }
    EXPECT_EQ(TTaloOkType(), TTaloOkType(TTaloOkType::TSource::BuiltIn));
    TaloPublic::OkFontFile = folder / "missing.old";
    EXPECT_EQ(TTaloOkType(), TTaloOkType(TTaloOkType::TSource::BuiltIn));
}
