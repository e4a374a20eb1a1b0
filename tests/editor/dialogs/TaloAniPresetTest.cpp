/*
 * Tests the decoration dialog's preset saving and replay, and the preset folder shipped with the
 * program. The fixture sets the background, AVI frame size and random table globals, builds the
 * dialog on a software device, and replaces its Pause hook. Each replay step then records its
 * delay and a grab of the replay image instead of waiting. A saved file is checked byte for byte
 * as the dialog's record, a 16-bit frame count and a BMP strip. It is then reloaded through the
 * strip player, whose strip is the reference for the replayed frames.
 */
#include "TaloAniPreset.h"
#include "TaloAnimateProperty.h"

#include "BmpFile.h"
#include "PresetStrips.h"
#include "Prompt.h"
#include "TaloExchanging.h"
#include "TaloPublic.h"
#include "TestApp.h"
#include "TransitionPictures.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;
using presetstrips::FileBytes;
using TaloPublic::TTaloAnimatePar;

namespace {

// Both grabbed widgets and loaded strips go through RGB32, so equal pixels compare equal whatever
// format each image came in.
QImage Rgb(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB32);
}

// The strip of a preset as the browser's strip player reads it: 30 frames of 80 × 60, the last
// not the first.
QImage MovingStripOfThirty(const std::string& path) {
    TTaloExchanging player(nullptr, {});
    presetstrips::ExpectLoadsAsStripOfThirty(player, path);
    const QImage strip = Rgb(player.Strip.ToImage());
    // A strip shorter than 30 × 60 rows has already failed the load check, and comparing frame 29
    // would read outside it, so the still-frame check is skipped then.
    if (strip.height() == 1800) {
        EXPECT_NE(strip.copy(0, 0, 80, 60), strip.copy(0, 29 * 60, 80, 60))
            << path << " stands still";
    }
    return strip;
}

// The dialog on the software device, the background plain, replays recorded instead of waited.
struct AniPreset : ::testing::Test {
    void SetUp() override {
        testapp::EnsureApp();
        TaloPublic::UseBackPicture = false;
        TaloPublic::AviFrameWidth = 352, TaloPublic::AviFrameHeight = 288;
        TaloPublic::FillRandomTable(11);
        form = std::make_unique<TFormAnimateProperty>(nullptr, dx8.get());
        // Each replay step calls this hook once, so pauses[k] and shown[k] both describe step k.
        form->Pause = [this](int ms) {
            pauses.push_back(ms);
            // As the image shows it: the form is disabled meanwhile.
            EXPECT_FALSE(form->isEnabled());
            shown.push_back(Rgb(form->ImageRePlay->grab().toImage()));
        };
    }
    void TearDown() override {
        form.reset();
        TaloPublic::UseBackPicture = useBack;
        TaloPublic::AviFrameWidth = frameWidth, TaloPublic::AviFrameHeight = frameHeight;
    }

    // These initialisers run when the fixture is built, before SetUp changes the globals, so they
    // hold the values TearDown puts back.
    bool useBack = TaloPublic::UseBackPicture;
    int frameWidth = TaloPublic::AviFrameWidth, frameHeight = TaloPublic::AviFrameHeight;
    testpictures::TTempFolder folder;
    // Declared before form, so the device outlives the dialog that draws on it.
    std::unique_ptr<TkvDx8> dx8 = transitionpictures::MakeSoftwareDx8();
    std::unique_ptr<TFormAnimateProperty> form;
    std::vector<int> pauses;
    std::vector<QImage> shown;
};

TEST_F(AniPreset, IsTheRecordTheCountAndAStripReplayedForthAndBack) {
    TTaloAnimatePar par;
    par.DecorationType = 6; // cubes
    par.Life = 5000, par.Count = 12;
    par.Colors = {0x0000FF, 0x00FFFF};
    par.DefaultCount = 12, par.DefaultLife = 10000;
    form->SetAnimatePar(&par);
    const std::string path = folder / "立方体.Ani";
    form->EditSaveFile->setText(QString::fromStdString(path));

    // "保存" works only while the preview runs.
    form->ButtonSaveClick();
    // Saving without a running preview must write no file.
    EXPECT_FALSE(fs::exists(path));
    form->ButtonDemo->click();
    ASSERT_TRUE(form->ButtonSave->isEnabled());
    form->ButtonSave->click();

    // The expected head is the dialog's own parameters serialised again, so the check fixes the
    // layout rather than particular values.
    ZonFiles::TMemoryStream record;
    form->GetAnimatePar(&par);
    par.SaveToStream(record);
    presetstrips::ExpectRecordAndStripOfThirty(FileBytes(path), record.Bytes());

    const QImage strip = MovingStripOfThirty(path);

    form->ButtonDemo->click(); // the replay is for a stopped preview, as a designer uses it
    form->ButtonRePlay->click();
    // 60 steps: 30 frames forward, then the same 30 backward.
    ASSERT_EQ(shown.size(), 60u);
    for (size_t k = 0; k < shown.size(); ++k) {
        // k = 0 to 29 gives frames 0 to 29, k = 30 gives 59 − 30 = 29 and k = 59 gives 0, so the
        // turn shows the last frame twice.
        const int frame = k < 30 ? int(k) : int(59 - k);
        EXPECT_EQ(shown[k], strip.copy(0, frame * 60, 80, 60)) << "step " << k;
        EXPECT_EQ(pauses[k], 40);
    }
    EXPECT_TRUE(form->isEnabled());
}

// The strip is 120 rows for 4 frames, 30 rows each. If the replay took 60 rows per frame, rows 30
// to 59 of the image would show the next frame's colour.
TEST_F(AniPreset, TheReplayTakesTheFrameHeightFromTheStrip) {
    // Four frames of 80 × 30, each of one colour, replayed in the 80 × 60 image.
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};
    talo::TBitmap strip(80, 120);
    {
        talo::TBitmapPainter painter(strip);
        for (int frame = 0; frame < 4; ++frame)
            (*painter).fillRect(0, frame * 30, 80, 30, QColor(colours[frame]));
    }
    const std::string path = folder / "bands.Ani";
    {
        ZonFiles::TSafeFileWriter out(path);
        TTaloAnimatePar par;
        par.DecorationType = 16;
        par.SaveToStream(out);
        ZonFiles::WriteInt16(out, 4);
        ZonFiles::WriteBmp(out, strip);
        // The assertion stops the test if the preset could not be written.
        ASSERT_TRUE(out.Commit());
    }
    form->EditSaveFile->setText(QString::fromStdString(path));
    form->SpinEditFrameSleep->setValue(25);
    // Replay here runs on a file the test wrote itself, with no preview started first.
    form->ButtonRePlayClick();
    const int order[] = {0, 1, 2, 3, 3, 2, 1, 0};
    ASSERT_EQ(shown.size(), std::size(order));
    for (size_t k = 0; k < shown.size(); ++k) {
        const QImage& image = shown[k];
        ASSERT_EQ(image.size(), QSize(80, 60));
        // The whole image is the frame's colour: nothing of a neighbour frame shows.
        for (int y : {0, 29, 30, 59})
            EXPECT_EQ(image.pixel(40, y), colours[order[k]]) << "step " << k << " row " << y;
        EXPECT_EQ(pauses[k], 25);
    }
}

TEST_F(AniPreset, MissingDamagedOrFramelessPresetsReplayNothing) {
    const std::string damaged = folder / "damaged.Ani";
    { std::ofstream(damaged) << "no preset"; }
    const std::string frameless = folder / "frameless.Ani";
    TTaloAnimatePar par;
    par.DecorationType = 1;
    form->SetAnimatePar(&par);
    // A frame count of 0 makes a file with a record and a count but no strip.
    form->SpinEditFrameCount->setValue(0);
    form->EditSaveFile->setText(QString::fromStdString(frameless));
    form->ButtonDemo->click();
    form->ButtonSave->click();
    // A strip of no frames still has its count: readers see a preset without a strip.
    TaloAniPreset::TAnimatePreset read;
    std::string error;
    ASSERT_TRUE(TaloAniPreset::LoadAnimatePreset(frameless, read, error)) << error;
    EXPECT_EQ(read.FrameCount, 0);
    EXPECT_TRUE(read.Strip.Empty());
    TTaloExchanging player(nullptr, {});
    EXPECT_TRUE(player.LoadFromFile(frameless));
    EXPECT_EQ(player.FrameCount, 0);
    form->ButtonDemo->click();

    // For each file, no Pause call happens, so nothing is shown, and the form ends enabled.
    for (const std::string& path : {folder / "missing.Ani", damaged, frameless}) {
        form->EditSaveFile->setText(QString::fromStdString(path));
        form->ButtonRePlayClick();
        EXPECT_TRUE(shown.empty()) << path;
        EXPECT_TRUE(form->isEnabled());
    }
    // The damaged file fails to load, unlike the frameless one, yet both replay nothing.
    EXPECT_FALSE(TaloAniPreset::LoadAnimatePreset(damaged, read, error));
}

TEST_F(AniPreset, APresetThatCannotBeMadeWritesNothing) {
    talo::TScriptedPrompts prompts;
    talo::TScopedPrompts installed(prompts);
    TTaloAnimatePar par;
    par.DecorationType = 8;
    form->SetAnimatePar(&par);
    // The folder is never created, so the file cannot be opened.
    const std::string path = (folder / "no-such-folder") + "/star.Ani";
    form->EditSaveFile->setText(QString::fromStdString(path));
    form->ButtonDemo->click();
    form->ButtonSave->click();
    EXPECT_FALSE(fs::exists(path));
    // Exactly one prompt, naming the full path.
    ASSERT_EQ(prompts.Texts().size(), 1u);
    EXPECT_EQ(prompts.Texts()[0], "无法建立文件：" + path);
}

// Each shipped .Ani file must load, and each type from 1 to 34 must have exactly one preset with
// positive defaults and a moving strip.
TEST(ShippedDecorationPresets, OneForEveryDecorationThatTheStripPlayerPlays) {
    testapp::EnsureApp();
    std::map<int, std::string> byType;
    const fs::path folder = fs::path(TALO_PROGRAM_DIR) / "前景装饰";
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".Ani") continue;
        const std::string path = entry.path().string();
        TaloAniPreset::TAnimatePreset preset;
        std::string error;
        ASSERT_TRUE(TaloAniPreset::LoadAnimatePreset(path, preset, error)) << path << ": " << error;
        const int type = preset.Par.DecorationType;
        if (type < 1 || type > 34) continue; // subtitles are the subtitle dialog's
        // emplace returns false for a type already in the map, which marks a duplicate.
        EXPECT_TRUE(byType.emplace(type, path).second) << "a second preset of type " << type;
        EXPECT_GT(preset.Par.DefaultCount, 0) << path;
        EXPECT_GT(preset.Par.DefaultLife, 0) << path;

        MovingStripOfThirty(path);
    }
    // 34 distinct keys, all within 1 to 34, means no type is missing.
    EXPECT_EQ(byType.size(), 34u);
}

} // namespace
