#include "SystemColors.h"

#include <gtest/gtest.h>

using namespace talo;

TEST(SystemColors, PlainColoursPassAndSystemColoursAreLookedUp) {
    const struct {
        uint32_t color, rgb;
    } cases[] = {
        {0x00123456, 0x00123456},     {0x80000005, 0xFFFFFF}, // window
        {0xFF000013, 0xC8D0D4},                               // inactive caption text, any top byte
        {0xFF000000, GetSysColor(0)}, // the editor's dark skin shade: scroll bar
        {0xFF202033, 0x000000},       // index 0x33 is not in the table: black
        {0x8000001F, 0x000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColorToRGB(c.color), c.rgb) << std::hex << c.color;
    EXPECT_EQ(GetSysColor(-1), 0u);
    EXPECT_EQ(GetSysColor(SystemColorCount), 0u);
}
