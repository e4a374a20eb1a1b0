// The help page of the program folder, which every program's help button opens with the
// desktop's default viewer.
#pragma once

#include <string>

namespace TaloPublic {

inline constexpr const char* HelpPageName = "TaloHelp.html";
// Said with the page's path when no viewer could be started (no launcher such as xdg-open).
inline constexpr const char* HelpNotOpened = "不能打开帮助，帮助文件在：";

// Opens `folder` + the help page when it exists; a missing page does nothing. A page that no
// viewer opens is said, with where it is. True when the viewer was started.
bool OpenHelpPage(const std::string& folder);

} // namespace TaloPublic
