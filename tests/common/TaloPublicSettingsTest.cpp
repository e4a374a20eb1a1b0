/*
 * Checks how the program's settings get their defaults, are read from and written to the settings
 * store, and how start-up derives frame and texture sizes from them. The Settings fixture points
 * the program folder at a fresh temporary folder and gives the registry a JSON file inside it.
 * Store writes values under SettingsKey the way a saved configuration would. Each test runs
 * SetDefaults before LoadSettings, or calls InitPublic, so a check sees the defaults overlaid by
 * whatever the store holds.
 */
#include "TaloPublic.h"

#include "Paths.h"
#include "Registry.h"
#include "ScopedRegistry.h"
#include "TempFolder.h"

#include <QImage>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <variant>

namespace fs = std::filesystem;
using namespace TaloPublic;

namespace {

// One value to put in the store. Its variant alternative decides whether Store writes it as a
// string or as an integer, which is how the wrong-type cases are built.
struct TStored {
    const char* Name;
    std::variant<std::string, uint32_t> Value;
};

} // namespace

class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "prog");
        // The program folder ends in a slash, so expected paths are the program folder plus a
        // relative name such as "temp". LoadSettings writes this same string to the store as
        // WorkDirectory.
        program = (root / "prog").string() + "/";
        talo::SetProgramFolder(program);
    }
    // Clears the program folder so later tests do not see this fixture's temporary path.
    void TearDown() override { talo::SetProgramFolder(""); }
    // Opens SettingsKey, creating it if absent, and writes each value according to its
    // alternative. It asserts that the key closes before the code under test reads the store.
    void Store(const std::vector<TStored>& values) {
        talo::TRegistry store;
        ASSERT_TRUE(store.OpenKey(SettingsKey, true));
        for (const auto& v : values) {
            if (auto* text = std::get_if<std::string>(&v.Value))
                store.WriteString(v.Name, *text);
            else
                store.WriteInteger(v.Name, std::get<uint32_t>(v.Value));
        }
        ASSERT_TRUE(store.CloseKey());
    }
    // Members are built in declaration order: temp must exist before root takes its path, and root
    // before registry is given root / "store.json". Reordering them would read an unset member.
    testsupport::TTempFolder temp{"settings"};
    const fs::path root = temp.Path();
    testsupport::TScopedRegistry registry{root / "store.json"};
    std::string program;
};

// Each case deletes the JSON file so it starts from an empty store, stores its values, runs
// SetDefaults and LoadSettings, then runs its checks, so no case sees another's values.
TEST_F(Settings, StoredValuesOverTheDefaults) {
    const struct {
        const char* title;
        std::vector<TStored> stored;
        std::function<void()> check;
    } cases[] = {
        {"no stored values",
         {},
         [&] {
             // These are the plain defaults the later cases fall back to, e.g. a rejected
             // MoveSpeed returns to 6.
             EXPECT_EQ(MakeWidth, 352);
             EXPECT_EQ(AviFrameHeight, 288);
             EXPECT_EQ(AviFrameRate, 25);
             EXPECT_EQ(MusicDir, program + "音乐/歌词曲目1");
             EXPECT_EQ(MoveSpeed, 6);
             EXPECT_TRUE(AutoAddForm);
             EXPECT_FALSE(DrawRulerLine);
             EXPECT_EQ(FormColor, DefaultFormColor);
         }},
        {"make size wins",
         {{"AviFrameWidth", 720u},
          {"AviFrameHeight", 576u},
          {"MakeWidth", 352u},
          {"MakeHeight", 240u}},
         [] {
             // The stored AviFrameWidth and AviFrameHeight (720 × 576) lose to MakeWidth and
             // MakeHeight (352 × 240), so on load the frame size is taken from the make size.
             EXPECT_EQ(AviFrameWidth, 352);
             EXPECT_EQ(AviFrameHeight, 240);
         }},
        {"16-bit settings keep the low bits",
         {{"RulerUnit", 0x10005u}, {"MoveSpeed", 0x10008u}},
         [] {
             // Only the low 16 bits are used: 0x10005 becomes 5 and 0x10008 becomes 8, and both
             // are inside their ranges.
             EXPECT_EQ(RulerUnit, 5);
             EXPECT_EQ(MoveSpeed, 8);
         }},
        {"stored strings and flags",
         {{"MusicDir", std::string("/data/歌曲")},
          {"AutoAddForm", 0u},
          {"DrawRulerLine", 2u},
          {"BackColor", 0x123456u},
          {"HoltCommands", std::string("{a|/b}")}},
         [] {
             EXPECT_EQ(MusicDir, "/data/歌曲");
             // AutoAddForm 0 reads as false and DrawRulerLine 2 reads as true, so any nonzero
             // integer counts as set.
             EXPECT_FALSE(AutoAddForm);
             EXPECT_TRUE(DrawRulerLine);
             EXPECT_EQ(BackColor, 0x123456u);
             EXPECT_EQ(HoltCommands, "{a|/b}");
         }},
        {"values at the ends of their ranges",
         {{"MakeWidth", 16u},
          {"MakeHeight", 1024u},
          {"AviFrameRate", 60u},
          {"RulerUnit", 1u},
          {"MoveSpeed", 32u}},
         [] {
             // These are the accepted limits: width 16, height 1024, frame rate 60, RulerUnit 1
             // and MoveSpeed 32 are all kept.
             EXPECT_EQ(AviFrameWidth, 16);
             EXPECT_EQ(AviFrameHeight, 1024);
             EXPECT_EQ(AviFrameRate, 60);
             EXPECT_EQ(RulerUnit, 1);
             EXPECT_EQ(MoveSpeed, 32);
         }},
        {"unusable values fall back",
         {{"MakeWidth", 0u},
          {"MakeHeight", 1025u},
          {"AviFrameRate", 0u},
          {"RulerUnit", 6u},
          {"MoveSpeed", 3u}},
         [] {
             // Just past each limit the default returns: MakeWidth 0 and MakeHeight 1025 give 352
             // × 288, frame rate 0 gives 25, RulerUnit 6 gives 1 and MoveSpeed 3 gives 6.
             EXPECT_EQ(AviFrameWidth, 352);
             EXPECT_EQ(AviFrameHeight, 288);
             EXPECT_EQ(AviFrameRate, 25);
             EXPECT_EQ(RulerUnit, 1);
             EXPECT_EQ(MoveSpeed, 6);
         }},
        {"more unusable values",
         {{"MakeWidth", 0xFFFFFFFFu},
          {"AviFrameRate", 61u},
          {"MoveSpeed", 0x10021u},
          {"RulerUnit", 0xFFFFu}},
         [] {
             EXPECT_EQ(MakeWidth, 352);
             EXPECT_EQ(AviFrameRate, 25);
             // MoveSpeed 0x10021 keeps its low 16 bits, 0x21 = 33, which is one above the accepted
             // 32, so the default 6 returns. RulerUnit 0xFFFF is out of range as well.
             EXPECT_EQ(MoveSpeed, 6);
             EXPECT_EQ(RulerUnit, 1);
         }},
        {"values of the wrong type are ignored",
         {{"AviFrameRate", std::string("30")}, {"MusicDir", 5u}},
         [&] {
             // A string "30" stored for the integer AviFrameRate is skipped, as is an integer
             // stored for MusicDir, so both keep their defaults.
             EXPECT_EQ(AviFrameRate, 25);
             EXPECT_EQ(MusicDir, program + "音乐/歌词曲目1");
         }},
        {"the program folder is never read back",
         {{"WorkDirectory", std::string("/old/")}},
         [&] { EXPECT_EQ(WorkDirectory, program); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        fs::remove(root / "store.json");
        // Store is skipped for an empty list, so the no-values case loads without Store having
        // created the key.
        if (!c.stored.empty()) Store(c.stored);
        SetDefaults();
        LoadSettings();
        c.check();
    }
}

TEST_F(Settings, StartWritesTheProgramFolderAndAMissingSkin) {
    SetDefaults();
    LoadSettings();
    {
        talo::TRegistry store;
        ASSERT_TRUE(store.OpenKeyReadOnly(SettingsKey));
        // After a first start with nothing stored, LoadSettings itself writes WorkDirectory and
        // the default skin picture to the store, but not MusicDir.
        EXPECT_EQ(store.ReadString("WorkDirectory"), program);
        EXPECT_EQ(store.ReadString("BackFaceBmpFile"), program + "界面背景/06/23.bmp");
        EXPECT_FALSE(store.ValueExists("MusicDir"));
    }
    // A stored skin picture is kept even when the file is missing.
    Store({{"BackFaceBmpFile", std::string("/nowhere/skin.bmp")}});
    SetDefaults();
    LoadSettings();
    EXPECT_EQ(BackFaceBmpFile, "/nowhere/skin.bmp");
    // With no picture to sample, FormColor stays at DefaultFormColor.
    EXPECT_EQ(FormColor, DefaultFormColor);
    talo::TRegistry store;
    ASSERT_TRUE(store.OpenKeyReadOnly(SettingsKey));
    EXPECT_EQ(store.ReadString("BackFaceBmpFile"), "/nowhere/skin.bmp");
}

TEST_F(Settings, FormColourIsTheMeanOfFiveSkinPixels) {
    // Only the four corners and the centre pixel of the 9 × 7 picture are sampled. Every other
    // pixel is white, so sampling any of them would raise the mean.
    QImage skin(9, 7, QImage::Format_RGB888);
    skin.fill(QColor(255, 255, 255)); // not sampled
    skin.setPixelColor(0, 0, QColor(10, 0, 200));
    skin.setPixelColor(8, 0, QColor(20, 1, 200));
    skin.setPixelColor(0, 6, QColor(30, 2, 200));
    skin.setPixelColor(8, 6, QColor(40, 3, 200));
    skin.setPixelColor(4, 3, QColor(54, 3, 201));
    // The upper-case .BMP extension is still read as a picture.
    std::string path = (root / "skin.BMP").string();
    ASSERT_TRUE(skin.save(QString::fromStdString(path), "BMP"));
    Store({{"BackFaceBmpFile", path}});
    SetDefaults();
    // FormColor holds red in the low byte, then green, then blue, so the means 30, 1 and 200 pack
    // to 30 + 1 × 256 + 200 × 65536.
    LoadSettings();
    // Each channel's sum divided by 5, without rounding: 154/5, 9/5, 1001/5.
    EXPECT_EQ(FormColor, 30u + 1u * 256 + 200u * 65536);

    // A file that is not a picture gives the fixed colour.
    fs::resize_file(path, 10);
    // LoadSettings alone, without SetDefaults, samples the skin again, so the file cut to 10 bytes
    // replaces the earlier mean.
    LoadSettings();
    EXPECT_EQ(FormColor, DefaultFormColor);
}

// Every program starts from the same music folder, the sample songs; the settings and extraction
// tools differ in the compressors' names and the skin shades.
TEST_F(Settings, ToolBuildsDifferInThreeDefaults) {
    const struct {
        // tool marks the builds expected to get compressor names and 0x80 in the top byte of both
        // shades.
        TTaloProgram program;
        bool tool;
    } cases[] = {{TTaloProgram::Talo5, false},
                 {TTaloProgram::TaloMakeOk, false},
                 {TTaloProgram::TaloSet, true},
                 {TTaloProgram::TaloExcFilesP, true}};
    for (const auto& c : cases) {
        SetDefaults(c.program);
        // The trace prints the enum's integer value, so a failure names the build.
        SCOPED_TRACE(static_cast<int>(c.program));
        EXPECT_EQ(MusicDir, program + "音乐/歌词曲目1");
        EXPECT_EQ(AviVCompName, c.tool ? "DivX Codec 4.0" : "");
        EXPECT_EQ(AviACompName, c.tool ? "MPEG Layer-3" : "");
        // Only the top byte differs, 0x80 for tools and 0xFF otherwise; the low 24 bits are the
        // same shade in every build.
        EXPECT_EQ(BackFaceColorWhite, c.tool ? 0x80202033u : 0xFF202033u);
        EXPECT_EQ(BackFaceColorBlack, c.tool ? 0x80000000u : 0xFF000000u);
        // RulerLineColor follows BackFaceColorWhite in every build, top byte included.
        EXPECT_EQ(RulerLineColor, BackFaceColorWhite);
        EXPECT_EQ(PhotoDir, program + "照片");
        EXPECT_EQ(FrameDirectory, program + "边框");
        EXPECT_EQ(TempDirectory, program + "temp");
    }
}

TEST_F(Settings, DefaultToolsMenuHasSevenLinuxPrograms) {
    SetDefaults();
    std::vector<std::pair<std::string, std::string>> entries;
    // HoltCommands is parsed as a run of "{caption|path}" entries. For "{a|/b}", open is 0, bar is
    // 2 and close is 5, which gives caption "a" and path "/b".
    std::string rest = HoltCommands;
    while (!rest.empty()) {
        size_t open = rest.find('{'), bar = rest.find('|'), close = rest.find('}');
        // The assertion also ends the loop on a malformed string. With close at npos, close + 1
        // wraps to 0, so erase would remove nothing and the loop would never end.
        ASSERT_TRUE(open == 0 && bar != rest.npos && close != rest.npos && bar < close);
        entries.emplace_back(rest.substr(1, bar - 1), rest.substr(bar + 1, close - bar - 1));
        rest.erase(0, close + 1);
    }
    const char* kinds[] = {"刻盘工具", "刻盘工具", "刻盘工具", "图象处理",
                           "图象处理", "3D工具",   "3D工具"};
    ASSERT_EQ(entries.size(), 7u);
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& [caption, path] = entries[i];
        // rfind(kind, 0) == 0 is a prefix test: each caption must start with its kind, and the
        // next check requires more text after it.
        EXPECT_EQ(caption.rfind(kinds[i], 0), 0u) << caption;
        EXPECT_GT(caption.size(), std::string(kinds[i]).size()) << caption;
        // Every program path must start with /usr/bin/.
        EXPECT_EQ(path.rfind("/usr/bin/", 0), 0u) << path;
    }
}

TEST_F(Settings, SavedSettingsReadBack) {
    // The settings-tool build saves the values set here, and a load after SetDefaults() with no
    // argument must bring them back, including the CR LF pair inside AutoFmDirectory.
    SetDefaults(TTaloProgram::TaloSet);
    MusicDir = "/m";
    AutoFmDirectory = "/a\r\n/b";
    PhotoBrowMode = false;
    MakeWidth = 720;
    MakeHeight = 576;
    MoveSpeed = 20;
    RulerLineColor = 0x80000005;
    AviVCompSet = false; // the editor's own; not written by the settings tool
    SaveSettings();

    SetDefaults();
    LoadSettings();
    EXPECT_EQ(MusicDir, "/m");
    EXPECT_EQ(AutoFmDirectory, "/a\r\n/b");
    EXPECT_FALSE(PhotoBrowMode);
    // MakeWidth and MakeHeight were written, and on load they become the frame size, as in the
    // make-size case above.
    EXPECT_EQ(AviFrameWidth, 720);
    EXPECT_EQ(AviFrameHeight, 576);
    EXPECT_EQ(MoveSpeed, 20);
    EXPECT_EQ(RulerLineColor, 0x80000005u);
    // AviVCompName is the tool build's default; it was saved and read back over the defaults of
    // the load.
    EXPECT_EQ(AviVCompName, "DivX Codec 4.0");
    EXPECT_TRUE(AviVCompSet);
}

TEST_F(Settings, StartUpDerivesTheTextureSizes) {
    const struct {
        uint32_t width, height;
        int textureWidth, textureHeight;
    } cases[] = {
        {352, 288, 512, 512}, {720, 576, 1024, 1024}, {480, 480, 512, 512}, {512, 240, 512, 256}};
    for (const auto& c : cases) {
        // Store runs for each case without deleting the file, so each call overwrites the two
        // sizes. InitPublic then loads them and derives the rest.
        Store({{"MakeWidth", c.width}, {"MakeHeight", c.height}});
        InitPublic();
        // In these cases each texture side is the smallest power of two not below the frame side:
        // 288 gives 512, 720 gives 1024, 512 stays 512 and 240 gives 256.
        EXPECT_EQ(TextureWidth, c.textureWidth) << c.width;
        EXPECT_EQ(TextureHeight, c.textureHeight) << c.height;
        EXPECT_FLOAT_EQ(FrameAspect, static_cast<float>(c.width) / c.height);
        // SceneAspect stays 1.2222222 whatever the frame size, while FrameAspect is width over
        // height, e.g. 352 / 288.
        EXPECT_FLOAT_EQ(SceneAspect, 1.2222222f);
        EXPECT_FALSE(AltFramesActive);
    }
}
