/*
 * Tests resource scanning, which sorts files from the frame and exchange folders into global lists
 * by extension. User folder lists replace the defaults, and the resource panel's own folder feeds
 * the alternative lists. Other tests cover random choice of frames and exchanges, replayed through
 * RandSeed and Random. They also check temporary picture names, with their leftover record and a
 * fallback folder, plus timeline unit conversions and time formatting. All state is global, so
 * SetUp clears the user folders and both alternative flags before each test.
 */
#include "TaloPublicResources.h"

#include "Leftovers.h"
#include "TaloPublic.h"
#include "TempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace TaloPublic;

namespace {

using TList = std::vector<std::string>;
// Which list, if any, RandomFrameFile must draw from in a case.
enum class TChoice { None, Alt, Frame, PictureAndMask };

} // namespace

class Resources : public ::testing::Test {
protected:
    void SetUp() override {
        AutoFmDirectory.clear();
        AutoExcDirectory.clear();
        AltFramesActive = AltExchangesActive = false;
    }
    std::string At(const std::string& relative) { return (root / relative).string(); }
    // Makes the parent folders first, then a one-byte file.
    void Touch(const std::string& relative) {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << "x";
    }
    testsupport::TTempFolder temp{"resources"};
    const fs::path root = temp.Path();
};

TEST_F(Resources, ScanSortsEveryFileByItsExtension) {
    // The hidden file is kept but the hidden folder .attic is skipped, and .txt and .jpeg files
    // land in no list.
    for (const char* name : {"frames/b.hfm", "frames/a.Hfm", "frames/c.SFM", "frames/d.Ho",
                             "frames/e.so", "frames/p.Bmp", "frames/q.JPG", "frames/r.jpeg",
                             "frames/x.Exc", "frames/y.ani", "frames/z.txt", "frames/.hidden.Hfm",
                             "frames/sub/f.HFM", "frames/.attic/g.Hfm", "elsewhere/h.Hfm"})
        Touch(name);
    // A loop back to frames and a link to another folder; neither adds entries, so h.Hfm appears
    // only through the file link.
    fs::create_directory_symlink(At("frames"), At("frames/sub/loop"));
    fs::create_directory_symlink(At("elsewhere"), At("frames/link"));
    fs::create_symlink(At("elsewhere/h.Hfm"),
                       At("frames/linked.Hfm")); // a link to a file is a file
    FrameDirectory = At("frames");
    // The exchange folder does not exist, yet x.Exc from the frame folder still reaches
    // ExchangeList.
    ExchangeDirectory = At("missing");

    ScanResources();
    std::string f = At("frames") + "/";
    EXPECT_EQ(FrameListH, (TList{f + ".hidden.Hfm", f + "a.Hfm", f + "b.hfm", f + "linked.Hfm",
                                 f + "sub/f.HFM"}));
    EXPECT_EQ(FrameListS, TList{f + "c.SFM"});
    EXPECT_EQ(MaskListH, TList{f + "d.Ho"});
    EXPECT_EQ(MaskListS, TList{f + "e.so"});
    EXPECT_EQ(PictureList, (TList{f + "p.Bmp", f + "q.JPG"})); // .jpeg is not a picture here
    EXPECT_EQ(ExchangeList, TList{f + "x.Exc"});
    EXPECT_EQ(AnimateList, TList{f + "y.ani"});
    // Every file is counted, whatever its kind; folders and links to folders are not.
    EXPECT_EQ(ScanTree(At("frames"), "*.Exc", false, false), 13);
    EXPECT_EQ(ExchangeList.back(), "x.Exc"); // without the path
}

TEST_F(Resources, UserFoldersReplaceTheDefaultOnes) {
    Touch("frames/default.Hfm");
    Touch("mine/one.Hfm");
    Touch("mine/t.Exc");
    Touch("exchanges/default.Exc");
    FrameDirectory = At("frames");
    ExchangeDirectory = At("exchanges");
    // A CRLF-separated folder list; the missing first folder is skipped.
    AutoFmDirectory = At("gone") + "\r\n" + At("mine") + "\r\n";
    ScanResources();
    // The missing folder is skipped and the frame folder is not scanned at all.
    EXPECT_EQ(FrameListH, TList{At("mine/one.Hfm")});
    // AutoExcDirectory is empty, so the default exchange folder is still scanned after the user
    // folder.
    EXPECT_EQ(ExchangeList, (TList{At("mine/t.Exc"), At("exchanges/default.Exc")}));
}

TEST_F(Resources, FolderOfTheResourcePanel) {
    Touch("album/a.Hfm");
    Touch("album/b.Sfm");
    Touch("album/c.Exc");
    FrameDirectory = At("none");
    ExchangeDirectory = At("none");
    ScanResources();
    // H and S frames go to the alternative lists, while other kinds, such as the exchange here, go
    // to the main lists.
    ScanFrameFolder(At("album"));
    EXPECT_EQ(AltFrameListH, TList{At("album/a.Hfm")});
    EXPECT_EQ(AltFrameListS, TList{At("album/b.Sfm")});
    EXPECT_TRUE(FrameListH.empty());
    EXPECT_EQ(ExchangeList, TList{At("album/c.Exc")}); // other kinds go to the main lists
    ScanExchangeFolder(At("album"));
    EXPECT_EQ(AltExchangeList, TList{At("album/c.Exc")});
    EXPECT_EQ(FrameListH, TList{At("album/a.Hfm")});
    // A missing folder leaves the alternative frame list empty.
    ScanFrameFolder(At("gone"));
    EXPECT_TRUE(AltFrameListH.empty());
}

TEST_F(Resources, RandomFrameFileDecisions) {
    const TList frames = {"f1.Hfm", "f2.Hfm", "f3.Hfm"}, alt = {"alt1.Hfm", "alt2.Hfm"};
    const TList masks = {"m1.Ho", "m2.Ho"}, pictures = {"p1.bmp", "p2.jpg", "p3.bmp", "p4.bmp"};
    const struct {
        const char* title;
        bool altActive;
        TList altH, framesH, masksH, pictureList;
        TChoice result;
    } cases[] = {
        {"alternative list", true, alt, frames, masks, pictures, TChoice::Alt},
        {"empty alternative list", true, {}, frames, masks, pictures, TChoice::None},
        {"frame files", false, alt, frames, masks, pictures, TChoice::Frame},
        {"picture with a mask", false, alt, {}, masks, pictures, TChoice::PictureAndMask},
        {"masks but no pictures", false, alt, {}, masks, {}, TChoice::None},
        {"pictures but no masks", false, alt, {}, {}, pictures, TChoice::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        AltFramesActive = c.altActive;
        AltFrameListH = c.altH;
        FrameListH = c.framesH;
        MaskListH = c.masksH;
        PictureList = c.pictureList;
        AltFrameListS = FrameListS = MaskListS = {};
        // Each seed is set again after the call, so Random replays the same draws. In the picture
        // case the picture is drawn before the mask.
        for (uint32_t seed : {1u, 77u, 123456u}) {
            RandSeed = seed;
            std::string frame = "old", mask = "old";
            // true selects the H lists; both outputs start as "old", so the empty results show
            // they are overwritten.
            RandomFrameFile(true, frame, mask);
            RandSeed = seed; // the same draws, in the same order
            switch (c.result) {
            case TChoice::None:
                EXPECT_EQ(frame, "");
                EXPECT_EQ(mask, "");
                break;
            case TChoice::Alt:
                EXPECT_EQ(frame, alt[Random(2)]);
                EXPECT_EQ(mask, frame);
                break;
            case TChoice::Frame:
                EXPECT_EQ(frame, frames[Random(3)]);
                EXPECT_EQ(mask, frame);
                break;
            case TChoice::PictureAndMask:
                EXPECT_EQ(frame, pictures[Random(4)]);
                EXPECT_EQ(mask, masks[Random(2)]);
                break;
            }
        }
        // A portrait picture looks in the S lists, which are empty here.
        std::string frame, mask;
        // false selects the S lists, all emptied above.
        RandomFrameFile(false, frame, mask);
        EXPECT_EQ(frame, "");
    }
}

TEST_F(Resources, RandomExchangeFile) {
    ExchangeList = {"a.Exc", "b.Exc"};
    AltExchangeList = {};
    RandSeed = 5;
    std::string chosen = RandomExchangeFile();
    RandSeed = 5;
    EXPECT_EQ(chosen, ExchangeList[Random(2)]);
    AltExchangesActive = true;
    // With the alternative exchanges active but empty, the result is "" and the main list is not
    // used.
    EXPECT_EQ(RandomExchangeFile(), "");
}

TEST_F(Resources, TemporaryPictureNames) {
    TempDirectory = At("temp/sub");
    TempPictureCounter = 0;
    std::string first = NewTempBmpName(), second = NewTempBmpName();
    // Names are Tmp<pid>-<counter>.bmp, with the counter from 0 and advanced once per call; the
    // folder is created when missing.
    EXPECT_EQ(first, At("temp/sub") + "/Tmp" + std::to_string(::getpid()) + "-0.bmp");
    EXPECT_NE(first, second);
    EXPECT_EQ(TempPictureCounter, 2);
    EXPECT_TRUE(fs::is_directory(At("temp/sub")));
}

TEST_F(Resources, TemporaryPictureNamesAreNotedForTheNextStart) {
    // Should this process be killed, the next start removes its pictures by this entry.
    TempDirectory = At("temp");
    NewTempBmpName();
    const std::string pid = std::to_string(::getpid());
    // Canonical path, because the stored entry may have links resolved.
    const talo::TLeftover expected{fs::canonical(At("temp")).string(), "Tmp" + pid + "-"};
    bool noted = false;
    // Reads every <pid>-*.list file in the owner record folder and looks for an entry with this
    // folder and name prefix.
    for (const auto& entry : fs::directory_iterator(talo::OwnerRecordFolder())) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(pid + "-") || !name.ends_with(".list")) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        for (const talo::TLeftover& leftover : talo::ParseLeftovers(bytes))
            noted = noted || leftover == expected;
    }
    EXPECT_TRUE(noted);
}

TEST_F(Resources, TemporaryPicturesMoveToTheUserFolderWhenTheFolderCannotBeWritten) {
    Touch("file");
    TempDirectory = At("file/temp"); // below a plain file: can be neither made nor written
    ::setenv("XDG_DATA_HOME", At("data").c_str(), 1);
    const std::string name = NewTempBmpName();
    ::unsetenv("XDG_DATA_HOME");
    // rfind at position 0 checks that the name starts with <data>/Talo/temp/Tmp.
    EXPECT_EQ(name.rfind(At("data") + "/Talo/temp/Tmp", 0), 0u) << name;
    EXPECT_TRUE(fs::is_directory(At("data/Talo/temp")));
}

TEST(TimeHelpers, TimelineScale) {
    const struct {
        int16_t unit;
        int rate, ms, pixels;
        float perSecond;
    } toUnits[] = {
        {1, 25, 1000, 10, 10},   {2, 25, 1000, 20, 20},   {3, 25, 1000, 25, 25},
        {4, 25, 2500, 2, 1},     {4, 25, 3500, 4, 1},     {5, 25, 25000, 2, 0.1f},
        {5, 25, 35000, 4, 0.1f}, {5, 25, 15000, 2, 0.1f}, {1, 25, -250, -2, 10},
        {7, 30, 1000, 30, 30},
    };
    // Unit 1 gives 10 px per second, 2 gives 20, and 3 or 7 give one per frame. Unit 4 gives 1 and
    // unit 5 gives 0.1. Halves go to the even neighbour: 2.5 → 2, 3.5 → 4, 1.5 → 2, −2.5 → −2.
    for (const auto& c : toUnits) {
        RulerUnit = c.unit;
        AviFrameRate = c.rate;
        EXPECT_EQ(MsToUnits(c.ms), c.pixels) << c.unit << " " << c.ms;
        EXPECT_FLOAT_EQ(PixelsPerSecond, c.perSecond);
    }
    const struct {
        int16_t unit;
        int rate, pixels, ms;
    } toMs[] = {
        {1, 25, 15, 1500}, {5, 25, 3, 30000}, {3, 30, 1, 33}, {3, 30, 2, 67}, {3, 16, 1, 62},
    };
    // The reverse rounds to the nearest ms: 2 frames at 30 give 66.7 → 67, and 1 frame at 16 gives
    // 62.5 → 62.
    for (const auto& c : toMs) {
        RulerUnit = c.unit;
        AviFrameRate = c.rate;
        EXPECT_EQ(UnitsToMs(c.pixels), c.ms) << c.unit << " " << c.pixels;
    }
}

TEST(TimeHelpers, FormatTime) {
    const struct {
        int ms;
        const char* text;
    } cases[] = {
        {125300, "2:05.3"},   {59999, "0:59.9"}, {0, "0:00.0"},
        {3600000, "60:00.0"}, {61050, "1:01.0"},
    };
    // Minutes are not wrapped into hours, and tenths are cut rather than rounded: 59999 gives
    // 0:59.9.
    for (const auto& c : cases)
        EXPECT_EQ(FormatTime(c.ms), c.text) << c.ms;
    EXPECT_EQ(TwoDigits(7), "07");
}
