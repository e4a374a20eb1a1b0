/*
 * Tests the shared helpers. RelocateFile finds a stored media path again after a project or the
 * program folder has moved, and FindSoundFile picks a sound file beside a lyric file. The tests
 * also cover the seeded generator behind Random, RandomFloat, the colour helpers and the random
 * table, and IsVideoFile. The Relocate fixture builds a small tree of real files, sets the globals
 * SavedFilePath, LoadedFilePath, SavedWorkDirectory and WorkDirectory for each case, and clears
 * them afterwards.
 */
#include "TaloPublic.h"
#include "TempFolder.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace fs = std::filesystem;
using namespace TaloPublic;

class Relocate : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "new" / "media");
        fs::create_directories(root / "new" / "deep" / "er" / "proj");
        fs::create_directories(root / "prog" / "素材");
        std::ofstream(root / "new" / "media" / "x.jpg") << "x";
        std::ofstream(root / "new" / "media" / "Song.Mp3") << "s";
        std::ofstream(root / "prog" / "素材" / "bg.bmp") << "b";
    }
    void TearDown() override {
        // The relocation globals outlive each test, so they are reset for the next one.
        WorkDirectory = SavedWorkDirectory = SavedFilePath = LoadedFilePath = "";
    }
    // Gives the absolute path of a name under the test's folder, the form RelocateFile returns.
    std::string At(const fs::path& relative) { return (root / relative).string(); }
    testsupport::TTempFolder temp{"reloc"};
    const fs::path root = temp.Path();
};

TEST_F(Relocate, ExistingFileIsKept) {
    EXPECT_EQ(RelocateFile(At("new/media/x.jpg")), At("new/media/x.jpg"));
}

// A path stored by a project saved as `savedFile` (with the program folder `savedWork`) and
// loaded from `loadedFile` (the program folder now `work`), both under the test's folder.
TEST_F(Relocate, StoredPathsOfAMovedProject) {
    // savedFile and savedWork are paths as a project stored them, here in Windows form. loadedFile
    // and work are relative to the test's folder.
    const struct {
        const char* name;
        const char *savedFile, *loadedFile, *savedWork, *work;
        const char* stored;
        const char* found; // under the test's folder; null: the stored path is kept
    } cases[] = {
        {"a Windows project moved with its media", "D:\\old\\p.kv4", "new/p.kv4", "", nullptr,
         "D:\\old\\media\\x.jpg", "new/media/x.jpg"},
        {"the stored name differs from the real one only in letter case", "D:\\old\\p.kv4",
         "new/p.kv4", "", nullptr, "D:\\old\\MEDIA\\song.mp3", "new/media/Song.Mp3"},
        {"media found some levels above the project", "D:\\work\\a\\b\\c\\p.kv4",
         "new/deep/er/proj/p.kv4", "", nullptr, "D:\\work\\media\\x.jpg", "new/media/x.jpg"},
        {"resources of the moved program folder", "/elsewhere/p.kv4", "unrelated/p.kv4",
         "C:\\Program Files\\Talo\\", "prog", "C:\\Program Files\\Talo\\素材\\bg.bmp",
         "prog/素材/bg.bmp"},
        {"not found", "D:\\old\\p.kv4", "new/p.kv4", "C:\\Talo\\", "prog",
         "D:\\old\\media\\gone.jpg", nullptr},
        {"a folder name that only begins like the saved one is not the saved folder",
         "D:\\old\\p.kv4", "new/p.kv4", "C:\\Talo\\", "prog", "D:\\older\\media\\x.jpg", nullptr},
        {"no saved project path", "", "new/p.kv4", "C:\\Talo\\", "prog", "D:\\old\\media\\x.jpg",
         nullptr},
    };
    // Example: in the third case the stored file lies three folders above the saved project's
    // folder c. Three levels are climbed from the loaded folder proj to new, where media/x.jpg
    // exists. In the second case MEDIA\song.mp3 is matched without regard to letter case and
    // returned with its spelling on disk.
    for (const auto& c : cases) {
        SavedFilePath = c.savedFile;
        LoadedFilePath = At(c.loadedFile);
        SavedWorkDirectory = c.savedWork;
        // The program folder gets a trailing slash, as in the settings tests; a null work leaves
        // it empty.
        WorkDirectory = c.work ? At(c.work) + "/" : "";
        EXPECT_EQ(RelocateFile(c.stored), c.found ? At(c.found) : c.stored) << c.name;
    }
}

TEST_F(Relocate, SoundFileBesideALyricFile) {
    fs::create_directories(root / "songs");
    for (const char* name : {"a.Vok", "a.dat", "a.mpa", "b.Vok", "B.DAT", "c.Vok"})
        std::ofstream(root / "songs" / name) << "x";
    // The first extension of the list that exists wins, whatever the letter case on disk.
    EXPECT_EQ(FindSoundFile(At("songs/a.Vok")), At("songs/a.mpa"));
    // The base name is matched without letter case too: b.Vok finds B.DAT, which is returned as
    // spelled on disk.
    EXPECT_EQ(FindSoundFile(At("songs/b.Vok")), At("songs/B.DAT"));
    // With no sound file beside it, the result is an empty string.
    EXPECT_EQ(FindSoundFile(At("songs/c.Vok")), "");
}

TEST(Random, GeneratorIsTheClassLibrarys) {
    RandSeed = 0;
    EXPECT_EQ(Random(100), 0); // seed 1: (1 × 100) >> 32
    EXPECT_EQ(RandSeed, 1u);
    // The next seed is 1 × 134775813 + 1 = 134775814. Multiplied by 2^30 and shifted right by 32,
    // that is 134775814 / 4, rounded down.
    EXPECT_EQ(Random(1 << 30), static_cast<int>((134775814ull << 30) >> 32));
    // A range of 0 gives 0.
    EXPECT_EQ(Random(0), 0);
}

TEST(Random, RandomFloatStaysBelowHiOnTheMicroGrid) {
    RandSeed = 12345;
    for (int i = 0; i < 20000; ++i) {
        // The upper bound comes first: RandomFloat(1, 0) gives values in [0, 1). Each value is a
        // whole number of millionths, within 0.07 of a step for float rounding.
        float value = RandomFloat(1, 0);
        ASSERT_GE(value, 0.0f);
        ASSERT_LT(value, 1.0f);
        double steps = value * 1000000.0;
        ASSERT_NEAR(steps, std::round(steps), 0.07) << value;
    }
    for (int i = 0; i < 1000; ++i) {
        // The lower bound is reached inclusively and the upper bound never is.
        float value = RandomFloat(3.5f, 2.0f);
        ASSERT_GE(value, 2.0f);
        ASSERT_LT(value, 3.5f);
    }
}

TEST(Random, D3DColorPatterns) {
    // Choose seeds whose next value lands on each pattern, and check the bytes.
    std::set<int> seen;
    // Seeds up to five million are tried until each of the three patterns has been seen; the size
    // check after the loop catches a search that ran out.
    for (uint32_t seed = 0; seen.size() < 3 && seed < 5000000; ++seed) {
        RandSeed = seed;
        // These two lines repeat one call of Random(16777216): advance the seed, then scale it to
        // a 24-bit value.
        uint32_t next = seed * 134775813u + 1u;
        int n = static_cast<int>((static_cast<uint64_t>(next) * 16777216u) >> 32);
        // v is the low byte, s the middle byte and w the complement of v modulo 256; v = 10 gives
        // w = 246, and v = 0 gives w = 0.
        uint32_t v = n % 256, s = (n / 256) % 256, w = (256 - v) % 256;
        // Middle bytes 0 and 1 pick the first two layouts, and every other middle byte picks the
        // third.
        int pattern = s < 2 ? static_cast<int>(s) : 2;
        // A seed whose pattern was already seen is skipped without calling RandomD3DColor.
        if (seen.count(pattern)) continue;
        seen.insert(pattern);
        D3DCOLOR expected = pattern == 0   ? D3DCOLOR_ARGB(255, v, w, 0)
                            : pattern == 1 ? D3DCOLOR_ARGB(255, 0, v, w)
                                           : D3DCOLOR_ARGB(255, w, 0, v);
        EXPECT_EQ(RandomD3DColor(), expected) << "pattern " << pattern;
    }
    EXPECT_EQ(seen.size(), 3u);
}

TEST(Random, MaterialColourIsSaturated) {
    RandSeed = 99;
    for (int i = 0; i < 300; ++i) {
        D3DCOLORVALUE c;
        RandomMaterialColor(c);
        // Alpha is always 255/256.
        EXPECT_EQ(c.a, 0.99609375f);
        float channels[] = {c.r, c.g, c.b};
        int zeros = 0;
        float sum = 0;
        for (float x : channels) {
            zeros += x == 0;
            sum += x;
        }
        EXPECT_GE(zeros, 1);                   // one channel is always off
        EXPECT_FLOAT_EQ(sum, 255.0f / 256.0f); // b + (255 - b), over 256
    }
}

TEST(Random, ColorToD3DColorDividesBy256) {
    D3DCOLORVALUE c;
    // Red comes from the low byte and blue from the third byte, each divided by 256, with alpha 1.
    ColorToD3DColor(0x00804020, c);
    EXPECT_EQ(c, (D3DCOLORVALUE{0x20 / 256.0f, 0x40 / 256.0f, 0x80 / 256.0f, 1.0f}));
    ColorToD3DColor(0x00FFFFFF, c);
    // A full byte therefore gives 255/256, never 1.
    EXPECT_EQ(c.r, 255.0f / 256.0f);
}

TEST(Random, TableIsReproducibleAndInRange) {
    // The table is filled from a seed, and refilling it with the same seed must reproduce the same
    // records.
    FillRandomTable(4242);
    TRandomRecord first = RandomTable(0);
    TRandomRecord someCell = RandomTable(17 * 65 + 3);
    for (int record = 0; record < RandomTableSide * RandomTableSide; ++record) {
        const TRandomRecord& values = RandomTable(record);
        for (int i = 0; i < RandomTableFloats; ++i) {
            // Float 13 of every record is zero; all the others stay within [0, 0.999999].
            if (i == 13) {
                ASSERT_EQ(values[i], 0.0f);
            } else {
                ASSERT_GE(values[i], 0.0f);
                ASSERT_LE(values[i], 0.999999f);
            }
        }
    }
    EXPECT_NE(RandomTable(0), RandomTable(1));
    FillRandomTable(4242);
    EXPECT_EQ(RandomTable(0), first);
    EXPECT_EQ(RandomTable(17 * 65 + 3), someCell);
    // The first record holds the generator's first values in order.
    RandSeed = 4242;
    // With RandSeed reset to the fill seed, one draw equals record 0's first float, so the fill
    // draws RandomFloat(1, 0) from that seed.
    EXPECT_EQ(RandomTable(0)[0], RandomFloat(1, 0));
    // Indexes are clamped: a negative one gives record 0, and one past the end gives the last
    // record, 65 × 65 − 1.
    EXPECT_EQ(&RandomTable(-5), &RandomTable(0));
    EXPECT_EQ(&RandomTable(1 << 20), &RandomTable(65 * 65 - 1));
}

TEST(TaloPublic, IsVideoFileFollowsTheMediaKindTable) {
    const struct {
        const char* name;
        bool video;
    } cases[] = {
        {"a.avi", true},
        {"b.MPG", true},
        {"c.Dat", true},
        {"d.mpeg", true},
        {"e.mpv", true}, // a video kind of the table, played as video in textures
                         // too
        {"e.M1V", true},
        {"f.M1A", false},
        {"g.jpg", false},
        {"h.mp3", false},
        {"noext", false},
    };
    // Extensions are compared without letter case. .Dat and .mpv count as video, .M1A does not,
    // and a name with no extension is not video.
    for (const auto& c : cases)
        EXPECT_EQ(TaloPublic::IsVideoFile(c.name), c.video) << c.name;
}
