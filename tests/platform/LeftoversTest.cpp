/*
 * Exercises the start's clean-up of leftovers by running LeftoverOwner as a child process: an
 * owner makes a temporary and a composed picture and notes them in a record, then is killed,
 * closed or left running while the test checks which files the clean-up removes. TOwnerProcess
 * drives one owner over pipes, TOwnerFolders points this process's record folder at a fresh
 * temporary folder, and TPlanted writes records by hand for owners that are already gone.
 * CleanUpWithin runs the clean-up in a separate process, so a clean-up that blocks ends in -1
 * after a deadline instead of hanging the test. The list format is checked on its own by building
 * bytes with LeftoverBytes and reading them back with ParseLeftovers, whole and cut short.
 */
#include "Leftovers.h"

#include "TempFolder.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::string_literals;
using talo::TLeftover;

// Passed to posix_spawn so the children get this test's environment.
extern char** environ;

namespace {

// A running LeftoverOwner: started with its input and output on pipes, it has made its
// temporaries once Start returns.
class TOwnerProcess {
public:
    // Kills an owner that is still running and reaps it, so no child outlives the test; pid_ is -1
    // once it has been reaped or failed to start.
    ~TOwnerProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Reap();
        }
        if (input_ >= 0) ::close(input_);
    }
    // The names of the temporary it made beside `target` and of its composed picture in
    // `folder`; empty when it did not start.
    std::vector<std::string> Start(const std::string& records, const std::string& target,
                                   const std::string& folder) {
        // Index 0 of each pipe is its read end and index 1 its write end; `in` feeds the owner's
        // input and `out` carries its output.
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return {};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // The child must drop its copy of the input's write end, or its own input would never end
        // and Close would wait forever.
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // The owner program's path comes from the LEFTOVER_OWNER macro; the arguments after it are
        // the owner's record folder, target and picture folder, in that order.
        std::string program = LEFTOVER_OWNER;
        std::vector<char*> argv = {program.data(), const_cast<char*>(records.c_str()),
                                   const_cast<char*>(target.c_str()),
                                   const_cast<char*>(folder.c_str()), nullptr};
        const int spawned =
            posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        // Kept open so that the owner, which waits for its input to end, stays alive until Close
        // or Kill.
        input_ = in[1];
        std::vector<std::string> lines;
        if (spawned == 0) {
            std::string line;
            char c;
            // Reads one byte at a time until two newline-ended lines have arrived; the owner
            // prints them only after making both files, so they exist once this returns. Output
            // "a\nb\n" gives {"a", "b"}.
            while (lines.size() < 2 && ::read(out[0], &c, 1) == 1) {
                if (c != '\n') {
                    line += c;
                    continue;
                }
                lines.push_back(line);
                line.clear();
            }
        } else {
            // A failed spawn leaves no child, so the destructor neither signals nor waits.
            pid_ = -1;
        }
        ::close(out[0]);
        // An owner that ended after fewer than two lines counts as not started, and tests check
        // for the empty result.
        if (lines.size() < 2) lines.clear();
        return lines;
    }
    // SIGKILL gives the owner no chance to tidy up, so its record and temporaries stay behind as
    // after a crash.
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
        // Retries waitpid if a signal interrupts it; clearing pid_ afterwards keeps a later kill
        // from reaching a reused process id.
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    pid_t pid_ = -1;
    int input_ = -1;
};

// A process id no process has now: that of a program that has ended.
std::string EndedProcessId() {
    // Spawns /bin/true and reaps it, so the returned id belongs to no running process until the
    // system reuses it; returns "" if the spawn fails, which callers assert against.
    pid_t pid = -1;
    char program[] = "/bin/true";
    char* argv[] = {program, nullptr};
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) return "";
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return std::to_string(pid);
}

struct TOwnerFolders {
    // root is declared before the paths made from it, since members are initialized in declaration
    // order.
    testsupport::TTempFolder root{"leftovers"};
    std::string records = root / "running", output = root / "movies", temp = root / "temp";
    TOwnerFolders() {
        fs::create_directories(output);
        fs::create_directories(temp);
        // Points this test process's own RemoveLeftovers at the records folder; the destructor
        // resets it to "" so later tests do not use a folder already deleted.
        talo::SetOwnerRecordFolder(records);
    }
    ~TOwnerFolders() { talo::SetOwnerRecordFolder(""); }
    size_t Count(const std::string& folder) const {
        // Counts every entry in the folder, so each record file counts once.
        return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
};

} // namespace

TEST(Leftovers, AKilledOwnersTemporariesGoAtTheNextStartALiveOnesStay) {
    TOwnerFolders f;
    const std::string movie = f.output + "/movie.mpg";
    std::ofstream(movie) << "the movie made before"; // its temporary must not take it along
    // Neither this picture, whose name carries another process id, nor the next file, which no
    // record lists, may be removed.
    std::ofstream(f.temp + "/Tmp7-0.bmp") << "another process's picture";
    std::ofstream(f.output + "/notes.mpg.~talo-abc123") << "noted by no record";

    TOwnerProcess owner;
    const std::vector<std::string> made = owner.Start(f.records, movie, f.temp);
    ASSERT_EQ(made.size(), 2u);
    const std::string &partial = made[0], &picture = made[1];
    ASSERT_TRUE(fs::exists(partial));
    ASSERT_TRUE(fs::exists(picture));

    // While its owner runs the record is respected: nothing is removed and both record files
    // remain.
    EXPECT_EQ(talo::RemoveLeftovers(), 0); // its owner runs
    EXPECT_TRUE(fs::exists(partial));
    EXPECT_TRUE(fs::exists(picture));
    EXPECT_EQ(f.Count(f.records), 2u) << "its lock and its list";

    owner.Kill();
    // With the owner gone, the clean-up removes both noted files and the record itself.
    EXPECT_EQ(talo::RemoveLeftovers(), 2);
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_FALSE(fs::exists(picture));
    EXPECT_EQ(f.Count(f.records), 0u);
    EXPECT_TRUE(fs::exists(movie));
    EXPECT_TRUE(fs::exists(f.temp + "/Tmp7-0.bmp"));
    EXPECT_TRUE(fs::exists(f.output + "/notes.mpg.~talo-abc123"));
    // A second start finds no record left and removes nothing.
    EXPECT_EQ(talo::RemoveLeftovers(), 0);
}

TEST(Leftovers, AnOwnerThatEndsByItselfTakesItsRecordAlong) {
    TOwnerFolders f;
    TOwnerProcess owner;
    ASSERT_FALSE(owner.Start(f.records, f.output + "/movie.mpg", f.temp).empty());
    // Closing the input lets the owner end on its own; it should leave no record behind.
    owner.Close();
    EXPECT_EQ(f.Count(f.records), 0u);
}

TEST(Leftovers, ARecordWhoseOwnerIsGoneWithoutALock) {
    // A list whose lock is gone (removed by hand, say) cannot be a running owner's.
    TOwnerFolders f;
    fs::create_directories(f.records);
    // The path is canonical because owners note real paths.
    const std::string partial = fs::canonical(f.output).string() + "/a.kv4.~talo-Q1w2E3";
    std::ofstream(partial) << "half a project";
    // Only a list is written, named from an ended process id and a hex suffix, with no lock beside
    // it; an empty prefix makes the entry a single file.
    std::ofstream(f.records + "/" + EndedProcessId() + "-00c0ffee.list", std::ios::binary)
        << talo::LeftoverBytes({partial, ""});
    EXPECT_EQ(talo::RemoveLeftovers(), 1);
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_EQ(f.Count(f.records), 0u);
}

TEST(Leftovers, ListsReadBackAndACutListLosesOnlyItsLastEntry) {
    // Two single files and one folder with a name prefix; the non-ASCII path checks that names
    // come back byte for byte.
    const std::vector<TLeftover> entries = {
        {"/home/u/movie.mpg.~talo-a1B2c3", ""},
        {"/home/u/.local/share/Talo/temp", "Tmp4321-"},
        {"/media/视频/旅行.kv4.~talo-zzzzzz", ""},
    };
    std::string bytes;
    // The byte offset at which each entry ends, in increasing order.
    std::vector<size_t> ends;
    for (const TLeftover& entry : entries) {
        bytes += talo::LeftoverBytes(entry);
        ends.push_back(bytes.size());
    }
    EXPECT_EQ(talo::ParseLeftovers(bytes), entries);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        // Counts the entries that end at or before `cut`; a cut one byte short of ends[0] keeps
        // none, a cut at ends[0] keeps one. Since cut < bytes.size(), the last entry is never
        // whole.
        const size_t whole = size_t(std::upper_bound(ends.begin(), ends.end(), cut) - ends.begin());
        EXPECT_EQ(talo::ParseLeftovers(std::string_view(bytes).substr(0, cut)),
                  std::vector<TLeftover>(entries.begin(), entries.begin() + long(whole)))
            << cut;
    }
    // Damaged lists keep the entries read before the damage: one entry before an unknown kind,
    // none for a names entry with an empty prefix.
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

namespace {

// A start's clean-up over `records`, run as a process of its own so that one that blocks fails
// the test after `limit` instead of hanging it: the number of files removed (at most 100), or
// -1. `descriptors`, when not 0, is how many files it may open at once.
int CleanUpWithin(const std::string& records, std::chrono::seconds limit, int descriptors = 0) {
    std::string program = LEFTOVER_OWNER, clean = "--clean", folder = records,
                open = std::to_string(descriptors);
    char* argv[] = {program.data(), clean.data(), folder.data(),
                    descriptors > 0 ? open.data() : nullptr, nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
    // Polls with WNOHANG every 5 ms instead of blocking, so the deadline can be enforced.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        // Only a normal exit yields a count; death by signal gives -1. The owner's own failure
        // statuses, 101 and 102, come back as they are.
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // On a wait error or a passed deadline the child is killed and reaped before returning -1.
        if ((done < 0 && errno != EINTR) || std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A user's files beside an ended run's record folder, its output and temporary folders, named by
// their real paths as owners note them.
struct TPlanted {
    testsupport::TTempFolder folder{"planted"};
    // Canonical so that the planted entries match the real paths owners note.
    std::string root = fs::canonical(folder.Path()).string();
    std::string records = root + "/running", home = root + "/home", music = home + "/Music",
                output = root + "/movies", temp = root + "/temp";
    // Two different ended process ids: `dead` names the record, `other` names pictures the record
    // does not own.
    std::string dead = EndedProcessId(), other = EndedProcessId();
    std::string id = dead + "-0000beef";
    // Filled in by a case's plant step and read back by its gone step.
    std::vector<std::string> made; // what a row's own owner process made
    TPlanted() {
        for (const std::string& folder : {records, music, output, temp})
            fs::create_directories(folder);
        for (const std::string& file : {music + "/song.mp3", home + "/.bashrc", home + "/.profile"})
            std::ofstream(file) << "the user's";
    }
    void Touch(const std::string& file) const { std::ofstream(file) << "made by a run"; }
    // Writes the list for `id` with no lock, as left behind by an owner that is gone.
    void List(const std::vector<TLeftover>& entries) const {
        std::string bytes;
        for (const TLeftover& entry : entries)
            bytes += talo::LeftoverBytes(entry);
        std::ofstream(records + "/" + id + ".list", std::ios::binary) << bytes;
    }
    std::string Picture(const std::string& owner, const std::string& number) const {
        // Builds names in the form Tmp<owner>-<number>.bmp that the owner's composed pictures
        // take.
        return temp + "/Tmp" + owner + "-" + number + ".bmp";
    }
};

} // namespace

TEST(Leftovers, PlantedRecordsRemoveNothingOfTheUsersAndTheStartFinishes) {
    const struct {
        const char* name;
        // Plants the record and the files; the files that must stay.
        std::function<std::vector<std::string>(TPlanted&)> plant;
        // Files the clean-up must remove; its count is the expected exit status. When null,
        // nothing may be removed and the expected status is 0.
        std::vector<std::string> (*gone)(const TPlanted&) = nullptr;
        bool needsRoot = false;
        int descriptors = 0; // how many files the clean-up may open at once; 0: as many as usual
    } cases[] = {
        {"the user's music folder with the prefix s",
         [](const TPlanted& p) {
             // The prefix "s" would match song.mp3, yet the user's file must stay.
             p.List({{p.music, "s"}});
             return std::vector{p.music + "/song.mp3"};
         }},
        {"the home folder with the prefix .",
         [](const TPlanted& p) {
             p.List({{p.home, "."}});
             return std::vector{p.home + "/.bashrc", p.home + "/.profile"};
         }},
        {"single files that are no temporaries",
         [](const TPlanted& p) {
             p.List({{p.music + "/song.mp3", ""}, {p.home + "/.bashrc", ""}});
             return std::vector{p.music + "/song.mp3", p.home + "/.bashrc"};
         }},
        {"a symbolic link in a folder's place",
         [](const TPlanted& p) {
             const std::string behind = p.Picture(p.dead, "0"),
                               temporary = p.music + "/a.mpg.~talo-a1B2c3";
             // Swaps the temp folder for a link to the real folder, then lists paths that pass
             // through links; the files behind them must stay.
             fs::rename(p.temp, p.root + "/real-temp");
             fs::create_directory_symlink(p.root + "/real-temp", p.temp);
             p.Touch(behind);
             p.Touch(temporary);
             const std::string link = p.root + "/music-link";
             fs::create_directory_symlink(p.music, link);
             p.List({{p.temp, "Tmp" + p.dead + "-"}, {link + "/a.mpg.~talo-a1B2c3", ""}});
             return std::vector{behind, temporary};
         }},
        {"a symbolic link above the folders",
         [](const TPlanted& p) {
             const std::string elsewhere = p.root + "/elsewhere", link = p.home + "/linkdir";
             fs::create_directories(elsewhere + "/sub");
             fs::create_directory_symlink(elsewhere, link);
             const std::string temporary = elsewhere + "/sub/t.txt.~talo-GRD456",
                               picture = elsewhere + "/sub/Tmp" + p.dead + "-3.bmp";
             p.Touch(temporary);
             p.Touch(picture);
             p.List(
                 {{link + "/sub/t.txt.~talo-GRD456", ""}, {link + "/sub", "Tmp" + p.dead + "-"}});
             return std::vector{temporary, picture};
         }},
        {"a .. step",
         [](const TPlanted& p) {
             // Read lexically it is the music folder; through the link, a folder elsewhere.
             const std::string link = p.home + "/linkdir";
             fs::create_directories(p.root + "/elsewhere/sub");
             fs::create_directory_symlink(p.root + "/elsewhere/sub", link);
             const std::string temporary = p.music + "/t.txt.~talo-GRD456",
                               picture = p.music + "/Tmp" + p.dead + "-3.bmp";
             p.Touch(temporary);
             p.Touch(picture);
             p.List({{link + "/../Music/t.txt.~talo-GRD456", ""},
                     {p.home + "/../home/Music", "Tmp" + p.dead + "-"}});
             return std::vector{temporary, picture};
         }},
        {"a temporary's name on a symbolic link",
         [](const TPlanted& p) {
             // A link that has a temporary's name: neither the link nor the song it points to may
             // be removed.
             const std::string link = p.output + "/movie.mpg.~talo-a1B2c3";
             fs::create_symlink(p.music + "/song.mp3", link);
             p.List({{link, ""}});
             return std::vector{p.music + "/song.mp3", link};
         }},
        {"another process's composed pictures",
         [](const TPlanted& p) {
             p.Touch(p.Picture(p.other, "0"));
             // The record's process is dead, but the prefix names another process id, so its
             // picture must stay.
             p.List({{p.temp, "Tmp" + p.other + "-"}});
             return std::vector{p.Picture(p.other, "0")};
         }},
        {"names only like composed pictures",
         [](const TPlanted& p) {
             const std::string start = p.temp + "/Tmp" + p.dead + "-";
             // A .bak suffix, an empty number, a non-digit number, a missing .bmp and a different
             // process id; then a folder and a link that have a picture's name.
             std::vector<std::string> files = {start + "0.bmp.bak", start + ".bmp",
                                               start + "x1.bmp", start + "1",
                                               p.temp + "/Tmp" + p.dead + "0-1.bmp"};
             for (const std::string& file : files)
                 p.Touch(file);
             fs::create_directory(start + "2.bmp");
             fs::create_symlink(p.music + "/song.mp3", start + "3.bmp");
             files.insert(files.end(), {start + "2.bmp", start + "3.bmp", p.music + "/song.mp3"});
             p.List({{p.temp, "Tmp" + p.dead + "-"}});
             return files;
         }},
        {"a named pipe as a list",
         [](const TPlanted& p) {
             // Opening a named pipe could block; the 20 s deadline turns a hang into -1.
             EXPECT_EQ(::mkfifo((p.records + "/" + p.id + ".list").c_str(), 0600), 0);
             return std::vector<std::string>{};
         }},
        {"a named pipe as a lock",
         [](const TPlanted& p) {
             p.Touch(p.output + "/movie.mpg.~talo-a1B2c3");
             p.List({{p.output + "/movie.mpg.~talo-a1B2c3", ""}});
             EXPECT_EQ(::mkfifo((p.records + "/" + p.id + ".lock").c_str(), 0600), 0);
             return std::vector{p.output + "/movie.mpg.~talo-a1B2c3"};
         }},
        {"a symbolic link as a list",
         [](const TPlanted& p) {
             p.Touch(p.output + "/movie.mpg.~talo-a1B2c3");
             p.List({{p.output + "/movie.mpg.~talo-a1B2c3", ""}});
             fs::rename(p.records + "/" + p.id + ".list", p.root + "/elsewhere");
             fs::create_symlink(p.root + "/elsewhere", p.records + "/" + p.id + ".list");
             return std::vector{p.output + "/movie.mpg.~talo-a1B2c3"};
         }},
        {"a record folder others can write",
         [](const TPlanted& p) {
             p.Touch(p.output + "/movie.mpg.~talo-a1B2c3");
             p.List({{p.output + "/movie.mpg.~talo-a1B2c3", ""}});
             // Mode 0777 on the record folder: nothing in it may be acted on.
             fs::permissions(p.records, fs::perms::all);
             return std::vector{p.output + "/movie.mpg.~talo-a1B2c3"};
         }},
        {"another user's record",
         [](const TPlanted& p) {
             p.Touch(p.output + "/movie.mpg.~talo-a1B2c3");
             p.Touch(p.Picture(p.dead, "0"));
             p.List({{p.output + "/movie.mpg.~talo-a1B2c3", ""}, {p.temp, "Tmp" + p.dead + "-"}});
             // Gives the list to another user and group; runs only as root.
             EXPECT_EQ(::chown((p.records + "/" + p.id + ".list").c_str(), 65534, 65534), 0);
             return std::vector{p.output + "/movie.mpg.~talo-a1B2c3", p.Picture(p.dead, "0")};
         },
         nullptr, true},
        {"a home folder that is itself a symbolic link",
         [](TPlanted& p) {
             // The owner notes the real paths, which the clean-up then reaches.
             const std::string linked = p.root + "/home-link";
             fs::create_directory_symlink(p.home, linked);
             fs::create_directory(p.home + "/temp");
             TOwnerProcess owner;
             // Started through the linked paths; the two names it prints are the files expected
             // gone.
             p.made = owner.Start(p.records, linked + "/movie.mpg", linked + "/temp");
             EXPECT_EQ(p.made.size(), 2u) << "the owner did not start";
             // Killing leaves its record, which names the real paths rather than the link.
             owner.Kill();
             return std::vector{p.music + "/song.mp3"};
         },
         [](const TPlanted& p) { return p.made; }},
        {"more folders than the clean-up may keep open",
         [](TPlanted& p) {
             std::vector<TLeftover> entries;
             // 90 files in 90 folders against a limit of 48 open files: all 90 must still go, and
             // 90 stays under the status cap of 100.
             for (int i = 0; i < 90; ++i) {
                 const std::string folder = p.output + "/" + std::to_string(i);
                 fs::create_directory(folder);
                 p.made.push_back(folder + "/movie.mpg.~talo-a1B2c3");
                 p.Touch(p.made.back());
                 entries.push_back({p.made.back(), ""});
             }
             p.List(entries);
             return std::vector<std::string>{};
         },
         [](const TPlanted& p) { return p.made; }, false, 48},
        {"the ended run's own leftovers",
         [](const TPlanted& p) {
             for (const std::string& file :
                  {p.output + "/movie.mpg.~talo-a1B2c3", p.Picture(p.dead, "0"),
                   p.Picture(p.dead, "12"), p.output + "/movie.mpg"})
                 p.Touch(file);
             p.List({{p.output + "/movie.mpg.~talo-a1B2c3", ""}, {p.temp, "Tmp" + p.dead + "-"}});
             // movie.mpg is the run's finished output and must stay; its temporary and both
             // pictures go, for a status of 3.
             return std::vector{p.output + "/movie.mpg"};
         },
         [](const TPlanted& p) {
             return std::vector{p.output + "/movie.mpg.~talo-a1B2c3", p.Picture(p.dead, "0"),
                                p.Picture(p.dead, "12")};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Root-only cases are skipped for other users rather than failed.
        if (c.needsRoot && ::geteuid() != 0) continue; // only root can give a file away
        TPlanted p;
        ASSERT_FALSE(p.dead.empty());
        const std::vector<std::string> stay = c.plant(p);
        const std::vector<std::string> gone = c.gone ? c.gone(p) : std::vector<std::string>{};
        EXPECT_EQ(CleanUpWithin(p.records, std::chrono::seconds(20), c.descriptors),
                  int(gone.size()))
            << "-1: the clean-up did not finish";
        for (const std::string& file : stay)
            EXPECT_TRUE(fs::exists(fs::symlink_status(file))) << file << " removed";
        for (const std::string& file : gone)
            EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file << " left";
    }
}

// A record folder made under a group-sharing umask (as earlier builds made it) is closed to the
// group at the first start; that start trusts nothing in it, the next ones clean up again.
TEST(Leftovers, ARecordFolderTheGroupMayWriteIsClosedToItAndUsedFromTheNextStart) {
    TPlanted p;
    ASSERT_FALSE(p.dead.empty());
    const std::string temporary = p.output + "/movie.mpg.~talo-a1B2c3";
    p.Touch(temporary);
    p.List({{temporary, ""}});
    // Mode 0775: the group may write the record folder.
    fs::permissions(p.records, fs::perms::owner_all | fs::perms::group_all |
                                   fs::perms::others_read | fs::perms::others_exec);
    // The first start only closes the folder and removes nothing.
    EXPECT_EQ(CleanUpWithin(p.records, std::chrono::seconds(20)), 0);
    EXPECT_TRUE(fs::exists(temporary));
    // Afterwards only the owner has any access, mode 0700.
    EXPECT_EQ(fs::status(p.records).permissions() & fs::perms::all, fs::perms::owner_all);
    // The next start trusts the folder again and removes the noted temporary.
    EXPECT_EQ(CleanUpWithin(p.records, std::chrono::seconds(20)), 1);
    EXPECT_FALSE(fs::exists(temporary));
}
