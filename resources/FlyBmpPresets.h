// The flying-picture presets of the program folder: one ".Fni" file per row of a table (name,
// picture of the program folder, come and go transitions, key frames), written on the software
// device by the flying-picture dialog's own preset writer. The random source is seeded per
// preset, so a rebuild writes the same bytes.
#pragma once

#include <string>

// Writes every preset into `folder` (ending with a separator); the sample photos and the
// background picture must exist before. False when the device cannot be made or a preset cannot
// be written.
bool MakeFlyBmpPresets(const std::string& folder);
