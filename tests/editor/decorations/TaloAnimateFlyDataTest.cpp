/*
 * Checks how TTaloFlyBmpData writes and reads its stream record. Sample fills most fields with
 * distinct values, and RecordBytes lays out the same record field by field through TBytes. Each
 * test can then compare saved bytes exactly, or feed LoadFromStream a record with chosen
 * version-dependent fields.
 */
#include "TaloAnimateFlyData.h"

#include "TaloPublic.h"
#include "TestBytes.h"

#include <gtest/gtest.h>

using namespace TaloAnimate;
using testbytes::TBytes;
using ZonFiles::TMemoryStream;

namespace {

TTaloFlyBmpData Sample() {
    TTaloFlyBmpData d;
    d.FlyFile = "/nowhere/fly.jpg";
    // The high bit is set, so RecordBytes writes this value as a negative int32, and the round
    // trip shows the reader restores it.
    d.VideoLength = 0x80000001u;
    d.VideoIn = 100;
    d.VideoOut = 900;
    d.KeyTolerance = 7;
    d.KeyColor = 0x112233;
    d.ComeExcFile = "c";
    d.GoExcFile = "g";
    d.ComeExchange.Family = 1;
    d.GoExchange.Kind = 3;
    d.ComeEnabled = 1;
    d.ComeTime = 500;
    d.GoTime = 600;
    d.HoldTime = 700;
    d.PlayOffset = 800;
    FlyKeyFrame first;
    FlyKeyFrame second;
    second.PosX = 1.5f;
    second.Roll = -0.25f;
    second.KeyTime = 4000;
    d.KeyFrames = {first, second};
    return d;
}

// The record with the fields 5 and 6 given by `versionFields`.
TBytes RecordBytes(const TTaloFlyBmpData& d, const TBytes& versionFields) {
    // The exchange records are written by their own SaveToStream and spliced in as raw bytes, so
    // this layout does not depend on their format.
    TMemoryStream come, go;
    d.ComeExchange.SaveToStream(come);
    d.GoExchange.SaveToStream(go);
    TBytes b;
    b.Str(d.FlyFile).I32(static_cast<int32_t>(d.VideoLength)).I32(d.VideoIn).I32(d.VideoOut);
    b.Raw(versionFields.Bytes());
    b.Str(d.ComeExcFile).Str(d.GoExcFile).Raw(come.Bytes()).Raw(go.Bytes());
    b.U8(d.ComeEnabled).U8(d.GoEnabled).I32(d.ComeTime).I32(d.GoTime).I32(d.HoldTime);
    b.I32(d.PlayOffset).I16(static_cast<int16_t>(d.KeyFrames.size()));
    for (const FlyKeyFrame& k : d.KeyFrames)
        b.F32(k.PosX)
            .F32(k.PosY)
            .F32(k.PosZ)
            .F32(k.Pitch)
            .F32(k.Yaw)
            .F32(k.Roll)
            .F32(k.ScaleX)
            .F32(k.ScaleY)
            .F32(k.ScaleZ)
            .I32(static_cast<int32_t>(k.KeyTime));
    return b;
}

} // namespace

TEST(TaloFlyBmpData, DefaultsAndKeyFrameDefaults) {
    const TTaloFlyBmpData d;
    EXPECT_EQ(d.ComeTime, 5000);
    EXPECT_EQ(d.GoTime, 5000);
    EXPECT_TRUE(d.KeyFrames.empty());
    EXPECT_EQ(d.KeyFrameSpan(), 0);
    const FlyKeyFrame k;
    EXPECT_EQ(k.PosZ, 100);
    EXPECT_EQ(k.ScaleX, 2);
    EXPECT_EQ(k.ScaleY, 2);
    EXPECT_EQ(k.ScaleZ, 1);
}

TEST(TaloFlyBmpData, RecordIsByteExactAndRoundTrips) {
    const TTaloFlyBmpData d = Sample();
    TMemoryStream out;
    d.SaveToStream(out);
    // The current writer emits fields 5 and 6 as a 16-bit tolerance followed by a 32-bit colour.
    EXPECT_EQ(out.Bytes(), RecordBytes(d, TBytes().I16(7).I32(0x112233)).Bytes());

    TMemoryStream in(out.Bytes());
    TTaloFlyBmpData read;
    ASSERT_TRUE(read.LoadFromStream(in, "Version4.0E"));
    EXPECT_EQ(read, d);
    EXPECT_EQ(read.KeyFrameSpan(), 4000);
    EXPECT_EQ(in.Remaining(), 0);
}

TEST(TaloFlyBmpData, ColourKeyFieldsDependOnTheFileVersion) {
    const TTaloFlyBmpData d = Sample();
    // For Version4.0 a single byte takes the place of both fields: 1 reads as tolerance 3, 0 reads
    // as tolerance 0, and the colour becomes 0 either way.
    const struct {
        const char* version;
        TBytes fields;
        int16_t tolerance;
        int32_t color;
    } cases[] = {
        {"Version4.0E", TBytes().I16(9).I32(0x445566), 9, 0x445566},
        {"Version4.0", TBytes().U8(1), 3, 0},
        {"Version4.0", TBytes().U8(0), 0, 0},
        {"Version3.0", TBytes(), 7, 0x112233}, // nothing there: the present values stay
    };
    for (const auto& c : cases) {
        TMemoryStream in(RecordBytes(d, c.fields).Bytes());
        // Reading into a filled Sample lets the Version3.0 case show that fields absent from the
        // record keep their prior values.
        TTaloFlyBmpData read = Sample();
        ASSERT_TRUE(read.LoadFromStream(in, c.version)) << c.version;
        EXPECT_EQ(read.KeyTolerance, c.tolerance) << c.version;
        EXPECT_EQ(read.KeyColor, c.color) << c.version;
        EXPECT_EQ(read.KeyFrames, d.KeyFrames) << c.version;
        EXPECT_EQ(in.Remaining(), 0) << c.version;
    }
}

TEST(TaloFlyBmpData, ReaderFollowsTheGlobalFileVersion) {
    // The two-argument load reads this global, so it is set before reading and restored to
    // CurrentVersion afterwards.
    TaloPublic::FileVersion = "Version4.0";
    TMemoryStream in(RecordBytes(Sample(), TBytes().U8(1)).Bytes());
    TTaloFlyBmpData read;
    ASSERT_TRUE(read.LoadFromStream(in));
    EXPECT_EQ(read.KeyTolerance, 3);
    TaloPublic::FileVersion = TaloPublic::CurrentVersion;
}

TEST(TaloFlyBmpData, NonPositiveKeyCountLeavesAnEmptyList) {
    TTaloFlyBmpData d = Sample();
    d.KeyFrames.clear();
    TBytes b = RecordBytes(d, TBytes().I16(0).I32(0));
    std::vector<uint8_t> bytes = b.Bytes();
    // With the key frames cleared, the 16-bit count is the record's last field, so these two bytes
    // are the count.
    bytes[bytes.size() - 2] = 0xFE; // count -2
    bytes[bytes.size() - 1] = 0xFF;
    TMemoryStream in(bytes);
    TTaloFlyBmpData read = Sample();
    ASSERT_TRUE(read.LoadFromStream(in, "Version4.0E"));
    EXPECT_TRUE(read.KeyFrames.empty());
}

TEST(TaloFlyBmpData, TruncatedKeyFramesChangeNothing) {
    TMemoryStream out;
    Sample().SaveToStream(out);
    std::vector<uint8_t> bytes = out.Bytes();
    // Dropping one byte cuts the last key frame's time short, so the load fails and every field
    // stays at its default.
    bytes.resize(bytes.size() - 1);
    TMemoryStream in(bytes);
    TTaloFlyBmpData read;
    EXPECT_FALSE(read.LoadFromStream(in, "Version4.0E"));
    EXPECT_EQ(read, TTaloFlyBmpData());
}
