/*
 * Tests the program panel: how TileImage repeats a picture, where the frame pieces and inner
 * panels sit after BuildPanels, activation, and how failed saves and loads are reported. It also
 * covers the photo page, which lists the program's pictures in a browser, takes drops from another
 * media browser and writes replacements into the timeline only when the program page returns. Both
 * fixtures reset TaloPublic defaults and install scripted prompts, so dialogs are recorded rather
 * than shown. Both size the panel to 1024x396 before BuildPanels, and every geometry expectation
 * below is derived from that size.
 */
#include "TaloFormProgram.h"

#include "BmpFile.h"
#include "Prompt.h"
#include "TaloBaseInterfaceAnimate.h"
#include "TaloBaseInterfacePhoto.h"
#include "TaloDisplay.h"
#include "TaloImage.h"
#include "TaloPublic.h"
#include "TaloResourceImage.h"
#include "TestApp.h"
#include "TestPictures.h"
#include "TestWait.h"
#include "TimelineFixtures.h"

#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>

namespace {

TEST(TileImage, RepeatsTheDesignedPictureFromTheTopLeft) {
    QImage tile(3, 2, QImage::Format_RGB888);
    // Every pixel of the 3x2 tile gets its own colour, so a copy placed at the wrong offset cannot
    // pass by accident.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            tile.setPixelColor(x, y, QColor(x * 100, y * 100, 0));
    // 7x5 is not a multiple of 3x2, so the last column and row hold partial copies: output pixel
    // (5,3) must equal tile pixel (2,1).
    const QImage tiled = TileImage(tile, 7, 5);
    ASSERT_EQ(tiled.size(), QSize(7, 5));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(tiled.pixelColor(x, y), tile.pixelColor(x % 3, y % 2)) << x << "," << y;
}

struct PanelFixture : ::testing::Test {
    PanelFixture() {
        TaloPublic::SetDefaults();
        TaloPublic::TempDirectory = folder / "temp";
        panel.resize(1024, 396);
        panel.BuildPanels();
    }
    // Members are built in declaration order, so the application exists before any widget. The
    // prompts are installed before the panel is constructed. TempDirectory is only set in the
    // constructor body, after the panel already exists.
    QApplication& application = testapp::EnsureApp(); // before the panel
    testpictures::TTempFolder folder;
    talo::TScriptedPrompts prompts;
    // Declared after prompts so it refers to an already built object and is destroyed before it.
    talo::TScopedPrompts installedPrompts{prompts};
    TFormProgram panel;
};

TEST_F(PanelFixture, FrameFillsThePanelAndTheTimelineItsInside) {
    // Corner and edge pieces hang off the 1024x396 size: the right column is 38 wide at the
    // corners and 28 in between, the top band is 17 high and the bottom band is 40 high.
    EXPECT_EQ(panel.ImageFRightTop->geometry(), QRect(1024 - 38, 1, 38, 17));
    EXPECT_EQ(panel.ImageFRight->geometry(), QRect(1024 - 28, 18, 28, 396 - 40 - 18));
    EXPECT_EQ(panel.ImageFRightBottom->geometry(), QRect(1024 - 38, 396 - 40, 38, 40));
    EXPECT_EQ(panel.ImageFLeftBottom->geometry(), QRect(1, 396 - 40, 56, 40));
    EXPECT_EQ(panel.ImageFTop->geometry(), QRect(57, 1, 1024 - 38 - 57, 17));
    EXPECT_EQ(panel.ImageFBottom->geometry(), QRect(57, 396 - 40, 1024 - 38 - 57, 40));
    // Here x is 53, y is 15, width is 997-53=944 and height is 360-15=345, so the inner panels
    // slightly overlap the frame pieces on every side.
    const QRect inside(53, 15, (1024 - 28 + 1) - 53, (396 - 40 + 4) - 15);
    EXPECT_EQ(panel.PanelBase->geometry(), inside);
    EXPECT_EQ(panel.PanelRBase->geometry(), inside);
    ASSERT_NE(panel.Timeline, nullptr);
    EXPECT_EQ(panel.Timeline->ParentWidth, inside.width());
    EXPECT_TRUE(panel.TimerExchanging->isActive());
    // Program page pressed (the down button is disabled), photo page hidden.
    EXPECT_FALSE(panel.ImagePBProgram->isEnabled());
    EXPECT_TRUE(panel.ImagePBPhoto->isEnabled());
    EXPECT_FALSE(panel.PhotoPageShown());
}

TEST_F(PanelFixture, PagesSwitchAndShowProgramStripReturnsToTheTimeline) {
    // The click handler is told which button was pressed; passing the photo button switches to the
    // photo page and disables that button.
    panel.ImagePBProgramClick(panel.ImagePBPhoto);
    EXPECT_TRUE(panel.PhotoPageShown());
    EXPECT_FALSE(panel.ImagePBPhoto->isEnabled());
    EXPECT_TRUE(panel.ImagePBProgram->isEnabled());
    // ShowProgramStrip both returns to the program page and reports whether the program is
    // modified, so it is false here and true once Modified is set.
    EXPECT_FALSE(panel.ShowProgramStrip()) << "an empty program is not modified";
    EXPECT_FALSE(panel.PhotoPageShown());
    EXPECT_FALSE(panel.ImagePBProgram->isEnabled());
    panel.Timeline->Modified = true;
    EXPECT_TRUE(panel.ShowProgramStrip());
}

TEST_F(PanelFixture, InactiveWhileARunHoldsTheTimerAndTheSelection) {
    const std::string picture = folder / "a.bmp";
    talo::TBitmap bitmap(40, 30);
    bitmap.Fill(0x808080);
    ZonFiles::SaveBmpFile(picture, bitmap);
    TaloPublic::AutoAddForm = false;
    panel.Timeline->AddToTrack1(0, picture);
    ASSERT_NE(panel.Timeline->Selected, nullptr);
    // Deactivating disables the widget, stops the exchange timer and drops the timeline selection.
    // Reactivating restores the first two; the test does not check the selection afterwards.
    panel.SetActive(false);
    EXPECT_FALSE(panel.isEnabled());
    EXPECT_FALSE(panel.TimerExchanging->isActive());
    EXPECT_EQ(panel.Timeline->Selected, nullptr);
    panel.SetActive(true);
    EXPECT_TRUE(panel.isEnabled());
    EXPECT_TRUE(panel.TimerExchanging->isActive());
}

TEST_F(PanelFixture, FailedSaveAndDamagedProjectAreReportedAndKeepTheProgram) {
    panel.Timeline->Modified = true;
    // The target folder does not exist, so the save must fail and the program must stay modified.
    EXPECT_FALSE(panel.SaveProject(folder / "no/such/folder/x.kv4"));
    EXPECT_TRUE(panel.ShowProgramStrip()) << "still modified after a failed save";
    const std::string damaged = folder / "damaged.kv4";
    std::ofstream(damaged) << "not a project";
    // The file holds plain text rather than a project, so the load fails. The modified program is
    // kept, and at least one prompt is recorded.
    EXPECT_FALSE(panel.LoadProject(damaged, true));
    EXPECT_TRUE(panel.ShowProgramStrip());
    EXPECT_FALSE(prompts.Requests().empty());
    panel.ClearProgram();
    EXPECT_TRUE(panel.Timeline->Track1().empty());
}

// ---- The photo page ----

struct PhotoPage : ::testing::Test {
    PhotoPage() {
        TaloPublic::SetDefaults();
        // The optional lets the timeline files be built in the body, after SetDefaults, instead of
        // as a member initialiser that would run first.
        files.emplace();
        TaloPublic::AutoAddExchange = false;
        // With PhotoBrowMode set, the photo browser opens in thumbnail mode, as the first photo
        // test checks.
        TaloPublic::PhotoBrowMode = true;
        panel.resize(1024, 396);
        panel.BuildPanels();
        panel.PhotoBrowser->Stepwise = false;
    }
    QApplication& application = testapp::EnsureApp();
    talo::TScriptedPrompts prompts;
    talo::TScopedPrompts installedPrompts{prompts};
    std::optional<timelinefixtures::TTimelineFiles> files;
    QWidget resourcePanel;
    // Another media browser, as the resource panel's panes are.
    TTaloResourceImage otherBrowser{&resourcePanel, "",    QImage(), QImage(), QImage(), false,
                                    true,           false, false,    "",       ".BMP",   ""};
    TFormProgram panel;

    TTaloProgramImage& Timeline() { return *panel.Timeline; }
    std::string Picture(const std::string& name, int w = 400, int h = 300) {
        return files->Picture(name, w, h);
    }
    // A still picture item put down by hand: only its file and orientation matter here.
    void PutPicture(const std::string& file, bool landscape) {
        auto item = std::make_unique<TTaloIPhoto>(panel.Timeline.get());
        item->FileName = file;
        item->Landscape = landscape ? 1 : 0;
        Timeline().AppendItem(1, std::move(item));
    }
    // Flying items go on track 4 and are identified by their FlyFile.
    void PutFlying(const std::string& file) {
        auto item = std::make_unique<TTaloIAnimate>(panel.Timeline.get());
        item->FlyBmpData->FlyFile = file;
        Timeline().AppendItem(4, std::move(item));
    }
    void OpenPhotoPage() {
        panel.ImagePBProgramClick(panel.ImagePBPhoto);
        ASSERT_TRUE(panel.PhotoPageShown());
    }
    // The middle of a cell of the photo browser.
    QPoint CellPoint(int index) const {
        const TTaloResourceImage& b = *panel.PhotoBrowser;
        return {(index % b.Columns) * b.CellWidth + b.CellWidth / 2,
                (index / b.Columns) * b.CellHeight + b.CellHeight / 2};
    }
    std::vector<std::string> Cells() const {
        std::vector<std::string> cells;
        for (int i = 0; i < int(panel.PhotoBrowser->Entries.size()); ++i)
            cells.push_back(panel.PhotoBrowser->GetPath(i));
        return cells;
    }
    // Returns whether the drop would be accepted; an accepted drag also makes the cell under the
    // point current.
    bool DragOver(QObject* source, const std::string& files, int cell) {
        const QPoint at = CellPoint(cell);
        return panel.PhotoDragOver(source, files, at.x(), at.y());
    }
};

TEST_F(PhotoPage, ShowsTheCountsAndOneCellPerEntry) {
    EXPECT_EQ(panel.PhotoBrowser->BrowseMode, TTaloResourceImage::ThumbnailMode);
    for (const char* name : {"l1.bmp", "l2.jpg", "l3.bmp"})
        PutPicture("/media/" + std::string(name), true);
    for (const char* name : {"p1.bmp", "p2.jpeg"})
        PutPicture("/media/" + std::string(name), false);
    PutFlying("/media/bird.gif");
    PutFlying("/media/clip.mpg"); // a flying video is not a picture of the program
    OpenPhotoPage();
    // The state label counts one flying picture (the gif, not the mpg), three landscape and two
    // portrait pictures.
    EXPECT_EQ(panel.LabelState->text().toStdString(), "飞行图片：1张；横幅照片：3张；竖幅：2张");
    EXPECT_EQ(Cells(), panel.SourceList->Paths());
    // The flying picture is listed first even though it was put down last.
    EXPECT_EQ(Cells().front(), "/media/bird.gif");
}

TEST_F(PhotoPage, EveryCellShowsItsEntryWhateverThePathHolds) {
    const std::string last = Picture("d.bmp");
    PutPicture("/media/a.gif", true);
    PutPicture("/media/semi;colon.bmp", true);
    PutPicture("/media/c.jpeg", false);
    PutPicture(last, true);
    OpenPhotoPage();
    // A semicolon inside a path does not split the entry; each of the four paths fills exactly one
    // cell.
    ASSERT_EQ(Cells(), (std::vector<std::string>{"/media/a.gif", "/media/semi;colon.bmp",
                                                 "/media/c.jpeg", last}));
    // A double click on the last cell replaces the last entry (with itself).
    panel.PhotoBrowser->SetCurrentEntry(3);
    panel.PhotoDblClick();
    // Only the double-clicked entry is marked changed, even though its path did not change.
    EXPECT_EQ(panel.SourceList->Get(3)->Changed, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(panel.SourceList->Get(i)->Changed, 0) << i;
}

TEST_F(PhotoPage, DropsReplaceEntriesFromTheCellUnderTheMouse) {
    struct TCase {
        const char* name;
        int cell;                         // where the drop lands, from 0
        std::vector<const char*> dropped; // "p" a picture, "m" a missing file, "v" a video
        std::vector<int> replaced;        // cell of each dropped file; -1 for none
    };
    const TCase cases[] = {
        {"four pictures on cell 3 of 5", 2, {"p", "p", "p", "p"}, {2, 3, 4, -1}},
        {"picture, missing file, picture", 0, {"p", "m", "p"}, {0, -1, -1}},
        {"a video between two pictures keeps its cell", 1, {"p", "v", "p"}, {1, -1, 3}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh timeline of five landscape pictures.
        Timeline().Clear();
        std::vector<std::string> before;
        for (int i = 0; i < 5; ++i) {
            before.push_back(Picture("old" + std::to_string(i) + ".bmp"));
            PutPicture(before.back(), true);
        }
        // Returning to the program page first makes the photo page rebuild its cells from the new
        // timeline.
        panel.ImagePBProgramClick(panel.ImagePBProgram);
        OpenPhotoPage();
        std::string payload;
        std::vector<std::string> dropped;
        for (size_t k = 0; k < c.dropped.size(); ++k) {
            const std::string kind = c.dropped[k];
            // The first letter of the case name keeps the file names of different cases apart.
            const std::string name = c.name[0] + std::to_string(k);
            dropped.push_back(kind == "p"   ? Picture("new" + name + ".bmp", 30, 60)
                              : kind == "v" ? files->Video("new" + name + ".mpg")
                                            : files->folder / "missing.bmp");
            // Files are joined with CRLF, including after the last one, as the drag payload
            // carries them.
            payload += dropped.back() + "\r\n";
        }
        ASSERT_TRUE(DragOver(&otherBrowser, payload, c.cell));
        EXPECT_EQ(panel.PhotoBrowser->CurrentEntry(), c.cell);
        panel.PhotoDragDrop(&otherBrowser, payload);

        std::vector<std::string> expected = before;
        for (size_t k = 0; k < c.replaced.size(); ++k)
            if (c.replaced[k] >= 0) expected[size_t(c.replaced[k])] = dropped[k];
        EXPECT_EQ(Cells(), expected);
        EXPECT_EQ(panel.SourceList->Paths(), expected);
        // Changed is compared with a bool, so a replaced entry must read 1 and an untouched one 0.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(panel.SourceList->Get(i)->Changed, expected[size_t(i)] != before[size_t(i)])
                << i;
    }
}

TEST_F(PhotoPage, PicturesTheLoaderRefusesReplaceTheirCellsAndAreNamedOnce) {
    std::vector<std::string> cells;
    for (int i = 0; i < 4; ++i) {
        cells.push_back(Picture("old" + std::to_string(i) + ".bmp"));
        PutPicture(cells.back(), true);
    }
    OpenPhotoPage();
    const std::string damaged = files->folder / "damaged.jpg", bomb = files->folder / "bomb.jpg";
    // The damaged JPEG and the oversized one are both written as .jpg files that the loader
    // refuses.
    testpictures::WriteDamagedJpeg(damaged);
    testpictures::WriteJpegBomb(bomb);
    const std::string good = Picture("new.bmp");
    const std::string payload = damaged + "\r\n" + good + "\r\n" + bomb + "\r\n";
    ASSERT_TRUE(DragOver(&otherBrowser, payload, 0));
    panel.PhotoDragDrop(&otherBrowser, payload);
    // Refused pictures still take their cells; they do not shift the good picture to another cell.
    cells[0] = damaged, cells[1] = good, cells[2] = bomb;
    EXPECT_EQ(Cells(), cells);
    // Both refused files appear in one prompt, CRLF-separated, each named only once.
    EXPECT_EQ(prompts.Texts(),
              std::vector<std::string>{"不能读取图象文件：" + damaged + "\r\n" + bomb});
}

TEST_F(PhotoPage, OnlyPicturesFromAnotherMediaBrowserAreTaken) {
    const std::string old = Picture("old.bmp");
    PutPicture(old, true);
    OpenPhotoPage();
    const std::string picture = Picture("new.bmp") + "\r\n";
    QWidget notABrowser;
    // A payload holding only a video is refused even from a valid source.
    EXPECT_FALSE(DragOver(&otherBrowser, files->Video("clip.mpg") + "\r\n", 0));
    EXPECT_FALSE(DragOver(nullptr, picture, 0)) << "from outside the program";
    EXPECT_FALSE(DragOver(&notABrowser, picture, 0));
    // Drags from outside the program, from a widget that is not a browser, from the photo browser
    // itself, or onto a point under no cell are all refused.
    EXPECT_FALSE(DragOver(panel.PhotoBrowser, picture, 0)) << "from the photo page itself";
    EXPECT_FALSE(panel.PhotoDragOver(&otherBrowser, picture, 5000, 5000)) << "under no cell";
    panel.PhotoBrowser->SetCurrentEntry(0);
    // Dropping directly without an accepted drag-over changes nothing either, even with a current
    // entry set.
    panel.PhotoDragDrop(nullptr, picture);
    panel.PhotoDragDrop(&notABrowser, picture);
    EXPECT_EQ(Cells(), std::vector<std::string>{old});
    EXPECT_EQ(panel.SourceList->Get(0)->Changed, 0);
}

TEST_F(PhotoPage, ReplacementsReachTheProgramWhenTheProgramPageReturns) {
    Timeline().AddToTrack1(0, Picture("a.bmp") + "\r\n" + Picture("b.bmp") + "\r\n");
    ASSERT_EQ(Timeline().Track1().size(), 2u);
    // MarkSaved clears the modified state, so later results show only what the photo page wrote.
    Timeline().MarkSaved();

    // There and back without a change: nothing written.
    OpenPhotoPage();
    EXPECT_FALSE(panel.ShowProgramStrip());

    // Dropped on the photo page, then played: the main window's ShowProgramStrip applies first.
    OpenPhotoPage();
    const std::string tall = Picture("tall.bmp", 30, 60);
    ASSERT_TRUE(DragOver(&otherBrowser, tall + "\r\n", 1));
    panel.PhotoDragDrop(&otherBrowser, tall + "\r\n");
    // The drop changes only the photo page's list; track 1 keeps the old file until the program
    // page returns.
    EXPECT_EQ(Timeline().Track1()[1]->FileName, files->folder / "b.bmp") << "not yet";
    EXPECT_TRUE(panel.ShowProgramStrip());
    EXPECT_FALSE(panel.PhotoPageShown());
    EXPECT_EQ(Timeline().Track1()[1]->FileName, tall);
    // The 30x60 replacement is taller than wide, so the item becomes portrait.
    EXPECT_EQ(static_cast<TTaloIPhoto&>(*Timeline().Track1()[1]).Landscape, 0);

    // Applied once: after saving, playing again leaves the program unmodified.
    Timeline().MarkSaved();
    // The replacement is applied once; returning again after saving writes nothing.
    EXPECT_FALSE(panel.ShowProgramStrip());

    // A cell that was only double-clicked counts as changed.
    OpenPhotoPage();
    panel.PhotoBrowser->SetCurrentEntry(0);
    panel.PhotoDblClick();
    panel.ImagePBProgramClick(panel.ImagePBProgram);
    EXPECT_TRUE(Timeline().IsModified());
}

} // namespace

// A pressed picture is previewed once it is decoded beside the window: the press returns first,
// and of two pressed one after the other only the last is shown, with its size.
TEST_F(PhotoPage, ThePreviewComesBesideTheWindowAndOnlyForTheLastPictureAskedFor) {
    TTaloImage preview;
    preview.resize(160, 120);
    // PreviewImage points at a local widget, so it must be reset before the test ends.
    PreviewImage = &preview;
    const std::string wide = Picture("wide.bmp", 400, 200), tall = Picture("tall.bmp", 200, 400);
    std::vector<std::pair<std::string, ZonGraphic::TPictureSize>> shown;
    panel.PreviewPicture(wide, [&](ZonGraphic::TPictureSize size) {
        shown.push_back({"wide", size});
    });
    panel.PreviewPicture(tall, [&](ZonGraphic::TPictureSize size) {
        shown.push_back({"tall", size});
    });
    // PreviewPicture returns before decoding, so neither callback has run yet.
    EXPECT_TRUE(shown.empty()) << "decoded on the window's thread";
    const auto giveUp = std::chrono::steady_clock::now() + testwait::kDeadline;
    // Events are pumped until a callback arrives or the shared deadline passes.
    while (shown.empty() && std::chrono::steady_clock::now() < giveUp)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // One more pump delivers any late callback for the wide picture, so a single expected entry
    // proves that the earlier request was dropped.
    QCoreApplication::processEvents();
    const std::vector<std::pair<std::string, ZonGraphic::TPictureSize>> expected = {
        {"tall", {200, 400}}};
    EXPECT_EQ(shown, expected);
    // The tall picture stands between bands of the background; the wide one would not.
    const QImage picture = preview.Picture().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), QSize(160, 120));
    // x=5 falls in a background band beside the tall picture, while x=80 is the picture's middle,
    // so the two pixels differ.
    EXPECT_NE(picture.pixel(5, 60), picture.pixel(80, 60));
    PreviewImage = nullptr;
}
