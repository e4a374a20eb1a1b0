// The programs' log: one line per event that the user is not asked about (skipped files,
// prompts answered without a display). Written to standard error.
#pragma once

#include <string>

namespace talo {

void LogLine(const std::string& line);

} // namespace talo
