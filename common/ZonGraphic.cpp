#include "ZonGraphic.h"

namespace ZonGraphic {
namespace {

template <typename ByteOp> uint32_t PerByte(uint32_t a, uint32_t b, ByteOp op) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint8_t x = static_cast<uint8_t>(a >> shift);
        uint8_t y = static_cast<uint8_t>(b >> shift);
        result |= static_cast<uint32_t>(op(x, y)) << shift;
    }
    return result;
}

} // namespace

uint8_t AddByte(uint8_t a, uint8_t b) { return a + b > 255 ? 255 : static_cast<uint8_t>(a + b); }

uint8_t SubByte(uint8_t a, uint8_t b) { return a < b ? 0 : static_cast<uint8_t>(a - b); }

uint32_t AddColor(uint32_t a, uint32_t b) { return PerByte(a, b, AddByte); }

uint32_t SubColor(uint32_t a, uint32_t b) { return PerByte(a, b, SubByte); }

uint8_t ThresholdByte(uint8_t value) { return value > 135 ? 0 : 255; }

uint32_t ThresholdColor(uint32_t color) {
    uint32_t result = color & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        result |= static_cast<uint32_t>(ThresholdByte(static_cast<uint8_t>(color >> shift))) << shift;
    return result;
}

uint32_t SwapRB(uint32_t color) {
    return (color & 0xFF00FF00u) | ((color & 0xFFu) << 16) | ((color >> 16) & 0xFFu);
}

int AlignWidth4(int value) { return (value + 3) / 4 * 4; }

} // namespace ZonGraphic
