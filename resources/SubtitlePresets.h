// The subtitle presets of the program folder: one ".Ani" file of type 35 per row of a table
// (its name, motion effect, layout, speed and sample text), drawn on the software device by the
// subtitle dialog's own preset writer, so that subtitle items can be dropped onto the timeline.
#pragma once

#include <string>

// Writes every preset into `folder` (ending with a separator); the background picture must
// exist before. False when the device cannot be made or a preset cannot be written.
bool MakeSubtitlePresets(const std::string& folder);
