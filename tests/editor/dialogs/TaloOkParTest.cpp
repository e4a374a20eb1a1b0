/*
 * Checks TFormOkPar, the dialog for the six karaoke text styles. The style tabs select which style
 * the controls read from and write to, and the tests check byte-exact round trips, the mapping of
 * each control onto a field, which panels each tab shows, and how a lyric style's font reaches its
 * sung twin. The fixture points both saved-defaults paths into a temporary folder, so tests can
 * save defaults without touching real files and can check which file a save wrote. OkParPreview
 * builds the form on a recording device with a sample texture, and checks which edits redraw the
 * glyph atlas and which only move lines.
 */
#include "TaloOkPar.h"

#include "FileDialogs.h"
#include "PeakMemory.h"
#include "Prompt.h"
#include "RecordingDx8.h"
#include "TaloAnimateOkText.h"
#include "TaloDialogForm.h"
#include "TaloPublic.h"
#include "TestApp.h"
#include "TestBytes.h"
#include "TestPictures.h"
#include "TextCodec.h"
#include "TextFrameSettings.h"
#include "ZonStream.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using testbytes::SavedBytes;

namespace {

using namespace TaloAnimate;

// Six styles of values the controls can hold, each unlike the defaults and the others; a sung
// style has its lyric style's font (in a colour of its own) and edges, as the dialog keeps them.
TTaloOkType SixDistinctStyles() {
    // Style i gets fields computed from i, so every style differs from the others. For okLower
    // (index 3): EdgeLeft 6, EdgeRight 27, EdgeTop 12, EdgeBottom 23, State 3.
    TTaloOkType styles(TTaloOkType::TSource::BuiltIn);
    for (int i = 0; i < OkStyleCount; ++i) {
        TTaloTextType& s = *styles.Styles[size_t(i)];
        s.Font->Name = i % 2 ? "楷体_GB2312" : "宋体";
        s.Font->Size = int16_t(30 + i);
        s.Font->Bold = i % 2 == 0;
        // Multiplying by i + 1 keeps the colours distinct for all six styles.
        s.Font->Color = 0x010203u * uint32_t(i + 1);
        s.EdgeColor = 0x302010u * uint32_t(i + 1);
        s.FrontColor2 = 0x0A0B0Cu * uint32_t(i + 1);
        s.EdgeLeft = int16_t(3 + i), s.EdgeRight = int16_t(30 - i);
        s.EdgeTop = int16_t(4 * i), s.EdgeBottom = int16_t(29 - 2 * i);
        s.FontType = int16_t(i % 3);
        s.FrontBmpFile = "/nowhere/fill" + std::to_string(i) + ".bmp";
        s.State = uint16_t(i % 5);
        s.WordSpace = int16_t(-20 + 20 * i), s.LineSpace = int16_t(100 - 7 * i);
        s.WidthSpace = int16_t(-20 + 70 * i), s.HeightSpace = int16_t(352 - 50 * i);
    }
    // Sung styles sit two places after their lyric style. They take its font and edges but keep
    // their own font colour, matching what the dialog itself keeps.
    for (int lyric : {okUpper, okLower}) {
        TTaloTextType& sung = *styles.Styles[size_t(lyric + 2)];
        const TTaloTextType& own = *styles.Styles[size_t(lyric)];
        const TColor color = sung.Font->Color;
        sung.Font = own.Font;
        sung.Font->Color = color;
        sung.EdgeLeft = own.EdgeLeft, sung.EdgeRight = own.EdgeRight;
        sung.EdgeTop = own.EdgeTop, sung.EdgeBottom = own.EdgeBottom;
    }
    return styles;
}

struct OkParDialog : ::testing::Test {
    // Both defaults paths are redirected into the temporary folder. Only the program folder is
    // created, so a default save is expected to land there. TearDown destroys the form before
    // restoring the paths.
    void SetUp() override {
        oldProgram = TaloPublic::OkFontFile, oldUser = TaloPublic::UserOkFontFile;
        TaloPublic::OkFontFile = folder / "program/OkFont.old";
        TaloPublic::UserOkFontFile = folder / "user/OkFont.old";
        std::filesystem::create_directories(folder / "program");
        form = std::make_unique<TFormOkPar>();
    }
    void TearDown() override {
        form.reset();
        TaloPublic::OkFontFile = oldProgram, TaloPublic::UserOkFontFile = oldUser;
    }
    void SelectTab(int tab) { form->TabSet1->setCurrentIndex(tab); }

    testapp::TWithApp app;
    testpictures::TTempFolder folder;
    std::string oldProgram, oldUser;
    std::unique_ptr<TFormOkPar> form;
};

TEST_F(OkParDialog, SixStylesComeBackByteIdenticalThroughOk) {
    const TTaloOkType shown = SixDistinctStyles();
    form->SetOkType(&shown);
    form->show();
    // Every tab is shown and read back as a control event that changed nothing would.
    for (int tab = 0; tab < OkStyleCount; ++tab) {
        SelectTab(tab);
        ASSERT_EQ(form->Style, &*form->OkType.Styles[size_t(tab)]);
        form->ReadControls();
        EXPECT_EQ(SavedBytes(form->OkType), SavedBytes(shown)) << "tab " << tab;
    }
    form->BitBtnOK->click();
    EXPECT_TRUE(form->Ok);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(SavedBytes(form->OkType), SavedBytes(shown));
}

TEST_F(OkParDialog, ControlsMapOntoTheSelectedStyle) {
    const TTaloOkType shown = SixDistinctStyles();
    form->SetOkType(&shown);
    SelectTab(okLower); // State 3, edges 6, 27, 12, 23
    EXPECT_EQ(form->ComboBoxState->currentIndex(), 3);
    // Left edge 6 gives bar position 24.
    EXPECT_EQ(form->TrackBarLeft->value(), 30 - 6); // left and top bars run inverted
    EXPECT_EQ(form->TrackBarTop->value(), 30 - 12);
    EXPECT_EQ(form->TrackBarRight->value(), 27);
    EXPECT_EQ(form->LabelLeft->text(), QString::fromUtf8("左：6"));
    // The inverted left bar at 30 means edge 0, and the caption follows the new value.
    form->TrackBarLeft->setValue(30);
    form->TrackBarWordSpace->setValue(-5);
    const TTaloTextType& lower = *form->OkType.Styles[okLower];
    EXPECT_EQ(lower.EdgeLeft, 0);
    EXPECT_EQ(lower.WordSpace, -5);
    EXPECT_EQ(form->LabelLeft->text(), QString::fromUtf8("左：0"));
    // Other styles stay as they were.
    EXPECT_EQ(form->OkType.Styles[okUpper]->WordSpace, shown.Styles[okUpper]->WordSpace);
}

// Sung tabs hide the layout, edge and font controls, and the speaker tab hides only the layout.
TEST_F(OkParDialog, TabsShowThePanelsTheirStylesUse) {
    const struct {
        int tab;
        bool layout, edges, font;
    } cases[] = {
        {okTitle, true, true, true},        {okSpeaker, false, true, true},
        {okUpper, true, true, true},        {okLower, true, true, true},
        {okUpperSung, false, false, false}, {okLowerSung, false, false, false},
    };
    for (const auto& c : cases) {
        SelectTab(c.tab);
        EXPECT_EQ(!form->PanelSetType->isHidden(), c.layout) << c.tab;
        EXPECT_EQ(!form->PanelEdge->isHidden(), c.edges) << c.tab;
        EXPECT_EQ(!form->BitBtnFont->isHidden(), c.font) << c.tab;
    }
    // Margin captions follow the layout; a centred line has no side margin.
    const struct {
        int state;
        const char *width, *height;
    } layouts[] = {{0, "左边距", "下边距"},
                   {1, "", "下边距"},
                   {2, "右边距", "下边距"},
                   {3, "左边距", "上边距"},
                   {4, "右边距", "上边距"}};
    // Layout states are set on the title tab. State 1 has no side margin, so its width caption is
    // empty and the width bar is hidden.
    SelectTab(okTitle);
    for (const auto& l : layouts) {
        form->ComboBoxState->setCurrentIndex(l.state);
        EXPECT_EQ(form->OkType.Styles[okTitle]->State, l.state);
        EXPECT_EQ(form->LabelWidth->text(), QString::fromUtf8(l.width)) << l.state;
        EXPECT_EQ(form->LabelHeight->text(), QString::fromUtf8(l.height)) << l.state;
        EXPECT_EQ(form->TrackBarWidthSpace->isHidden(), *l.width == 0) << l.state;
    }
}

// Fill mode 0 shows one colour button, mode 1 two, and mode 2 the fill-picture panel.
TEST_F(OkParDialog, FillModeShowsItsColourButtonsOrPicture) {
    const struct {
        int mode;
        bool color, color2, picture;
    } cases[] = {{0, true, false, false}, {1, true, true, false}, {2, false, false, true}};
    for (const auto& c : cases) {
        form->RadioGroupFontType->SetItemIndex(c.mode);
        form->TrackBarLeftChange(); // as the group's click does
        EXPECT_EQ(form->Style->FontType, c.mode);
        EXPECT_EQ(!form->BitBtnColor->isHidden(), c.color) << c.mode;
        EXPECT_EQ(!form->BitBtnFrontColor2->isHidden(), c.color2) << c.mode;
        EXPECT_EQ(!form->PanelFrontBmp->isHidden(), c.picture) << c.mode;
    }
}

// The font chosen on the upper lyric tab is also copied into the upper sung style, except for the
// colour. A right-edge change is copied too. Neither the lower lyric nor the lower sung style is
// touched.
TEST_F(OkParDialog, LyricFontReachesItsSungStyleButNotItsColour) {
    const TTaloOkType shown(TTaloOkType::TSource::BuiltIn);
    form->SetOkType(&shown);
    form->ChooseFont = [](ZonFiles::TFontRecord& font) {
        font.Name = "楷体_GB2312";
        font.Size = 33;
        font.Italic = true;
        return true;
    };
    form->ChooseColor = [](TColor& color) {
        color = 0x123456;
        return true;
    };
    SelectTab(okUpper);
    form->BitBtnFont->click();
    EXPECT_TRUE(form->Redraw);
    form->BitBtnColor->click();
    form->TrackBarRight->setValue(12);

    const TTaloTextType& upper = *form->OkType.Styles[okUpper];
    const TTaloTextType& sung = *form->OkType.Styles[okUpperSung];
    EXPECT_EQ(upper.Font->Color, 0x123456u);
    EXPECT_EQ(sung.Font->Name, "楷体_GB2312");
    EXPECT_EQ(sung.Font->Size, 33);
    EXPECT_TRUE(sung.Font->Italic);
    EXPECT_EQ(sung.Font->Color, shown.Styles[okUpperSung]->Font->Color); // still red
    EXPECT_EQ(sung.EdgeRight, 12);
    // The lower line's styles are not the upper line's.
    EXPECT_TRUE(*form->OkType.Styles[okLowerSung] == *shown.Styles[okLowerSung]);
    EXPECT_TRUE(*form->OkType.Styles[okLower] == *shown.Styles[okLower]);

    // A font change on a sung tab's lyric twin only; a title font reaches nobody.
    SelectTab(okTitle);
    form->ChooseFont = [](ZonFiles::TFontRecord& font) {
        font.Size = 70;
        return true;
    };
    form->BitBtnFont->click();
    EXPECT_EQ(form->OkType.Styles[okTitle]->Font->Size, 70);
    EXPECT_EQ(form->OkType.Styles[okUpperSung]->Font->Size, 33);
}

// Every edit sets Changed. Only the edge and fill edits redraw glyphs. Redraw starts at the
// opposite of the expected value, so each case proves the edit writes the flag itself, in either
// direction.
TEST_F(OkParDialog, EveryEditMarksThePreviewChanged) {
    const struct {
        const char* what;
        std::function<void(TFormOkPar&)> edit;
        bool redraw;
    } cases[] = {
        {"edge", [](TFormOkPar& f) { f.TrackBarBottom->setValue(17); }, true},
        {"spacing", [](TFormOkPar& f) { f.TrackBarHeightSpace->setValue(200); }, false},
        {"layout", [](TFormOkPar& f) { f.ComboBoxState->setCurrentIndex(4); }, false},
        {"fill",
         [](TFormOkPar& f) {
             f.RadioGroupFontType->SetItemIndex(1);
             f.TrackBarLeftChange();
         },
         true},
    };
    for (const auto& c : cases) {
        form->Changed = false;
        form->Redraw = !c.redraw;
        c.edit(*form);
        EXPECT_TRUE(form->Changed) << c.what;
        EXPECT_EQ(form->Redraw, c.redraw) << c.what;
    }
    // While the controls are being filled nothing is read back.
    form->Filling = true;
    form->TrackBarBottom->setValue(3);
    form->Filling = false;
    EXPECT_EQ(form->Style->EdgeBottom, 17);
}

TEST_F(OkParDialog, CancelKeepsTheResultOff) {
    form->show();
    form->BitBtnCancel->click();
    EXPECT_FALSE(form->Ok);
    EXPECT_EQ(form->result(), QDialog::Rejected);
}

// Only the program folder exists, so the save goes there and not to the user file. A new
// default-constructed TTaloOkType then shows the saved word spacing.
TEST_F(OkParDialog, SavedDefaultsAreWhatTheNextStyleSetShows) {
    SelectTab(okLower);
    form->TrackBarWordSpace->setValue(44);
    form->BitBtnDefaultSet->click();
    EXPECT_TRUE(std::filesystem::exists(TaloPublic::OkFontFile));
    EXPECT_FALSE(std::filesystem::exists(TaloPublic::UserOkFontFile));
    EXPECT_EQ(TTaloOkType().Styles[okLower]->WordSpace, 44);
}

// A JPEG is accepted as the fill. A PNG is refused with one message, and the style keeps the JPEG.
TEST_F(OkParDialog, AFillPictureThatCannotBeReadIsNamedAndTheStyleKeepsItsOwn) {
    SelectTab(okTitle);
    const std::string jpg = folder / "fill.jpg", png = folder / "fill.png";
    testpictures::WriteWithQt(testpictures::Quadrants(8, 8), jpg, "JPG");
    testpictures::WriteWithQt(testpictures::Quadrants(8, 8), png, "PNG");
    std::string answer;
    talo::TScopedFileDialogs dialogs([&](TFileDialogSpec& dialog) {
        dialog.FileName = answer;
        return true;
    });
    talo::TScriptedPrompts prompts;
    talo::TScopedPrompts installed(prompts);
    answer = jpg;
    form->BitBtnFrontBmp->click();
    EXPECT_EQ(form->Style->FrontBmpFile, jpg);
    EXPECT_TRUE(prompts.Texts().empty());
    answer = png;
    form->BitBtnFrontBmp->click();
    EXPECT_EQ(form->Style->FrontBmpFile, jpg);
    EXPECT_EQ(prompts.Texts(), std::vector<std::string>{TaloDialogForm::UnreadablePicture + png});
}

// A fill picture whose name is raw GBK bytes, as a GBK system made it, is shown by that name.
TEST_F(OkParDialog, AFillPictureWithAGbkNameIsShown) {
    SelectTab(okTitle);
    // The file is renamed to a name of raw bytes. A non-null pixmap shows the picture was read by
    // that name.
    const std::string jpg = folder / "fill.jpg", gbk = folder / "\xCC\xEE\xB3\xE4.jpg"; // 填充
    testpictures::WriteWithQt(testpictures::Quadrants(8, 8), jpg, "JPG");
    std::filesystem::rename(jpg, gbk);
    talo::TScopedFileDialogs dialogs([&](TFileDialogSpec& dialog) {
        dialog.FileName = gbk;
        return true;
    });
    form->BitBtnFrontBmp->click();
    EXPECT_EQ(form->Style->FrontBmpFile, gbk);
    EXPECT_FALSE(form->ImageFrontBmp->pixmap().isNull());
}

// A style's fill picture is read by what it holds, in the bounds of that kind, as the karaoke
// text reads it: a GIF under a BMP's name is shown, and a few bytes declaring a large GIF
// screen are refused before anything is allocated.
TEST_F(OkParDialog, AFillPictureIsShownAsTheKaraokeTextReadsIt) {
    // The drawing is a GIF saved under a .bmp name and must still be shown. The second file is a
    // one-pixel GIF declaring an 8000 × 4000 screen, which at four bytes a pixel would be 128 MB.
    // It must be refused with a memory rise of at most 16 MiB.
    const std::string drawing = folder / "drawing.bmp", screen = folder / "screen.bmp";
    testpictures::WriteGif(drawing, 64, 48, testpictures::QuadrantColours,
                           {testpictures::QuadrantIndices(64, 48)});
    std::ofstream(screen, std::ios::binary) << testpictures::OnePixelGif(8000, 4000, 0, 0, 1, 1);
    TTaloOkType styles = SixDistinctStyles();
    styles.Styles[okTitle]->FrontBmpFile = drawing;
    styles.Styles[okUpper]->FrontBmpFile = screen;
    form->SetOkType(&styles);
    SelectTab(okTitle);
    EXPECT_FALSE(form->ImageFrontBmp->pixmap().isNull());
    const testsupport::TPeakMemory peak;
    SelectTab(okUpper);
    EXPECT_TRUE(form->ImageFrontBmp->pixmap().isNull());
    EXPECT_LE(peak.Rise(), 16 << 20) << "refused before decoding";
}

// The program path runs through a plain file, so its folder cannot be made. The save must go to
// the user's file without any prompt.
TEST_F(OkParDialog, ReadOnlyProgramFolderSavesToTheUsersDataFolder) {
    // A program folder nobody can write into: its path runs through a plain file.
    const std::string blocker = folder / "blocker";
    std::ofstream(blocker) << "x";
    TaloPublic::OkFontFile = blocker + "/OkFont.old";
    SelectTab(okTitle);
    form->TrackBarHeightSpace->setValue(150);
    talo::TScriptedPrompts prompts;
    talo::SetPromptService(&prompts);
    form->BitBtnDefaultSet->click();
    talo::SetPromptService(nullptr);
    EXPECT_TRUE(prompts.Requests().empty());
    EXPECT_TRUE(std::filesystem::exists(TaloPublic::UserOkFontFile));
    EXPECT_EQ(TTaloOkType().Styles[okTitle]->HeightSpace, 150);

    // The user's copy is read before the program folder's, and is saved to from then on.
    TaloPublic::OkFontFile = folder / "program/OkFont.old";
    TTaloOkType other(TTaloOkType::TSource::BuiltIn);
    other.Styles[okTitle]->HeightSpace = 10;
    // The program file now holds 10, but a new default set still shows 150: the user file is read
    // first, and later saves go to it too.
    ASSERT_TRUE(other.SaveOkFont(TaloPublic::OkFontFile));
    EXPECT_EQ(TTaloOkType().Styles[okTitle]->HeightSpace, 150);
    EXPECT_EQ(TTaloOkType::OkFontTarget(), TaloPublic::UserOkFontFile);
}

// With both paths blocked by the plain file, there is exactly one message naming the user file,
// and no file is created.
TEST_F(OkParDialog, AFailedSaveIsReportedAndLeavesNoFile) {
    const std::string blocker = folder / "blocker";
    std::ofstream(blocker) << "x";
    TaloPublic::OkFontFile = blocker + "/OkFont.old";
    TaloPublic::UserOkFontFile = blocker + "/user/OkFont.old";
    talo::TScriptedPrompts prompts;
    talo::SetPromptService(&prompts);
    form->BitBtnDefaultSet->click();
    talo::SetPromptService(nullptr);
    ASSERT_EQ(prompts.Texts().size(), 1u);
    EXPECT_EQ(prompts.Texts()[0],
              std::string(TaloOkParText::SaveFailed) + TaloPublic::UserOkFontFile);
    EXPECT_FALSE(std::filesystem::exists(TaloPublic::UserOkFontFile));
}

// ---- The preview ----

std::vector<uint8_t> AtlasBytes(const TTaloTextOKTexture& text) {
    TTaloAtlasLock lock(text.Texture);
    return {lock.Texels.Bits,
            lock.Texels.Bits + size_t(lock.Texels.Pitch) * size_t(lock.Texels.Height)};
}

// The dialog as the music dialog opens it: on a device, with the sample lines.
struct OkParPreview : ::testing::Test {
    // dx8 is declared before form, so the device exists when the form is built with it. The font
    // paths are cleared before the sample texture is made from the form's styles.
    OkParPreview() {
        TaloPublic::OkFontFile.clear(), TaloPublic::UserOkFontFile.clear();
        form.SetOkTexture(MakeSampleOkTexture(dx8.get(), 352, 288, form.OkType));
        text = form.OkTexture();
    }
    TTextFrameSettings settings;
    std::unique_ptr<TkvDx8> dx8 = MakeRecordingDx8();
    TFormOkPar form{nullptr, dx8.get()};
    TTaloTextOKTexture* text = nullptr;
};

// The title has no sung count. The upper line's -1 means it has not started yet, and the lower
// line already has two sung.
TEST_F(OkParPreview, SampleLinesShowATitleAndBothSingers) {
    EXPECT_EQ(text->Lines[olTitle].Text, talo::Utf8ToGbkOnly("歌名"));
    EXPECT_EQ(text->Lines[olUpper].Text, talo::Utf8ToGbkOnly("女:十五的月亮"));
    EXPECT_EQ(text->Lines[olLower].Text, talo::Utf8ToGbkOnly("男:照在家乡照在边关"));
    EXPECT_EQ(text->Lines[olUpper].SungCount, -1);
    EXPECT_EQ(text->Lines[olLower].SungCount, 2);
    EXPECT_EQ(text->Lines[olLower].SpeakerCount, 2);
}

// Spacing only repositions lines: the atlas bytes stay the same and Redraw stays off. With 40 more
// height spacing the upper line rises 40, and word spacing 10 widens it.
TEST_F(OkParPreview, ASpacingChangeMovesTheLinesAndLeavesTheAtlasBytesUnchanged) {
    SCOPED_TRACE("upper lyric line");
    form.TabSet1->setCurrentIndex(okUpper);
    // The default spacing leaves the upper line held just above the lower one; from clear of
    // that hold, each step of the spacing moves it.
    form.TrackBarHeightSpace->setValue(form.TrackBarHeightSpace->value() + 40);
    const auto atlas = AtlasBytes(*text);
    const auto before = text->Lines[olUpper];
    form.TrackBarHeightSpace->setValue(form.TrackBarHeightSpace->value() + 40);
    form.TrackBarWordSpace->setValue(10);
    EXPECT_FALSE(form.Redraw);
    EXPECT_EQ(AtlasBytes(*text), atlas);
    EXPECT_EQ(text->Lines[olUpper].Y, before.Y - 40);
    EXPECT_GT(text->Lines[olUpper].Width, before.Width);
    // One preview frame for the change.
    EXPECT_TRUE(form.RenderPreview());
    EXPECT_FALSE(form.RenderPreview());

    // A colour is drawn into the glyphs.
    form.ChooseColor = [](TColor& color) {
        color = 0x00FF00;
        return true;
    };
    form.BitBtnColor->click();
    EXPECT_TRUE(form.Redraw);
    EXPECT_NE(AtlasBytes(*text), atlas);
    EXPECT_TRUE(form.RenderPreview());
}

// Changed is set before each frame so RenderFrame draws. The upper line counts down from -5 at
// fraction 0 to 0 at 0.5. Its progress is 2x − 1: -1 at 0, -0.5 at 0.25, 0.6 at 0.8. The lower
// line stays at three sung, with progress x.
TEST_F(OkParPreview, FramesCountTheUpperLineDownThenSingIt) {
    const struct {
        float x;
        int upperCount;
        float upperProgress;
    } cases[] = {{0.0f, -5, -1.0f}, {0.25f, -3, -0.5f}, {0.5f, 0, 0.0f}, {0.8f, 1, 0.6f}};
    for (const auto& c : cases) {
        form.Changed = true;
        ASSERT_TRUE(form.RenderFrame(c.x)) << c.x;
        EXPECT_EQ(text->Lines[olUpper].SungCount, c.upperCount) << c.x;
        EXPECT_FLOAT_EQ(text->Lines[olUpper].Progress, c.upperProgress) << c.x;
        EXPECT_EQ(text->Lines[olLower].SungCount, 3) << c.x;
        EXPECT_FLOAT_EQ(text->Lines[olLower].Progress, c.x) << c.x;
    }
    // Without a device nothing is drawn.
    TFormOkPar unplugged;
    unplugged.SetOkTexture(MakeSampleOkTexture(nullptr, 352, 288, unplugged.OkType));
    EXPECT_FALSE(unplugged.RenderPreview());
}

} // namespace
