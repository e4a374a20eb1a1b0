// The transition presets of the program folder: one ".Exc" file per row of a table (family,
// kind, name, texture boxes, sub-folder), each with the values a new transition item starts with,
// written on the software device by the transition dialog's own preset writer. The random source
// is seeded per preset, so a rebuild writes the same bytes. "淡入淡出", the transitions pane's
// folder, holds one preset of every kind; "画面翻页", the transition picker's, those of the kinds
// without surface pictures.
#pragma once

#include <string>

// Writes every preset into its sub-folder of `folder` (ending with a separator); the sample
// pictures, the background picture and the surface pictures of the scene transitions must exist
// before. False when the device cannot be made or a preset cannot be written.
bool MakeTransitionPresets(const std::string& folder);
