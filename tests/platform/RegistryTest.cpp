#include "Registry.h"

#include "FullDisk.h"
#include "Paths.h"
#include "ScopedRegistry.h"
#include "TempFolder.h"

#include <QLockFile>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace talo;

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
    constexpr int ValuesEach = 30;
    pid_t children[2];
    for (int child = 0; child < 2; ++child) {
        children[child] = ::fork();
        ASSERT_GE(children[child], 0);
        if (children[child] == 0) {
            bool ok = true;
            for (int i = 0; i < ValuesEach; ++i) {
                TRegistry store;
                ok &= store.OpenKey("Software\\Quelvo\\Talo", true);
                store.WriteInteger("P" + std::to_string(child) + "_" + std::to_string(i), i);
                ok &= store.CloseKey();
            }
            ::_exit(ok ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    TRegistry store;
    ASSERT_TRUE(store.OpenKeyReadOnly("Software\\Quelvo\\Talo"));
    for (int child = 0; child < 2; ++child)
        for (int i = 0; i < ValuesEach; ++i)
            EXPECT_EQ(store.ReadInteger("P" + std::to_string(child) + "_" + std::to_string(i)),
                      static_cast<uint32_t>(i));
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

// A writer killed between creating the store's lock and writing its name into it leaves the lock
// empty: the next save goes ahead at once.
TEST_F(Registry, ASaveBesideAnEmptyLockLeftByAKilledWriterSaves) {
    std::ofstream(file.string() + ".lock").flush();
    TRegistry store;
    ASSERT_TRUE(store.OpenKey("Software\\Quelvo\\Talo", true));
    store.WriteString("MusicDir", "/music");
    EXPECT_TRUE(store.CloseKey());
    ASSERT_TRUE(store.OpenKeyReadOnly("Software\\Quelvo\\Talo"));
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
        int ready[2], end[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(end), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            bool held = false;
            if (c.held == TLockHeld::Named) {
                // Never unlocked: it goes with the process.
                held = (new QLockFile(QString::fromStdString(lockPath)))->tryLock(0);
            } else {
                // What a writer holds between creating the lock and writing its name.
                const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
                held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            }
            (void)!::write(ready[1], held ? "1" : "0", 1);
            char byte = 0;
            (void)!::read(end[0], &byte, 1);
            ::_exit(0);
        }
        char held = 0;
        ASSERT_EQ(::read(ready[0], &held, 1), 1);
        ASSERT_EQ(held, '1');
        std::atomic<int> waits = 0;
        std::atomic<bool> finished = false, saved = false;
        SetStoreLockWaitObserver([&] { ++waits; });
        std::thread saving([&] {
            TRegistry store;
            if (store.OpenKey("Software\\Quelvo\\Talo", true)) {
                store.WriteString("MusicDir", c.name);
                saved = store.CloseKey();
            }
            finished = true;
        });
        while (waits == 0 && !finished)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_FALSE(finished) << "saved while the writer held the lock";
        if (c.killed)
            ::kill(child, SIGKILL);
        else
            (void)!::write(end[1], "x", 1);
        ::waitpid(child, nullptr, 0);
        saving.join();
        SetStoreLockWaitObserver(nullptr);
        for (int fd : {ready[0], ready[1], end[0], end[1]})
            ::close(fd);
        EXPECT_TRUE(saved);
        TRegistry store;
        ASSERT_TRUE(store.OpenKeyReadOnly("Software\\Quelvo\\Talo"));
        EXPECT_EQ(store.ReadString("MusicDir"), c.name);
    }
}
