// The roots the folder pickers list at their top level: the program folder, the user's home
// folder, the file system root and every mounted file system that holds the user's files
// (pseudo file systems are left out).
#pragma once

#include <string>
#include <vector>

namespace TaloRoots {

struct TRoot {
    std::string Caption; // as the chooser shows it
    std::string Path;    // a folder, without a trailing separator except "/"
    bool operator==(const TRoot&) const = default;
};

// A mounted file system as the system lists it.
struct TMount {
    std::string Path;
    std::string Type; // "ext4", "proc", ...
};

// The roots in the chooser's order, each folder once: program folder, home, "/", then the
// mounts that hold files, by path.
std::vector<TRoot> RootsOf(const std::string& programFolder, const std::string& home,
                           const std::vector<TMount>& mounts);
// RootsOf for this machine.
std::vector<TRoot> RootFolders();

// The index of the root `folder` lies under (the longest such root path); -1 when none (a
// relative path).
int RootIndexOf(const std::vector<TRoot>& roots, const std::string& folder);

} // namespace TaloRoots
