/*
 * Builds the list of starting places that folder choosers offer, and finds which of them holds a
 * given folder. ParseMountPoints goes through a mount table line by line: it decodes escaped
 * blanks, drops "/" and the system trees, keeps block devices and the listed share types, and
 * keeps each point once. FolderRoots passes the program folder, home, "/" and those mount points
 * through one add step, which strips trailing '/' and drops repeats, so each root keeps the place
 * it first had. RootHolding picks the longest of these roots that contains a path.
 */
#include "TaloFolderRoots.h"

#include "Paths.h"

#include <QDir>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace TaloPublic {

namespace {

// Strips trailing '/' but never the first character, so "/" stays "/" and "/mnt/usb//" becomes
// "/mnt/usb".
std::string WithoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// "\040" and the other octal escapes the kernel writes for blanks in mount points.
std::string DecodeOctalEscapes(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash is an escape only when three octal digits follow it; "\040" becomes 0*64 +
        // 4*8 + 0 = 32, a blank, and any other backslash is copied unchanged.
        if (text[i] == '\\' && i + 3 < text.size() &&
            std::all_of(text.begin() + i + 1, text.begin() + i + 4,
                        [](char c) { return c >= '0' && c <= '7'; })) {
            out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                     (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool IsUnder(std::string_view path, std::string_view folder) {
    // The character right after the prefix must be '/', so "/mnt/usb" is under "/mnt" but "/mntx"
    // is not.
    return path == folder ||
           (path.size() > folder.size() && path.substr(0, folder.size()) == folder &&
            path[folder.size()] == '/');
}

bool IsSystemTree(std::string_view mountPoint) {
    // Tested before the list so that media mounted under /run/media are not dropped with the rest
    // of /run.
    if (IsUnder(mountPoint, "/run/media")) return false;
    for (std::string_view tree : {"/proc", "/sys", "/dev", "/run", "/snap"})
        if (IsUnder(mountPoint, tree)) return true;
    return false;
}

bool IsUserFileSystem(std::string_view device, std::string_view type) {
    if (!device.empty() && device.front() == '/') return true; // a block device
    for (std::string_view network : {"nfs", "nfs4", "cifs", "smb3", "9p", "virtiofs", "fuseblk"})
        if (type == network) return true;
    return false;
}

} // namespace

std::vector<std::string> ParseMountPoints(std::string_view mountTable) {
    std::vector<std::string> points;
    std::istringstream lines{std::string(mountTable)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint, type;
        // Lines with fewer than three fields are skipped.
        if (!(fields >> device >> mountPoint >> type)) continue;
        mountPoint = DecodeOctalEscapes(mountPoint);
        if (mountPoint == "/" || IsSystemTree(mountPoint)) continue;
        if (!IsUserFileSystem(device, type)) continue;
        // A mount point listed twice is kept once, at its first place.
        if (std::find(points.begin(), points.end(), mountPoint) == points.end())
            points.push_back(mountPoint);
    }
    return points;
}

std::vector<std::string> FolderRoots() {
    std::vector<std::string> roots;
    auto add = [&roots](std::string root) {
        root = WithoutTrailingSeparator(std::move(root));
        if (root.empty()) return;
        if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
    };
    add(talo::ProgramFolder());
    add(QDir::homePath().toStdString());
    add("/");
    // If the table cannot be read, nothing is copied, the text is empty, and only the first three
    // roots come back.
    std::ifstream mounts("/proc/self/mounts");
    std::stringstream table;
    table << mounts.rdbuf();
    for (std::string& point : ParseMountPoints(table.str()))
        add(std::move(point));
    return roots;
}

std::string RootHolding(std::string_view folder, const std::vector<std::string>& roots) {
    const std::string path = WithoutTrailingSeparator(std::string(folder));
    std::string best;
    for (const std::string& root : roots) {
        // "/" is tested on its own because IsUnder("/home", "/") fails, since the character after
        // the one-character prefix is 'h'. Any path that starts with '/' is under "/".
        const bool holds = root == "/" ? !path.empty() && path.front() == '/' : IsUnder(path, root);
        // The longest holder wins: with roots "/" and "/home/u", the folder "/home/u/x" gives
        // "/home/u". A relative path matches no root and leaves "".
        if (holds && root.size() > best.size()) best = root;
    }
    return best;
}

} // namespace TaloPublic
