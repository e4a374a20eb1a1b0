// The help page of the program folder: what a new user needs to make a first music video.
#pragma once

#include <string>

// Writes the page into `folder` (ending with a separator) when its text changed.
bool MakeHelpPage(const std::string& folder);
