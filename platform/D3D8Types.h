// The Direct3D 8 value types that the drawing code shares: packed and float colours.
#pragma once

#include <cstdint>

// A8R8G8B8: byte 3 alpha, byte 2 red, byte 1 green, byte 0 blue.
using D3DCOLOR = uint32_t;

struct D3DCOLORVALUE {
    float r = 0, g = 0, b = 0, a = 0;
    bool operator==(const D3DCOLORVALUE&) const = default;
};

constexpr D3DCOLOR D3DCOLOR_ARGB(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}
