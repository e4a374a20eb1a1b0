#include "Paths.h"
#include "TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace talo;

TEST(Paths, MapsWindowsPaths) {
    const struct { const char* stored; const char* local; } cases[] = {
        {"D:\\old\\media\\x.jpg", "/old/media/x.jpg"},
        {"c:/Media/a.mp3", "/Media/a.mp3"},
        {"D:\\", "/"},
        {"\\\\server\\share\\a.bmp", "/server/share/a.bmp"},
        {"/home/u/a.jpg", "/home/u/a.jpg"},
        {"relative/a.jpg", "relative/a.jpg"},
    };
    for (const auto& c : cases) EXPECT_EQ(MapWindowsPath(c.stored), c.local) << c.stored;
}

TEST(Paths, WhereAFileCanBeCreated) {
    testsupport::TTempFolder folder("create");
    std::ofstream(folder / "plain") << "a file, not a folder";
    fs::create_directories(folder / "sub");
    const struct {
        std::string path;
        bool can;
    } cases[] = {
        {folder / "movie.mpg", true},
        {folder / "plain", true}, // replaced
        {folder / std::string(255, 'n'), true},
        {folder / std::string(256, 'n'), false},
        {folder / "missing/movie.mpg", false},
        {folder / "plain/movie.mpg", false},
        {folder / "sub", false},
        {folder / "sub/", false},
        {folder / "sub/..", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CanCreateFile(c.path), c.can) << c.path;
}

TEST(Paths, NameParts) {
    const struct { const char* path; const char* dir; const char* name; const char* ext; } cases[] = {
        {"/a/b/c.jpg", "/a/b", "c.jpg", ".jpg"},
        {"D:\\old\\p.kv4", "D:\\old", "p.kv4", ".kv4"},
        {"D:\\p.kv4", "D:\\", "p.kv4", ".kv4"},
        {"/p.kv4", "/", "p.kv4", ".kv4"},
        {"a.b/c", "a.b", "c", ""},
        {"c", "", "c", ""},
        {"x.tar.GZ", "", "x.tar.GZ", ".GZ"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFileDir(c.path), c.dir) << c.path;
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
        EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
    }
    EXPECT_EQ(ChangeFileExt("/a/b.Vok", ".Mp3"), "/a/b.Mp3");
    EXPECT_EQ(ChangeFileExt("/a/b", ".Mp3"), "/a/b.Mp3");
}

class PathsOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "Media" / "歌曲");
        std::ofstream(root / "Media" / "歌曲" / "Song.MP3") << "x";
    }
    testsupport::TTempFolder temp{"paths"};
    const fs::path root = temp.Path();
};

TEST_F(PathsOnDisk, ResolvesNamesThatDifferOnlyInCase) {
    std::string real = (root / "Media" / "歌曲" / "Song.MP3").string();
    EXPECT_EQ(FindExistingFile(real), real);
    EXPECT_EQ(FindExistingFile((root / "media" / "歌曲" / "song.mp3").string()), real);
    EXPECT_TRUE(FileExistsAnyCase((root / "MEDIA").string()));
    EXPECT_EQ(FindExistingFile((root / "media" / "other.mp3").string()), "");
    EXPECT_EQ(FindExistingFile(""), "");
}

TEST_F(PathsOnDisk, ResolvesWindowsFormOfALocalPath) {
    std::string windows = "C:" + (root / "MEDIA" / "歌曲" / "song.mp3").string();
    std::replace(windows.begin(), windows.end(), '/', '\\');
    EXPECT_EQ(FindExistingFile(windows), (root / "Media" / "歌曲" / "Song.MP3").string());
}

TEST(Paths, ProgramFolderCanBeReplaced) {
    std::string before = ProgramFolder();
    EXPECT_EQ(before.back(), '/');
    SetProgramFolder("/tmp/talo-prog");
    EXPECT_EQ(ProgramFolder(), "/tmp/talo-prog/");
    SetProgramFolder("");
    EXPECT_EQ(ProgramFolder(), before);
}
