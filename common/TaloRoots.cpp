/*
 * Builds the list of top-level folders to browse from, and finds which of them contains a given
 * folder. RootFolders takes the valid, ready volumes from QStorageInfo and hands them with the
 * program folder and home to RootsOf. RootsOf keeps those three first and then appends the mounts
 * that pass HoldsUserFiles, in path order, each folder only once. RootIndexOf matches a path to
 * the longest root it lies under.
 */
#include "TaloRoots.h"

#include "Paths.h"

#include <QDir>
#include <QStorageInfo>

#include <algorithm>
#include <set>

namespace TaloRoots {

namespace {

// For example, "/usr//" becomes "/usr", while "/" is left as it is.
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The prefix must end at a separator, so "/data2" is not under "/data", while "/data/x" and
// "/data" itself are.
bool IsUnder(const std::string& path, const std::string& folder) {
    return path == folder || (path.size() > folder.size() && path.rfind(folder, 0) == 0 &&
                              path[folder.size()] == '/');
}

// Kernel and memory file systems, and the places the system keeps them: no user files there.
bool HoldsUserFiles(const TMount& mount) {
    // The file-system type is checked before the path, so a pseudo file system is dropped wherever
    // it is mounted.
    static const std::set<std::string> pseudo = {
        "proc",     "sysfs",     "devtmpfs",   "devpts",      "tmpfs",    "cgroup", "cgroup2",
        "mqueue",   "debugfs",   "tracefs",    "securityfs",  "pstore",   "bpf",    "configfs",
        "fusectl",  "hugetlbfs", "autofs",     "binfmt_misc", "efivarfs", "ramfs",  "nsfs",
        "squashfs", "overlay",   "rpc_pipefs", "nfsd",        "selinuxfs"};
    if (pseudo.count(mount.Type)) return false;
    // This test comes before the "/run" exclusion below. Without that order, removable media under
    // /run/media would be dropped.
    if (IsUnder(mount.Path, "/run/media")) return true; // where removable media are mounted
    for (const char* system : {"/proc", "/sys", "/dev", "/run", "/boot", "/snap"})
        if (IsUnder(mount.Path, system)) return false;
    // Empty or relative mount paths are rejected.
    return !mount.Path.empty() && mount.Path[0] == '/';
}

} // namespace

std::vector<TRoot> RootsOf(const std::string& programFolder, const std::string& home,
                           const std::vector<TMount>& mounts) {
    std::vector<TRoot> roots;
    // Paths are compared after trailing slashes are trimmed. A home folder equal to the program
    // folder therefore appears once, under the first caption. Captions join the caption and the
    // path with two spaces.
    auto add = [&](const std::string& caption, const std::string& path) {
        if (path.empty()) return;
        const std::string folder = WithoutTrailingSlash(path);
        for (const TRoot& root : roots)
            if (root.Path == folder) return;
        roots.push_back({caption.empty() ? folder : caption + "  " + folder, folder});
    };
    add("程序目录", programFolder);
    add("主目录", home);
    add("", "/");
    // A sorted copy leaves the caller's vector untouched and puts the mount roots in byte order of
    // path.
    std::vector<TMount> sorted = mounts;
    std::sort(sorted.begin(), sorted.end(),
              [](const TMount& a, const TMount& b) { return a.Path < b.Path; });
    for (const TMount& mount : sorted)
        if (HoldsUserFiles(mount)) add("", mount.Path);
    return roots;
}

std::vector<TRoot> RootFolders() {
    std::vector<TMount> mounts;
    // Volumes that are invalid or not ready are never passed to RootsOf.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            mounts.push_back({volume.rootPath().toStdString(),
                              QString::fromUtf8(volume.fileSystemType()).toStdString()});
    return RootsOf(talo::ProgramFolder(), QDir::homePath().toStdString(), mounts);
}

int RootIndexOf(const std::vector<TRoot>& roots, const std::string& folder) {
    int best = -1;
    size_t bestLength = 0;
    for (size_t i = 0; i < roots.size(); ++i) {
        const std::string& root = roots[i].Path;
        // "/" needs its own test because IsUnder("/home", "/") is false: the character after the
        // prefix is 'h', not '/'.
        const bool under =
            root == "/" ? !folder.empty() && folder[0] == '/' : IsUnder(folder, root);
        // The strict comparison keeps the earlier root when lengths are equal. With "/" and
        // "/mnt/disk", the folder "/mnt/disk/a" matches both, and "/mnt/disk" wins.
        if (under && (best < 0 || root.size() > bestLength)) {
            best = int(i);
            bestLength = root.size();
        }
    }
    return best;
}

} // namespace TaloRoots
