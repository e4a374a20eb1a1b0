/*
 * Tests the binary layout of the exchange and animate preset records. SaveToStream writes
 * fixed-width little-endian integers followed by strings, and LoadFromStream reads the same fields
 * back. The tests check exact bytes, round trips, and how colour counts and default lives are
 * limited. A load that fails on a short stream leaves the record as it was. LoadFromFile is also
 * checked, including a file name given in a different letter case.
 */
#include "TaloPublicRecords.h"
#include "TempFolder.h"
#include "TestBytes.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace TaloPublic;
using ZonFiles::TMemoryStream;

namespace {

using TBytes = std::vector<uint8_t>;

// Texture2 stays empty and Texture4 holds non-ASCII text; Color has its high bit set, so it is
// negative as an int32_t.
TTaloExchangeParameter SampleExchange() {
    TTaloExchangeParameter p;
    p.Family = 7;
    p.Kind = 35;
    p.Pattern = 13;
    p.Variant = 8;
    p.Spread = 1000;
    p.TextureCount = 4;
    p.Columns = 40;
    p.Rows = 30;
    p.Diagonal = 1;
    p.AlphaWipe = 1;
    p.Texture1 = "Texture/Wood/1.jpg";
    p.Texture3 = "b.bmp";
    p.Texture4 = "纹理.bmp";
    p.Color = static_cast<int32_t>(0x80FF0011);
    return p;
}

TTaloAnimatePar SampleAnimate() {
    TTaloAnimatePar p;
    p.DecorationType = 36;
    p.Life = 90000;
    p.Count = 1000;
    p.RandomColor = 1;
    p.RandomTexture = 0x0100; // only the low byte is read as the flag
    // The second colour also has its high bit set, so the signed 32-bit write is exercised.
    const ZonFiles::TColor colors[] = {0x0000FF, 0x80000005};
    p.SetColors(2, colors);
    p.Textures = "a.bmp\r\nb.bmp\r\n";
    p.SetTexture = 1;
    p.DefaultCount = 50;
    p.DefaultLife = 32767;
    return p;
}

} // namespace

TEST(ExchangeParameter, BytesAreTheStoredLayout) {
    TTaloExchangeParameter p = SampleExchange();
    // Cleared so all four texture slots here, including empty ones, are written as strings.
    p.Texture4 = "";
    TMemoryStream out;
    p.SaveToStream(out);
    ASSERT_TRUE(out.ok());

    testbytes::TBytes expected;
    // Family, Kind, Pattern, Variant, Spread and TextureCount fill bytes 0 to 11. Columns and Rows
    // come after Color, not in the order they are set above.
    for (int16_t v : {7, 35, 13, 8, 1000, 4})
        expected.I16(v);
    expected
        .U8(1)                    // Diagonal at 12
        .U8(1)                    // AlphaWipe at 13
        .I32(int32_t(0x80FF0011)) // Color at 14
        .I16(40)                  // Columns at 18
        .I16(30)                  // Rows at 20
        .Str("Texture/Wood/1.jpg")
        .Str("")
        .Str("b.bmp")
        .Str("");
    EXPECT_EQ(out.Bytes(), expected.Bytes());
}

TEST(ExchangeParameter, ReadsBackFieldByField) {
    TTaloExchangeParameter written = SampleExchange(), read;
    TMemoryStream stream;
    written.SaveToStream(stream);
    // Rewinds, since the write left the position at the end.
    stream.Seek(0);
    ASSERT_TRUE(read.LoadFromStream(stream));
    EXPECT_EQ(read, written);
    // The load consumes exactly the bytes written, no more and no fewer.
    EXPECT_EQ(stream.Remaining(), 0);
    TTaloExchangeParameter copy;
    copy.Assign(read);
    EXPECT_EQ(copy, written);
}

TEST(AnimatePar, BytesAreTheStoredLayout) {
    TMemoryStream out;
    SampleAnimate().SaveToStream(out);
    const auto expected = testbytes::TBytes()
                              .I16(36)
                              .I32(90000)
                              .I16(1000)
                              .I16(1)
                              .I16(0x0100)
                              .I16(2)
                              .I32(0x0000FF)
                              .I32(int32_t(0x80000005))
                              .Str("a.bmp\r\nb.bmp\r\n")
                              .U8(1)
                              .I16(50)
                              .I16(32767)
                              .Bytes();
    EXPECT_EQ(out.Bytes(), expected);

    TTaloAnimatePar read;
    TMemoryStream in(out.Bytes());
    ASSERT_TRUE(read.LoadFromStream(in));
    EXPECT_EQ(read, SampleAnimate());
}

TEST(AnimatePar, NoColoursIsACountOfZero) {
    TTaloAnimatePar p = SampleAnimate();
    // A negative count gives an empty list, written as a zero count.
    p.SetColors(-3, nullptr);
    EXPECT_TRUE(p.GetColors().empty());
    TMemoryStream out;
    p.SaveToStream(out);
    EXPECT_EQ(out.Bytes()[12], 0);
    EXPECT_EQ(out.Bytes()[13], 0);
    // The Textures string starts at byte 14, right after the zero count, and its first byte is its
    // length: "a.bmp\r\nb.bmp\r\n" has 14 characters.
    EXPECT_EQ(out.Bytes()[14], 14); // the Textures count follows at once

    // Starts from the two-colour sample, so an empty result shows the load replaced the old
    // colours.
    TTaloAnimatePar read = SampleAnimate();
    TMemoryStream in(out.Bytes());
    ASSERT_TRUE(read.LoadFromStream(in));
    EXPECT_TRUE(read.GetColors().empty());
    EXPECT_EQ(read.Textures, p.Textures);
}

TEST(AnimatePar, NegativeColourCountReadsAsNoColours) {
    testbytes::TBytes bytes;
    bytes.I16(3).I32(5000);
    // Count 10, two zero flags, then a colour count of −4 with no colour data after it.
    for (int16_t v : {10, 0, 0, -4})
        bytes.I16(v);
    bytes.Str("t.bmp\r\n").U8(0).I16(10).I16(2500);
    TTaloAnimatePar read;
    TMemoryStream in(bytes.Bytes());
    ASSERT_TRUE(read.LoadFromStream(in));
    EXPECT_TRUE(read.Colors.empty());
    EXPECT_EQ(read.Textures, "t.bmp\r\n"); // the stream stayed in step
    EXPECT_EQ(read.DefaultLife, 2500);
}

// A default life from 1 to 32767 is kept, larger ones are held at 32767, and zero or negative ones
// take the record's Life.
TEST(AnimatePar, DefaultLifeFitsSixteenBits) {
    const struct {
        int32_t life, defaultLife, readBack;
    } cases[] = {
        {5000, 1500, 1500},    {5000, 32767, 32767},
        {45000, 40000, 32767}, // a 40-second preset life is held to the field
        {5000, 0, 5000},       // no default life: the preset's life
        {5000, -7, 5000},
    };
    for (const auto& c : cases) {
        TTaloAnimatePar p;
        p.Life = c.life;
        p.DefaultLife = c.defaultLife;
        TMemoryStream stream;
        p.SaveToStream(stream);
        stream.Seek(0);
        TTaloAnimatePar read;
        ASSERT_TRUE(read.LoadFromStream(stream));
        EXPECT_EQ(read.DefaultLife, c.readBack) << c.defaultLife;
    }
    // A preset whose life wrapped to a negative value when it was written.
    TMemoryStream old;
    TTaloAnimatePar p;
    p.Life = 40000;
    p.SaveToStream(old);
    TBytes bytes = old.Bytes();
    // The last two bytes hold DefaultLife with the low byte first; 40000 as signed 16 bits is
    // −25536, and the loader still yields 40000.
    bytes[bytes.size() - 2] = static_cast<uint8_t>(40000 & 0xFF);
    bytes[bytes.size() - 1] = static_cast<uint8_t>(40000 >> 8); // reads as -25536
    TMemoryStream in(bytes);
    TTaloAnimatePar read;
    ASSERT_TRUE(read.LoadFromStream(in));
    EXPECT_EQ(read.DefaultLife, 40000);
}

TEST(Records, ShortStreamsLeaveTheRecordUnchanged) {
    TMemoryStream full;
    SampleAnimate().SaveToStream(full);
    // Cut 13 ends inside the colour count. Count, at bytes 6 to 7, is already past, yet it keeps
    // 77, so nothing is stored unless the whole record is read.
    for (size_t cut : {size_t{0}, size_t{13}, size_t{20}, full.Bytes().size() - 1}) {
        TBytes bytes(full.Bytes().begin(), full.Bytes().begin() + static_cast<long>(cut));
        TMemoryStream in(bytes);
        TTaloAnimatePar record;
        record.Count = 77;
        EXPECT_FALSE(record.LoadFromStream(in)) << cut;
        EXPECT_FALSE(in.ok());
        EXPECT_EQ(record.Count, 77) << cut;
    }
    TMemoryStream exchange;
    SampleExchange().SaveToStream(exchange);
    // One byte short of a full exchange record: the load fails and the record stays
    // default-constructed.
    TBytes bytes(exchange.Bytes().begin(), exchange.Bytes().end() - 1);
    TMemoryStream in(bytes);
    TTaloExchangeParameter record;
    EXPECT_FALSE(record.LoadFromStream(in));
    EXPECT_EQ(record, TTaloExchangeParameter{});
}

TEST(Records, LoadFromFile) {
    const testsupport::TTempFolder temp("records");
    const fs::path& folder = temp.Path();
    {
        ZonFiles::TFileStream out((folder / "Heart.Ani").string(),
                                  ZonFiles::TFileStream::TMode::Write);
        SampleAnimate().SaveToStream(out);
        ZonFiles::TFileStream exc((folder / "Wood.Exc").string(),
                                  ZonFiles::TFileStream::TMode::Write);
        SampleExchange().SaveToStream(exc);
    }
    TTaloAnimatePar animate;
    animate.Count = 5;
    // A missing file returns false and leaves Count at 5.
    EXPECT_FALSE(animate.LoadFromFile((folder / "missing.Ani").string()));
    EXPECT_EQ(animate.Count, 5);
    EXPECT_TRUE(animate.LoadFromFile((folder / "heart.ani").string())); // letter case ignored
    EXPECT_EQ(animate, SampleAnimate());
    TTaloExchangeParameter exchange;
    EXPECT_TRUE(exchange.LoadFromFile((folder / "Wood.Exc").string()));
    EXPECT_EQ(exchange, SampleExchange());
}
