#include "Leftovers.h"

#include "TempFolder.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::string_literals;
using talo::TLeftover;

extern char** environ;

namespace {

// A running LeftoverOwner: started with its input and output on pipes, it has made its
// temporaries once Start returns.
class TOwnerProcess {
public:
    ~TOwnerProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Reap();
        }
        if (input_ >= 0) ::close(input_);
    }
    // The name of the temporary it made beside `target`; "" when it did not start.
    std::string Start(const std::string& records, const std::string& target,
                      const std::string& folder, const std::string& prefix) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return "";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string program = LEFTOVER_OWNER;
        std::vector<char*> argv = {program.data(),
                                   const_cast<char*>(records.c_str()),
                                   const_cast<char*>(target.c_str()),
                                   const_cast<char*>(folder.c_str()),
                                   const_cast<char*>(prefix.c_str()),
                                   nullptr};
        const int spawned =
            posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        std::string line;
        if (spawned == 0) {
            char c;
            while (::read(out[0], &c, 1) == 1 && c != '\n')
                line += c;
        } else {
            pid_ = -1;
        }
        ::close(out[0]);
        return line;
    }
    void Kill() {
        ::kill(pid_, SIGKILL);
        Reap();
    }
    // Ends it as it ends by itself.
    void Close() {
        ::close(input_);
        input_ = -1;
        Reap();
    }

private:
    void Reap() {
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    pid_t pid_ = -1;
    int input_ = -1;
};

struct TOwnerFolders {
    testsupport::TTempFolder root{"leftovers"};
    std::string records = root / "running", output = root / "movies", temp = root / "temp";
    TOwnerFolders() {
        fs::create_directories(output);
        fs::create_directories(temp);
        talo::SetOwnerRecordFolder(records);
    }
    ~TOwnerFolders() { talo::SetOwnerRecordFolder(""); }
    size_t Count(const std::string& folder) const {
        return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
};

} // namespace

TEST(Leftovers, AKilledOwnersTemporariesGoAtTheNextStartALiveOnesStay) {
    TOwnerFolders f;
    const std::string movie = f.output + "/movie.mpg";
    std::ofstream(movie) << "the movie made before"; // its temporary must not take it along
    std::ofstream(f.temp + "/Tmp7-0.bmp") << "another process's picture";
    std::ofstream(f.output + "/notes.mpg.~talo-abc123") << "noted by no record";

    TOwnerProcess owner;
    const std::string partial = owner.Start(f.records, movie, f.temp, "Tmp12345-");
    ASSERT_FALSE(partial.empty());
    const std::string picture = f.temp + "/Tmp12345-0.bmp";
    ASSERT_TRUE(fs::exists(partial));
    ASSERT_TRUE(fs::exists(picture));

    EXPECT_EQ(talo::RemoveLeftovers(), 0); // its owner runs
    EXPECT_TRUE(fs::exists(partial));
    EXPECT_TRUE(fs::exists(picture));
    EXPECT_EQ(f.Count(f.records), 2u) << "its lock and its list";

    owner.Kill();
    EXPECT_EQ(talo::RemoveLeftovers(), 2);
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_FALSE(fs::exists(picture));
    EXPECT_EQ(f.Count(f.records), 0u);
    EXPECT_TRUE(fs::exists(movie));
    EXPECT_TRUE(fs::exists(f.temp + "/Tmp7-0.bmp"));
    EXPECT_TRUE(fs::exists(f.output + "/notes.mpg.~talo-abc123"));
    EXPECT_EQ(talo::RemoveLeftovers(), 0);
}

TEST(Leftovers, AnOwnerThatEndsByItselfTakesItsRecordAlong) {
    TOwnerFolders f;
    TOwnerProcess owner;
    ASSERT_FALSE(owner.Start(f.records, f.output + "/movie.mpg", f.temp, "Tmp1-").empty());
    owner.Close();
    EXPECT_EQ(f.Count(f.records), 0u);
}

TEST(Leftovers, ARecordWhoseOwnerIsGoneWithoutALock) {
    // A list whose lock is gone (removed by hand, say) cannot be a running owner's.
    TOwnerFolders f;
    fs::create_directories(f.records);
    const std::string partial = f.output + "/a.kv4.~talo-Q1w2E3";
    std::ofstream(partial) << "half a project";
    std::ofstream(f.records + "/1-00c0ffee.list", std::ios::binary)
        << talo::LeftoverBytes({partial, ""});
    EXPECT_EQ(talo::RemoveLeftovers(), 1);
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_EQ(f.Count(f.records), 0u);
}

TEST(Leftovers, ListsReadBackAndACutListLosesOnlyItsLastEntry) {
    const std::vector<TLeftover> entries = {
        {"/home/u/movie.mpg.~talo-a1B2c3", ""},
        {"/home/u/.local/share/Talo/temp", "Tmp4321-"},
        {"/media/视频/旅行.kv4.~talo-zzzzzz", ""},
    };
    std::string bytes;
    std::vector<size_t> ends;
    for (const TLeftover& entry : entries) {
        bytes += talo::LeftoverBytes(entry);
        ends.push_back(bytes.size());
    }
    EXPECT_EQ(talo::ParseLeftovers(bytes), entries);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        const size_t whole = size_t(std::upper_bound(ends.begin(), ends.end(), cut) - ends.begin());
        EXPECT_EQ(talo::ParseLeftovers(std::string_view(bytes).substr(0, cut)),
                  std::vector<TLeftover>(entries.begin(), entries.begin() + long(whole)))
            << cut;
    }
    const struct {
        const char* name;
        std::string bytes;
        size_t read;
    } damaged[] = {
        {"unknown kind", bytes.substr(0, ends[0]) + "X/a\0"s, 1},
        {"names without a prefix", "N/tmp\0\0"s, 0},
    };
    for (const auto& d : damaged)
        EXPECT_EQ(talo::ParseLeftovers(d.bytes).size(), d.read) << d.name;
}
