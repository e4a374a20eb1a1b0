/*
 * Tests the poem parameter dialog TFormPoemPar on a software device, then the property dispatcher
 * that opens it for a timeline item, then one shipped subtitle preset. The fixtures share global
 * state. They turn off TaloPublic::UseBackPicture and restore it afterwards, the global
 * FormPoemPar points at the live dialog, and the dispatcher fixture installs the Dx8 pointer and
 * the Services() hooks and clears them in TearDown. Most tests drive the controls by setting or
 * clicking them. They then read the dialog back through GetPoemData, PreviewData or the saved
 * record bytes.
 */
#include "TaloPoemPar.h"

#include "Clock.h"
#include "FileDialogs.h"
#include "ItemTestHost.h"
#include "PresetStrips.h"
#include "TaloAnimatePoem.h"
#include "TaloAnimateTypes.h"
#include "TaloBaseInterfaceAnimate.h"
#include "TaloDialogForm.h"
#include "TaloExchanging.h"
#include "TaloPoemPreset.h"
#include "TaloProgramImage.h"
#include "TaloPropertyDemoer.h"
#include "TaloPropertys.h"
#include "TaloRunAnimate.h"
#include "TestBytes.h"
#include "TextCodec.h"
#include "TextFrameSettings.h"
#include "TransitionPictures.h"
#include "ZoomSubtitle.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using TaloAnimate::TTaloPoemData;
using TaloPropertys::Services;
using testbytes::SavedBytes;

namespace {

// Only DecorationType, Life and DefaultLife move from their defaults, and 35 is the DecorationType
// the shipped-presets test filters on when it collects subtitle presets.
TaloPublic::TTaloAnimatePar PoemPar() {
    TaloPublic::TTaloAnimatePar par;
    par.DecorationType = 35;
    par.Life = 10000;
    par.DefaultLife = 10000;
    return par;
}

// A zoom subtitle of two lines, of 352 × 10 + 3000 ms whatever its font.
TTaloPoemData ZoomRecord() {
    return ZoomSubtitle(3000, "春眠不觉晓\r\n处处闻啼鸟");
}
// With the 3000 ms sleep below this is 3520 + 3000 = 6520 ms, which the dialog shows as 7 whole
// seconds and the dispatcher turns into an item of 7000 ms.
constexpr int ZoomLife = 352 * 10 + 3000;

// The dialog on the software device, the background plain, the frame 352 × 288.
struct PoemDialog : ::testing::Test {
    // Member initializers run before this body, so useBack has already captured the old global,
    // and dx8 and par exist when the form takes their addresses.
    PoemDialog() {
        TaloPublic::UseBackPicture = false;
        form = std::make_unique<TFormPoemPar>(nullptr, &par, dx8.get());
    }
    ~PoemDialog() override { TaloPublic::UseBackPicture = useBack; }

    // The controls read into a fresh record.
    TTaloPoemData Read() {
        // Fields that the dialog does not write keep their defaults here, so a test sees only what
        // the controls hold.
        TTaloPoemData data;
        form->GetPoemData(data);
        return data;
    }

    TTextFrameSettings settings;
    // Captured before the constructor body clears the global, so the destructor puts back whatever
    // the test runner had.
    bool useBack = TaloPublic::UseBackPicture;
    std::unique_ptr<TkvDx8> dx8 = transitionpictures::MakeSoftwareDx8();
    talo::TScriptedPrompts prompts;
    // Declared after prompts, so it is destroyed first and never outlives the recorder it routes
    // prompts into.
    talo::TScopedPrompts installedPrompts{prompts};
    TaloPublic::TTaloAnimatePar par = PoemPar();
    // Declared last, so it is destroyed before dx8 and par, whose pointers it holds.
    std::unique_ptr<TFormPoemPar> form;
};

TEST_F(PoemDialog, ARecordItsControlsHoldComesBackByteForByte) {
    testpictures::TTempFolder folder;
    const std::string stone = transitionpictures::WriteBmp(
        folder, "stone.bmp", transitionpictures::MarkedPicture(transitionpictures::picFirst));
    struct {
        const char* name;
        std::function<void(TTaloPoemData&)> given;
    } cases[] = {
        {"defaults", [](TTaloPoemData&) {}},
        {"every field away from its default",
         [](TTaloPoemData& d) {
             // The comma operator chains several assignments on one line.
             d.State = 4, d.MoveMode = 8, d.ComeMode = 3, d.GoMode = 8;
             d.Sleep = 3000, d.Speed = 20, d.Life = 4321;
             d.WidthSpace = -20, d.HeightSpace = 288, d.WordSpace = 100, d.LineSpace = -7;
             d.PoemText = "春眠不觉晓\r\n\r\n处处闻啼鸟";
             d.Pairs = {{1, 2}, {-3, 4}};
             d.ComeExchange->Family = 7, d.ComeExchange->Kind = 30;
             d.GoExchange->Family = 1, d.GoExchange->Kind = 12;
             auto& s = *d.Style;
             s.Font = ZonFiles::TFontRecord{"宋体", 0x00FF00, 36, true, false, true, true};
             s.EdgeColor = 0x123456;
             s.EdgeLeft = 0, s.EdgeRight = 30, s.EdgeTop = 30, s.EdgeBottom = 0;
             s.FontType = 1, s.FrontColor2 = 0xABCDEF;
             // The path does not exist, and the record must still keep it unchanged.
             s.FrontBmpFile = "/nowhere/stone.bmp"; // missing here: kept
             s.State = 7, s.WordSpace = 3, s.LineSpace = 4, s.WidthSpace = 5, s.HeightSpace = 6;
         }},
        {"picture fill with a picture that exists",
         [&](TTaloPoemData& d) {
             d.MoveMode = 18, d.Speed = 80, d.Sleep = 0;
             d.Style->FontType = 2;
             d.Style->FrontBmpFile = stone;
         }},
        {"fastest, no text", [](TTaloPoemData& d) { d.Speed = 7, d.PoemText.clear(); }},
    };
    for (const auto& c : cases) {
        TTaloPoemData given;
        c.given(given);
        // A fresh dialog for each case keeps one case's control state out of the next.
        TFormPoemPar dialog(nullptr, &par, dx8.get());
        dialog.SetPoemData(given);
        dialog.BitBtnOK->click();
        EXPECT_TRUE(dialog.Ok);
        // Starting from a copy of the input means only the fields the dialog writes can change the
        // saved bytes.
        TTaloPoemData back = given;
        dialog.GetPoemData(back);
        EXPECT_EQ(SavedBytes(back), SavedBytes(given)) << c.name;
        // Into a fresh record the same values go.
        TTaloPoemData fresh;
        fresh.Life = given.Life;
        fresh.Style->Assign(*given.Style);
        dialog.GetPoemData(fresh);
        EXPECT_EQ(SavedBytes(fresh), SavedBytes(given)) << c.name;
    }
}

// Speed is inverted at its ends, so position 7 gives 80 and position 80 gives 7. Left and top
// edges are inverted within 0..30, right and bottom pass through, and the margins take the slider
// value as it stands, negatives included.
TEST_F(PoemDialog, TheSlidersMapAsTheRecordCountsThem) {
    struct {
        const char* name;
        QSlider* bar;
        int position;
        std::function<int(const TTaloPoemData&)> field;
        int value;
    } cases[] = {
        {"slowest speed at the left end", form->TrackBarSpeed, 7, [](auto& d) { return d.Speed; },
         80},
        {"fastest speed at the right end", form->TrackBarSpeed, 80, [](auto& d) { return d.Speed; },
         7},
        {"left edge at its right end", form->TrackBarLeft, 30,
         [](auto& d) { return d.Style->EdgeLeft; }, 0},
        {"left edge at its left end", form->TrackBarLeft, 0,
         [](auto& d) { return d.Style->EdgeLeft; }, 30},
        {"top edge inverted too", form->TrackBarTop, 30, [](auto& d) { return d.Style->EdgeTop; },
         0},
        {"right edge as it stands", form->TrackBarRight, 30,
         [](auto& d) { return d.Style->EdgeRight; }, 30},
        {"bottom edge as it stands", form->TrackBarBottom, 4,
         [](auto& d) { return d.Style->EdgeBottom; }, 4},
        {"margin below zero", form->TrackBarWidthSpace, -20, [](auto& d) { return d.WidthSpace; },
         -20},
        {"height margin to the frame", form->TrackBarHeightSpace, 288,
         [](auto& d) { return d.HeightSpace; }, 288},
    };
    for (const auto& c : cases) {
        // setValue fires the slider's handler, which updates both the read-back record and the
        // preview record.
        c.bar->setValue(c.position);
        EXPECT_EQ(c.field(Read()), c.value) << c.name;
        // The preview's own record follows every move.
        EXPECT_EQ(c.field(form->PreviewData()), c.value) << c.name;
    }
    // The last left move was to 0 and the last top move to 30, so the labels show the record
    // values 30 and 0 rather than the slider positions.
    EXPECT_EQ(form->LabelLeft->text().toStdString(), "左：30");
    EXPECT_EQ(form->LabelTop->text().toStdString(), "上：0");
    // The spin box counts seconds and the record counts milliseconds, so 12 becomes 12000.
    form->SpinEditSleep->setValue(12);
    EXPECT_EQ(Read().Sleep, 12000);
}

TEST_F(PoemDialog, WhileARecordIsShownNoControlWritesBack) {
    TTaloPoemData given = ZoomRecord();
    given.Style->EdgeLeft = 9;
    int reads = 0;
    // Every slider move during SetPoemData must happen while Filling is set, so the handlers skip
    // writing back into the record.
    QObject::connect(form->TrackBarLeft, &QSlider::valueChanged, [&] {
        ++reads;
        EXPECT_TRUE(form->Filling);
    });
    form->SetPoemData(given);
    // EdgeLeft 9 differs from the slider's current position, so filling moves it exactly once.
    EXPECT_EQ(reads, 1);
    EXPECT_FALSE(form->Filling);
    // Even with write-back suppressed, the preview takes the shown record directly.
    EXPECT_EQ(form->PreviewData().Style->EdgeLeft, 9);
    EXPECT_EQ(form->PreviewData().PoemText, given.PoemText);
}

// isVisibleTo(page) checks visibility relative to the parent page, which works while the dialog
// itself is never shown.
TEST_F(PoemDialog, TheEffectAndTheFillChooseTheControlsShown) {
    struct {
        int effect;
        bool lists, buttons, labels;
    } effects[] = {{8, true, false, true},
                   {18, false, true, true},
                   {0, false, false, false},
                   {9, false, false, false}};
    for (const auto& c : effects) {
        form->ComboBoxMoveMode->setCurrentIndex(c.effect);
        QWidget* page = form->ComboBoxMoveMode->parentWidget();
        EXPECT_EQ(form->ComboBoxCome->isVisibleTo(page), c.lists) << c.effect;
        EXPECT_EQ(form->ComboBoxGo->isVisibleTo(page), c.lists) << c.effect;
        EXPECT_EQ(form->BitBtn3DCome->isVisibleTo(page), c.buttons) << c.effect;
        EXPECT_EQ(form->BitBtn3DGo->isVisibleTo(page), c.buttons) << c.effect;
        EXPECT_EQ(form->LabelCome->isVisibleTo(page), c.labels) << c.effect;
        EXPECT_EQ(form->LabelGo->isVisibleTo(page), c.labels) << c.effect;
        EXPECT_TRUE(form->SpinEditSleep->isVisibleTo(page)) << c.effect;
    }
    struct {
        int fill;
        bool colour, colour2, picture;
    } fills[] = {{0, true, false, false}, {1, true, true, false}, {2, false, false, true}};
    for (const auto& c : fills) {
        form->FontTypeButtons->button(c.fill)->click();
        EXPECT_EQ(form->PreviewData().Style->FontType, c.fill);
        QWidget* page = form->BitBtnFont->parentWidget();
        EXPECT_EQ(form->BitBtnColor->isVisibleTo(page), c.colour) << c.fill;
        EXPECT_EQ(form->BitBtnFrontColor2->isVisibleTo(page), c.colour2) << c.fill;
        EXPECT_EQ(form->PanelFrontBmp->isVisibleTo(page), c.picture) << c.fill;
        EXPECT_TRUE(form->BitBtnFont->isVisibleTo(page));
    }
    struct {
        int layout;
        const char *across, *down;
    } layouts[] = {{0, "左边距", "上边距"}, {1, "", "上边距"},       {2, "右边距", "上边距"},
                   {6, "左边距", "下边距"}, {7, "左边距", "上边距"}, {8, "右边距", "上边距"}};
    for (const auto& c : layouts) {
        form->ComboBoxState->setCurrentIndex(c.layout);
        EXPECT_EQ(form->LabelWidth->text().toStdString(), c.across) << c.layout;
        EXPECT_EQ(form->LabelHeight->text().toStdString(), c.down) << c.layout;
    }
}

TEST_F(PoemDialog, TheChosenTransitionsGoIntoTheRecord) {
    testpictures::TTempFolder folder;
    TaloPublic::TTaloExchangeParameter chosen;
    chosen.Family = 7, chosen.Kind = 34;
    const std::string preset = folder / "fold.Exc";
    {
        ZonFiles::TSafeFileWriter out(preset);
        chosen.SaveToStream(out);
        ASSERT_TRUE(out.Commit());
    }
    std::vector<QPoint> openedAt;
    // This replaces the transition chooser, records where it was asked to open, and answers with
    // the preset path.
    form->PickExchange = [&](QPoint at, std::string& file) {
        openedAt.push_back(at);
        file = preset;
        return true;
    };
    // Effect 18 is the one that shows the 3D transition buttons.
    form->ComboBoxMoveMode->setCurrentIndex(18);
    form->BitBtn3DGo->click();
    ASSERT_EQ(openedAt.size(), 1u);
    // Even for the go button, the chooser opens at the come button's global top-left.
    EXPECT_EQ(openedAt[0], form->BitBtn3DCome->mapToGlobal(QPoint(0, 0)));
    TTaloPoemData data;
    form->GetPoemData(data);
    EXPECT_EQ(*data.GoExchange, chosen);
    // 1 is the default come Kind, and picking a go transition must not touch it.
    EXPECT_EQ(data.ComeExchange->Kind, 1) << "the come transition stays";

    // A file that is gone changes nothing.
    form->PickExchange = [&](QPoint, std::string& file) {
        file = folder / "gone.Exc";
        return true;
    };
    form->BitBtn3DCome->click();
    form->GetPoemData(data);
    EXPECT_EQ(data.ComeExchange->Kind, 1);
}

TEST_F(PoemDialog, TheFontAndColoursReachTheRecordAndTheTextField) {
    form->ChooseFont = [](ZonFiles::TFontRecord& font) {
        font.Name = "楷体", font.Size = 30, font.Italic = true;
        return true;
    };
    // The same colour hook answers both the text colour button and the edge colour button.
    form->ChooseColor = [](ZonFiles::TColor& colour) {
        colour = 0x0000FF;
        return true;
    };
    form->BitBtnFont->click();
    form->BitBtnColor->click();
    form->BitBtnEdgeColor->click();
    const TTaloPoemData data = Read();
    EXPECT_EQ(data.Style->Font->Name, "楷体");
    EXPECT_EQ(data.Style->Font->Size, 30);
    EXPECT_TRUE(data.Style->Font->Italic);
    EXPECT_EQ(data.Style->Font->Color, 0x0000FFu);
    EXPECT_EQ(data.Style->EdgeColor, 0x0000FFu);
    // Red text on white minus red.
    const QPalette colours = form->RichEditLines->palette();
    EXPECT_EQ(colours.color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(colours.color(QPalette::Base), QColor(0, 255, 255));
}

TEST_F(PoemDialog, AFillPictureThatCannotBeReadIsNamedAndTheStyleKeepsItsOwn) {
    testpictures::TTempFolder folder;
    const std::string stone = transitionpictures::WriteBmp(
        folder, "stone.bmp", transitionpictures::MarkedPicture(transitionpictures::picFirst));
    const std::string png = folder / "fill.png";
    testpictures::WriteWithQt(testpictures::Quadrants(8, 8), png, "PNG");
    std::string answer;
    // Each file dialog the form opens is answered with the current value of answer.
    talo::TScopedFileDialogs dialogs([&](TFileDialogSpec& dialog) {
        dialog.FileName = answer;
        return true;
    });
    // A BMP is taken into the record and raises no prompt.
    answer = stone;
    form->BitBtnFrontBmp->click();
    ASSERT_TRUE(Read().Style);
    EXPECT_EQ(Read().Style->FrontBmpFile, stone);
    EXPECT_TRUE(prompts.Texts().empty());
    // The PNG is rejected. The record keeps the earlier BMP, and exactly one prompt names the file
    // after the UnreadablePicture text.
    answer = png;
    form->BitBtnFrontBmp->click();
    EXPECT_EQ(Read().Style->FrontBmpFile, stone);
    EXPECT_EQ(prompts.Texts(), std::vector<std::string>{TaloDialogForm::UnreadablePicture + png});
}

TEST_F(PoemDialog, ATextFileLoadsInGbkOrUtf8) {
    testpictures::TTempFolder folder;
    const std::string text = "春眠不觉晓\r\n处处闻啼鸟";
    struct {
        const char* name;
        std::string bytes;
    } cases[] = {{"gbk.txt", talo::Utf8ToGbk(text)}, {"utf8.txt", text}};
    for (const auto& c : cases) {
        const std::string path = folder / c.name;
        // Binary mode writes the bytes as given, so the CRLF and the GBK encoding reach the file
        // unchanged.
        std::ofstream(path, std::ios::binary) << c.bytes;
        TFileDialogSpec asked;
        talo::TScopedFileDialogs dialogs([&](TFileDialogSpec& dialog) {
            asked = dialog;
            dialog.FileName = path;
            return true;
        });
        form->BitBtnOpenTxt->click();
        EXPECT_EQ(asked.Title, "打开文本文件");
        EXPECT_EQ(asked.Filter, "文本文件(*.txt)|*.txt|所有文件|*.*");
        EXPECT_EQ(Read().PoemText, text) << c.name;
        EXPECT_EQ(form->PreviewData().PoemText, text) << c.name;
        // Clearing makes the next case's text come only from its own file.
        form->RichEditLines->clear();
    }
}

TEST_F(PoemDialog, AChangeDrawsOneStillFrameAndTheDemoRunsToTheEndOfTheLife) {
    // The manual clock stands in for time, so the demo moves only when Advance is called.
    talo::TManualClock clock;
    talo::TScopedClock installed(clock);
    form->SetPoemData(ZoomRecord());
    EXPECT_EQ(FormPoemPar, form.get());
    EXPECT_EQ(form->PreviewData().Life, ZoomLife);
    // 6520 ms rounds up to 7 s.
    EXPECT_EQ(form->SpinEditLife->value(), 7) << "whole seconds, rounded up";
    // RenderPreview returns true only when it draws, so a second call with nothing changed returns
    // false, and a slider move makes it draw again.
    EXPECT_TRUE(form->RenderPreview());
    EXPECT_FALSE(form->RenderPreview()) << "nothing changed since";
    form->TrackBarSpeed->setValue(70);
    EXPECT_TRUE(form->RenderPreview());

    // While the demo runs, the text edit, the open button and the notebook are disabled, and the
    // button offers to stop.
    form->BitBtnDemo->click();
    EXPECT_TRUE(form->DemoRunning);
    EXPECT_EQ(form->BitBtnDemo->text().toStdString(), "停止演示");
    for (QWidget* control :
         {static_cast<QWidget*>(form->RichEditLines), static_cast<QWidget*>(form->BitBtnOpenTxt),
          static_cast<QWidget*>(form->Notebook)})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    const int life = form->PreviewData().Life;
    // At exactly the life the demo still runs. One millisecond past it stops, restores the button
    // text and re-enables the notebook.
    clock.Advance(uint32_t(life));
    EXPECT_TRUE(form->RenderPreview());
    EXPECT_TRUE(form->DemoRunning);
    clock.Advance(1);
    EXPECT_TRUE(form->RenderPreview());
    EXPECT_FALSE(form->DemoRunning) << "past its life the demo stops";
    EXPECT_EQ(form->BitBtnDemo->text().toStdString(), "效果演示");
    EXPECT_TRUE(form->Notebook->isEnabled());
    // Destroying the form clears the FormPoemPar global.
    form.reset();
    EXPECT_EQ(FormPoemPar, nullptr);
}

TEST_F(PoemDialog, APresetIsTheRecordThirtyAndAStripOfMovingFrames) {
    testpictures::TTempFolder folder;
    TTaloPoemData data = ZoomRecord();
    form->SetPoemData(data);
    // The demo is on so the saved strip shows movement, which the first-and-last-frame check below
    // relies on.
    form->SetDemo(true);
    const std::string path = folder / "字幕.Ani";
    ASSERT_TRUE(form->SavePreset(path, 0));

    ZonFiles::TMemoryStream record;
    par.SaveToStream(record);
    const std::vector<uint8_t> bytes = presetstrips::FileBytes(path);
    // The file starts with the par bytes, then two bytes holding 30 and 0, then 54 + 240 × 1800 =
    // 432054 further bytes, so stripEnd sits 432056 bytes after the par.
    const size_t head = record.Bytes().size(), stripEnd = head + 2 + 54 + 240 * 1800;
    ASSERT_GT(bytes.size(), stripEnd);
    EXPECT_TRUE(std::equal(record.Bytes().begin(), record.Bytes().end(), bytes.begin()));
    EXPECT_EQ(bytes[head], 30);
    EXPECT_EQ(bytes[head + 1], 0);
    // After the strip: a presence byte and the subtitle, which ends the file.
    EXPECT_EQ(bytes[stripEnd], 1);
    // Skips the presence byte. The subtitle record must then take up the rest of the file exactly.
    ZonFiles::TMemoryStream tail({bytes.begin() + long(stripEnd) + 1, bytes.end()});
    TTaloPoemData saved;
    ASSERT_TRUE(saved.LoadFromStream(tail));
    EXPECT_EQ(tail.Remaining(), 0);
    EXPECT_EQ(saved.PoemText, data.PoemText);
    EXPECT_EQ(saved.MoveMode, data.MoveMode);

    TTaloExchanging strip(nullptr, {});
    ASSERT_NO_FATAL_FAILURE(presetstrips::ExpectLoadsAsStripOfThirty(strip, path));
    // The text grows out of the distance: the last frame holds more of it than the first.
    const QImage image = strip.Strip.ToImage();
    // Frames are 80 × 60 and stacked vertically, so the thirtieth starts at y = 29 × 60 = 1740.
    const QImage first = image.copy(0, 0, 80, 60), last = image.copy(0, 29 * 60, 80, 60);
    EXPECT_NE(first, last);
}

// The dispatcher on the software device with a timeline stand-in.
struct PoemDispatcher : PoemDialog {
    void SetUp() override {
        // EditItemProperties builds its own dialog, so the fixture's form is dropped to leave
        // FormPoemPar free.
        form.reset(); // the dispatcher makes its own
        TaloPublic::ScreenWidth = 1024, TaloPublic::ScreenHeight = 768;
        Dx8 = dx8.get();
        // RunModal stands in for running the dialog. It applies the test's change, clicks OK or
        // Cancel, and reports whether the dialog was accepted.
        Services().EnableEditing = [](bool) {};
        Services().RunModal = [this](QDialog& dialog) {
            auto& poem = dynamic_cast<TFormPoemPar&>(dialog);
            EXPECT_EQ(FormPoemPar, &poem);
            if (change) change(poem);
            (ok ? poem.BitBtnOK : poem.BitBtnCancel)->click();
            return poem.result() == QDialog::Accepted;
        };
        item.AnimatePar = par;
        item.PoemData = ZoomRecord();
        // 20000 ms is far from the 7000 ms that OK would set, so a length change is visible.
        item.SetLength(20000);
        host.Edited = 0;
    }
    void TearDown() override {
        Dx8 = nullptr;
        // Resetting Services() drops the hooks that capture this fixture before it is destroyed.
        Services() = {};
    }

    TTestItemHost host;
    TTaloIAnimate item{&host};
    std::function<void(TFormPoemPar&)> change;
    bool ok = true;
};

TEST_F(PoemDispatcher, CancelLeavesTheItemAsItWas) {
    const std::vector<uint8_t> before = SavedBytes(*item.PoemData);
    change = [](TFormPoemPar& form) { form.RichEditLines->setPlainText("别的字"); };
    ok = false;
    // Cancel returns false and leaves the record bytes, the length and the edit count alone, and
    // the dialog global is cleared afterwards.
    EXPECT_FALSE(TaloPropertys::EditItemProperties(&item, 0, 0));
    EXPECT_EQ(SavedBytes(*item.PoemData), before);
    EXPECT_EQ(item.Length, 20000);
    EXPECT_EQ(host.Edited, 0);
    EXPECT_EQ(FormPoemPar, nullptr);
}

TEST_F(PoemDispatcher, OkTakesTheTextAndTheLifeRoundedUpToWholeSeconds) {
    change = [](TFormPoemPar& form) {
        // The edit shows the record's CRLF as plain newlines, and OK stores the new text with CRLF
        // again.
        EXPECT_EQ(form.RichEditLines->toPlainText().toStdString(), "春眠不觉晓\n处处闻啼鸟");
        form.RichEditLines->setPlainText("床前明月光\n疑是地上霜");
    };
    EXPECT_TRUE(TaloPropertys::EditItemProperties(&item, 0, 0));
    EXPECT_EQ(item.PoemData->PoemText, "床前明月光\r\n疑是地上霜");
    EXPECT_EQ(host.Edited, 1);
    EXPECT_EQ(item.LeftHandle, 0);
    EXPECT_EQ(item.RightHandle, 0);
    // 6520 ms of subtitle: the item lasts 7 s, not 6, so the player's subtitle is never cut.
    EXPECT_EQ(item.Length, 7000);
    // Builds the played animation from the item, so its Duration (6520 ms) can be checked to fit
    // inside the 7000 ms item.
    TaloAnimate::TTaloAnimateSource source;
    source.Dx8 = dx8.get();
    source.Duration = uint32_t(item.Length);
    source.Par = &*item.AnimatePar;
    source.Poem = &*item.PoemData;
    const auto played = TaloAnimate::CreateAnimate(source);
    ASSERT_TRUE(played);
    EXPECT_EQ(played->Duration, uint32_t(ZoomLife));
    EXPECT_LE(int(played->Duration), item.Length);
}

TEST_F(PoemDispatcher, OkWithoutChangesKeepsTheRecordBytes) {
    // The length already equals the rounded life and the handles are cleared, so OK finds nothing
    // to change and returns false.
    item.SetLength(7000);
    item.ClearHandles();
    const std::vector<uint8_t> before = SavedBytes(*item.PoemData);
    EXPECT_FALSE(TaloPropertys::EditItemProperties(&item, 0, 0));
    EXPECT_EQ(SavedBytes(*item.PoemData), before);
    EXPECT_EQ(item.Length, 7000);
    EXPECT_EQ(host.Edited, 0);
}

TEST(ShippedPresets, ASubtitlePresetDropsAsASubtitleItemThatPlays) {
    TTextFrameSettings settings;
    const std::string folder = std::string(TALO_PROGRAM_DIR) + "前景装饰/";
    std::vector<std::string> subtitles;
    // Collects every .Ani file in the folder that loads and has DecorationType 35, and exactly one
    // must match.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        TaloPublic::TTaloAnimatePar par;
        if (entry.path().extension() == ".Ani" && par.LoadFromFile(entry.path()) &&
            par.DecorationType == 35)
            subtitles.push_back(entry.path());
    }
    ASSERT_EQ(subtitles.size(), 1u);
    TTaloExchanging strip(nullptr, {});
    ASSERT_TRUE(strip.LoadFromFile(subtitles[0]));
    // 30 frames of 80 × 60 stacked give the 80 × 1800 strip.
    EXPECT_EQ(strip.FrameCount, 30);
    EXPECT_EQ(strip.Strip.Width(), 80);
    EXPECT_EQ(strip.Strip.Height(), 1800);
    const QImage image = strip.Strip.ToImage();
    EXPECT_NE(image.copy(0, 0, 80, 60), image.copy(0, 29 * 60, 80, 60)) << "it moves";

    TTaloProgramImage timeline(800, 200);
    // Drops the preset path, followed by CRLF, at x 40 and 20 pixels above the top of track 3,
    // which must create one item on that track.
    timeline.AddDecoration(40, timeline.Tracks.Track3Top - 20, subtitles[0] + "\r\n");
    ASSERT_EQ(timeline.Track(3).size(), 1u);
    auto& item = static_cast<TTaloIAnimate&>(*timeline.Track(3)[0]);
    ASSERT_TRUE(item.AnimatePar && item.PoemData);
    EXPECT_EQ(item.AnimatePar->DecorationType, 35);
    EXPECT_FALSE(item.PoemData->PoemText.empty()) << "the poem its strip shows";
    // As long as the lines move, and not much longer: the item shows no empty seconds.
    EXPECT_GE(item.Length, item.PoemData->Life);
    EXPECT_LT(item.Length, item.PoemData->Life + 1000);
    auto dx8 = transitionpictures::MakeSoftwareDx8();
    // An empty frame gives the background that text pixels are counted against.
    dx8->BeginFrame();
    dx8->EndScene();
    const QImage background = dx8->Device->FrameImage();
    TTaloRunAnimate run(dx8.get(), item.StartTime, item.StartTime, item.Length, &*item.AnimatePar,
                        &*item.PoemData, nullptr);
    ASSERT_TRUE(dynamic_cast<TaloAnimate::TTaloPoem*>(run.Animate.get()));
    EXPECT_EQ(run.Layer, TaloAnimate::SubtitleLayer);
    // Half way through, the lines scroll across the middle of the frame.
    dx8->BeginFrame();
    // Runs at the middle of the item's length, when the lines are on screen.
    run.Run(item.StartTime + item.Length / 2);
    dx8->EndScene();
    const QImage frame = dx8->Device->FrameImage();
    // Counts every pixel that differs from the empty frame, and more than 500 counts as drawn
    // text.
    int textPixels = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            textPixels += frame.pixel(x, y) != background.pixel(x, y);
    EXPECT_GT(textPixels, 500) << "the text is drawn";
    // On failure the frame is saved beside the test run so it can be inspected.
    if (::testing::Test::HasFailure()) frame.save("failed-shipped-subtitle.png");
}

} // namespace
