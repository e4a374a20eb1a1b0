#include "ZonGraphic.h"

#include <gtest/gtest.h>

using namespace ZonGraphic;

TEST(ZonGraphic, ColourByteOperations) {
    EXPECT_EQ(AddColor(0xFF000013, 0x202020), 0xFF202033u);
    EXPECT_EQ(SubColor(0xFF000013, 0x202020), 0xFF000000u);
    EXPECT_EQ(AddColor(0x80F0F0F0, 0x80202020), 0xFFFFFFFFu);
    EXPECT_EQ(AddByte(200, 100), 255);
    EXPECT_EQ(SubByte(10, 20), 0);
    EXPECT_EQ(SubByte(20, 10), 10);
}

TEST(ZonGraphic, ThresholdAndSwap) {
    EXPECT_EQ(ThresholdByte(135), 255);
    EXPECT_EQ(ThresholdByte(136), 0);
    EXPECT_EQ(ThresholdColor(0x7F888700), 0x7F00FFFFu); // alpha kept; 0x88 above 135, 0x87 not
    EXPECT_EQ(SwapRB(0x11223344), 0x11443322u);
    EXPECT_EQ(SwapRB(SwapRB(0xA1B2C3D4)), 0xA1B2C3D4u);
}

TEST(ZonGraphic, AlignWidth4) {
    const struct { int in, out; } cases[] = {{0, 0}, {1, 4}, {350, 352}, {352, 352}, {353, 356}};
    for (const auto& c : cases) EXPECT_EQ(AlignWidth4(c.in), c.out) << c.in;
}
