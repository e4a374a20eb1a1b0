/*
 * Tests the resource panel: the pane table from ResourcePanes, pane switching, and the help
 * button, which keeps the current pane. It also covers choosing a sibling album through the
 * address-bar picker, the browse-mode toggle, opening the help page, and activation. TPanel builds
 * a fresh temporary tree with frame and exchange folders before constructing the panel. It
 * replaces the panel's folder-scan and picker hooks with lambdas, so scans are recorded and the
 * picker dialog never runs.
 */
#include "TaloFormResource.h"

#include "DocumentOpener.h"
#include "Prompt.h"
#include "TaloFormAddrBar.h"
#include "TaloHelpPage.h"
#include "TaloImage.h"
#include "TaloPublic.h"
#include "TaloResourceImage.h"
#include "TestApp.h"
#include "TestPictures.h"

#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

struct TPanel {
    testpictures::TTempFolder folder;
    std::unique_ptr<TFormResource> panel;
    std::vector<std::string> frameScans, exchangeScans;

    TPanel() {
        testapp::EnsureApp();
        using namespace TaloPublic;
        SetDefaults();
        TempDirectory = folder / "temp";
        fs::create_directories(TempDirectory);
        FrameDirectory = folder / "边框";
        ExchangeDirectory = folder / "专场特技";
        for (const char* album : {"边框/婚庆边框", "边框/生日边框", "专场特技/淡入淡出"})
            fs::create_directories(folder / album);
        // Both alternate-folder flags start cleared, so the album test can watch the frame flag
        // switch on and off.
        AltFramesActive = AltExchangesActive = false;
        panel = std::make_unique<TFormResource>();
        panel->resize(327, 376);
        // The hooks are set before BuildPanes, so any scan made while building is recorded too.
        panel->ScanFrameFolder = [this](const std::string& f) { frameScans.push_back(f); };
        panel->ScanExchangeFolder = [this](const std::string& f) { exchangeScans.push_back(f); };
        panel->BuildPanes();
    }
    // Runs the picker as a user who picks sibling `row` with the album box as given.
    void Choose(int row, bool album) {
        // Replaces the modal run: the picker's list row and album box are set directly, and
        // returning true accepts the choice.
        panel->ExecutePicker = [row, album](TFormAddrBar& picker) {
            picker.FileListBox1->setCurrentRow(row);
            picker.CheckBoxSubject->setChecked(album);
            return true;
        };
        panel->ImageAddrDirClick();
    }
};

TEST(TaloFormResource, PaneTable) {
    TaloPublic::SetDefaults();
    const auto panes = ResourcePanes();
    EXPECT_EQ(panes[TFormResource::pnForm].Folder, TaloPublic::FrameDirectory + "/婚庆边框");
    EXPECT_EQ(panes[TFormResource::pnForm].Mask, ".SFM;.HFM;.SO;.HO;.bmp");
    EXPECT_TRUE(panes[TFormResource::pnForm].FolderNameOnly);
    EXPECT_TRUE(panes[TFormResource::pnPhoto].MultiSelect);
    EXPECT_EQ(panes[TFormResource::pnPhoto].FilterLines,
              "所有图象（*.bmp;*.jpg）|.bmp;.jpg\r\n*.bmp图象文件|.bmp\r\n*.jpg图象文件|.jpg");
    EXPECT_EQ(panes[TFormResource::pnExchange].FilterLines, "");
    // Across the whole table exactly one pane is multi-select and two show folder names only;
    // every pane is sorted.
    int multi = 0, nameOnly = 0;
    for (const auto& pane : panes) {
        multi += pane.MultiSelect;
        nameOnly += pane.FolderNameOnly;
        EXPECT_TRUE(pane.Sorted);
    }
    EXPECT_EQ(multi, 1);
    EXPECT_EQ(nameOnly, 2);
    EXPECT_FALSE(panes[TFormResource::pnVideo].Thumbnails); // VideoBrowMode's default
    EXPECT_TRUE(panes[TFormResource::pnPhoto].Thumbnails);
}

TEST(TaloFormResource, BuildsThePhotoPaneAndHelpKeepsIt) {
    TPanel p;
    TFormResource& panel = *p.panel;
    EXPECT_EQ(panel.CurrentPane(), panel.Pane(TFormResource::pnPhoto));
    EXPECT_EQ(panel.Skin->DownButton, panel.ImagePhoto);
    // The base panel spans 18..300 by 33..315, a 282x282 square.
    EXPECT_EQ(panel.PanelBase->geometry(), QRect(18, 33, 300 - 18, 315 - 33));
    EXPECT_EQ(panel.PanelRecycle->x(), 278 - 6);
    // Help does not count as a pane: the photo pane stays current and its button stays down. Help
    // shows a popup menu, which is hidden before the next click.
    panel.ImageVideoClick(panel.ImageHelp);
    EXPECT_EQ(panel.CurrentPane(), panel.Pane(TFormResource::pnPhoto));
    EXPECT_EQ(panel.Skin->DownButton, panel.ImagePhoto);
    panel.PopupMenuHelp->hide();
    panel.ImageVideoClick(panel.ImageMusic);
    EXPECT_EQ(panel.CurrentPane(), panel.Pane(TFormResource::pnMusic));
    EXPECT_FALSE(panel.Pane(TFormResource::pnPhoto)->Showing);
    EXPECT_TRUE(panel.Pane(TFormResource::pnMusic)->Showing);
}

TEST(TaloFormResource, AnAlbumChosenTwiceIsScannedOnce) {
    TPanel p;
    TFormResource& panel = *p.panel;
    panel.ImageVideoClick(panel.ImageForm);
    p.Choose(1, true); // the sibling "生日边框" (after "婚庆边框" in name order)
    const std::string birthday = p.folder / "边框/生日边框";
    EXPECT_EQ(panel.CurrentPane()->Folder, birthday);
    // The chosen sibling becomes the pane's folder and is scanned once through the frame hook.
    EXPECT_EQ(p.frameScans, std::vector<std::string>{birthday});
    EXPECT_TRUE(TaloPublic::AltFramesActive);
    // Choosing the same album again sets nothing new and triggers no second scan.
    p.Choose(1, true);
    EXPECT_EQ(p.frameScans.size(), 1u);
    // Leaving the album box clear switches the alternate frames off; the exchange hook is never
    // called from the frame pane.
    p.Choose(1, false);
    EXPECT_FALSE(TaloPublic::AltFramesActive);
    EXPECT_TRUE(p.exchangeScans.empty());
}

TEST(TaloFormResource, ModeButtonSwitchesTheCurrentPane) {
    TPanel p;
    TTaloResourceImage* photos = p.panel->CurrentPane();
    ASSERT_EQ(photos->BrowseMode, TTaloResourceImage::ThumbnailMode);
    // Each click toggles the current pane between thumbnail and list mode.
    p.panel->ImageAddrExtClick();
    EXPECT_EQ(photos->BrowseMode, TTaloResourceImage::ListMode);
    p.panel->ImageAddrExtClick();
    EXPECT_EQ(photos->BrowseMode, TTaloResourceImage::ThumbnailMode);
}

TEST(TaloFormResource, HelpOpensOnlyAnExistingFile) {
    TPanel p;
    talo::TScriptedPrompts prompts;
    talo::TScopedPrompts scoped(prompts);
    std::vector<std::string> opened;
    bool viewer = true;
    // The injected opener records each file and reports success or failure through viewer.
    const talo::TScopedDocumentOpener opener([&](const std::string& f) {
        opened.push_back(f);
        return viewer;
    });
    // Appending an empty path leaves a trailing separator on the work directory.
    TaloPublic::WorkDirectory = p.folder / "";
    p.panel->NHelpClick();
    // While no help file exists, nothing is opened; the test checks no prompt at this point.
    EXPECT_TRUE(opened.empty());
    const std::string page = p.folder / "TaloHelp.html";
    std::ofstream(page) << "<html></html>";
    p.panel->NHelpClick();
    EXPECT_EQ(opened, std::vector<std::string>{page});
    EXPECT_TRUE(prompts.Texts().empty());
    // No viewer could be started: the editor says so, and where the page is.
    viewer = false;
    p.panel->NHelpClick();
    // When the viewer fails, the prompt joins HelpNotOpened with the page's path.
    EXPECT_EQ(prompts.Texts(), std::vector<std::string>{TaloPublic::HelpNotOpened + page});
}

TEST(TaloFormResource, InactiveWhileARunHoldsTheTimer) {
    TPanel p;
    EXPECT_TRUE(p.panel->TimerExchanging->isActive());
    // As with the program panel, deactivating stops the exchange timer and disables the widget;
    // reactivating restarts the timer.
    p.panel->SetActive(false);
    EXPECT_FALSE(p.panel->TimerExchanging->isActive());
    EXPECT_FALSE(p.panel->isEnabled());
    p.panel->SetActive(true);
    EXPECT_TRUE(p.panel->TimerExchanging->isActive());
}

} // namespace
