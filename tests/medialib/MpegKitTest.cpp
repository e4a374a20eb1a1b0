// The MPEG settings: stored values to encoder and multiplexer settings, by frame size.
#include "MpegKit.h"

#include <gtest/gtest.h>

using namespace TaloHelp;

TEST(MpegKit, PlanBySizeAndStoredValues) {
    TKitValues stored;
    stored.BitRate = 1150000;
    stored.GopSize = 25;
    stored.IPDistance = 3;
    stored.MinQ = 11;
    stored.Mpeg = 1;
    stored.AudioBitRate = 224000;
    const struct {
        int width, height, rate;
        TKitValues values;
        const char *encoder, *muxer;
        int64_t bitRate, minRate;
        int gop, bFrames, qMin, packet, rateNum, rateDen;
    } cases[] = {
        // Nothing stored: the values the editor writes by default for the size.
        {352, 288, 25, {}, "mpeg1video", "vcd", 1150000, 1150000, 13, 2, 6, 2324, 25, 1},
        {720, 576, 25, {}, "mpeg2video", "dvd", 5000000, 5000000, 13, 2, 6, 2048, 25, 1},
        {480, 480, 29, {}, "mpeg2video", "svcd", 2500000, 2500000, 13, 2, 6, 2324, 30000, 1001},
        {720, 480, 23, {}, "mpeg2video", "dvd", 5000000, 5000000, 13, 2, 6, 2048, 24000, 1001},
        {640, 480, 30, {}, "mpeg1video", "mpeg", 1150000, 1150000, 13, 2, 6, 0, 30, 1},
        // NTSC discs take 30000/1001 frames a second, never 30.
        {720, 480, 30, {}, "mpeg2video", "dvd", 5000000, 5000000, 13, 2, 6, 2048, 30000, 1001},
        {480, 480, 30, {}, "mpeg2video", "svcd", 2500000, 2500000, 13, 2, 6, 2324, 30000, 1001},
        // Stored values; a disc's group of pictures is held to its limit (15 at 25 a second,
        // 18 at the NTSC rates) and ends on a whole run of B pictures.
        {640, 480, 25, stored, "mpeg1video", "mpeg", 1150000, 1150000, 25, 2, 11, 0, 25, 1},
        {352, 288, 25, stored, "mpeg1video", "vcd", 1150000, 1150000, 13, 2, 11, 2324, 25, 1},
        {352, 240, 29, stored, "mpeg1video", "vcd", 1150000, 1150000, 16, 2, 11, 2324, 30000, 1001},
        {352, 240, 30, stored, "mpeg1video", "vcd", 1150000, 1150000, 16, 2, 11, 2324, 30000, 1001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "@" +
                     std::to_string(c.rate));
        const auto plan = PlanMpegMovie(c.values, "out.mpg", c.width, c.height, c.rate);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->Muxer, c.muxer);
        EXPECT_EQ(plan->PacketSize, c.packet);
        EXPECT_EQ(plan->Video.Encoder, c.encoder);
        EXPECT_EQ(plan->Video.BitRate, c.bitRate);
        EXPECT_EQ(plan->Video.MaxRate, c.bitRate);
        EXPECT_EQ(plan->Video.MinRate, c.minRate);
        EXPECT_EQ(plan->Video.GopSize, c.gop);
        EXPECT_EQ(plan->Video.BFrames, c.bFrames);
        EXPECT_EQ(plan->Video.QMin, c.qMin);
        EXPECT_EQ(plan->Video.Rate.Num, c.rateNum);
        EXPECT_EQ(plan->Video.Rate.Den, c.rateDen);
        EXPECT_EQ(plan->Audio.Encoder, "mp2");
        EXPECT_EQ(plan->Audio.BitRate, 224000);
    }
}

TEST(MpegKit, StoredMinimumQuantiserZeroLeavesTheEncodersOwn) {
    TKitValues values;
    values.MinQ = 0;
    EXPECT_EQ(PlanMpegMovie(values, "a.mpg", 352, 288, 25)->Video.QMin, 0);
    values.MinQ = 40;
    EXPECT_EQ(PlanMpegMovie(values, "a.mpg", 352, 288, 25)->Video.QMin, 31);
}

TEST(MpegKit, OnlyMpegFrameRates) {
    for (int rate : {0, -5, 1, 15, 17, 29 * 2, 100})
        EXPECT_FALSE(PlanMpegMovie({}, "a.mpg", 352, 288, rate)) << rate;
    for (int rate : {23, 24, 25, 29, 30, 50, 60})
        EXPECT_TRUE(PlanMpegMovie({}, "a.mpg", 352, 288, rate)) << rate;
}

// Disc streams keep to their standard's peak rate and buffer; a constant rate's buffer is held
// to what a picture's 16-bit delay can tell at that rate (in whole 16 kbit units).
TEST(MpegKit, DiscRatesAndBuffers) {
    constexpr int kUnit = 16384;
    const struct {
        const char* what;
        int width, height;
        uint32_t storedRate, vbr, mpeg; // 0: not stored
        int64_t bitRate, maxRate, minRate;
        int bufferBits;
    } cases[] = {
        {"VCD", 352, 288, 0, 0, 0, 1150000, 1150000, 1150000, 20 * kUnit},
        {"VCD asked for more", 352, 240, 2000000, 0, 0, 1150000, 1150000, 1150000, 20 * kUnit},
        {"VCD is never variable", 352, 288, 0, 1, 0, 1150000, 1150000, 1150000, 20 * kUnit},
        // 224 kbyte would need more than 16 bits of delay at 2.5 Mbit/s.
        {"SVCD", 480, 576, 0, 0, 0, 2500000, 2500000, 2500000, 111 * kUnit},
        {"SVCD asked for more", 480, 480, 4000000, 0, 0, 2516000, 2516000, 2516000, 111 * kUnit},
        {"SVCD variable", 480, 576, 0, 1, 0, 2500000, 2516000, 0, 112 * kUnit},
        {"SVCD as MPEG-1", 480, 576, 0, 0, 1, 2500000, 2500000, 2500000, 20 * kUnit},
        {"DVD", 720, 576, 0, 0, 0, 5000000, 5000000, 5000000, 112 * kUnit},
        {"DVD asked for more", 720, 480, 12000000, 0, 0, 9000000, 9000000, 9000000, 112 * kUnit},
        {"DVD variable", 720, 576, 0, 1, 0, 5000000, 9000000, 0, 112 * kUnit},
        {"other size", 640, 480, 0, 0, 0, 1150000, 1150000, 1150000, 20 * kUnit},
        {"other size, MPEG-2", 640, 480, 0, 0, 2, 1150000, 1150000, 1150000, 51 * kUnit},
        {"other size, variable", 640, 480, 0, 1, 2, 1150000, 1725000, 0, 112 * kUnit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TKitValues stored;
        if (c.storedRate) stored.BitRate = c.storedRate;
        stored.Vbr = c.vbr;
        if (c.mpeg) stored.Mpeg = c.mpeg;
        const auto plan = PlanMpegMovie(stored, "out.mpg", c.width, c.height, 25);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->Video.BitRate, c.bitRate);
        EXPECT_EQ(plan->Video.MaxRate, c.maxRate);
        EXPECT_EQ(plan->Video.MinRate, c.minRate);
        EXPECT_EQ(plan->Video.BufferSize, c.bufferBits);
    }
}
