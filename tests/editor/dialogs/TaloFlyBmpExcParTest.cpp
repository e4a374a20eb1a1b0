/*
 * Tests the transition preset picker TFormExchangeResource. It shows a thumbnail list over one
 * transitions sub-folder, and a timer plays the visible strips. OK accepts a selection only while
 * its file still exists, and an address bar picker switches the folder and mask together. The
 * Picker fixture points the program, temp and exchange globals at temporary folders and fills two
 * sub-folders with copies of the shipped cross fade, then restores the globals afterwards. Form()
 * finishes painting the list before any check, so its entries and players exist. The last test
 * checks which kinds the shipped picker folder offers.
 */
#include "TaloFlyBmpExcPar.h"

#include "Paths.h"
#include "TaloExchanging.h"
#include "TaloFormAddrBar.h"
#include "TaloImage.h"
#include "TaloPublic.h"
#include "TaloResourceImage.h"
#include "TestApp.h"
#include "TestPictures.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

const std::string ShippedFolder = std::string(TALO_PROGRAM_DIR) + "专场特技";

// A transitions folder with the picker's sub-folder and a sibling, each holding copies of the
// shipped cross fade.
struct Picker : ::testing::Test {
    Picker() {
        testapp::EnsureApp();
        // The form's pictures come from the program folder.
        talo::SetProgramFolder(TALO_PROGRAM_DIR);
        TaloPublic::TempDirectory = cache / "";
        TaloPublic::TempDirectory.pop_back();
        // Presets are read from a temporary transitions folder instead of the shipped one.
        TaloPublic::ExchangeDirectory = (folder / "专场特技");
        const std::string fade = ShippedFolder + "/淡入淡出/交叉淡化.Exc";
        // Both sub-folders get copies a.Exc and b.Exc of the shipped cross fade, so each lists two
        // presets under the default mask.
        for (const char* sub : {"画面翻页", "淡入淡出"}) {
            fs::create_directories(Sub(sub));
            for (const char* name : {"a.Exc", "b.Exc"})
                fs::copy_file(fade, Sub(sub) + "/" + name);
        }
        // The empty .Ani file enters the list only when the mask includes .ANI, which gives the
        // third entry in the extension case.
        std::ofstream(folder / "专场特技/淡入淡出/c.Ani") << "";
    }
    // Runs before the members are destroyed, so the globals are restored while the temporary
    // folders still exist.
    ~Picker() override {
        talo::SetProgramFolder(oldProgram);
        TaloPublic::ExchangeDirectory = oldFolder;
        TaloPublic::TempDirectory = oldTemp;
    }
    std::unique_ptr<TFormExchangeResource> Form() {
        auto form = std::make_unique<TFormExchangeResource>();
        // Painting is finished before the form is returned, so the entries and strip players exist
        // when a test looks at them.
        form->List->FinishPainting();
        return form;
    }
    // Picks the first preset with the mouse.
    static void SelectFirst(TFormExchangeResource& form) {
        form.List->MouseDown(Qt::LeftButton, Qt::NoModifier, 20, 20);
        form.List->MouseUp(Qt::LeftButton, 20, 20);
    }
    std::string Sub(const char* name) const { return folder / ("专场特技/" + std::string(name)); }

    // Member initializers read these globals before the constructor body changes them.
    std::string oldProgram = talo::ProgramFolder();
    std::string oldFolder = TaloPublic::ExchangeDirectory, oldTemp = TaloPublic::TempDirectory;
    testpictures::TTempFolder folder, cache;
};

TEST_F(Picker, ListsThePresetsOfItsFolderAsThumbnails) {
    auto form = Form();
    EXPECT_EQ(form->windowTitle().toStdString(), "选择专场特技");
    // The picker opens on the 画面翻页 sub-folder even though 淡入淡出 sits beside it.
    EXPECT_EQ(form->List->Folder, Sub("画面翻页"));
    EXPECT_EQ(form->List->Mask, ".EXC");
    EXPECT_EQ(form->List->BrowseMode, TTaloResourceImage::ThumbnailMode);
    EXPECT_FALSE(form->List->MultiSelect);
    ASSERT_EQ(form->List->Entries.size(), 2u);
    EXPECT_EQ(form->List->Entries[0].Name, "a.Exc"); // sorted
    // Strips advance on a 100 ms timer that is already running once the form is built.
    EXPECT_EQ(form->TimerExchanging->interval(), 100);
    EXPECT_TRUE(form->TimerExchanging->isActive());
}

TEST_F(Picker, TheTimerPlaysTheVisibleStrips) {
    auto form = Form();
    // The form is shown so that the list has visible thumbnails to play.
    form->show();
    ASSERT_FALSE(form->List->Players.empty());
    TTaloExchanging& strip = *form->List->Players.front().second;
    const int before = strip.CurrentFrame;
    form->TimerExchangingTimer();
    form->TimerExchangingTimer();
    EXPECT_NE(strip.CurrentFrame, before);
}

TEST_F(Picker, OkAnswersTheChosenPresetOnlyWhenItExists) {
    {
        // Four separate forms are checked: nothing selected, a selection, a selection whose file
        // is deleted before OK, and a cancelled selection.
        auto form = Form();
        form->BitBtnOk->click();
        EXPECT_FALSE(form->Ok) << "nothing selected";
    }
    {
        auto form = Form();
        SelectFirst(*form);
        form->BitBtnOk->click();
        EXPECT_TRUE(form->Ok);
        EXPECT_EQ(form->FileName, Sub("画面翻页") + "/a.Exc");
        EXPECT_EQ(form->result(), QDialog::Accepted);
        TaloPublic::TTaloExchangeParameter parameter;
        EXPECT_TRUE(parameter.LoadFromFile(form->FileName));
    }
    {
        auto form = Form();
        SelectFirst(*form);
        // The file disappears between selection and OK, so OK must look at the disk and reject the
        // choice.
        fs::remove(Sub("画面翻页") + "/a.Exc");
        form->BitBtnOk->click();
        EXPECT_FALSE(form->Ok) << "deleted before OK";
        EXPECT_EQ(form->result(), QDialog::Rejected);
    }
    {
        auto form = Form();
        SelectFirst(*form);
        form->BitBtnCancel->click();
        EXPECT_FALSE(form->Ok);
    }
}

TEST_F(Picker, AFolderChosenWithAnExtensionListSwitchesFolderAndMaskAtOnce) {
    struct {
        const char* name;
        const char* filter; // the file types the folder picker offers
        std::string mask;
        size_t entries;
    } cases[] = {
        {"folder only", "", ".EXC", 2},
        {"folder and types", "特技和装饰|.Exc;.Ani", ".EXC;.ANI", 3},
    };
    // Without a filter the mask stays .EXC and two presets are listed. With the filter, the part
    // after the bar becomes the mask in capitals, so the .Ani file makes three entries.
    for (const auto& c : cases) {
        auto form = Form();
        const QImage shownBefore = form->ImageAddrCenter->Picture();
        // The hook checks that the picker is in album mode and sized to the address image and the
        // panel, then picks the bracketed sibling folder as a user would.
        form->ExecutePicker = [&](TFormAddrBar& picker) {
            EXPECT_TRUE(picker.AlbumMode());
            EXPECT_FALSE(picker.CheckBoxSubject->isVisibleTo(&picker));
            EXPECT_EQ(picker.width(), form->ImageAddrCenter->width());
            EXPECT_EQ(picker.height(), form->PanelBase->height() - 50);
            if (*c.filter) picker.SetFilter(c.filter);
            const auto sibling = picker.FileListBox1->findItems("[淡入淡出]", Qt::MatchExactly);
            EXPECT_EQ(sibling.size(), 1);
            if (!sibling.isEmpty()) picker.FileListBox1->setCurrentItem(sibling.front());
            return true;
        };
        form->ImageAddrDirClick();
        form->List->FinishPainting();
        EXPECT_EQ(form->List->Folder, Sub("淡入淡出")) << c.name;
        EXPECT_EQ(form->List->Mask, c.mask) << c.name;
        EXPECT_EQ(form->List->Entries.size(), c.entries) << c.name;
        // The address image must change to show the new folder.
        EXPECT_NE(form->ImageAddrCenter->Picture(), shownBefore) << "the new folder is shown";
    }
}

TEST_F(Picker, ACancelledFolderChoiceChangesNothing) {
    auto form = Form();
    // Returning false acts like a cancelled picker, so the folder and mask must keep their
    // defaults.
    form->ExecutePicker = [](TFormAddrBar&) { return false; };
    form->ImageAddrDirClick();
    EXPECT_EQ(form->List->Folder, Sub("画面翻页"));
    EXPECT_EQ(form->List->Mask, ".EXC");
}

TEST_F(Picker, TheAddressBarSpansTheGapBetweenTheButtons) {
    auto form = Form();
    const int gap =
        form->PanelAddrBar->x() - (form->BitBtnCancel->x() + form->BitBtnCancel->width());
    // The address bar must sit with equal gaps after Cancel and before OK, and the toolbar's
    // margin after OK must equal Cancel's left margin.
    EXPECT_EQ(form->BitBtnOk->x() - (form->PanelAddrBar->x() + form->PanelAddrBar->width()), gap);
    EXPECT_EQ(form->PanelTool->width() - (form->BitBtnOk->x() + form->BitBtnOk->width()),
              form->BitBtnCancel->x());
    // The right end image sits flush with the end of the bar, the centre image runs up to it, and
    // the centre picture is as wide as its widget.
    EXPECT_EQ(form->ImageAddrRight->x() + form->ImageAddrRight->width(),
              form->PanelAddrBar->width());
    EXPECT_EQ(form->ImageAddrCenter->x() + form->ImageAddrCenter->width(),
              form->ImageAddrRight->x());
    EXPECT_EQ(form->ImageAddrCenter->Picture().width(), form->ImageAddrCenter->width());
}

TEST(ShippedPickerPresets, TheKindsWithoutSurfacePicturesAreOffered) {
    // One loader is reused for every file in the shipped picker folder.
    TTaloExchanging preset(nullptr, {});
    std::map<int, std::set<int>> kinds;
    for (const auto& entry : fs::directory_iterator(ShippedFolder + "/画面翻页")) {
        ASSERT_TRUE(preset.LoadFromFile(entry.path().string())) << entry.path();
        ASSERT_TRUE(preset.Parameter);
        EXPECT_EQ(preset.FrameCount, 30);
        // Every preset offered here has 30 frames and no texture.
        EXPECT_EQ(preset.Parameter->TextureCount, 0) << entry.path();
        kinds[preset.Parameter->Family].insert(preset.Parameter->Kind);
    }
    auto range = [](int from, int to) {
        std::set<int> all;
        for (int kind = from; kind <= to; ++kind)
            all.insert(kind);
        return all;
    };
    EXPECT_EQ(kinds[0], std::set<int>({1}));
    EXPECT_EQ(kinds[1], range(0, 44));
    EXPECT_EQ(kinds[6], range(1, 30));
    // Family 7 offers only kinds 1, 11, 34 and 35, while families 0, 1, 6 and 8 appear with their
    // full ranges.
    EXPECT_EQ(kinds[7], std::set<int>({1, 11, 34, 35}));
    EXPECT_EQ(kinds[8], std::set<int>({1, 2}));
    EXPECT_EQ(kinds.size(), 5u);
}

} // namespace
