// Byte and colour operations on 32-bit colours shared by the picture and 3D code: saturating
// add and subtract per byte, the black-and-white threshold, red/blue exchange between the
// class-library and Direct3D orders, and the 4-byte row rule of 24-bit bitmaps.
#pragma once

#include <cstdint>

namespace ZonGraphic {

uint8_t AddByte(uint8_t a, uint8_t b); // held at 255
uint8_t SubByte(uint8_t a, uint8_t b); // held at 0
uint32_t AddColor(uint32_t a, uint32_t b);
uint32_t SubColor(uint32_t a, uint32_t b);
uint8_t ThresholdByte(uint8_t value);      // 0 above 135, else 255
uint32_t ThresholdColor(uint32_t color);   // bytes 0 to 2 thresholded, byte 3 kept
uint32_t SwapRB(uint32_t color);           // bytes 0 and 2 exchanged
int AlignWidth4(int value);                // rounded up to a multiple of 4

} // namespace ZonGraphic
