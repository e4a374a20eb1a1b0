#include "DetachedPrograms.h"

#include "TestApp.h"
#include "TestWait.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Children of this process that have ended and were not collected.
int DefunctChildren() {
    int defunct = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // "pid (name) state ppid ...": the name may hold spaces, so read after its ")".
        const size_t close = line.rfind(')');
        if (close == std::string::npos || close + 4 >= line.size()) continue;
        const char state = line[close + 2];
        const long ppid = std::stol(line.substr(close + 4));
        defunct += ppid == ::getpid() && state == 'Z';
    }
    return defunct;
}

// Runs the event loop until `done` or a generous deadline.
template <typename TDone> bool WaitFor(TDone done) {
    return testwait::WaitUntil([&] {
        QCoreApplication::processEvents();
        return done();
    });
}

} // namespace

// Where this process adopts orphans, as the first process of a namespace does, a started
// program that ends is collected instead of staying defunct until this process ends.
TEST(DetachedPrograms, AnEndedProgramIsCollected) {
    testapp::EnsureApp();
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    ASSERT_TRUE(talo::StartDetached("/bin/true"));
    EXPECT_EQ(talo::DetachedTracked(), 1u);
    EXPECT_TRUE(WaitFor([] { return talo::DetachedTracked() == 0; }));
    EXPECT_EQ(DefunctChildren(), 0);
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 0), 0);

    // A program that init adopted is not this process's to collect: it is only forgotten.
    ASSERT_TRUE(talo::StartDetached("/bin/true"));
    talo::ReapDetached();
    EXPECT_EQ(talo::DetachedTracked(), 0u);
    EXPECT_FALSE(talo::StartDetached("/no/such/program"));
    EXPECT_EQ(talo::DetachedTracked(), 0u);
}
