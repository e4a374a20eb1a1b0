/*
 * Tests how the list of browsable root folders is built and how a folder is matched to its root.
 * RootsOf takes the program folder, the home folder and a mount table; RootIndexOf picks the root
 * that holds a given folder.
 */
#include "TaloRoots.h"

#include <gtest/gtest.h>

namespace {

using TaloRoots::TMount;
using TaloRoots::TRoot;

TEST(TaloRoots, ProgramFolderHomeRootThenMountsWithFiles) {
    const std::vector<TMount> mounts = {
        {"/", "ext4"},
        {"/proc", "proc"},
        {"/sys/fs/cgroup", "cgroup2"},
        {"/media/usb", "vfat"},
        {"/dev/shm", "tmpfs"},
        {"/home", "ext4"},
        {"/run/user/1000", "tmpfs"},
        {"/mnt/data", "ext4"},
        {"/boot/efi", "vfat"},
        {"/run/media/li/stick", "vfat"},
        {"/mnt/share", "nfs4"},
    };
    // Expected order: the program folder without its trailing slash, then home, then the kept
    // mounts sorted by path. proc, cgroup and tmpfs mounts and /boot/efi are left out.
    const std::vector<TRoot> roots = TaloRoots::RootsOf("/opt/talo/bin/", "/home/li", mounts);
    std::vector<std::string> paths;
    for (const TRoot& root : roots)
        paths.push_back(root.Path);
    EXPECT_EQ(paths,
              (std::vector<std::string>{"/opt/talo/bin", "/home/li", "/", "/home", "/media/usb",
                                        "/mnt/data", "/mnt/share", "/run/media/li/stick"}));
    EXPECT_NE(roots[0].Caption.find("/opt/talo/bin"), std::string::npos);
    EXPECT_EQ(roots[2].Caption, "/");
}

TEST(TaloRoots, EachFolderOnce) {
    // A program folder that is also home is listed once.
    const std::vector<TRoot> roots = TaloRoots::RootsOf("/home/li/", "/home/li", {{"/", "ext4"}});
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0].Path, "/home/li");
    EXPECT_EQ(roots[1].Path, "/");
}

TEST(TaloRoots, RootOfAFolderIsTheLongestThatHoldsIt) {
    const std::vector<TRoot> roots = {
        {"", "/opt/talo"}, {"", "/home/li"}, {"", "/"}, {"", "/home"}};
    const struct {
        const char* folder;
        int root;
    } cases[] = {
        {"/home/li/music", 1}, {"/home/lily", 3}, {"/home", 3},
        {"/opt/talo", 0},      {"/opt/taloX", 2}, {"/", 2},
    };
    // /home/lily goes to /home, not /home/li, because a root holds a folder only up to a
    // separator; in the same way /opt/taloX falls back to /.
    for (const auto& c : cases)
        EXPECT_EQ(TaloRoots::RootIndexOf(roots, c.folder), c.root) << c.folder;
    EXPECT_EQ(TaloRoots::RootIndexOf({{"", "/home"}}, "/etc"), -1);
    EXPECT_EQ(TaloRoots::RootIndexOf(roots, "relative/music"), -1);
}

TEST(TaloRoots, ThisMachineHasTheFileSystemRoot) {
    const std::vector<TRoot> roots = TaloRoots::RootFolders();
    // Whatever the real mounts are, "/" always gets a root.
    EXPECT_GE(TaloRoots::RootIndexOf(roots, "/"), 0);
}

} // namespace
