// The surface pictures of the scene transitions under "Texture/": wood grain, seamless
// ceilings, walls and floors, door leaves, mouldings, round stones, book covers and cloths;
// 24-bit, power-of-two sides, without a pure black texel (the scenes key black to transparent).
#pragma once

#include <string>

// programFolder ends with a separator.
bool MakeSceneTextures(const std::string& programFolder);
