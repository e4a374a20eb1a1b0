// Pixel row conversions of the GL backend: the frame is kept as R, G, B, A bytes (the order GL
// reads it in without converting) and handed out as rows of B, G, R.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes `pixels` R, G, B, A pixels of `from` as B, G, R to `to`; the two must not overlap.
void kvRgbaToBgr(const uint8_t* from, uint8_t* to, size_t pixels);
