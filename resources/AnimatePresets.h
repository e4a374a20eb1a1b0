// The decoration presets of the program folder: one ".Ani" file per row of a table, one for
// every 3D decoration (type 1 to 34), with the count, duration and colours a new decoration item
// starts with and the decoration's own pictures, written on the software device by the
// decoration dialog's own preset writer. The random source is seeded per preset, so a rebuild
// writes the same bytes.
#pragma once

#include <string>

// Writes every preset into `folder` (ending with a separator); the decoration pictures and the
// background picture must exist before. False when the device cannot be made or a preset cannot
// be written.
bool MakeAnimatePresets(const std::string& folder);
