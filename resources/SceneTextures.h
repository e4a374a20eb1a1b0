// The surface pictures of the scene transitions: wood grain ("Texture/Wood/Wood1.bmp" to
// "Wood4.bmp") and seamless ceilings ("Texture/Ceiling/Ceiling1.bmp", "Ceiling2.bmp"), 24-bit,
// 256 × 256, without a pure black texel (the scenes key black to transparent).
#pragma once

#include <string>

// programFolder ends with a separator.
bool MakeSceneTextures(const std::string& programFolder);
