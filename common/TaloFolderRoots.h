// The places a folder chooser starts from on this platform, in place of drive letters: the
// program folder, the user's home folder, "/" and the mounted file systems of real devices.
// The folder picker and the tools' folder choosers share this one list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace TaloPublic {

// Mount points of a mount table in the form of /proc/self/mounts that hold user files: those
// of block devices and network shares, without "/" and the system's own trees (/proc, /sys,
// /dev, /run except /run/media). Escaped blanks ("\040") are decoded.
std::vector<std::string> ParseMountPoints(std::string_view mountTable);

// The roots in the order offered: program folder, home, "/", then the mount points; each
// once, without a trailing separator (except "/").
std::vector<std::string> FolderRoots();

// The root that holds `folder`: the longest root that is the folder or one of its parents;
// "" when none is (a relative path).
std::string RootHolding(std::string_view folder, const std::vector<std::string>& roots);

} // namespace TaloPublic
