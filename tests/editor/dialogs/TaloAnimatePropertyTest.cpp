/*
 * Tests the decoration property dialog. It covers the round trip of a parameter record through its
 * controls, which controls the three check boxes show, the colour and texture swatch lists, the
 * texture picture checks and the preview switch. The AnimateProperty fixture writes a 16 × 16 BMP
 * into a temporary folder as a texture that can be read. AnimateDispatcher replaces RunModal so a
 * decoration dialog closes at once with OK or Cancel after an optional change, and it counts those
 * dialogs. The dispatcher tests then check how the item's count, length and edit counter follow.
 */
#include "TaloAnimateProperty.h"

#include "BmpFile.h"
#include "FileDialogs.h"
#include "FlatJpeg.h"
#include "FrameSize.h"
#include "ItemTestHost.h"
#include "PeakMemory.h"
#include "Prompt.h"
#include "RecordingDx8.h"
#include "TaloBaseInterfaceAnimate.h"
#include "TaloDialogForm.h"
#include "TaloPropertys.h"
#include "TempFolder.h"
#include "TestApp.h"
#include "TestBytes.h"
#include "TestPictures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using testbytes::SavedBytes;

namespace {

using TaloPublic::TTaloAnimatePar;

struct AnimateProperty : ::testing::Test {
    void SetUp() override {
        testapp::EnsureApp();
        texture = (folder / "stone.bmp").string();
        talo::TBitmap picture(16, 16);
        picture.Fill(0x3080C0);
        // The assertion stops every test of the fixture if the texture could not be saved.
        ASSERT_TRUE(ZonFiles::SaveBmpFile(texture, picture));
    }

    // temp is declared before folder, so it exists when folder's initialiser calls temp.Path().
    testsupport::TTempFolder temp{"animate-property"};
    const std::filesystem::path folder = temp.Path();
    std::string texture;
};

TEST_F(AnimateProperty, ARecordItsControlsHoldComesBackByteForByte) {
    TTaloAnimatePar par;
    par.DecorationType = 17;
    par.Life = 12000;
    par.Count = 40;
    par.RandomColor = 1;
    // The colour with its top byte set must come back unchanged too.
    par.Colors = {0x0000FF, 0x123456, 0xFF00FF00};
    par.RandomTexture = 0;
    // A texture missing here keeps its name, and the last one has no CR LF: it is no name.
    par.Textures = texture + "\r\nmissing.bmp\r\n";
    par.SetTexture = 1;
    par.DefaultCount = 7;
    par.DefaultLife = 32000;

    TFormAnimateProperty form;
    form.SetAnimatePar(&par);
    // The combo index is the type less one, here 17 → 16, and 12 → 11 below.
    EXPECT_EQ(form.ComboBoxType->currentIndex(), 16);
    EXPECT_EQ(form.ScrollBoxColor->Swatches.size(), 3u);
    // Two texture swatches: the readable one and the missing one. Here the missing one keeps its
    // place, though AddTextureSwatch refuses a missing file.
    EXPECT_EQ(form.ScrollBoxTexture->Swatches.size(), 2u);
    form.ButtonOk->click();
    EXPECT_TRUE(form.Ok);
    TTaloAnimatePar back;
    form.GetAnimatePar(&back);
    // Comparing serialised bytes covers every field, including those the test left at their
    // defaults.
    EXPECT_EQ(SavedBytes(back), SavedBytes(par));

    // Nothing happens for no record.
    form.SetAnimatePar(nullptr);
    form.GetAnimatePar(nullptr);
}

TEST_F(AnimateProperty, TheDefaultDurationStopsWhereSixteenBitsOfMillisecondsEnd) {
    TFormAnimateProperty form;
    // 40 s would be 40000 ms, past what 16 bits hold as a signed value. GetAnimatePar stores 32000
    // instead.
    form.SpinEditDefaultLife->setValue(40);
    TTaloAnimatePar par;
    form.GetAnimatePar(&par);
    EXPECT_EQ(par.DefaultLife, 32000);
    EXPECT_LE(par.DefaultLife, TaloPublic::MaxDefaultLife);
}

// From the table: the random-texture box shows only with setTexture, and textures show only with
// setTexture and not randomTexture. Colours show only without randomColor.
TEST_F(AnimateProperty, VisibilityFollowsTheThreeCheckBoxes) {
    struct {
        bool setTexture, randomTexture, randomColor;
        bool randomTextureShows, texturesShow, coloursShow;
    } cases[] = {
        {false, false, false, false, false, true}, {false, true, false, false, false, true},
        {false, false, true, false, false, false}, {false, true, true, false, false, false},
        {true, false, false, true, true, true},    {true, true, false, true, false, true},
        {true, false, true, true, true, false},    {true, true, true, true, false, false},
    };
    for (const auto& c : cases) {
        TTaloAnimatePar par;
        par.DecorationType = 1;
        par.SetTexture = c.setTexture, par.RandomTexture = c.randomTexture;
        par.RandomColor = c.randomColor;
        TFormAnimateProperty form;
        form.SetAnimatePar(&par);
        // isVisibleTo checks against the form, so it works though the form is never shown.
        const auto shows = [&form](QWidget* control) { return control->isVisibleTo(&form); };
        SCOPED_TRACE(testing::Message() << c.setTexture << c.randomTexture << c.randomColor);
        EXPECT_EQ(shows(form.CheckBoxRandomTexture), c.randomTextureShows);
        for (QWidget* control : {static_cast<QWidget*>(form.ScrollBoxTexture),
                                 static_cast<QWidget*>(form.BitBtnTextureAdd),
                                 static_cast<QWidget*>(form.BitBtnTextureDelete)})
            EXPECT_EQ(shows(control), c.texturesShow) << control->objectName().toStdString();
        for (QWidget* control : {static_cast<QWidget*>(form.ScrollBoxColor),
                                 static_cast<QWidget*>(form.BitBtnColorAdd),
                                 static_cast<QWidget*>(form.BitBtnColorDelete)})
            EXPECT_EQ(shows(control), c.coloursShow) << control->objectName().toStdString();

        // A click of a check box applies the rule again.
        form.CheckBoxRandomColor->click();
        // Toggling random colour flips only the colour list's visibility.
        EXPECT_EQ(shows(form.ScrollBoxColor), !c.coloursShow);
    }
}

// Lists hidden by the random flags still hold their entries, and GetAnimatePar writes them back.
TEST_F(AnimateProperty, HiddenListsAreKeptAndWrittenBack) {
    TTaloAnimatePar par;
    par.DecorationType = 16;
    par.RandomColor = 1, par.RandomTexture = 1, par.SetTexture = 1;
    par.Colors = {0x00FF00};
    par.Textures = texture + "\r\n";
    TFormAnimateProperty form;
    form.SetAnimatePar(&par);
    EXPECT_FALSE(form.ScrollBoxColor->isVisibleTo(&form));
    EXPECT_FALSE(form.ScrollBoxTexture->isVisibleTo(&form));
    TTaloAnimatePar back;
    form.GetAnimatePar(&back);
    EXPECT_EQ(back.Colors, par.Colors);
    EXPECT_EQ(back.Textures, par.Textures);
}

// After the last swatch is deleted, the selection moves to the new last one (2 → 1). After a
// middle one, index 1 now names the next swatch. With none selected nothing is deleted. Deleting
// the only one leaves no selection and hides the marker.
TEST_F(AnimateProperty, DeletingASwatchKeepsTheOthersStackedAndMovesTheSelection) {
    const std::vector<ZonFiles::TColor> colours = {0x0000FF, 0x00FF00, 0xFF0000};
    struct {
        const char* what;
        size_t swatches;
        int selected, selectedAfter;
        std::vector<ZonFiles::TColor> left;
    } cases[] = {
        {"the last one", 3, 2, 1, {0x0000FF, 0x00FF00}},
        {"none selected", 3, -1, -1, {0x0000FF, 0x00FF00, 0xFF0000}},
        {"a middle one", 3, 1, 1, {0x0000FF, 0xFF0000}},
        {"the only one", 1, 0, -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TFormAnimateProperty form;
        for (size_t i = 0; i < c.swatches; ++i)
            form.AddColorSwatch(colours[i]);
        form.ScrollBoxColor->Select(c.selected);
        form.BitBtnColorDelete->click();
        EXPECT_EQ(form.ScrollBoxColor->SelectedIndex, c.selectedAfter);
        EXPECT_EQ(form.ScrollBoxColor->Selected->isHidden(), c.selectedAfter < 0);
        TTaloAnimatePar par;
        form.GetAnimatePar(&par);
        EXPECT_EQ(par.Colors, c.left);
        // Swatches stack from Gap, each one Gap below the previous one's bottom. With two swatches
        // of height h, they sit at Gap and 2·Gap + h, and the box is 3·Gap + 2h high.
        int top = TSwatchBox::Gap;
        for (QLabel* swatch : form.ScrollBoxColor->Swatches) {
            EXPECT_EQ(swatch->y(), top);
            top += swatch->height() + TSwatchBox::Gap;
        }
        EXPECT_EQ(form.ScrollBoxColor->Box->height(), top);
    }
}

TEST_F(AnimateProperty, OnlyAPictureFileMakesATextureSwatch) {
    TFormAnimateProperty form;
    const std::string notAPicture = (folder / "notes.bmp").string();
    { std::ofstream(notAPicture) << "no picture"; }
    // A missing file and a .bmp that holds no picture are both refused.
    EXPECT_FALSE(form.AddTextureSwatch((folder / "missing.bmp").string()));
    EXPECT_FALSE(form.AddTextureSwatch(notAPicture));
    ASSERT_TRUE(form.AddTextureSwatch(texture));
    ASSERT_EQ(form.ScrollBoxTexture->Swatches.size(), 1u);
    QLabel* swatch = form.ScrollBoxTexture->Swatches[0];
    EXPECT_EQ(swatch->width(), swatch->height()); // square
    // The swatch just added becomes the selected one.
    EXPECT_EQ(form.ScrollBoxTexture->SelectedIndex, 0);
}

TEST_F(AnimateProperty, ATexturePictureTheDecorationsCannotReadIsNamedAndNotAdded) {
    TFormAnimateProperty form;
    const std::string png = (folder / "leaf.png").string();
    testpictures::WriteWithQt(testpictures::Quadrants(16, 16), png, "PNG");
    std::string answer;
    // The stub stands in for the user: it answers with the current file and reports a choice made.
    talo::TScopedFileDialogs dialogs([&](TFileDialogSpec& dialog) {
        EXPECT_EQ(dialog.Filter.find("Png"), std::string::npos) << "only what the decorations read";
        dialog.FileName = answer;
        return true;
    });
    talo::TScriptedPrompts prompts;
    talo::TScopedPrompts installed(prompts);
    for (const std::string& file : {png, (folder / "missing.bmp").string()}) {
        SCOPED_TRACE(file);
        // The prompts are emptied each time, so each file is checked against its own message only.
        prompts = {};
        answer = file;
        form.BitBtnTextureAdd->click();
        EXPECT_TRUE(form.ScrollBoxTexture->Swatches.empty());
        EXPECT_EQ(prompts.Texts(),
                  std::vector<std::string>{TaloDialogForm::UnreadablePicture + file});
    }
    prompts = {};
    answer = texture;
    form.BitBtnTextureAdd->click();
    EXPECT_EQ(form.ScrollBoxTexture->Swatches.size(), 1u);
    EXPECT_TRUE(prompts.Texts().empty());
}

TEST_F(AnimateProperty, ALargeTexturePhotoIsCheckedAtTheSizeTheDecorationsReadIt) {
    // Decoded whole, the photo holds 80 MB; the decorations, the check that they can read it and
    // its swatch read it no larger than the frame.
    const testframesize::TFrameSize frame(720, 576);
    TFormAnimateProperty form;
    const std::string photo = (folder / "photo.jpg").string();
    ASSERT_TRUE(testpictures::WriteFlatJpeg(photo, 5760, 4608));
    talo::TScopedFileDialogs dialogs([&](TFileDialogSpec& dialog) {
        dialog.FileName = photo;
        return true;
    });
    talo::TScriptedPrompts prompts;
    talo::TScopedPrompts installed(prompts);
    const testsupport::TPeakMemory peak;
    form.BitBtnTextureAdd->click();
    // 32 << 20 is 32 MiB, well under what a whole decode of the photo needs.
    EXPECT_LE(peak.Rise(), int64_t(32) << 20);
    EXPECT_TRUE(prompts.Texts().empty());
    EXPECT_EQ(form.ScrollBoxTexture->Swatches.size(), 1u);
}

TEST_F(AnimateProperty, ThePreviewDrawsOnlyWhileItRuns) {
    std::unique_ptr<TkvDx8> device = MakeRecordingDx8();
    TFormAnimateProperty form(nullptr, device.get());
    TTaloAnimatePar par;
    par.DecorationType = 6;
    par.Count = 3;
    form.SetAnimatePar(&par);
    // RenderPreview draws nothing before the demo starts.
    EXPECT_FALSE(form.RenderPreview());
    form.ButtonDemo->click();
    EXPECT_EQ(form.ButtonDemo->text(), QString::fromUtf8("停止"));
    // The parameter panel is disabled while the preview runs and enabled again when it stops.
    EXPECT_FALSE(form.PanelAnimate->isEnabled());
    EXPECT_TRUE(form.RenderPreview());
    form.ButtonDemo->click();
    EXPECT_EQ(form.ButtonDemo->text(), QString::fromUtf8("演示"));
    EXPECT_TRUE(form.PanelAnimate->isEnabled());
    EXPECT_FALSE(form.RenderPreview());
    // Closing stops it too.
    form.ButtonDemo->click();
    form.ButtonCancel->click();
    EXPECT_FALSE(form.Ok);
    EXPECT_FALSE(form.Previewing());

    // Without a device, starting the demo still draws nothing.
    TFormAnimateProperty withoutDevice;
    withoutDevice.ButtonDemo->click();
    EXPECT_FALSE(withoutDevice.RenderPreview());
}

// The dispatcher's row for decoration items.
struct AnimateDispatcher : ::testing::Test {
    void SetUp() override {
        testapp::EnsureApp();
        // The global device is set for dialogs the dispatcher opens and cleared in TearDown.
        Dx8 = device.get();
        TaloPropertys::Services().EnableEditing = [](bool) {};
        TaloPropertys::Services().RunModal = [this](QDialog& dialog) {
            // Subtitles and flying pictures have dialogs of their own.
            auto* form = dynamic_cast<TFormAnimateProperty*>(&dialog);
            // Other dialogs are closed as not accepted and not counted.
            if (!form) return false;
            ++dialogs;
            if (change) change(*form);
            (ok ? form->ButtonOk : form->ButtonCancel)->click();
            // Cancel gives a result other than Accepted, so the stub reports false.
            return form->result() == QDialog::Accepted;
        };
    }
    void TearDown() override {
        Dx8 = nullptr;
        // Every service is reset, so no stub holding this fixture outlives it.
        TaloPropertys::Services() = {};
    }
    // The item's length is 4500 ms. Edited is zeroed so that making the item does not count as an
    // edit.
    std::unique_ptr<TTaloIAnimate> Decoration(int16_t type) {
        auto item = std::make_unique<TTaloIAnimate>(&host);
        item->AnimatePar->DecorationType = type;
        item->AnimatePar->Count = 5;
        item->AnimatePar->Life = 4000;
        item->SetLength(4500);
        host.Edited = 0;
        return item;
    }

    TTestItemHost host;
    std::unique_ptr<TkvDx8> device = MakeRecordingDx8();
    std::function<void(TFormAnimateProperty&)> change;
    bool ok = true;
    int dialogs = 0;
};

// 4500 ms shows as 4 s. Keeping count 5 and 4 s under OK is no change, so the length stays 4500
// rather than becoming 4000. Setting 7 s gives 7000. Cancel keeps everything whatever was typed.
TEST_F(AnimateDispatcher, OkChangesTheDecorationCancelLeavesIt) {
    struct {
        const char* what;
        bool ok;
        int count, seconds;
        bool changed;
        int countAfter, lengthAfter;
    } cases[] = {
        {"OK, count", true, 9, 4, true, 9, 4500},
        {"OK, duration", true, 5, 7, true, 5, 7000},
        {"OK, nothing", true, 5, 4, false, 5, 4500},
        {"Cancel", false, 9, 7, false, 5, 4500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto item = Decoration(12);
        ok = c.ok;
        change = [&c](TFormAnimateProperty& form) {
            EXPECT_EQ(form.SpinEditLife->value(), 4); // the item's length in seconds
            EXPECT_EQ(form.ComboBoxType->currentIndex(), 11);
            form.SpinEditCount->setValue(c.count);
            form.SpinEditLife->setValue(c.seconds);
        };
        EXPECT_EQ(TaloPropertys::EditItemProperties(item.get(), 0, 0), c.changed);
        EXPECT_EQ(item->AnimatePar->Count, c.countAfter);
        EXPECT_EQ(item->Length, c.lengthAfter);
        EXPECT_EQ(host.Edited, c.changed ? 1 : 0);
    }
}

// The global dialog pointer names the open dialog only while it runs and is null again afterwards.
TEST_F(AnimateDispatcher, TheOpenDialogIsTheIdlePassDecorationPreview) {
    auto item = Decoration(3);
    ITaloPreviewDialog* whileOpen = nullptr;
    change = [&whileOpen](TFormAnimateProperty& form) {
        whileOpen = FormAnimateProperty;
        EXPECT_EQ(whileOpen, static_cast<ITaloPreviewDialog*>(&form));
        // The idle pass draws the preview through it once it runs.
        EXPECT_FALSE(FormAnimateProperty->RenderPreview());
        form.ButtonDemo->click();
        EXPECT_TRUE(FormAnimateProperty->RenderPreview());
    };
    TaloPropertys::EditItemProperties(item.get(), 0, 0);
    EXPECT_NE(whileOpen, nullptr);
    EXPECT_EQ(FormAnimateProperty, nullptr);
}

// Types 35 and 36 never reach RunModal as this dialog, so the count stays 0. Type 30 does.
TEST_F(AnimateDispatcher, SubtitlesAndFlyingPicturesAreNotThisDialogs) {
    for (int16_t type : {35, 36}) {
        auto item = Decoration(type);
        TaloPropertys::EditItemProperties(item.get(), 0, 0);
    }
    EXPECT_EQ(dialogs, 0);
    auto item = Decoration(30);
    TaloPropertys::EditItemProperties(item.get(), 0, 0);
    EXPECT_EQ(dialogs, 1);
}

} // namespace
