/*
 * Tests the path helpers. They map stored Windows-form paths to local ones, split a path into
 * folder, name and extension, judge where a file can be made, find files whose names differ only
 * in letter case, and derive temporary names that fit a name-length limit. Most tests are tables
 * of cases checked one by one, and each failure prints its input. The PathsOnDisk fixture builds a
 * small tree in a fresh temporary folder so that the case-blind lookups have real files to find.
 * The temporary-name tests create real files beside a target and then clear stale ones.
 */
#include "Paths.h"
#include "TempFolder.h"
#include "TextCodec.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace talo;

TEST(Paths, MapsWindowsPaths) {
    // A drive letter is dropped and backslashes become slashes, and a share's two leading
    // backslashes become one slash. Paths with no drive, including ones that already start with a
    // slash, come back unchanged.
    const struct { const char* stored; const char* local; } cases[] = {
        {"D:\\old\\media\\x.jpg", "/old/media/x.jpg"},
        {"c:/Media/a.mp3", "/Media/a.mp3"},
        {"D:\\", "/"},
        {"\\\\server\\share\\a.bmp", "/server/share/a.bmp"},
        {"/home/u/a.jpg", "/home/u/a.jpg"},
        {"relative/a.jpg", "relative/a.jpg"},
        // This system's own paths: a backslash there is part of a name.
        {"/home/u/a\\b.mp3", "/home/u/a\\b.mp3"},
    };
    for (const auto& c : cases) EXPECT_EQ(MapWindowsPath(c.stored), c.local) << c.stored;
}

TEST(Paths, WhereAFileCanBeCreated) {
    testsupport::TTempFolder folder("create");
    std::ofstream(folder / "plain") << "a file, not a folder";
    fs::create_directories(folder / "sub");
    // An existing plain file counts as creatable because creating replaces it, and a 255-byte name
    // still fits. A 256-byte name, a missing parent, a parent that is a file, a folder, a path
    // ending in a slash or "..", and an empty path all do not.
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
    // The folder keeps a root's separator ("D:\\" and "/") but drops the one before the name
    // elsewhere. After a slash, a backslash or colon belongs to the name, so in "/a/b.x\\c" the
    // extension runs from the last dot to the end. A dot inside the folder part gives no
    // extension.
    const struct { const char* path; const char* dir; const char* name; const char* ext; } cases[] = {
        {"/a/b/c.jpg", "/a/b", "c.jpg", ".jpg"},
        {"D:\\old\\p.kv4", "D:\\old", "p.kv4", ".kv4"},
        {"D:\\p.kv4", "D:\\", "p.kv4", ".kv4"},
        {"/p.kv4", "/", "p.kv4", ".kv4"},
        {"a.b/c", "a.b", "c", ""},
        {"c", "", "c", ""},
        {"x.tar.GZ", "", "x.tar.GZ", ".GZ"},
        {"/a/b\\c:d.x", "/a", "b\\c:d.x", ".x"},
        {"/a/b.x\\c", "/a", "b.x\\c", ".x\\c"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFileDir(c.path), c.dir) << c.path;
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
        EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
    }
    // The new extension replaces the old one with its own letter case, or is appended when the
    // name has none.
    EXPECT_EQ(ChangeFileExt("/a/b.Vok", ".Mp3"), "/a/b.Mp3");
    EXPECT_EQ(ChangeFileExt("/a/b", ".Mp3"), "/a/b.Mp3");
}

// Member order matters here: temp is declared before root, so the folder exists when root is
// initialised from it. SetUp then places Media/歌曲/Song.MP3 under it before each test.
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
    // Both the folder and the file are written in other letter case, and the lookup returns the
    // spelling on disk; the Chinese folder name has no case to differ in.
    EXPECT_EQ(FindExistingFile((root / "media" / "歌曲" / "song.mp3").string()), real);
    EXPECT_TRUE(FileExistsAnyCase((root / "MEDIA").string()));
    // A missing file resolves to an empty string, and so does an empty path.
    EXPECT_EQ(FindExistingFile((root / "media" / "other.mp3").string()), "");
    EXPECT_EQ(FindExistingFile(""), "");
}

TEST_F(PathsOnDisk, ResolvesWindowsFormOfALocalPath) {
    // The local path gets a drive in front, backslash separators and a wrong-case folder, so the
    // lookup has to strip the drive, turn the separators back and then match letter case.
    std::string windows = "C:" + (root / "MEDIA" / "歌曲" / "song.mp3").string();
    std::replace(windows.begin(), windows.end(), '/', '\\');
    EXPECT_EQ(FindExistingFile(windows), (root / "Media" / "歌曲" / "Song.MP3").string());
}

TEST(Paths, ProgramFolderCanBeReplaced) {
    // The program folder ends with a slash: a folder set without one gains it, and setting an
    // empty string brings back the folder in use before.
    std::string before = ProgramFolder();
    EXPECT_EQ(before.back(), '/');
    SetProgramFolder("/tmp/talo-prog");
    EXPECT_EQ(ProgramFolder(), "/tmp/talo-prog/");
    SetProgramFolder("");
    EXPECT_EQ(ProgramFolder(), before);
}

TEST(Paths, DerivedNamesFitTheNameLimit) {
    const std::string chinese = "照片"; // three bytes a character
    // The suffix ".~talo-XXXXXX" is 13 bytes long. A 242-byte name plus that suffix is exactly 255
    // and stays whole, while a 243-byte name must be cut.
    const struct {
        const char* what;
        std::string name, suffix;
        size_t limit;
        bool kept; // the whole name stays
    } cases[] = {
        {"fits", "p.kv4", ".~talo-XXXXXX", 255, true},
        {"fits exactly", std::string(242, 'a'), ".~talo-XXXXXX", 255, true},
        {"one byte more", std::string(243, 'a'), ".~talo-XXXXXX", 255, false},
        {"at the limit, cut between characters",
         [&] {
             std::string name;
             // The six-byte pair is repeated while another pair plus ".bmp" still fits in 255
             // bytes, which stops at 246 bytes. With ".bmp" the name is 250 bytes, and the
             // ten-byte suffix "备份.bmp" brings it to 260, forcing a cut inside Chinese text.
             while (name.size() + chinese.size() + 4 <= 255)
                 name += chinese;
             return name + ".bmp";
         }(),
         "备份.bmp", 255, false},
    };
    for (const auto& c : cases) {
        const std::string derived = FitDerivedName(c.name, c.suffix, c.limit);
        EXPECT_LE(derived.size(), c.limit) << c.what;
        EXPECT_TRUE(derived.ends_with(c.suffix)) << c.what;
        EXPECT_EQ(derived == c.name + c.suffix, c.kept) << c.what;
        if (c.kept) continue;
        // A cut name is a start of the original, then nine more bytes, then the suffix. The GBK
        // round trip checks that the cut fell between whole characters.
        const std::string cut = derived.substr(0, derived.size() - c.suffix.size() - 9);
        EXPECT_TRUE(c.name.starts_with(cut)) << c.what;
        EXPECT_EQ(GbkToUtf8(Utf8ToGbk(derived)), derived) << c.what << ": whole characters";
        // Another name of the same start derives another name.
        std::string other = c.name;
        // Changing only the last byte must change the derived name, so names that share the kept
        // start still derive different names.
        other.back() = 'z';
        EXPECT_NE(FitDerivedName(other, c.suffix, c.limit), derived) << c.what;
    }
}

TEST(Paths, TemporaryNames) {
    // A temporary name needs something before ".~talo-" and exactly six characters after it; five
    // characters fail, and so does a dot among the six.
    const struct {
        const char* name;
        bool temporary;
    } cases[] = {
        {"show.kv4.~talo-Ab12cD", true},  {"aaaa~1234abcd.~talo-000000", true},
        {".~talo-Ab12cD", false},        // nothing before the mark
        {"show.kv4.~talo-Ab12c", false}, // five characters
        {"show.kv4.~talo-Ab1.cD", false}, {"show.kv4", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsTemporaryName(c.name), c.temporary) << c.name;
}

TEST(Paths, TemporariesOfNamesAtTheFolderLimitFitBesideThem) {
    testsupport::TTempFolder temp{"longnames"};
    // The limit is the longest name allowed in the folder. The name "longest" fills it exactly and
    // ends in ".kv4", and "sibling" differs only in the byte just before that extension.
    const size_t limit = NameLimitBeside(temp / "x");
    ASSERT_GE(limit, 64u);
    const std::string longest = std::string(limit - 4, 'n') + ".kv4";
    std::string sibling = longest;
    sibling[limit - 5] = 'm'; // the same but for its last letter before the extension
    for (const std::string& name : {std::string("show.kv4"), longest, sibling}) {
        const std::string made = CreateTemporaryBeside(temp / name);
        ASSERT_FALSE(made.empty()) << name.size() << " bytes";
        const fs::path path(made);
        EXPECT_EQ(path.parent_path(), temp.Path());
        EXPECT_LE(path.filename().string().size(), limit);
        EXPECT_TRUE(IsTemporaryName(path.filename().string())) << made;
        // A short name keeps its whole self followed by the mark. A name with no room for the
        // 13-byte mark keeps only its first limit/2 bytes, so the long name and its sibling share
        // that start.
        const std::string start =
            name.size() + 13 <= limit ? name + ".~talo-" : name.substr(0, limit / 2);
        EXPECT_TRUE(path.filename().string().starts_with(start)) << made;
    }
    // A good save of one long name removes its own leftover, never its sibling's.
    RemoveStaleTemporaries(temp / longest);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(temp.Path()))
        left.push_back(entry.path().filename().string());
    ASSERT_EQ(left.size(), 2u);
    const bool siblingsKept = std::any_of(left.begin(), left.end(), [&](const std::string& n) {
        return n.starts_with(sibling.substr(0, limit / 2)) && IsTemporaryName(n);
    });
    EXPECT_TRUE(siblingsKept);
    EXPECT_TRUE(std::any_of(left.begin(), left.end(),
                            [](const std::string& n) { return n.starts_with("show.kv4.~talo-"); }));
}

// Names on disk as they come back from the system's files: stored as GBK bytes, read as UTF-8.
TEST_F(PathsOnDisk, NamesFoundAgainAfterAFileStoredThem) {
    const fs::path folder = root / "音乐";
    fs::create_directories(folder);
    const std::string gbkSong = "\xB8\xE8\xC7\xFA.mp3"; // "歌曲.mp3" as GBK bytes, not UTF-8
    // A name survives when its bytes as file text, read back through GbkToUtf8, find the same
    // file. Bytes valid as neither UTF-8 nor GBK, or a GBK lead byte with no trail, do not
    // survive.
    const struct {
        const char* what;
        std::string name;
        bool survives;
    } cases[] = {
        {"UTF-8", "歌曲一.mp3", true},
        {"raw GBK bytes", gbkSong, true},
        {"GBK with an ASCII trail byte", "\xB1\x5C\xB1\x7E.jpg", true},
        {"a backslash and a colon", "a\\b:c.mp3", true},
        {"bytes neither UTF-8 nor GBK", "\xFF\xFE.mp3", false},
        {"a lead byte without its trail", "song\x81.mp3", false},
    };
    for (const auto& c : cases) {
        const std::string path = (folder / c.name).string();
        std::ofstream(path) << "x";
        ASSERT_TRUE(fs::exists(path)) << c.what;
        EXPECT_EQ(NameSurvivesFileText(path), c.survives) << c.what;
        if (c.survives) {
            EXPECT_EQ(FindExistingFile(GbkToUtf8(TextToFileBytes(path))), path) << c.what;
        }
    }
    // The GBK name's UTF-8 reading is the name of another file: the stored bytes would find that
    // one, so the GBK name cannot be stored; the UTF-8 one still can.
    std::ofstream(folder / "歌曲.mp3") << "other";
    EXPECT_FALSE(NameSurvivesFileText((folder / gbkSong).string()));
    EXPECT_TRUE(NameSurvivesFileText((folder / "歌曲.mp3").string()));
}
