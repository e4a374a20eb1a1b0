/*
 * Tests the transition parameter dialog TFormFacePar. SetParameter and GetParameter must carry a
 * parameter through the controls' ranges, and each control edit must update a working copy and
 * rebuild the preview exchange that Facade returns. Further tests cover texture picking, the timed
 * demo, OK and Cancel, and saving a preset. The FaceDialog fixture builds the dialog on a software
 * device between two marked pictures, with the background picture off. Its scripted prompts are
 * installed after the device is made, so the dialog's messages are recorded. Tests replace
 * ChooseColor, the file dialog and the clock, so no real dialog or wall time is involved.
 */
#include "TaloFacePar.h"

#include "Clock.h"
#include "FileDialogs.h"
#include "PresetStrips.h"
#include "TaloDialogForm.h"
#include "TaloExchange.h"
#include "TaloExchanging.h"
#include "TaloImage.h"
#include "TaloPropertyDemoer.h"
#include "TestApp.h"
#include "TransitionPictures.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace fs = std::filesystem;
using namespace transitionpictures;
using presetstrips::Difference;
using presetstrips::FileBytes;
using TaloPublic::TTaloExchangeParameter;

namespace {

// The base parameter for these tests: the cross fade with pattern 0, variant 1, spread 15 and a 20
// by 15 grid; its colour keeps its default, which the colour test expects to read 0.
TTaloExchangeParameter CrossFade() {
    TTaloExchangeParameter parameter;
    parameter.Family = 0, parameter.Kind = 1, parameter.Pattern = 0, parameter.Variant = 1;
    parameter.Spread = 15, parameter.Columns = 20, parameter.Rows = 15;
    return parameter;
}

// The dialog on the software device between the two marked pictures, the background plain.
struct FaceDialog : ::testing::Test {
    // Members are built before this body runs, so useBack has already read the global before it is
    // set to false, and the scripted prompts are installed before the form exists.
    FaceDialog() {
        testapp::EnsureApp();
        TaloPublic::UseBackPicture = false;
        TaloPublic::FillRandomTable(7);
        form = std::make_unique<TFormFacePar>(nullptr, pictures.dx8.get(),
                                              pictures.folder / "first.bmp",
                                              pictures.folder / "second.bmp");
    }
    ~FaceDialog() override { TaloPublic::UseBackPicture = useBack; }

    // What the device shows after drawing one dialog frame at `progress`.
    QImage FrameAt(float progress) {
        // Draws one frame straight through the form, bypassing the demo checkbox and the clock.
        form->RenderFrame(progress);
        return pictures.dx8->Device->FrameImage();
    }
    std::string Bitmap(const std::string& name, int width, int height) {
        return WriteBmp(pictures.folder, name, MarkedPicture(picSecond, width, height));
    }

    bool useBack = TaloPublic::UseBackPicture;
    TTwoPictures pictures{MakeSoftwareDx8()};
    // After the device, which installs prompts of its own while it is made.
    talo::TScriptedPrompts prompts;
    talo::TScopedPrompts installedPrompts{prompts};
    // Declared last, so it is destroyed first, before the prompts and the device it draws on.
    std::unique_ptr<TFormFacePar> form;
};

TEST_F(FaceDialog, OkWithoutChangesReturnsTheParameterThroughTheControlRanges) {
    // Each case edits a copy of CrossFade with given, then copies that and applies expected to the
    // copy; an empty expected means the values must come back unchanged. Clamping seen here:
    // family 9 becomes 8, variant 0 becomes 1 and 12 becomes 8, spread 5000 becomes 1000 and 0
    // becomes 1, texture count 7 becomes 4.
    struct {
        const char* name;
        std::function<void(TTaloExchangeParameter&)> given, expected;
    } cases[] = {
        {"unchanged", [](auto& p) { p.Pattern = 9, p.Texture1 = "/a.bmp", p.Color = 0x123456; },
         [](auto&) {}},
        {"family, variant and spread held to their ranges",
         [](auto& p) { p.Family = 9, p.Variant = 0, p.Spread = 5000; },
         [](auto& p) { p.Family = 8, p.Variant = 1, p.Spread = 1000; }},
        {"texture count and variant above their ranges",
         [](auto& p) { p.TextureCount = 7, p.Variant = 12, p.Spread = 0; },
         [](auto& p) { p.TextureCount = 4, p.Variant = 8, p.Spread = 1; }},
        {"kind and grid keep their 16-bit values",
         [](auto& p) { p.Kind = -32768, p.Columns = 32767, p.Rows = -5; }, [](auto&) {}},
        {"a pattern outside the buttons stays", [](auto& p) { p.Pattern = 20; }, [](auto&) {}},
        {"flags", [](auto& p) { p.Diagonal = 1, p.AlphaWipe = 1; }, [](auto&) {}},
        {"a texture named by raw GBK bytes keeps them",
         [](auto& p) { p.TextureCount = 2, p.Texture2 = "/\xCE\xC6\xC0\xED.bmp"; }, // 纹理
         [](auto&) {}},
    };
    for (const auto& c : cases) {
        TTaloExchangeParameter given = CrossFade();
        c.given(given);
        TTaloExchangeParameter expected = given;
        c.expected(expected);
        // Each case gets a fresh dialog with empty picture paths, so no state carries over from
        // the one before.
        TFormFacePar dialog(nullptr, pictures.dx8.get(), "", "");
        dialog.SetParameter(given);
        TTaloExchangeParameter back;
        dialog.GetParameter(back);
        EXPECT_EQ(back, expected) << c.name;
    }
}

// Types `text` into `spin` as the keyboard does, over its whole text, and ends with Enter.
void TypeInto(QSpinBox& spin, const QString& text) {
    spin.setFocus();
    // Selecting all first makes the first key replace the current value instead of adding to it.
    spin.selectAll();
    for (QChar character : text + QChar('\r')) {
        // Enter maps to Key_Return; other characters use their code point, which for digits and
        // the minus sign equals the Qt key code.
        const int key = character == '\r' ? int(Qt::Key_Return) : int(character.unicode());
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, character);
        QCoreApplication::sendEvent(&spin, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, character);
        QCoreApplication::sendEvent(&spin, &release);
    }
}

TEST_F(FaceDialog, ValuesTypedBeyondSixteenBitsDoNotWrapIntoAnotherKindOrGrid) {
    // The edit refuses a key that would leave 16 bits: typing 40000 stops at 4000 when the fifth
    // digit is refused, 99999 stops at 9999, and 32767 fits whole.
    const struct {
        const char* typed;
        int16_t kept; // the spin edit refuses the key that would leave the 16-bit range
    } cases[] = {{"40000", 4000}, {"-40000", -4000}, {"32767", 32767}, {"99999", 9999}};
    for (const auto& c : cases) {
        // Each case starts from CrossFade and types the same text into the kind, column and row
        // edits.
        form->SetParameter(CrossFade());
        TypeInto(*form->SpinEditExchangeCode, QString::fromLatin1(c.typed));
        TypeInto(*form->SpinEditWidthLines, QString::fromLatin1(c.typed));
        TypeInto(*form->SpinEditHeightLines, QString::fromLatin1(c.typed));
        TTaloExchangeParameter back;
        form->GetParameter(back);
        EXPECT_EQ(back.Kind, c.kept) << c.typed;
        EXPECT_EQ(back.Columns, c.kept) << c.typed;
        EXPECT_EQ(back.Rows, c.kept) << c.typed;
    }
}

TEST_F(FaceDialog, ThePatternsButtonIsTheDisabledOne) {
    TTaloExchangeParameter parameter = CrossFade();
    parameter.Pattern = 9;
    form->SetParameter(parameter);
    // Only the button numbered by the pattern is disabled.
    for (int pattern = 0; pattern < TFormFacePar::Orientations; ++pattern)
        EXPECT_EQ(form->OrientationButtons[pattern]->isEnabled(), pattern != 9) << pattern;
    EXPECT_EQ(form->OrientationButtons[9]->text().toStdString(), "向外");
    // A pattern outside 0 to 13 disables none.
    parameter.Pattern = 14;
    form->SetParameter(parameter);
    for (QPushButton* button : form->OrientationButtons)
        EXPECT_TRUE(button->isEnabled());
}

TEST_F(FaceDialog, TheTextureCountShowsThatManyBoxes) {
    for (int count : {0, 2, 4}) {
        TTaloExchangeParameter parameter = CrossFade();
        parameter.TextureCount = int16_t(count);
        form->SetParameter(parameter);
        // The form is never shown, so isVisibleTo the form is checked; isVisible would be false
        // for every box.
        for (int box = 0; box < TFormFacePar::TextureBoxes; ++box)
            EXPECT_EQ(form->GroupBoxes[box]->isVisibleTo(form.get()), box < count)
                << count << " boxes, box " << box + 1;
    }
    EXPECT_EQ(form->GroupBoxes[1]->title().toStdString(), "纹理2");
}

// Showing a parameter once must not stop later edits from reaching it.
TEST_F(FaceDialog, EveryControlChangeRebuildsThePreviewFromTheWorkingCopy) {
    // Each case changes one control of a dialog that shows CrossFade. Afterwards Facade must be a
    // preview exchange carrying the change, and GetParameter must no longer equal CrossFade. The
    // family case also needs the rebuilt exchange to have an Engine.
    const struct {
        const char* name;
        std::function<void(TFormFacePar&)> change;
        std::function<bool(const TTaloExchange&)> shows;
    } cases[] = {
        {"family", [](auto& f) { f.SpinEditExchangeType->setValue(6); },
         [](auto& e) { return e.Family == 6 && e.Engine; }},
        {"kind", [](auto& f) { f.SpinEditExchangeCode->setValue(4); },
         [](auto& e) { return e.Kind == 4; }},
        {"columns", [](auto& f) { f.SpinEditWidthLines->setValue(7); },
         [](auto& e) { return e.Columns == 7; }},
        {"rows", [](auto& f) { f.SpinEditHeightLines->setValue(9); },
         [](auto& e) { return e.Rows == 9; }},
        {"spread", [](auto& f) { f.SpinEditStep->setValue(40); },
         [](auto& e) { return e.Spread == 40; }},
        {"variant", [](auto& f) { f.SpinEditFly2Type->setValue(3); },
         [](auto& e) { return e.Variant == 3; }},
        {"orientation", [](auto& f) { f.OrientationButtons[12]->click(); },
         [](auto& e) { return e.Pattern == 12; }},
        {"mosaic", [](auto& f) { f.CheckBoxMosaic->click(); }, [](auto& e) { return e.AlphaWipe; }},
        {"diagonal", [](auto& f) { f.CheckBoxForLeftUp->click(); },
         [](auto& e) { return e.Diagonal; }},
        {"colour",
         [](auto& f) {
             // The comma operator stores green in the colour and then returns true, as an accepted
             // colour dialog would.
             f.ChooseColor = [](uint32_t& colour) { return colour = 0x00FF00, true; };
             f.PanelColorClick();
         },
         [](auto& e) { return e.Color == 0x00FF00; }},
    };
    for (const auto& c : cases) {
        // Resetting before each case gives every change the same working parameter and a built
        // preview.
        form->SetParameter(CrossFade());
        ASSERT_NE(form->Facade(), nullptr);
        c.change(*form);
        ASSERT_NE(form->Facade(), nullptr) << c.name;
        EXPECT_TRUE(c.shows(*form->Facade())) << c.name;
        TTaloExchangeParameter back;
        form->GetParameter(back);
        EXPECT_FALSE(back == CrossFade()) << c.name << " reaches the parameter";
    }
}

TEST_F(FaceDialog, TheColourPanelTakesTheChosenColourWithAContrastingCaption) {
    form->SetParameter(CrossFade());
    form->ChooseColor = [](uint32_t& colour) {
        // The hook receives the working colour, which CrossFade leaves at 0.
        EXPECT_EQ(colour, 0u);
        colour = 0xFFFFFF;
        return true;
    };
    form->PanelColorClick();
    EXPECT_EQ(form->PanelColor->palette().color(QPalette::Window), QColor(255, 255, 255));
    // When white is chosen, the panel's caption turns black.
    EXPECT_EQ(form->PanelColor->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    // A cancelled colour dialog changes nothing.
    form->ChooseColor = [](uint32_t& colour) { return colour = 0x0000FF, false; };
    // The hook writes blue but returns false, so the working colour stays white.
    form->PanelColorClick();
    EXPECT_EQ(form->Working().Color, 0xFFFFFF);
}

TEST_F(FaceDialog, ATexturePictureMustHavePowerOfTwoSides) {
    TTaloExchangeParameter parameter = CrossFade();
    parameter.Family = 7, parameter.Kind = 2, parameter.TextureCount = 1;
    form->SetParameter(parameter);
    // 100 is not a power of two, so wide.bmp must be refused; 128 and 64 both are, so wood.bmp is
    // taken.
    const std::string refused = Bitmap("wide.bmp", 100, 64), taken = Bitmap("wood.bmp", 128, 64);
    std::string answer;
    std::string startedAt;
    // The file dialog hook records the name the dialog started at and answers with whatever answer
    // holds at the moment of the click.
    talo::TScopedFileDialogs dialogs([&](TFileDialogSpec& spec) {
        EXPECT_FALSE(spec.Save);
        EXPECT_EQ(spec.Filter, "Bitmaps (*.bmp)|*.bmp");
        startedAt = spec.FileName;
        spec.FileName = answer;
        return true;
    });

    answer = refused;
    form->BitBtnTextures[0]->click();
    // A refused picture raises exactly one TextureSize prompt and leaves the texture, its image
    // and the preview empty.
    EXPECT_EQ(prompts.Texts(), std::vector<std::string>{TaloFaceParText::TextureSize});
    EXPECT_EQ(form->Working().Texture1, "");
    EXPECT_FALSE(form->ImageTextures[0]->isVisibleTo(form.get()));
    EXPECT_EQ(form->Facade()->Texture1, "");

    answer = taken;
    form->BitBtnTextures[0]->click();
    // Taking a good picture raises no prompt, so the count stays at one.
    EXPECT_EQ(prompts.Texts().size(), 1u);
    EXPECT_EQ(form->Working().Texture1, taken);
    EXPECT_EQ(form->EditTextures[0]->text().toStdString(), taken);
    EXPECT_TRUE(form->ImageTextures[0]->isVisibleTo(form.get()));
    EXPECT_EQ(form->ImageTextures[0]->Picture().size(), QSize(128, 64));
    EXPECT_EQ(form->Facade()->Texture1, taken) << "the preview is rebuilt with the texture";

    // The dialog starts at the box's file; a file that cannot be read changes nothing, and the
    // user is told which.
    const std::string png = pictures.folder / "wood.png", broken = pictures.folder / "broken.bmp";
    testpictures::WriteWithQt(MarkedPicture(picSecond, 128, 64), png, "PNG");
    std::ofstream(broken) << "BM and nothing else";
    // Three unreadable choices are tried: a missing file, PNG data and a file with only a
    // bitmap-like header text. Each must leave the taken texture in place and prompt
    // UnreadablePicture followed by the path.
    for (const std::string& unreadable : {pictures.folder / "missing.bmp", png, broken}) {
        SCOPED_TRACE(unreadable);
        // Clearing the scripted prompts makes each case expect exactly its own message.
        prompts = {};
        answer = unreadable;
        form->BitBtnTextures[0]->click();
        EXPECT_EQ(startedAt, taken);
        EXPECT_EQ(form->Working().Texture1, taken);
        EXPECT_EQ(prompts.Texts(),
                  std::vector<std::string>{TaloDialogForm::UnreadablePicture + unreadable});
    }

    // The clear button empties the texture, hides its image and rebuilds the preview without it.
    form->BitBtnTClears[0]->click();
    EXPECT_EQ(form->Working().Texture1, "");
    EXPECT_FALSE(form->ImageTextures[0]->isVisibleTo(form.get()));
    EXPECT_EQ(form->Facade()->Texture1, "");
}

TEST_F(FaceDialog, AShownParameterShowsItsTexturePictures) {
    TTaloExchangeParameter parameter = CrossFade();
    parameter.TextureCount = 2;
    parameter.Texture1 = Bitmap("one.bmp", 64, 32);
    // gone.bmp is never written, so the second image stays hidden while the first one shows.
    parameter.Texture2 = pictures.folder / "gone.bmp";
    form->SetParameter(parameter);
    EXPECT_TRUE(form->ImageTextures[0]->isVisibleTo(form.get()));
    EXPECT_FALSE(form->ImageTextures[1]->isVisibleTo(form.get()));
}

TEST_F(FaceDialog, TheDemoRepeatsEveryFiveSecondsFromTheStart) {
    talo::TManualClock clock;
    talo::TScopedClock installed(clock);
    // The clock starts far from zero, which shows that the cycle is counted from the moment the
    // demo is ticked.
    clock.Advance(123456);
    form->SetParameter(CrossFade());
    // Reference frames are drawn directly at known progress values.
    const QImage atStart = FrameAt(0), atHalf = FrameAt(0.5f), atQuarter = FrameAt(0.25f);
    ASSERT_NE(atStart, atHalf);

    // The form opens with the demo ticked, so it is unticked first and the click ticks it again,
    // restarting the cycle.
    form->CheckBoxDemo->setChecked(false);
    form->CheckBoxDemo->click(); // ticked: the cycle starts now
    // Advances add up against a 5000 ms cycle: 0 gives progress 0; 2500 gives 0.5; 5000 gives 0
    // again; 6250 gives 1250 / 5000 = 0.25; 10000 gives 0; 17500 mod 5000 = 2500 gives 0.5.
    const struct {
        uint32_t advance;
        const QImage& expected;
    } steps[] = {{0, atStart},      {2500, atHalf},  {2500, atStart},
                 {1250, atQuarter}, {3750, atStart}, {7500, atHalf}};
    for (const auto& step : steps) {
        clock.Advance(step.advance);
        ASSERT_TRUE(form->RenderPreview());
        EXPECT_EQ(pictures.dx8->Device->FrameImage(), step.expected) << step.advance;
    }

    // Unticked, nothing is drawn.
    form->CheckBoxDemo->click();
    EXPECT_FALSE(form->Demo);
    clock.Advance(2500);
    // Drawing the quarter frame by hand leaves a known image, so an unchanged device image shows
    // that RenderPreview drew nothing.
    FrameAt(0.25f);
    EXPECT_FALSE(form->RenderPreview());
    EXPECT_EQ(pictures.dx8->Device->FrameImage(), atQuarter);
}

TEST_F(FaceDialog, TheDialogIsTheIdlePassesTransitionPreviewWhileItExists) {
    // The global FormFacePar points at the live dialog and is cleared when the dialog is
    // destroyed.
    EXPECT_EQ(FormFacePar, form.get());
    form.reset();
    EXPECT_EQ(FormFacePar, nullptr);
}

TEST_F(FaceDialog, UsersSeeTheTextureBoxesColourDemoAndButtonsOnly) {
    EXPECT_FALSE(form->PanelDesign->isVisibleTo(form.get()));
    // The design panel starts exactly where the form ends, so it lies below the visible area.
    EXPECT_EQ(form->height(), form->PanelDesign->y());
    EXPECT_EQ(form->windowTitle().toStdString(), "设置特技参数");
    for (QWidget* control : std::initializer_list<QWidget*>{form->PanelColor, form->CheckBoxDemo,
                                                            form->BitBtnOk, form->BitBtnCancel}) {
        EXPECT_TRUE(control->isVisibleTo(form.get())) << control->objectName().toStdString();
        EXPECT_LE(control->geometry().bottom(), form->height());
    }
    EXPECT_TRUE(form->CheckBoxDemo->isChecked()) << "the preview plays when the dialog opens";
}

TEST_F(FaceDialog, OkAndCancelSetTheResult) {
    // The same form is accepted and then rejected, so each click must overwrite both Ok and the
    // dialog result.
    form->BitBtnOk->click();
    EXPECT_TRUE(form->Ok);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    form->BitBtnCancel->click();
    EXPECT_FALSE(form->Ok);
    EXPECT_EQ(form->result(), QDialog::Rejected);
}

TEST_F(FaceDialog, SaveWritesThePresetOfTheWorkingParameter) {
    TTaloExchangeParameter parameter = CrossFade();
    parameter.Pattern = 3;
    form->SetParameter(parameter);
    const std::string path = pictures.folder / "preset.Exc";
    // The save path comes from the edit box; clicking Save writes the preset of the working
    // parameter, here with pattern 3.
    form->EditSave->setText(QString::fromStdString(path));
    form->BitBtnSave->click();

    ZonFiles::TMemoryStream record;
    parameter.SaveToStream(record);
    ASSERT_NO_FATAL_FAILURE(
        presetstrips::ExpectRecordAndStripOfThirty(FileBytes(path), record.Bytes()));

    TTaloExchanging preset(nullptr, {});
    ASSERT_NO_FATAL_FAILURE(presetstrips::ExpectLoadsAsStripOfThirty(preset, path));
    ASSERT_TRUE(preset.Parameter);
    EXPECT_EQ(*preset.Parameter, parameter);
    // Frame i is the render at progress i / 30.
    const QImage strip = preset.Strip.ToImage();
    // Strip frame i is compared with a direct render at progress i / 30; for example, frame 10 is
    // compared with the render at about 0.333.
    for (int i : {0, 10, 29}) {
        const QImage rendered = FrameAt(float(i) / 30);
        EXPECT_LT(Difference(strip, i, rendered), 8) << "frame " << i;
    }
    // Frame 29 must differ clearly from a render at progress 0, so the strip is not one picture
    // repeated.
    EXPECT_GT(Difference(strip, 29, FrameAt(0)), 40) << "the frames follow the progress";
}

// Without a device there is no preview exchange, RenderPreview returns false and Save writes no
// file, yet the parameter still passes through the controls unchanged.
TEST(FaceDialogWithoutDevice, NothingIsPreviewedOrSaved) {
    testapp::EnsureApp();
    testpictures::TTempFolder folder;
    TFormFacePar form(nullptr, nullptr, "", "");
    TTaloExchangeParameter parameter = CrossFade();
    parameter.Pattern = 5;
    form.SetParameter(parameter);
    EXPECT_EQ(form.Facade(), nullptr);
    EXPECT_FALSE(form.RenderPreview());
    form.EditSave->setText(QString::fromStdString(folder / "a.Exc"));
    form.BitBtnSaveClick();
    EXPECT_FALSE(fs::exists(folder / "a.Exc"));
    TTaloExchangeParameter back;
    form.GetParameter(back);
    EXPECT_EQ(back, parameter);
}

} // namespace
