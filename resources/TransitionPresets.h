// The transition presets of the program folder: one ".Exc" file per row of a table (family,
// kind, name, texture boxes), each with the values a new transition item starts with and a strip
// of 30 preview frames rendered on the software device between the two sample pictures, as the
// transition dialog's preview draws them. The random source is seeded per preset, so a rebuild
// writes the same bytes.
#pragma once

#include <string>

// Writes every preset into `folder` (ending with a separator); the sample pictures and the
// surface pictures of the scene transitions must exist before.
bool MakeTransitionPresets(const std::string& folder);
