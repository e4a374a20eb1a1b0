// The help page of the program folder, which every program's help button opens with the
// desktop's default viewer.
#pragma once

#include <string>

namespace TaloPublic {

inline constexpr const char* HelpPageName = "TaloHelp.html";

// Opens `folder` + the help page when it exists; a missing page does nothing. True when the
// viewer was started.
bool OpenHelpPage(const std::string& folder);

} // namespace TaloPublic
