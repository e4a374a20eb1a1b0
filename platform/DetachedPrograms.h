// Programs started without waiting for them (the editor's tools), and their reaping. A started
// program normally ends as a child of the system's init; where this process adopts orphans (a
// child subreaper, or the first process of its PID namespace) it would stay a defunct entry
// until this process ends, so every program started here is collected once it has ended.
#pragma once

#include <cstddef>
#include <string>

namespace talo {

// Starts the program at `path` with no arguments (no shell reads the path) and does not wait.
bool StartDetached(const std::string& path);
// Collects the started programs that have ended, without waiting; programs that are not this
// process's children are forgotten. Runs by itself every half second while any is tracked.
void ReapDetached();
// Started programs still tracked.
size_t DetachedTracked();

} // namespace talo
