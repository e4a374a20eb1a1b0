#include "Registry.h"

#include "FullDisk.h"
#include "Paths.h"
#include "ScopedRegistry.h"
#include "TempFolder.h"

#include <QLockFile>
#include <QSysInfo>
#include <atomic>
#include <chrono>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace talo;

namespace {

// Where this process is held up each time it takes an exclusive lock on a file, as a busy
// machine may hold up a writer: before it locks the file it opened or made, or after it locked it.
enum class THoldUp { None, BeforeLocking, AfterLocking };
THoldUp holdUp = THoldUp::None;
constexpr auto HoldUpFor = std::chrono::milliseconds(100);

} // namespace

// Every exclusive file lock of this test program, the settings store's and QLockFile's, passes
// here on its way to the C library's.
extern "C" int flock(int fd, int operation) noexcept {
    static const auto real = reinterpret_cast<int (*)(int, int)>(::dlsym(RTLD_NEXT, "flock"));
    const bool exclusive = (operation & LOCK_EX) != 0;
    if (exclusive && holdUp == THoldUp::BeforeLocking) std::this_thread::sleep_for(HoldUpFor);
    const int result = real(fd, operation);
    if (exclusive && result == 0 && holdUp == THoldUp::AfterLocking)
        std::this_thread::sleep_for(HoldUpFor);
    return result;
}

namespace {

std::string OwnValueName(int writer, int i) {
    return "P" + std::to_string(writer) + "_" + std::to_string(i);
}

// A process that saves `count` values of its own ("P<writer>_<i>" = i), one save each, resting
// `rest` between saves after `setUp` ran in it; it ends with 0 when every save reported success.
pid_t ForkWriter(int writer, int count, std::chrono::milliseconds rest = {},
                 const std::function<void()>& setUp = {}) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    if (setUp) setUp();
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        TRegistry store;
        ok &= store.OpenKey("Software\\Quelvo\\Talo", true);
        store.WriteInteger(OwnValueName(writer, i), uint32_t(i));
        ok &= store.CloseKey();
        std::this_thread::sleep_for(rest);
    }
    ::_exit(ok ? 0 : 1);
}

// Waits for the writers; each must have reported every save as saved, and every value each of
// them saved must be in the store.
void ExpectEverySaveKept(const std::vector<pid_t>& writers, const std::vector<int>& counts) {
    for (pid_t writer : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save reported failure";
    }
    TRegistry store;
    ASSERT_TRUE(store.OpenKeyReadOnly("Software\\Quelvo\\Talo"));
    int lost = 0, saved = 0;
    for (size_t writer = 0; writer < counts.size(); ++writer)
        for (int i = 0; i < counts[writer]; ++i, ++saved)
            lost += store.ReadInteger(OwnValueName(int(writer), i)) != uint32_t(i);
    EXPECT_EQ(lost, 0) << "of " << saved;
}

// A process that takes hold of something (`hold` gives whether it holds it), then waits until it
// is told to go on, does `leave` and ends.
class THolder {
public:
    explicit THolder(const std::function<bool()>& hold, const std::function<void()>& leave = {}) {
        if (::pipe(ready_) != 0 || ::pipe(end_) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            (void)!::write(ready_[1], hold() ? "1" : "0", 1);
            char byte = 0;
            (void)!::read(end_[0], &byte, 1);
            if (leave) leave();
            ::_exit(0);
        }
        char held = 0;
        holds_ = pid_ > 0 && ::read(ready_[0], &held, 1) == 1 && held == '1';
    }
    ~THolder() {
        End(true);
        for (int fd : {ready_[0], ready_[1], end_[0], end_[1]})
            if (fd >= 0) ::close(fd);
    }
    bool Holds() const { return holds_; }
    // Killed, or told to go on; returns once it has ended.
    void End(bool killed) {
        if (pid_ <= 0) return;
        if (killed)
            ::kill(pid_, SIGKILL);
        else
            (void)!::write(end_[1], "x", 1);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    int ready_[2] = {-1, -1}, end_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool holds_ = false;
};

// A save of MusicDir on a thread of its own; once made, it has either finished or found the lock
// held and waits.
class TSaveOnAThread {
public:
    explicit TSaveOnAThread(const std::string& musicDir) {
        SetStoreLockWaitObserver([this] { ++waits_; });
        thread_ = std::thread([this, musicDir] {
            TRegistry store;
            if (store.OpenKey("Software\\Quelvo\\Talo", true)) {
                store.WriteString("MusicDir", musicDir);
                saved_ = store.CloseKey();
            }
            finished_ = true;
        });
        while (waits_ == 0 && !finished_)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TSaveOnAThread() { Saved(); }
    bool Waits() const { return !finished_; }
    // Waits for the save to end.
    bool Saved() {
        if (thread_.joinable()) thread_.join();
        SetStoreLockWaitObserver(nullptr);
        return saved_;
    }

private:
    std::atomic<int> waits_ = 0;
    std::atomic<bool> finished_ = false, saved_ = false;
    std::thread thread_;
};

} // namespace

class Registry : public ::testing::Test {
protected:
    testsupport::TTempFolder temp{"registry"};
    const fs::path folder = temp.Path(), file = folder / "store.json";
    testsupport::TScopedRegistry registry{file};
};

TEST_F(Registry, StoreFileComesFromTheEnvironment) {
    EXPECT_EQ(RegistryFile(), file.string());
    ::unsetenv("TALO_REGISTRY");
    EXPECT_EQ(RegistryFile(), UserConfigFolder() + "registry.json");
}

TEST_F(Registry, TypedValuesSurviveTheFile) {
    const std::vector<uint8_t> bytes = {0, 1, 0xFF, 0x80, 0};
    {
        TRegistry store;
        ASSERT_TRUE(store.OpenKey("Software\\Quelvo\\Talo", true));
        EXPECT_TRUE(store.WriteString("MusicDir", "/音乐/歌词曲目1"));
        EXPECT_TRUE(store.WriteInteger("BackFaceColorWhite", 0xFF202033));
        EXPECT_TRUE(store.WriteBool("AutoAddForm", true));
        EXPECT_TRUE(store.WriteBinaryData("Blob", bytes));
        EXPECT_TRUE(store.WriteString("Empty", ""));
        // Written values are seen before the key is closed.
        EXPECT_EQ(store.ReadInteger("backfacecolorwhite"), 0xFF202033u);
        EXPECT_TRUE(store.CloseKey());
    }
    TRegistry store;
    // Key and value names ignore letter case.
    ASSERT_TRUE(store.OpenKeyReadOnly("\\software\\QUELVO\\talo\\"));
    EXPECT_EQ(store.ReadString("musicdir"), "/音乐/歌词曲目1");
    EXPECT_EQ(store.ReadInteger("BackFaceColorWhite"), 0xFF202033u);
    EXPECT_EQ(store.ReadBool("AutoAddForm"), true);
    EXPECT_EQ(store.ReadBinaryData("Blob"), bytes);
    EXPECT_EQ(store.ReadString("Empty"), "");
    EXPECT_EQ(store.GetDataType("Blob"), TRegDataType::Binary);
    // Another type, or no value, reads as nothing.
    EXPECT_FALSE(store.ReadInteger("MusicDir"));
    EXPECT_FALSE(store.ReadString("BackFaceColorWhite"));
    EXPECT_FALSE(store.ValueExists("Missing"));
    EXPECT_FALSE(store.ReadString("Missing"));
    // A read-only key takes no writes.
    EXPECT_FALSE(store.WriteInteger("X", 1));
}

TEST_F(Registry, KeysAreCreatedOnlyWhenAllowed) {
    TRegistry store;
    EXPECT_FALSE(store.OpenKeyReadOnly("Software\\Quelvo\\Talo"));
    EXPECT_FALSE(store.OpenKey("Software\\Quelvo\\Talo", false));
    EXPECT_FALSE(fs::exists(file));
    ASSERT_TRUE(store.OpenKey("Software\\Quelvo\\Talo", true));
    EXPECT_TRUE(store.CloseKey());
    EXPECT_TRUE(store.OpenKeyReadOnly("Software\\Quelvo\\Talo"));
    // The roots are separate trees.
    store.RootKey = HKEY_LOCAL_MACHINE;
    EXPECT_FALSE(store.OpenKeyReadOnly("Software\\Quelvo\\Talo"));
}

TEST_F(Registry, WritersMergeIntoEachOther) {
    TRegistry first, second;
    ASSERT_TRUE(first.OpenKey("Software\\Quelvo\\Talo", true));
    ASSERT_TRUE(second.OpenKey("Software\\Quelvo\\Talo", true));
    first.WriteInteger("MakeWidth", 720);
    first.WriteInteger("Shared", 1);
    second.WriteString("MusicDir", "/m");
    second.WriteInteger("Shared", 2);
    EXPECT_TRUE(first.CloseKey());
    EXPECT_TRUE(second.CloseKey());

    TRegistry reader;
    ASSERT_TRUE(reader.OpenKeyReadOnly("Software\\Quelvo\\Talo"));
    EXPECT_EQ(reader.ReadInteger("MakeWidth"), 720u);
    EXPECT_EQ(reader.ReadString("MusicDir"), "/m");
    EXPECT_EQ(reader.ReadInteger("Shared"), 2u); // the later save wins
}

TEST_F(Registry, TwoProcessesLoseNothing) {
    ExpectEverySaveKept({ForkWriter(0, 30), ForkWriter(1, 30)}, {30, 30});
}

// Writers saving at once while one of them is held up in the middle of taking the lock, for
// longer than any writer waits on a lock before judging it stale: every save is kept.
TEST_F(Registry, AWriterHeldUpTakingTheLockLosesNothing) {
    const struct {
        const char* name;
        THoldUp holdUp;
    } cases[] = {
        {"held up between making the lock and locking it", THoldUp::BeforeLocking},
        {"held up after locking", THoldUp::AfterLocking},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        // The others save for as long as the held-up one takes.
        constexpr int HeldUpValues = 8, OtherValues = 60;
        const auto rest = std::chrono::milliseconds(10);
        ExpectEverySaveKept({ForkWriter(0, HeldUpValues, {}, [&] { holdUp = c.holdUp; }),
                             ForkWriter(1, OtherValues, rest), ForkWriter(2, OtherValues, rest)},
                            {HeldUpValues, OtherValues, OtherValues});
    }
}

TEST_F(Registry, DamagedStoreIsKeptAside) {
    std::ofstream(file) << "{ not a store";
    TRegistry store;
    EXPECT_FALSE(store.OpenKeyReadOnly("Software\\Quelvo\\Talo"));
    ASSERT_TRUE(store.OpenKey("Software\\Quelvo\\Talo", true));
    store.WriteInteger("AviFrameRate", 25);
    EXPECT_TRUE(store.CloseKey());

    ASSERT_TRUE(store.OpenKeyReadOnly("Software\\Quelvo\\Talo"));
    EXPECT_EQ(store.ReadInteger("AviFrameRate"), 25u);
    int keptAside = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind("store.json.damaged-", 0) != 0) continue;
        std::ifstream in(entry.path());
        std::string content((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(content, "{ not a store");
        ++keptAside;
    }
    EXPECT_EQ(keptAside, 1);
}

TEST_F(Registry, ASaveOntoAFullDiskFailsAndKeepsTheOldStore) {
    {
        TRegistry store;
        ASSERT_TRUE(store.OpenKey("Software\\Quelvo\\Talo", true));
        store.WriteString("MusicDir", "/music");
        ASSERT_TRUE(store.CloseKey());
    }
    const auto before = fs::file_size(file);
    {
        testsupport::TFullDisk full(before + 64);
        TRegistry store;
        ASSERT_TRUE(store.OpenKey("Software\\Quelvo\\Talo", true));
        store.WriteString("Notes", std::string(4000, 'n'));
        EXPECT_FALSE(store.CloseKey());
    }
    TRegistry store;
    ASSERT_TRUE(store.OpenKeyReadOnly("Software\\Quelvo\\Talo"));
    EXPECT_EQ(store.ReadString("MusicDir"), "/music");
    EXPECT_FALSE(store.ValueExists("Notes"));
    // Nothing but the store and its lock is left beside it.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_TRUE(entry.path() == file || entry.path().extension() == ".lock") << entry.path();
}

// A lock left by a killed writer does not hold up the next save: an empty one, or one in an
// earlier build's form naming a process that is gone, or one that runs another program now.
TEST_F(Registry, ASaveBesideALockLeftByAKilledWriterSavesAtOnce) {
    const std::string lockPath = file.string() + ".lock";
    // "pid\nprogram\nhost\n", as QLockFile writes it.
    auto named = [](pid_t pid, const std::string& program) {
        return std::to_string(pid) + "\n" + program + "\n" +
               QSysInfo::machineHostName().toStdString() + "\n";
    };
    auto programOf = [](pid_t pid) {
        return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe").filename().string();
    };
    const struct {
        const char* name;
        std::string lock;
        bool writtenLongAgo = false;
    } cases[] = {
        {"empty", ""},
        {"named by a process that is gone", named(0x7FFFFFFF, "TaloSet")},
        {"named by a process that runs another program", named(::getppid(), "TaloSet")},
        {"named by this process", named(::getpid(), programOf(::getpid()))},
        {"named by a running process, long ago", named(::getppid(), programOf(::getppid())), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(lockPath, std::ios::binary) << c.lock;
        if (c.writtenLongAgo)
            fs::last_write_time(lockPath, fs::last_write_time(lockPath) - std::chrono::hours(1));
        std::atomic<int> waits = 0;
        SetStoreLockWaitObserver([&] { ++waits; });
        TRegistry store;
        ASSERT_TRUE(store.OpenKey("Software\\Quelvo\\Talo", true));
        store.WriteString("MusicDir", c.name);
        EXPECT_TRUE(store.CloseKey());
        SetStoreLockWaitObserver(nullptr);
        EXPECT_EQ(waits, 0);
        ASSERT_TRUE(store.OpenKeyReadOnly("Software\\Quelvo\\Talo"));
        EXPECT_EQ(store.ReadString("MusicDir"), c.name);
    }
}

// A writer of an earlier build lets go of its lock, then removes it: a save finding it in between
// waits for it to be gone, as it may still be writing over what the save would read.
TEST_F(Registry, ASaveWaitsForAnEarlierBuildsWriterToRemoveItsLock) {
    const std::string lockPath = file.string() + ".lock";
    THolder earlier(
        [&] {
            // The lock as this process's QLockFile names it, no longer locked.
            QLockFile named(QString::fromStdString(lockPath + ".named"));
            return named.tryLock(0) && fs::copy_file(lockPath + ".named", lockPath,
                                                     fs::copy_options::overwrite_existing);
        },
        [&] {
            std::ofstream(file)
                << R"({"HKEY_CURRENT_USER\\Software\\Quelvo\\Talo":{"Child":{"type":"dword","data":7}}})";
            ::unlink(lockPath.c_str());
        });
    ASSERT_TRUE(earlier.Holds());
    TSaveOnAThread save("/music");
    EXPECT_TRUE(save.Waits()) << "saved before the earlier writer removed its lock";
    earlier.End(false);
    EXPECT_TRUE(save.Saved());
    TRegistry store;
    ASSERT_TRUE(store.OpenKeyReadOnly("Software\\Quelvo\\Talo"));
    EXPECT_EQ(store.ReadInteger("Child"), 7u);
    EXPECT_EQ(store.ReadString("MusicDir"), "/music");
}

// A live writer that has created the lock but not yet written its name (it holds the file's own
// lock from the start) is waited for: its lock is not taken away under it.
TEST_F(Registry, ALiveWriterWithAnEmptyLockIsWaitedFor) {
    const std::string lockPath = file.string() + ".lock";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
        struct stat created {};
        bool ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &created) == 0;
        (void)!::write(ready[1], "x", 1);
        ::usleep(300 * 1000);
        // The lock is still the one this writer made when it lets go of it.
        struct stat atPath {};
        ok = ok && ::stat(lockPath.c_str(), &atPath) == 0 && atPath.st_ino == created.st_ino;
        // What it saves under its lock stays: a save that did not wait would be written over.
        std::ofstream(file)
            << R"({"HKEY_CURRENT_USER\\Software\\Quelvo\\Talo":{"Child":{"type":"dword","data":7}}})";
        ::unlink(lockPath.c_str());
        ::_exit(ok ? 0 : 1);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    TRegistry store;
    ASSERT_TRUE(store.OpenKey("Software\\Quelvo\\Talo", true));
    store.WriteString("MusicDir", "/music");
    EXPECT_TRUE(store.CloseKey());
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_TRUE(store.OpenKeyReadOnly("Software\\Quelvo\\Talo"));
    EXPECT_EQ(store.ReadInteger("Child"), 7u);
    EXPECT_EQ(store.ReadString("MusicDir"), "/music");
}

// A save that finds the lock held by a live writer takes it as soon as that writer is gone,
// however it goes while the save waits: killed or ended, with its name written into the lock, or
// between creating the lock and writing its name there.
TEST_F(Registry, ASaveWaitingOnALockWhoseWriterDiesSaves) {
    const std::string lockPath = file.string() + ".lock";
    enum class TLockHeld { Named, Empty };
    const struct {
        const char* name;
        TLockHeld held;
        bool killed; // else the writer ends by itself
    } cases[] = {
        {"named lock, killed", TLockHeld::Named, true},
        {"empty lock, killed", TLockHeld::Empty, true},
        {"empty lock, ended", TLockHeld::Empty, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(lockPath);
        THolder writer([&] {
            if (c.held == TLockHeld::Named) {
                // Never unlocked: it goes with the process.
                return (new QLockFile(QString::fromStdString(lockPath)))->tryLock(0);
            }
            // What a writer holds between creating the lock and writing its name.
            const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
            return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        });
        ASSERT_TRUE(writer.Holds());
        TSaveOnAThread save(c.name);
        EXPECT_TRUE(save.Waits()) << "saved while the writer held the lock";
        writer.End(c.killed);
        EXPECT_TRUE(save.Saved());
        TRegistry store;
        ASSERT_TRUE(store.OpenKeyReadOnly("Software\\Quelvo\\Talo"));
        EXPECT_EQ(store.ReadString("MusicDir"), c.name);
    }
}
