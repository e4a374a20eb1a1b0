/*
 * Checks that the preview demoer draws plain background frames when no background picture loads,
 * and that SaveExchangePreset writes a parameter record followed by a thirty-frame strip into an
 * .Exc file. It also checks the presets shipped in the transitions folder. TSettings keeps the
 * background globals intact across tests. The PresetWriter fixture builds a cross-fade preview
 * exchange between two marked pictures on a software device. Tests then drive the demoer either
 * through SaveExchangePreset or by hand, calling OpenStrip, BeginFrame, Render, EndFrame, AddFrame
 * and CloseStrip in that order. Written files are loaded back and their strip frames are compared
 * with the source pictures.
 */
#include "TaloExcPreset.h"
#include "TaloPropertyDemoer.h"

#include "PresetStrips.h"
#include "TaloExchange.h"
#include "TaloExchanging.h"
#include "TaloPublicResources.h"
#include "TestApp.h"
#include "TransitionPictures.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <set>

namespace fs = std::filesystem;
using namespace transitionpictures;
using presetstrips::Difference;
using presetstrips::FileBytes;

namespace {

// Reads the three background globals as it is built and writes them back when destroyed, so a test
// may change them without affecting later tests; the member initializers run before the
// constructor body, so the values are taken before EnsureApp.
struct TSettings {
    TSettings() { testapp::EnsureApp(); }
    ~TSettings() {
        TaloPublic::UseBackPicture = useBack;
        TaloPublic::BackPhoto = backPhoto;
        TaloPublic::BackColor = backColor;
    }
    bool useBack = TaloPublic::UseBackPicture;
    std::string backPhoto = TaloPublic::BackPhoto;
    uint32_t backColor = TaloPublic::BackColor;
};

TEST(TTaloPropertyDemoer, WithoutBackPictureFramesArePlainBackColour) {
    TSettings settings;
    TTwoPictures pictures(MakeSoftwareDx8());
    const std::string back = WriteBmp(pictures.folder, "back.bmp", MarkedPicture(picFirst));
    // Each case sets whether the background picture is used, which file it names, and whether the
    // frame must come out as plain BackColor; a file that does not exist leaves BackFace null,
    // just as turning the picture off does.
    struct {
        bool use;
        std::string file;
        bool plain;
    } cases[] = {
        {false, back, true}, {true, pictures.folder / "missing.bmp", true}, {true, back, false}};
    TaloPublic::BackColor = 0x336699; // red 0x99, green 0x66, blue 0x33
    for (const auto& c : cases) {
        TaloPublic::UseBackPicture = c.use;
        TaloPublic::BackPhoto = c.file;
        TTaloPropertyDemoer demoer(pictures.dx8.get());
        EXPECT_EQ(demoer.BackFace == nullptr, c.plain);
        demoer.BeginFrame();
        EXPECT_TRUE(demoer.EndFrame());
        const QImage frame = pictures.dx8->Device->FrameImage();
        int plain = 0;
        // Samples every eighth pixel in both directions and counts those equal to BackColor.
        for (int y = 0; y < frame.height(); y += 8)
            for (int x = 0; x < frame.width(); x += 8)
                plain += frame.pixel(x, y) == qRgb(0x99, 0x66, 0x33);
        // Counts the sample points with a rounded-up division: a width of 100 samples x = 0, 8,
        // ..., 96, which is (100 + 7) / 8 = 13 columns, so a fully plain frame makes plain equal
        // samples exactly.
        const int samples = ((frame.width() + 7) / 8) * ((frame.height() + 7) / 8);
        // With the picture drawn, fewer than a tenth of the samples may match the colour.
        if (c.plain)
            EXPECT_EQ(plain, samples) << c.use << " " << c.file;
        else
            EXPECT_LT(plain, samples / 10) << "the background picture covers the view";
    }
}

// With a null device every step refuses: BeginFrame and CloseStrip return false, OpenStrip gives
// no stream, AddFrame does nothing and no file appears on disk.
TEST(TTaloPropertyDemoer, WithoutDeviceNothingIsDrawnOrWritten) {
    testapp::EnsureApp();
    testpictures::TTempFolder folder;
    TTaloPropertyDemoer demoer(nullptr);
    EXPECT_FALSE(demoer.BeginFrame());
    EXPECT_EQ(demoer.OpenStrip(folder / "a.Exc"), nullptr);
    demoer.AddFrame(0, 30, nullptr, 60, 80);
    EXPECT_FALSE(demoer.CloseStrip());
    EXPECT_FALSE(fs::exists(folder / "a.Exc"));
}

// SetUp runs after the members are built, so the device and pictures exist when the preview
// exchange is made; the settings member restores the background globals when the fixture goes
// away.
struct PresetWriter : ::testing::Test {
    void SetUp() override {
        TaloPublic::UseBackPicture = false;
        // Every test uses the same argument, so each one starts from the same random table.
        TaloPublic::FillRandomTable(7);
        // Family 0, kind 1 is the cross fade that the shipped preset tests also load.
        parameter.Family = 0, parameter.Kind = 1;
        exchange = TaloExcPreset::MakePreviewExchange(pictures.dx8.get(), pictures.first.get(),
                                                      pictures.second.get(), parameter);
    }
    TSettings settings;
    TTwoPictures pictures{MakeSoftwareDx8()};
    TaloPublic::TTaloExchangeParameter parameter;
    std::unique_ptr<TTaloExchange> exchange;
};

TEST_F(PresetWriter, WritesRecordCountAndStripOfThirtyFrames) {
    TaloPublic::AviFrameWidth = 350; // rounded for the capture only
    TTaloPropertyDemoer demoer(pictures.dx8.get());
    const std::string path = pictures.folder / "交叉淡化.Exc";
    int shown = 0;
    const TTaloPropertyDemoer::TFrameView view = [&](const QImage& frame) {
        // Each captured frame is 352 wide although AviFrameWidth is 350, and afterwards the global
        // must read 350 again, so the rounding stays inside the capture.
        EXPECT_EQ(frame.size(), QSize(352, 288));
        ++shown;
    };
    ASSERT_TRUE(TaloExcPreset::SaveExchangePreset(demoer, *exchange, parameter, path, &view));
    EXPECT_EQ(TaloPublic::AviFrameWidth, 350);
    EXPECT_EQ(shown, 30);

    ZonFiles::TMemoryStream record;
    parameter.SaveToStream(record);
    // The file must hold the parameter's stream record followed by a thirty-frame strip; the
    // record is rebuilt here with SaveToStream to compare against.
    presetstrips::ExpectRecordAndStripOfThirty(FileBytes(path), record.Bytes());

    // Loading the written file back must recover both the parameter and the strip.
    TTaloExchanging strip(nullptr, {});
    ASSERT_NO_FATAL_FAILURE(presetstrips::ExpectLoadsAsStripOfThirty(strip, path));
    ASSERT_TRUE(strip.Parameter);
    EXPECT_EQ(strip.Parameter->Family, 0);
    EXPECT_EQ(strip.Parameter->Kind, 1);
    // The cross fade runs from the first picture to the second.
    const QImage image = strip.Strip.ToImage();
    const QImage first = MarkedPicture(picFirst), second = MarkedPicture(picSecond);
    // Frame 0 must lie nearer the first picture and frame 29 nearer the second, and frame 0 must
    // be within a difference of 12 of the first.
    EXPECT_LT(Difference(image, 0, first), Difference(image, 0, second));
    EXPECT_LT(Difference(image, 29, second), Difference(image, 29, first));
    EXPECT_LT(Difference(image, 0, first), 12);
}

// A strip frame is the picture the preview drew, to its outermost rows and columns.
TEST_F(PresetWriter, StripFramesKeepThePicturesEdges) {
    TTaloPropertyDemoer demoer(pictures.dx8.get());
    int checked = 0;
    const TTaloPropertyDemoer::TFrameView view = [&](const QImage& frame) {
        const QImage drawn = pictures.dx8->Device->FrameImage();
        // The view runs while the device still holds the frame it just drew, so each strip frame
        // must equal the device image pixel for pixel once both are in RGB32.
        EXPECT_EQ(frame.convertToFormat(QImage::Format_RGB32),
                  drawn.convertToFormat(QImage::Format_RGB32));
        ++checked;
    };
    ASSERT_TRUE(TaloExcPreset::SaveExchangePreset(demoer, *exchange, parameter,
                                                  pictures.folder / "edges.Exc", &view));
    EXPECT_EQ(checked, 30);
}

TEST_F(PresetWriter, FramesPastTheCountLeaveNoTrace) {
    TTaloPropertyDemoer demoer(pictures.dx8.get());
    ZonFiles::TStream* stream = demoer.OpenStrip(pictures.folder / "b.Exc");
    ASSERT_NE(stream, nullptr);
    demoer.BeginFrame();
    exchange->Render(0);
    demoer.EndFrame();
    // Adds frame 0 of a two-frame strip, then keeps the bitmap and stream size to compare against.
    demoer.AddFrame(0, 2, nullptr, 60, 80);
    const talo::TBitmap strip = demoer.StripBitmap;
    const int64_t written = stream->Size();
    demoer.BeginFrame();
    exchange->Render(1);
    demoer.EndFrame();
    // Index 1 is never added; 2, 3 and 100 reach or pass the count of 2 and -1 is below zero, so
    // none of them may change the bitmap or grow the stream.
    for (int i : {2, 3, 100, -1})
        demoer.AddFrame(i, 2, nullptr, 60, 80);
    EXPECT_TRUE(demoer.StripBitmap == strip);
    EXPECT_EQ(stream->Size(), written);
    EXPECT_TRUE(demoer.CloseStrip());
}

TEST_F(PresetWriter, AFileThatCannotBeMadeWritesNothing) {
    TTaloPropertyDemoer demoer(pictures.dx8.get());
    // The parent folder does not exist, so the file cannot be created; saving must report false
    // and leave no file.
    const std::string path = (pictures.folder / "no-such-folder") + "/c.Exc";
    EXPECT_FALSE(TaloExcPreset::SaveExchangePreset(demoer, *exchange, parameter, path));
    EXPECT_FALSE(fs::exists(path));
}

TEST(ShippedPresets, CrossFadeIsInTheTransitionsFolder) {
    const std::string folder = std::string(TALO_PROGRAM_DIR) + "专场特技";
    TTaloExchanging preset(nullptr, {});
    ASSERT_TRUE(preset.LoadFromFile(folder + "/淡入淡出/交叉淡化.Exc"));
    ASSERT_TRUE(preset.Parameter);
    EXPECT_EQ(preset.Parameter->Family, 0);
    EXPECT_EQ(preset.Parameter->Kind, 1);
    EXPECT_EQ(preset.FrameCount, 30);
    // The strip stacks 30 frames vertically: 1800 / 30 = 60 rows per frame, each 80 columns wide.
    EXPECT_EQ(preset.Strip.Width(), 80);
    EXPECT_EQ(preset.Strip.Height(), 1800);

    // Both directory globals are saved here and put back after the scan; clearing AutoExcDirectory
    // limits the scan to the shipped folder.
    const std::string oldFolder = TaloPublic::ExchangeDirectory,
                      oldAuto = TaloPublic::AutoExcDirectory;
    TaloPublic::ExchangeDirectory = folder;
    TaloPublic::AutoExcDirectory.clear();
    TaloPublic::ScanResources();
    const auto& list = TaloPublic::ExchangeList;
    EXPECT_TRUE(std::any_of(list.begin(), list.end(), [](const std::string& file) {
        return file.ends_with("淡入淡出/交叉淡化.Exc");
    }));
    TaloPublic::ExchangeDirectory = oldFolder, TaloPublic::AutoExcDirectory = oldAuto;
}

// The transitions pane offers every kind once: 1 cross fade, 45 mesh, 30 geometric, 2 sphere
// and 35 scene transitions; a user can drag each onto the timeline.
TEST(ShippedPresets, ThePaneHoldsOnePresetOfEveryKind) {
    const std::string folder = std::string(TALO_PROGRAM_DIR) + "专场特技/淡入淡出";
    // Maps each family to its inclusive range of kinds; the range sizes 1 + 45 + 30 + 35 + 2 add
    // up to the 113 checked at the end.
    const std::map<int, std::pair<int, int>> kindsOfFamily = {
        {0, {1, 1}}, {1, {0, 44}}, {6, {1, 30}}, {7, {1, 35}}, {8, {1, 2}}};
    std::map<int, std::set<int>> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        TTaloExchanging preset(nullptr, {});
        ASSERT_TRUE(preset.LoadFromFile(entry.path().string())) << entry.path();
        ASSERT_TRUE(preset.Parameter);
        const auto kinds = kindsOfFamily.find(preset.Parameter->Family);
        ASSERT_NE(kinds, kindsOfFamily.end()) << entry.path();
        EXPECT_GE(preset.Parameter->Kind, kinds->second.first) << entry.path();
        EXPECT_LE(preset.Parameter->Kind, kinds->second.second) << entry.path();
        // insert returns false for a kind already seen, which marks two presets of one kind.
        EXPECT_TRUE(found[preset.Parameter->Family].insert(preset.Parameter->Kind).second)
            << "two presets of one kind: " << entry.path();
    }
    size_t pairs = 0;
    for (const auto& [family, kinds] : kindsOfFamily) {
        // Every kind found lay inside its range and none repeated, so a set as large as the range
        // means every kind in it is present.
        EXPECT_EQ(found[family].size(), size_t(kinds.second - kinds.first + 1)) << family;
        pairs += found[family].size();
    }
    EXPECT_EQ(pairs, 113u);
}

} // namespace
