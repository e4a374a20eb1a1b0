#include "TaloResourceImage.h"

#include "BmpFile.h"
#include "DecodeStop.h"
#include "Paths.h"
#include "Prompt.h"
#include "TaloImage.h"
#include "TaloPictureEditer.h"
#include "TaloPublic.h"
#include "TestApp.h"
#include "TestPictures.h"

#include <QPushButton>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using namespace TaloBrowser;

namespace {

class TaloResourceImageTest : public ::testing::Test, public testapp::TWithApp {
protected:
    void SetUp() override {
        TaloPublic::TempDirectory = cache_ / "";
        TaloPublic::TempDirectory.pop_back();
        TaloPublic::BrowMediaLength = false;
        panel_.resize(300, 200);
        QImage picture = testpictures::Quadrants(64, 48);
        for (const char* name : {"b.bmp", "a.bmp"})
            ASSERT_TRUE(ZonFiles::SaveBmpFile(photos_ / name, talo::TBitmap::FromImage(picture)));
        talo::SetPromptService(&prompts_);
    }
    void TearDown() override {
        talo::SetPromptService(nullptr);
        TTaloResourceImage::EditPicture = nullptr;
        TTaloResourceImage::PreviewPicture = nullptr;
    }

    std::unique_ptr<TTaloResourceImage> Browser(bool thumbnails, bool multi,
                                                const std::string& folder) {
        auto browser =
            std::make_unique<TTaloResourceImage>(&panel_, "", QImage(), QImage(), QImage(), false,
                                                 multi, thumbnails, true, folder, ".bmp;.jpg", "");
        browser->StartDrag = [this](const std::string& payload) { drags_.push_back(payload); };
        browser->FinishPainting();
        return browser;
    }
    std::string Photos() const { return photos_ / ""; }

    testpictures::TTempFolder cache_, photos_;
    QWidget panel_;
    talo::TScriptedPrompts prompts_;
    std::vector<std::string> drags_;
};

// Runs the event loop until `done`; false when it does not come within a minute (a hang).
bool LoopUntil(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A decoder whose picture of `costly` (a file name) does not come until it is let go, or until
// its decode is stopped; the other pictures decode as usual.
struct TCostlyDecoder {
    std::string Costly;
    std::atomic<bool> Started = false, LetGo = false, SawStop = false;
    std::atomic<int> Decoded = 0; // of the other pictures

    TThumbnailDecoder Decoder() {
        return [this](const TThumbnailJob& job, std::stop_token stop) {
            if (talo::ExtractFileName(job.Path) != Costly) {
                ++Decoded;
                return DecodeThumbnail(job, stop);
            }
            Started = true;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (!LetGo && std::chrono::steady_clock::now() < giveUp) {
                // The readers ask the thread's stop test between rows, as this does.
                if (talo::DecodeStopped()) {
                    SawStop = true;
                    return talo::TBitmap();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return DecodeThumbnail(job, stop);
        };
    }
};

std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(TaloResourceImageTest, CacheFileOfATwoFileFolder) {
    std::string folder = Photos();
    folder.pop_back();
    auto browser = Browser(true, false, folder);
    ASSERT_EQ(browser->Entries.size(), 2u);
    EXPECT_EQ(browser->Entries[0].Name, "a.bmp");
    std::string body = "[s--->";
    for (const char* name : {"a.bmp", "b.bmp"}) {
        int32_t time = 0, size = 0;
        ASSERT_TRUE(StatFile(folder + "/" + name, time, size));
        body +=
            std::string("[") + name + ";" + std::to_string(time) + ";" + std::to_string(size) + "]";
    }
    body += "<---s][Size--->300;200<---Size][BackBmp---><---BackBmp][BackColor--->" +
            std::to_string(TaloPublic::FormColor) +
            "<---BackColor][BrowMediaLength-->0<--BrowMediaLength]";
    const std::string text = "[Info---->[dir--->" + folder +
                             "|-mask->.BMP;.JPG<-mask-|-BrowMode->2<-BrowMode-|<---dir]" + body +
                             "[BmpFile--->" + (cache_ / "1.obl") + "<---BmpFile]<----Info]";
    std::vector<uint8_t> expected = {1, 0, 0, 0};
    const uint32_t length = uint32_t(text.size());
    for (int i = 0; i < 4; ++i)
        expected.push_back(uint8_t(length >> (8 * i)));
    expected.insert(expected.end(), text.begin(), text.end());
    EXPECT_EQ(FileBytes(cache_ / "OldFile.obl"), expected);
    talo::TBitmap page;
    ASSERT_TRUE(ZonFiles::LoadBmpFile(cache_ / "1.obl", page));
    EXPECT_EQ(page, browser->Picture);
}

TEST_F(TaloResourceImageTest, SecondVisitPaintsNothingAndATouchedFileRepaints) {
    EXPECT_EQ(Browser(true, false, Photos())->PaintedEntries, 2);
    EXPECT_EQ(Browser(true, false, Photos())->PaintedEntries, 0);
    std::ofstream(photos_ / "a.bmp", std::ios::app) << "more"; // a new size
    auto browser = Browser(true, false, Photos());
    EXPECT_EQ(browser->PaintedEntries, 2);
    EXPECT_FALSE(fs::exists(cache_ / "1.obl"));
    EXPECT_TRUE(fs::exists(cache_ / "2.obl"));
}

// A file added while the page was cached appears when the browser is shown again or its folder
// is chosen again; an unchanged folder keeps its page.
TEST_F(TaloResourceImageTest, AFileAddedAfterCachingAppearsWhenTheFolderIsShownAgain) {
    const QImage picture = testpictures::Quadrants(64, 48);
    const struct {
        const char* added;
        std::function<void(TTaloResourceImage&)> showAgain;
    } cases[] = {
        {"c.bmp",
         [](TTaloResourceImage& b) {
             b.SetShowing(false);
             b.SetShowing(true);
         }},
        {"d.bmp", [this](TTaloResourceImage& b) { b.SetDirectory(Photos()); }},
        {"e.bmp", [this](TTaloResourceImage& b) { b.SetDirectoryAndMask(Photos(), ".bmp;.jpg"); }},
    };
    auto browser = Browser(true, false, Photos());
    browser->SetShowing(true);
    size_t count = browser->Entries.size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.added);
        browser->PaintedEntries = 0;
        c.showAgain(*browser); // nothing changed: nothing painted
        browser->FinishPainting();
        EXPECT_EQ(browser->PaintedEntries, 0);

        ASSERT_TRUE(ZonFiles::SaveBmpFile(photos_ / c.added, talo::TBitmap::FromImage(picture)));
        c.showAgain(*browser);
        browser->FinishPainting();
        ASSERT_EQ(browser->Entries.size(), ++count);
        EXPECT_TRUE(std::any_of(browser->Entries.begin(), browser->Entries.end(),
                                [&](const TTaloFileInfo& e) { return e.Name == c.added; }));
        EXPECT_EQ(browser->PaintedEntries, int(count));
    }
    EXPECT_TRUE(fs::exists(cache_ / "OldFile.obl"));
    EXPECT_EQ(Browser(true, false, Photos())->PaintedEntries, 0); // the new page was stored
}

// In list mode a separator lies under every entry, the entries' rows drawn after it too.
TEST_F(TaloResourceImageTest, ListModeDrawsTheSeparatorUnderEveryEntry) {
    auto browser = Browser(false, false, Photos());
    ASSERT_EQ(browser->Entries.size(), 2u);
    browser->SetCurrentEntry(0); // a redrawn entry keeps the line under it
    for (int k = 1; k <= 3; ++k)
        for (int x : {4, 50, browser->Picture.Width() - 10})
            EXPECT_EQ(browser->Picture.Pixel(x, k * ListRowHeight), SeparatorColor)
                << k << "," << x;
}

TEST_F(TaloResourceImageTest, EveryModeKeepsItsPage) {
    auto browser = Browser(true, false, Photos());
    browser->SetBrowseMode(TTaloResourceImage::ListMode);
    browser->FinishPainting();
    EXPECT_EQ(browser->PaintedEntries, 4);
    browser->SetBrowseMode(TTaloResourceImage::ThumbnailMode);
    browser->FinishPainting();
    browser->SetBrowseMode(TTaloResourceImage::ListMode);
    browser->FinishPainting();
    EXPECT_EQ(browser->PaintedEntries, 4); // both pages came from the cache
}

TEST_F(TaloResourceImageTest, TooManyFilesShowOneMessage) {
    testpictures::TTempFolder many;
    for (int i = 0; i <= MaxEntries; ++i)
        std::ofstream(many / ("p" + std::to_string(i) + ".jpg")) << "";
    auto browser = Browser(false, false, many / "");
    EXPECT_EQ(browser->Entries.size(), size_t(MaxEntries));
    EXPECT_EQ(prompts_.Texts(), std::vector<std::string>{TooManyFilesText()});
}

TEST_F(TaloResourceImageTest, MouseSelectionAndDragPayload) {
    auto browser = Browser(false, true, Photos());
    const std::string a = Photos() + "a.bmp", b = Photos() + "b.bmp";
    browser->MouseDown(Qt::LeftButton, Qt::NoModifier, 5, 5);
    EXPECT_EQ(drags_, std::vector<std::string>{a + "\r\n"});
    browser->MouseDown(Qt::LeftButton, Qt::ControlModifier, 5, 20);
    EXPECT_EQ(browser->GetSelectedFiles(), a + "\r\n" + b + "\r\n");
    browser->MouseDown(Qt::LeftButton, Qt::ControlModifier, 5, 5);
    EXPECT_EQ(browser->GetSelectedFiles(), b + "\r\n");
    browser->MouseDown(Qt::LeftButton, Qt::NoModifier, 5, 500); // below every entry
    EXPECT_EQ(browser->GetSelectedFiles(), b + "\r\n");
}

// A plain press on a selected entry keeps the selection: a move then drags every selected file,
// a release without a move leaves that entry alone selected. A press on an entry that is not
// selected (also the anchor a Ctrl click took away) selects it alone and drags it at once.
TEST_F(TaloResourceImageTest, APressOnTheSelectionDragsItWhole) {
    testpictures::TTempFolder folder;
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
        std::ofstream(folder / name) << "";
    const std::string a = folder / "a.bmp", b = folder / "b.bmp", c = folder / "c.bmp";
    struct TStep {
        enum { Press, CtrlPress, Move, Release } kind;
        int entry;
    };
    const struct {
        const char* name;
        bool thumbnails;
        std::vector<TStep> steps;
        std::vector<std::string> drags;
        std::string selection;
    } cases[] = {
        {"press on a selected entry and move: all of it",
         false,
         {{TStep::Press, 0}, {TStep::CtrlPress, 2}, {TStep::Press, 2}, {TStep::Move, 2}},
         {a + "\r\n", a + "\r\n" + c + "\r\n"},
         a + "\r\n" + c + "\r\n"},
        {"the same in one row of thumbnails",
         true,
         {{TStep::Press, 0}, {TStep::CtrlPress, 1}, {TStep::Press, 0}, {TStep::Move, 0}},
         {a + "\r\n", a + "\r\n" + b + "\r\n"},
         a + "\r\n" + b + "\r\n"},
        {"press and release without a move: that entry alone",
         false,
         {{TStep::Press, 0}, {TStep::CtrlPress, 1}, {TStep::Press, 0}, {TStep::Release, 0}},
         {a + "\r\n"},
         a + "\r\n"},
        {"press on an entry that is not selected: it alone, dragged",
         false,
         {{TStep::Press, 0}, {TStep::CtrlPress, 1}, {TStep::Press, 2}},
         {a + "\r\n", c + "\r\n"},
         c + "\r\n"},
        {"the anchor toggled off and pressed again",
         false,
         {{TStep::Press, 0}, {TStep::CtrlPress, 0}, {TStep::Press, 0}},
         {a + "\r\n", a + "\r\n"},
         a + "\r\n"},
    };
    for (const auto& test : cases) {
        drags_.clear();
        auto browser = Browser(test.thumbnails, true, folder / "");
        const auto point = [&](int entry) {
            return test.thumbnails ? QPoint(entry * browser->CellWidth + 20, 20)
                                   : QPoint(5, entry * 18 + 5);
        };
        for (const TStep& step : test.steps) {
            const QPoint p = point(step.entry);
            switch (step.kind) {
            case TStep::Press:
                browser->MouseDown(Qt::LeftButton, Qt::NoModifier, p.x(), p.y());
                break;
            case TStep::CtrlPress:
                browser->MouseDown(Qt::LeftButton, Qt::ControlModifier, p.x(), p.y());
                browser->MouseUp(Qt::LeftButton, p.x(), p.y());
                break;
            case TStep::Move: // the held button trembles, then moves off
                browser->MouseMove(Qt::LeftButton, Qt::NoModifier, p.x() + 1, p.y());
                browser->MouseMove(Qt::LeftButton, Qt::NoModifier, p.x() + 12, p.y() + 3);
                break;
            case TStep::Release:
                browser->MouseUp(Qt::LeftButton, p.x(), p.y());
                break;
            }
        }
        EXPECT_EQ(drags_, test.drags) << test.name;
        EXPECT_EQ(browser->GetSelectedFiles(), test.selection) << test.name;
    }
}

TEST_F(TaloResourceImageTest, PressesPreviewAndTheRightButtonEditsPictures) {
    std::vector<std::string> previewed;
    TTaloResourceImage::PreviewPicture = [&](const std::string& path, auto shown) {
        previewed.push_back(path);
        shown(ZonGraphic::TPictureSize{64, 48});
    };
    const std::string edited = photos_ / "edited.bmp";
    fs::copy_file(photos_ / "a.bmp", edited);
    TTaloResourceImage::EditPicture = [&](const std::string&) { return edited; };
    auto browser = Browser(true, false, Photos());
    int doubleClicks = 0;
    browser->OnDblClick = [&] { ++doubleClicks; };
    browser->MouseDown(Qt::LeftButton, Qt::NoModifier, 10, 10);
    browser->MouseDown(Qt::LeftButton, Qt::NoModifier, 10, 10); // same path: no new preview
    EXPECT_EQ(previewed, std::vector<std::string>{Photos() + "a.bmp"});
    EXPECT_EQ(browser->PreviewSize, (ZonGraphic::TPictureSize{64, 48}));
    browser->MouseDown(Qt::RightButton, Qt::NoModifier, 10, 10);
    EXPECT_EQ(browser->GetPath(0), Photos() + "a.bmp");
    EXPECT_EQ(browser->GetPath(2), edited);
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(previewed.back(), edited);
}

// The picture editor saves a BMP beside the JPEG it edited: the browser shows both at once,
// each with its own thumbnail, and the page it stores is that view, so the pane shown again
// (or another browser on the folder) shows the same.
TEST_F(TaloResourceImageTest, ASavedEditBesideThePhotoShowsBothAtOnce) {
    testpictures::WriteWithQt(testpictures::Quadrants(64, 48), photos_ / "c.jpg", "JPG");
    // The picture editor as the user drives it: turned clockwise, then OK.
    TTaloResourceImage::EditPicture = [](const std::string& file) {
        TFormPictureEditer editor;
        editor.LoadPicture(file);
        editor.BitBtn90->click();
        editor.BitBtnOk->click();
        return editor.Modified() && editor.Accepted ? editor.LastSavedFile() : std::string();
    };
    auto browser = Browser(true, false, Photos());
    ASSERT_EQ(browser->GetPath(2), Photos() + "c.jpg");
    const talo::TBitmap before = browser->Picture;
    // The picture box of entry i's cell.
    const auto box = [&](int i) {
        return QRect(i % browser->Columns * browser->CellWidth + 5,
                     i / browser->Columns * browser->CellHeight + 7, 80, 60);
    };
    const QImage jpeg = before.ToImage().copy(box(2));
    int doubleClicks = 0;
    browser->OnDblClick = [&] { ++doubleClicks; };
    browser->MouseDown(Qt::RightButton, Qt::NoModifier, 2 * browser->CellWidth + 10, 10);
    browser->FinishPainting();
    std::vector<std::string> names;
    for (const auto& entry : browser->Entries)
        names.push_back(entry.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"a.bmp", "b.bmp", "c.bmp", "c.jpg"}));
    EXPECT_EQ(doubleClicks, 1);
    talo::TBitmap saved;
    ASSERT_TRUE(ZonFiles::LoadBmpFile(Photos() + "c.bmp", saved));
    EXPECT_EQ(saved.Width(), 48);
    EXPECT_EQ(saved.Height(), 64);
    EXPECT_TRUE(fs::exists(Photos() + "c.jpg"));
    // The JPEG keeps its thumbnail, now in the fourth cell; the BMP's, turned upright, is
    // narrower than the photo's.
    const QImage shown = browser->Picture.ToImage();
    EXPECT_EQ(shown.copy(box(3)), jpeg);
    EXPECT_NE(shown.copy(box(2)), jpeg);
    // The page stored for the folder is what is shown now.
    auto again = Browser(true, false, Photos());
    EXPECT_EQ(again->PaintedEntries, 0) << "the stored page is used";
    EXPECT_EQ(again->Picture.ToImage(), shown);
}

TEST_F(TaloResourceImageTest, ReplaceCutsTheFolderOnlyAsAPrefix) {
    auto browser = Browser(false, false, Photos());
    browser->ReplaceFile(0, Photos() + "x.bmp", 5, 6);
    EXPECT_EQ(browser->Entries[0], (TTaloFileInfo{"x.bmp", ".bmp", 6, 5, 0}));
    const std::string elsewhere = "/other" + Photos() + "y.bmp"; // holds the folder inside
    browser->ReplaceFile(1, elsewhere, 0, 0);
    EXPECT_EQ(browser->Entries[1].Name, elsewhere);
}

TEST_F(TaloResourceImageTest, AReloadStopsAPaintingBeforeItsNextEntry) {
    auto browser = std::make_unique<TTaloResourceImage>(
        &panel_, "", QImage(), QImage(), QImage(), false, false, true, true, Photos(), ".bmp", "");
    EXPECT_TRUE(browser->Painting);
    EXPECT_EQ(browser->PaintedEntries, 0); // nothing before the event loop runs
    browser->SetFileList("a.bmp;missing.bmp;;");
    browser->FinishPainting();
    QCoreApplication::processEvents(); // the first painting's pending step does nothing
    EXPECT_EQ(browser->PaintedEntries, 1);
    EXPECT_EQ(browser->Entries.size(), 2u); // the missing file is listed, not painted
}

TEST_F(TaloResourceImageTest, ScrollingFollowsTheContent) {
    testpictures::TTempFolder many;
    for (int i = 0; i < 40; ++i)
        std::ofstream(many / ("p" + std::to_string(i) + ".bmp")) << "";
    auto browser = Browser(false, false, many / "");
    browser->SetShowing(true);
    EXPECT_EQ(browser->ContentHeight(), 40 * 18);
    EXPECT_TRUE(browser->ScrollBar->isVisibleTo(&panel_));
    browser->ScrollTo(10000);
    EXPECT_EQ(browser->ScrollOffset(), 720 - 200);
    EXPECT_EQ(browser->ScrollThumb->y(), 200 - browser->ScrollThumb->height());
    EXPECT_EQ(browser->EntryAt(5, 720 - 10), 39);
}

} // namespace

// A folder with a costly picture: the window's thread goes on while it is decoded, the other
// thumbnails are drawn first, and the page is stored once the last one has come, the same page
// as one painted at once.
TEST_F(TaloResourceImageTest, ACostlyPictureLeavesTheWindowFreeAndTheOthersComeFirst) {
    for (const char* name : {"c.bmp", "d.bmp"})
        ASSERT_TRUE(ZonFiles::SaveBmpFile(
            photos_ / name, talo::TBitmap::FromImage(testpictures::Quadrants(48, 64))));
    TCostlyDecoder decoder{"b.bmp"};
    auto browser =
        std::make_unique<TTaloResourceImage>(&panel_, "", QImage(), QImage(), QImage(), false,
                                             false, true, true, Photos(), ".bmp;.jpg", "");
    browser->Thumbnails.Decoder = decoder.Decoder();
    // The others are drawn while the costly one is being decoded.
    ASSERT_TRUE(LoopUntil([&] {
        return decoder.Started && decoder.Decoded == 3 && browser->Thumbnails.Pending() == 1;
    }));
    EXPECT_TRUE(browser->Painting);
    EXPECT_FALSE(fs::exists(cache_ / "OldFile.obl")) << "a page stored without its thumbnail";
    decoder.LetGo = true;
    ASSERT_TRUE(LoopUntil([&] { return !browser->Painting; }));
    EXPECT_EQ(browser->PaintedEntries, 4);

    testpictures::TTempFolder copy;
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"})
        fs::copy_file(photos_ / name, copy / name);
    const auto atOnce = Browser(true, false, copy / "");
    EXPECT_EQ(atOnce->Picture, browser->Picture);
    const auto cached = Browser(true, false, Photos());
    EXPECT_EQ(cached->PaintedEntries, 0);
    EXPECT_EQ(cached->Picture, browser->Picture);
}

// A decode whose thumbnail is no longer wanted is stopped (the readers' stop test says so on its
// thread) and its thumbnail never drawn, whichever way it stops being wanted.
TEST_F(TaloResourceImageTest, ADecodeStopsWhenItsThumbnailIsNoLongerWanted) {
    testpictures::TTempFolder other;
    ASSERT_TRUE(ZonFiles::SaveBmpFile(other / "e.bmp",
                                      talo::TBitmap::FromImage(testpictures::Quadrants(32, 32))));
    const struct {
        const char* how;
        std::function<void(std::unique_ptr<TTaloResourceImage>&)> leave;
    } cases[] = {
        {"another folder", [&](auto& b) { b->SetDirectory(other / ""); }},
        {"a list of files", [&](auto& b) { b->SetFileList(other / "e.bmp"); }},
        {"another mode", [&](auto& b) { b->SetBrowseMode(TTaloResourceImage::ListMode); }},
        {"the browser closed", [&](auto& b) { b.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        TCostlyDecoder decoder{"b.bmp"};
        auto browser =
            std::make_unique<TTaloResourceImage>(&panel_, "", QImage(), QImage(), QImage(), false,
                                                 false, true, true, Photos(), ".bmp;.jpg", "");
        browser->Thumbnails.Decoder = decoder.Decoder();
        ASSERT_TRUE(LoopUntil([&] { return bool(decoder.Started); }));
        c.leave(browser);
        const bool stopped = LoopUntil([&] { return bool(decoder.SawStop); });
        decoder.LetGo = true; // a decode that missed its stop must not hold the test
        EXPECT_TRUE(stopped);
        if (!browser) continue;
        ASSERT_TRUE(LoopUntil([&] { return !browser->Painting; }));
        EXPECT_EQ(browser->Thumbnails.Pending(), 0);
    }
    QCoreApplication::processEvents(); // nothing is left to come to a browser that is gone
}
