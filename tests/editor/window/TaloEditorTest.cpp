// The whole editor as main() puts it together: the main window with its program panel, the
// player on the timeline, a program laid out, saved, cleared, opened and played.
#include "MakingFixtures.h"
#include "ScopedRegistry.h"
#include "TaloBaseRun.h"
#include "TaloBatFiles.h"
#include "TaloDisplay.h"
#include "TaloFormProgram.h"
#include "TaloFormResource.h"
#include "TaloImage.h"
#include "TaloRecorderLink.h"
#include "TaloResourceImage.h"

#include "BmpFile.h"
#include "HelpUi.h"
#include "Prompt.h"
#include "TaloBaseInterfacePhoto.h"
#include "TaloItemVideoReader.h"
#include "TaloPublic.h"
#include "TestApp.h"
#include "TestPictures.h"
#include "TimelineFixtures.h"
#include "VideoFixtures.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// Writes a w×h bitmap filled with one colour as a BMP under the test folder and returns its path.
// The name may contain a subfolder, as in "photos/a.bmp", and the callers create that subfolder
// before calling.
std::string Picture(const testpictures::TTempFolder& folder, const std::string& name, int w, int h,
                    uint32_t colour) {
    const std::string path = folder / name;
    talo::TBitmap bitmap(w, h);
    bitmap.Fill(colour);
    ZonFiles::SaveBmpFile(path, bitmap);
    return path;
}

// A complete editor window wired to the real display device and player, with its file dialogs and
// prompts scripted. The members are built in order: prompts exists before installedPrompts takes a
// reference to it. The temp folder is declared first, so it is destroyed last.
struct TEditor {
    testpictures::TTempFolder folder;
    talo::TScriptedPrompts prompts;
    talo::TScopedPrompts installedPrompts{prompts};
    // A queue of answers for the file dialogs. Each dialog takes the front answer; when the queue
    // is empty, a dialog counts as cancelled.
    std::vector<std::string> dialogAnswers;
    std::unique_ptr<TFormDisplay> display;

    // A frame height of the settings' range other than the disc sizes' changes the movies made.
    explicit TEditor(int frameHeight = 288) {
        // A Qt application object has to exist before any widget is built.
        testapp::EnsureApp();
        display = std::make_unique<TFormDisplay>();
        auto& s = display->Services;
        // Start-up settings: the defaults come first, then the fixed values the tests rely on.
        // frameHeight is captured by value, so the lambda does not depend on the constructor's
        // argument once the constructor returns.
        s.InitPublic = [this, frameHeight] {
            using namespace TaloPublic;
            SetDefaults();
            ScreenWidth = 1024;
            ScreenHeight = 768;
            HoltCommands = "";
            // 352 wide by frameHeight high, 288 by default; the compressor test passes 262.
            AviFrameWidth = MakeWidth = 352;
            AviFrameHeight = MakeHeight = frameHeight;
            AviFrameRate = 25;
            AutoAddForm = false;
            AutoAddExchange = false;
            UseBackPicture = false;
            // Temporary and work files go inside the test folder, so they are removed with it.
            TempDirectory = folder / "temp";
            WorkDirectory = folder / "work/";
            // The browsers keep their page cache there; without it they would fall back to the
            // test program's folder.
            std::filesystem::create_directories(TempDirectory);
        };
        s.CreateDevice = [](HWND window, int w, int h) {
            return std::make_unique<TkvDx8>(window, false, w, h, 0, 0, false, true);
        };
        // The real demoer, given the media library's recorders, so a record run writes an actual
        // movie file.
        s.CreatePlayer = [](TkvDx8& device, ITaloPlayProgram* program) {
            return std::unique_ptr<ITaloDemoer>(
                std::make_unique<TTaloDemoer>(&device, program, MediaLibraryRecorders()));
        };
        // Copies the next scripted answer into the dialog's file name and reports OK. With no
        // answers left, it reports a cancel.
        s.ExecuteDialog = [this](TFileDialogSpec& dialog) {
            if (dialogAnswers.empty()) return false;
            dialog.FileName = dialogAnswers.front();
            dialogAnswers.erase(dialogAnswers.begin());
            return true;
        };
        // Starting a program and opening a path both report failure for every path, so the tests
        // never launch anything.
        s.StartProgram = s.OpenPath = [](const std::string&) { return false; };
        // Termination is a no-op, so an early stop in start-up does not end the test process.
        s.Terminate = [] {};
        // Start-up calls the hooks above, so it runs only after every one of them is assigned.
        display->FormCreate();
    }
    // The window is destroyed first, while the scripted prompts are still installed and the temp
    // folder still exists.
    ~TEditor() { display.reset(); }
};

TEST(TaloEditor, StartsWithTheProgramPanelBelowThePreview) {
    TEditor editor;
    TFormDisplay& display = *editor.display;
    ASSERT_FALSE(display.TerminateRequested);
    ASSERT_NE(display.FormProgram, nullptr);
    EXPECT_EQ(display.ProgramPanel, display.FormProgram);
    // The program panel spans the full width, starting 5 pixels above the bottom of the preview.
    // For example, PreviewBottom 376 gives top 371 and height 767 − 371 = 396.
    const int top = display.PreviewBottom - 5;
    EXPECT_EQ(display.FormProgram->geometry(), QRect(0, top, 1024, 767 - top));
    ASSERT_NE(display.FormProgram->Timeline, nullptr);
    EXPECT_TRUE(display.FormProgram->TimerExchanging->isActive());
    EXPECT_NE(display.Player, nullptr);
    ASSERT_NE(display.FormResource, nullptr);
    // The resource panel fills the strip to the right of the preview: from x 401 it is 623 wide
    // and PreviewBottom high.
    EXPECT_EQ(display.FormResource->geometry(),
              QRect(display.PreviewRight, 0, 1024 - display.PreviewRight, display.PreviewBottom));
    EXPECT_TRUE(display.FormResource->TimerExchanging->isActive());
    // Turning editing off stops the resource panel's timer; it is switched back on right after the
    // check.
    display.EnableEditing(false);
    EXPECT_FALSE(display.FormResource->TimerExchanging->isActive());
    display.EnableEditing(true);
}

TEST(TaloEditor, BrowserFilesReachTheTimelineAndTheBinDeletesItems) {
    TEditor editor;
    TFormDisplay& display = *editor.display;
    ASSERT_NE(display.FormResource, nullptr);
    TTaloResourceImage& photos = *display.FormResource->Pane(TFormResource::pnPhoto);
    std::filesystem::create_directories(editor.folder / "photos");
    Picture(editor.folder, "photos/a.bmp", 400, 300, 0x2040C0);
    Picture(editor.folder, "photos/b.bmp", 300, 400, 0xC04020);
    photos.SetDirectory(editor.folder / "photos");
    photos.FinishPainting();
    ASSERT_EQ(photos.Entries.size(), 2u);
    std::string dragged;
    photos.StartDrag = [&](const std::string& payload) { dragged = payload; };
    // A plain click on the first cell, then a Control-click one cell width to the right, adds the
    // second file to the selection.
    photos.MouseDown(Qt::LeftButton, Qt::NoModifier, 10, 10);
    photos.MouseDown(Qt::LeftButton, Qt::ControlModifier, photos.CellWidth + 10, 10);
    // The selection is returned as paths, each followed by "\r\n", in cell order.
    EXPECT_EQ(photos.GetSelectedFiles(),
              editor.folder / "photos/a.bmp" + "\r\n" + editor.folder / "photos/b.bmp" + "\r\n");

    TTaloProgramImage& timeline = *display.FormProgram->Timeline;
    timeline.DragDrop(10, timeline.Tracks.Track1Top + 5, photos.GetSelectedFiles());
    ASSERT_EQ(timeline.Track1().size(), 2u);

    // An item dropped on the bin is gone at the panel's next tick, not inside its drag.
    auto* widget = dynamic_cast<QObject*>(timeline.Track1()[0]->View());
    ASSERT_NE(widget, nullptr);
    TTaloImage& bin = *display.FormResource->ImageRecycle;
    // The bin accepts the drop but removes nothing yet. The item leaves Track1 only when the
    // program panel's exchange timer fires, which is called directly below.
    EXPECT_TRUE(display.FormResource->Skin->RecycleDragDrop(bin, widget));
    EXPECT_EQ(timeline.Track1().size(), 2u);
    display.FormProgram->TimerExchangingTimer();
    EXPECT_EQ(timeline.Track1().size(), 1u);
}

// What a pane hands a drag when its first entry is pressed.
std::string FirstEntryPayload(TTaloResourceImage& pane, const std::string& folder) {
    pane.SetDirectory(folder);
    pane.FinishPainting();
    // An empty folder gives no payload, and the cell is not pressed.
    if (pane.Entries.empty()) return "";
    // Pressing the first cell selects only that entry.
    pane.MouseDown(Qt::LeftButton, Qt::NoModifier, 10, 10);
    return pane.GetSelectedFiles();
}

TEST(TaloEditor, MusicTransitionsAndDecorationsFromTheBrowserReachTheirTracks) {
    TEditor editor;
    TFormResource& panel = *editor.display->FormResource;
    TTaloProgramImage& timeline = *editor.display->FormProgram->Timeline;
    for (const char* folder : {"photos", "music", "transitions", "decorations"})
        std::filesystem::create_directories(editor.folder / folder);
    Picture(editor.folder, "photos/a.bmp", 400, 300, 0x2040C0);
    Picture(editor.folder, "photos/b.bmp", 400, 300, 0xC04020);
    fixtures::WriteToneWav(editor.folder / "music/tone.wav", 3000);
    timelinefixtures::WriteExchangePreset(editor.folder / "transitions/cut.Exc");
    timelinefixtures::WriteAnimatePreset(editor.folder / "decorations/snow.Ani", 7000);

    TTaloResourceImage& photos = *panel.Pane(TFormResource::pnPhoto);
    photos.SetDirectory(editor.folder / "photos");
    photos.FinishPainting();
    photos.MouseDown(Qt::LeftButton, Qt::NoModifier, 10, 10);
    photos.MouseDown(Qt::LeftButton, Qt::ControlModifier, photos.CellWidth + 10, 10);
    timeline.DragDrop(0, timeline.Tracks.Track1Top + 5, photos.GetSelectedFiles());
    ASSERT_EQ(timeline.Track1().size(), 2u);

    // A transition dropped on the first picture goes between it and the next.
    const std::string exchange =
        FirstEntryPayload(*panel.Pane(TFormResource::pnExchange), editor.folder / "transitions");
    ASSERT_EQ(exchange, editor.folder / "transitions/cut.Exc" + "\r\n");
    // Five pixels inside the first picture's box; DragOver must accept the payload there before
    // the drop.
    const int onFirst = timeline.Track1()[0]->BoxLeft + 5;
    ASSERT_TRUE(timeline.DragOver(onFirst, timeline.Tracks.Track1Top + 5, exchange));
    timeline.DragDrop(onFirst, timeline.Tracks.Track1Top + 5, exchange);
    // The transition sits at index 1, between the two pictures.
    ASSERT_EQ(timeline.Track1().size(), 3u);
    EXPECT_NE(dynamic_cast<TTaloIExchange*>(timeline.Track1()[1].get()), nullptr);

    const std::string music =
        FirstEntryPayload(*panel.Pane(TFormResource::pnMusic), editor.folder / "music");
    ASSERT_FALSE(music.empty());
    // A drop on the second track's band lands in Track(1), since track indices count from 0.
    timeline.DragDrop(10, timeline.Tracks.Track2Top + 5, music);
    ASSERT_EQ(timeline.Track(1).size(), 1u);
    EXPECT_EQ(timeline.Track(1)[0]->FileName, editor.folder / "music/tone.wav");

    const std::string decoration =
        FirstEntryPayload(*panel.Pane(TFormResource::pnAnimate), editor.folder / "decorations");
    ASSERT_FALSE(decoration.empty());
    timeline.DragDrop(10, timeline.Tracks.Track3Top - 5, decoration);
    ASSERT_EQ(timeline.Track(3).size(), 1u);
    EXPECT_EQ(timeline.Track(3)[0]->FileName, editor.folder / "decorations/snow.Ani");
}

TEST(TaloEditor, SavesOpensAndPlaysAProgramLaidOutOnTheTimeline) {
    TEditor editor;
    TFormDisplay& display = *editor.display;
    ASSERT_NE(display.FormProgram, nullptr);
    ASSERT_NE(display.Player, nullptr);
    TTaloProgramImage& timeline = *display.FormProgram->Timeline;
    const std::string a = Picture(editor.folder, "a.bmp", 400, 300, 0x2040C0);
    const std::string b = Picture(editor.folder, "b.bmp", 300, 400, 0xC04020);
    // Two paths joined by "\r\n" with no trailing separator still give two items.
    timeline.AddToTrack1(0, a + "\r\n" + b);
    ASSERT_EQ(timeline.Track1().size(), 2u);
    EXPECT_TRUE(display.FormProgram->ShowProgramStrip());

    const std::string project = editor.folder / "show.kv4";
    editor.dialogAnswers = {project};
    display.ImageSaveClick();
    ASSERT_TRUE(std::filesystem::exists(project));
    // Saving clears the modified flag that ShowProgramStrip reports.
    EXPECT_FALSE(display.FormProgram->ShowProgramStrip()) << "saved, so not modified";

    // New asks nothing for a saved program and empties the timeline.
    display.NNewProgramClick();
    EXPECT_TRUE(timeline.Track1().empty());
    // After New, the preview holds no frame.
    EXPECT_FALSE(display.PanelDisplay->HasFrame());

    // The opened program is shown at once, at its cursor.
    editor.dialogAnswers = {project};
    display.ImageOpenClick();
    EXPECT_TRUE(display.PanelDisplay->HasFrame());
    EXPECT_EQ(display.Led->ShownTime(), 0);
    ASSERT_EQ(timeline.Track1().size(), 2u);
    EXPECT_EQ(timeline.Track1()[0]->FileName, a);
    EXPECT_EQ(timeline.Track1()[1]->FileName, b);
    // The second picture starts where the first one ends, that is, one photo length in.
    EXPECT_EQ(timeline.Track1()[1]->StartTime, TTaloProgramImage::PhotoLength);
    EXPECT_FALSE(display.FormProgram->ShowProgramStrip());
    // The streamed text is built only when the expectation fails, and then Texts has at least one
    // entry, so front() is valid.
    EXPECT_TRUE(editor.prompts.Requests().empty()) << editor.prompts.Texts().front();

    // Play a few frames of the opened program; editing is off while it runs.
    display.ImagePlayClick();
    ASSERT_TRUE(display.Player->Running());
    // While a run lasts, the program panel is disabled and its exchange timer is stopped.
    EXPECT_FALSE(display.FormProgram->isEnabled());
    EXPECT_FALSE(display.FormProgram->TimerExchanging->isActive());
    int drawn = 0;
    // Counts the idle passes that report drawing something.
    for (int pass = 0; pass < 20; ++pass)
        drawn += display.IdleStep() ? 1 : 0;
    EXPECT_GT(drawn, 0);
    display.ImageStopClick();
    // The stop only requests the end of the run; FinishRun completes it, and afterwards editing is
    // on again.
    EXPECT_TRUE(display.FinishRun());
    EXPECT_TRUE(display.FormProgram->isEnabled());
    EXPECT_TRUE(display.FormProgram->TimerExchanging->isActive());
    EXPECT_EQ(timeline.Track1().size(), 2u);

    // A new program shows the empty background again, not the last frame played.
    EXPECT_TRUE(display.PanelDisplay->HasFrame());
    display.NNewProgramClick();
    EXPECT_TRUE(timeline.Track1().empty());
    EXPECT_FALSE(display.PanelDisplay->HasFrame());
}

// Video items read their clips through the media library while it lives.
struct TLibraryVideoReader {
    // Video items read their clips through the media library while this object lives. On
    // destruction the factory is reset to an empty one, so later tests build items without a
    // reader.
    TLibraryVideoReader() { InstallItemVideoReader(); }
    ~TLibraryVideoReader() { SetItemVideoFactory({}); }
};

// Packs blue into bits 16–23, green into 8–15 and red into 0–7, the same layout as the colours the
// tests compare against. For example, qRgb(255, 0, 0) becomes 0x0000FF.
uint32_t PixelOf(const QImage& image, int x, int y) {
    const QRgb c = image.pixel(x, y);
    return uint32_t(qBlue(c)) << 16 | uint32_t(qGreen(c)) << 8 | uint32_t(qRed(c));
}

// The integer midpoint of the box. For example, Left 10 and Right 21 give x = 15.
uint32_t CentreOf(const talo::TBitmap& bitmap, const ZonFiles::TRect& box) {
    return bitmap.Pixel((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2);
}

TEST(TaloEditor, AVideoClipShowsItsFramesOnTheTimelineAndInThePreview) {
    using testpictures::Blue, testpictures::Near, testpictures::Red;
    TEditor editor;
    TFormDisplay& display = *editor.display;
    ASSERT_NE(display.FormProgram, nullptr);
    TLibraryVideoReader reader;
    // 2 s: red for the first second, blue for the second; the points are the clip's ends.
    const std::string clip = editor.folder / "clip.mpg";
    // The writer returns an empty string on success. 50 frames at 25 per second make the 2 s clip.
    ASSERT_EQ(fixtures::WriteTwoColourClip(clip, {.Width = 64, .Height = 48, .Frames = 50}, 25),
              "");
    TTaloProgramImage& timeline = *display.FormProgram->Timeline;
    timeline.AddToTrack1(0, clip + "\r\n");
    ASSERT_EQ(timeline.Track1().size(), 1u);
    auto* item = dynamic_cast<TTaloIPhoto*>(timeline.Track1()[0].get());
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->Kind, TTaloIPhoto::kindVideo);
    // Out points are in milliseconds, so a value past 1000 falls in the blue second.
    ASSERT_GT(item->OutPoint, 1000); // in the blue half

    // The in box shows red, the out box blue.
    ASSERT_FALSE(item->Bitmap.Empty());
    ASSERT_GT(item->FirstFrameRect.Width(), 0);
    // Near allows each channel to differ by up to 40, which absorbs the error of lossy coding.
    EXPECT_TRUE(Near(CentreOf(item->Bitmap, item->FirstFrameRect), Red, 40));
    EXPECT_TRUE(Near(CentreOf(item->Bitmap, item->LastFrameRect), Blue, 40));

    // Selected, the preview shows the in-point frame.
    timeline.SetSelected(item);
    ASSERT_NE(PreviewImage, nullptr);
    EXPECT_FALSE(PreviewImage->isHidden());
    const QImage& shown = PreviewImage->Picture();
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(Near(PixelOf(shown, shown.width() / 2, shown.height() / 2), Red, 40));
    // Clears the selection so the preview is released before the editor is torn down.
    timeline.SetSelected(nullptr);
}

TEST(TaloEditor, AClipThatDoesNotDecodeKeepsItsBoxesBlack) {
    TEditor editor;
    TFormDisplay& display = *editor.display;
    ASSERT_NE(display.FormProgram, nullptr);
    const std::string clip = editor.folder / "broken.mpg";
    // 4000 bytes of 'x' that no decoder accepts as video.
    std::ofstream(clip, std::ios::binary) << std::string(4000, 'x');
    TLibraryVideoReader reader;
    TTaloProgramImage& timeline = *display.FormProgram->Timeline;
    timeline.AddToTrack1(0, clip + "\r\n");
    // The loop also passes if the broken clip adds no item at all; only the items that were made
    // are checked.
    for (const auto& item : timeline.Track1()) {
        auto* photo = dynamic_cast<TTaloIPhoto*>(item.get());
        ASSERT_NE(photo, nullptr);
        // Only frames that exist are checked; a frame that was allocated but never decoded must
        // read black, 0, at its corner.
        for (const talo::TBitmap* frame : {&photo->Picture, &photo->LastFrame})
            if (!frame->Empty()) {
                EXPECT_EQ(frame->Pixel(0, 0), 0u);
            }
    }
}

TEST(TaloEditor, BatchMakesTwoProjectsIntoTwoMovies) {
    TEditor editor;
    // The recorder writes the encoder settings into the settings store.
    const testsupport::TScopedRegistry registry(editor.folder / "registry.json");
    TFormDisplay& display = *editor.display;
    ASSERT_NE(display.FormProgram, nullptr);
    ASSERT_NE(display.Player, nullptr);
    TTaloProgramImage& timeline = *display.FormProgram->Timeline;
    TaloPublic::SaveDir = editor.folder / "out";
    std::filesystem::create_directories(TaloPublic::SaveDir);

    // Two one-second programs of one picture each.
    const struct {
        const char* name;
        uint32_t colour;
    } programs[] = {{"red", 0x2020D0}, {"blue", 0xD02020}};
    std::vector<std::string> projects;
    for (const auto& p : programs) {
        // Each project is cleared first, so it holds exactly one picture.
        display.FormProgram->ClearProgram();
        timeline.AddToTrack1(
            0, Picture(editor.folder, std::string(p.name) + ".bmp", 352, 288, p.colour) + "\r\n");
        // The range ends at 1000 ms, so each movie lasts one second.
        timeline.Arm->SetRangeEnd(1000);
        projects.push_back(editor.folder / (std::string(p.name) + ".kv4"));
        ASSERT_TRUE(display.FormProgram->SaveProject(projects.back()));
    }

    display.ImageBatClick();
    TFormBatFiles* batch = display.FormBatFiles;
    ASSERT_NE(batch, nullptr);
    for (const std::string& project : projects)
        batch->AddJob(project);
    batch->BitBtnOkClick();
    // Pumps idle passes until neither the batch nor the player is running. The 2000-pass cap keeps
    // a stuck run from hanging the test.
    for (int pass = 0; pass < 2000 && (batch->Running || display.Player->Running()); ++pass)
        display.IdleStep();
    EXPECT_FALSE(batch->Running);
    EXPECT_FALSE(batch->Busy);

    const std::vector<std::string> log = batch->LogLines();
    ASSERT_EQ(log.size(), 7u);
    for (const auto& p : programs) {
        const std::string movie = TaloPublic::SaveDir + "/" + p.name + ".mpg";
        // Counts the log lines that report this movie as made. The size check skips a line that is
        // nothing but the path.
        const auto made = std::count_if(log.begin(), log.end(), [&](const std::string& line) {
            return line.size() > movie.size() &&
                   line.find(" " + movie + "制作成功") != std::string::npos;
        });
        EXPECT_EQ(made, 1) << movie;
        const fixtures::TMovieProbe probe = fixtures::ProbeMovie(movie);
        EXPECT_EQ(probe.Error, "") << movie;
        EXPECT_EQ(probe.Width, 352);
        // One second at 25 pictures per second needs at least 25 pictures.
        EXPECT_GE(probe.Pictures.size(), 25u) << movie;
    }
    // The batch log file is written in the test folder.
    EXPECT_TRUE(std::filesystem::exists(editor.folder / "kvMTVLog10.txt"));
    EXPECT_TRUE(editor.prompts.Requests().empty()) << editor.prompts.Texts().front();
}

// A project whose clip (its sound kept) and music were moved away after it was saved is made
// into a movie of what is left, and the result names both files: in the message of the record
// button and in the batch log.
TEST(TaloEditor, AMovieMadeWithoutItsClipAndMusicNamesThem) {
    TEditor editor;
    const testsupport::TScopedRegistry registry(editor.folder / "registry.json");
    TFormDisplay& display = *editor.display;
    ASSERT_NE(display.FormProgram, nullptr);
    TLibraryVideoReader reader;
    TTaloProgramImage& timeline = *display.FormProgram->Timeline;
    const std::string media = editor.folder / "media";
    std::filesystem::create_directories(media);
    const std::string clip = media + "/clip.mpg", song = media + "/song.wav";
    // 25 frames at 12 per second, about 2.08 s.
    ASSERT_EQ(fixtures::WriteTwoColourClip(clip, {.Width = 64, .Height = 48, .Frames = 25}, 12),
              "");
    fixtures::WriteToneWav(song, 2000);
    timeline.AddToTrack1(0, clip + "\r\n" + Picture(editor.folder, "a.bmp", 352, 288, 0x2040C0));
    ASSERT_EQ(timeline.Track1().size(), 2u);
    auto* video = dynamic_cast<TTaloIPhoto*>(timeline.Track1()[0].get());
    ASSERT_NE(video, nullptr);
    ASSERT_EQ(video->Kind, TTaloIPhoto::kindVideo);
    // Keeps the clip's own sound, so the made movie also expects the clip's audio, and the music
    // is placed after it.
    video->KeepAudio = 1;
    timeline.DragDrop(10, timeline.Tracks.Track2Top + 5, song + "\r\n");
    ASSERT_EQ(timeline.Track(1).size(), 1u);
    ASSERT_GT(timeline.Track(1)[0]->StartTime, 0) << "the music starts after the clip";
    // The range ends at 1.5 s, covering the clip and the start of the picture.
    timeline.Arm->SetRangeEnd(1500);
    const std::string project = editor.folder / "show.kv4";
    ASSERT_TRUE(display.FormProgram->SaveProject(project));
    // Moving the folder takes both the clip and the song away after the save.
    std::filesystem::rename(media, editor.folder / "moved");
    editor.dialogAnswers = {project};
    // The saved program is unmodified, so New asks nothing and opens no dialog; the one queued
    // answer is left for Open.
    display.NNewProgramClick();
    display.ImageOpenClick();
    // Both items still load even though the clip's file is gone.
    ASSERT_EQ(timeline.Track1().size(), 2u);
    const std::string clipMissing = clip + " 文件不存在", songMissing = song + " 文件不存在";

    const std::string movie = editor.folder / "movie.mpg";
    editor.dialogAnswers = {movie};
    display.ImageRecordClick();
    for (int pass = 0; pass < 2000 && display.Player->Running(); ++pass)
        display.IdleStep();
    ASSERT_FALSE(display.Player->Running());
    // One more pass after the run ends shows the run's message.
    display.IdleStep();
    // The message gives the made movie first, then each missing file on its own line, joined by
    // "\r\n".
    EXPECT_EQ(editor.prompts.Texts(),
              std::vector<std::string>{TaloRunText::MovieMade + movie + "\r\n" + clipMissing +
                                       "\r\n" + songMissing});
    EXPECT_EQ(fixtures::ProbeMovie(movie).Error, "");

    TaloPublic::SaveDir = editor.folder / "out";
    std::filesystem::create_directories(TaloPublic::SaveDir);
    display.ImageBatClick();
    TFormBatFiles* batch = display.FormBatFiles;
    ASSERT_NE(batch, nullptr);
    batch->AddJob(project);
    batch->BitBtnOkClick();
    for (int pass = 0; pass < 2000 && (batch->Running || display.Player->Running()); ++pass)
        display.IdleStep();
    EXPECT_FALSE(batch->Running);
    // After the time, the outcome and what the movie lacks, on one line of the log file.
    std::ifstream logFile(editor.folder / "kvMTVLog10.txt", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(logFile)), {});
    // In the log file the missing files follow the outcome on the same line, separated by spaces,
    // and the line ends with "\r\n".
    EXPECT_NE(log.find(" " + TaloPublic::SaveDir + "/show.mpg制作成功 " + clipMissing + " " +
                       songMissing + "\r\n"),
              std::string::npos)
        << log;
}

// The names in `folder`, sorted.
std::vector<std::string> FilesIn(const std::string& folder) {
    // Only the file names are kept, sorted, so the comparison does not depend on directory order.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The record button with a movie that cannot be made: the message names the file, the editor
// is ready again, and no file is left behind.
TEST(TaloEditor, AMovieThatCannotBeMadeIsSaidSo) {
    TEditor editor;
    const testsupport::TScopedRegistry registry(editor.folder / "registry.json");
    TFormDisplay& display = *editor.display;
    ASSERT_NE(display.FormProgram, nullptr);
    TTaloProgramImage& timeline = *display.FormProgram->Timeline;
    timeline.AddToTrack1(0, Picture(editor.folder, "a.bmp", 352, 288, 0x2040C0) + "\r\n");
    timeline.Arm->SetRangeEnd(1000);
    const std::string out = editor.folder / "out";
    std::filesystem::create_directories(out);
    // "plain" is a file, so no path under it can be created as a folder.
    std::ofstream(out + "/plain") << "a file, not a folder";
    // With no compressor named, the user is asked for the sound's and the picture's.
    TaloPublic::AviACompName = TaloPublic::AviVCompName = "";
    // The scripted chooser answers the compressor lists in order; std::nullopt stands for
    // declining a list. It stays installed until the reset at the end of the test.
    TaloHelp::TScriptedHelpUi chooser;
    TaloHelpUseUi(&chooser);

    // A file name of 252 + 4 = 256 characters, one past the 255-byte name limit of common
    // filesystems.
    const std::string tooLong = out + "/" + std::string(252, 'n') + ".mpg";
    // choices gives the answers to the compressor lists, in order: "PCM" then nullopt picks a
    // sound compressor and declines the picture one. An empty list means no list is offered,
    // because the file cannot be created first.
    const struct {
        std::string movie, message;
        std::vector<std::optional<std::string>> choices;
    } cases[] = {
        {out + "/missing/movie.mpg", "不能创建文件：" + out + "/missing/movie.mpg", {}},
        {out + "/plain/movie.avi", "不能创建文件：" + out + "/plain/movie.avi", {}},
        {tooLong, "不能创建文件：" + tooLong, {}},
        {out + "/a.avi", out + "/a.avi制作失败", {std::nullopt}},
        {out + "/b.avi", out + "/b.avi制作失败", {"PCM", std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.movie);
        for (const auto& choice : c.choices)
            chooser.Answer(choice);
        // The count is taken before the click, so only the lists offered in this case are counted.
        const size_t choicesBefore = chooser.ChoiceLists().size();
        // Prompts are reset per case, so each case expects exactly its own single message.
        editor.prompts = {};
        editor.dialogAnswers = {c.movie};
        display.ImageRecordClick();
        // A failed record never leaves a run going.
        EXPECT_FALSE(display.Player->Running());
        // A few idle passes so the message can appear if it is shown after the click rather than
        // during it.
        for (int pass = 0; pass < 3; ++pass)
            display.IdleStep();
        EXPECT_EQ(editor.prompts.Texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(chooser.ChoiceLists().size() - choicesBefore, c.choices.size());
        EXPECT_TRUE(display.ImageRecord->isEnabled());
        EXPECT_TRUE(display.FormProgram->isEnabled());
        // A failed attempt leaves no partial file behind; only "plain" remains.
        EXPECT_EQ(FilesIn(out), std::vector<std::string>{"plain"});
    }
    TaloHelpUseUi(nullptr);
}

// A frame height the settings offer that is not a multiple of 4: the compressors that code 4 × 4
// blocks make no movie and say why, in the message and, with the batch dialog open, in its log;
// the others make the movie.
TEST(TaloEditor, ACompressorThatCannotCodeTheFrameSizeIsNamed) {
    // 262 is 4 × 65 + 2, so it is not a multiple of 4, while 352 is.
    TEditor editor(262);
    const testsupport::TScopedRegistry registry(editor.folder / "registry.json");
    TFormDisplay& display = *editor.display;
    ASSERT_NE(display.FormProgram, nullptr);
    TTaloProgramImage& timeline = *display.FormProgram->Timeline;
    timeline.AddToTrack1(0, Picture(editor.folder, "a.bmp", 352, 262, 0x2040C0) + "\r\n");
    // A 400 ms range keeps each made movie short.
    timeline.Arm->SetRangeEnd(400);
    const std::string out = editor.folder / "out";
    std::filesystem::create_directories(out);
    // A named sound compressor means the chooser is never asked for one.
    TaloPublic::AviACompName = "PCM";
    const std::string needs = "要求画面的宽和高都是4的倍数，不能制作352×262的电影";

    const struct {
        const char* compressor;
        const char* movie;
        bool made;
    } cases[] = {
        {"Cinepak Codec", "cinepak.avi", false},
        {"Microsoft Video 1", "video1.avi", false},
        {"microsoft video 1", "lower.avi", false},
        {"DivX Codec 4.0", "divx.avi", true},
    };
    // The lower-case name is refused too, so the compressor's name is matched without regard to
    // case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.compressor);
        TaloPublic::AviVCompName = c.compressor;
        const std::string movie = out + "/" + c.movie;
        editor.prompts = {};
        editor.dialogAnswers = {movie};
        display.ImageRecordClick();
        for (int pass = 0; pass < 2000 && display.Player->Running(); ++pass)
            display.IdleStep();
        // The extra passes let the run's message be shown once the run has ended.
        for (int pass = 0; pass < 3; ++pass)
            display.IdleStep();
        ASSERT_EQ(editor.prompts.Texts().size(), 1u);
        const std::string said = editor.prompts.Texts()[0];
        if (c.made) {
            EXPECT_EQ(said.find(needs), std::string::npos) << said;
            EXPECT_TRUE(std::filesystem::exists(movie));
        } else {
            // The message gives the compressor and the reason, then "\r\n", then the movie with
            // its failure.
            EXPECT_EQ(said, "视频压缩器" + std::string(c.compressor) + needs + "\r\n" + movie +
                                "制作失败");
            EXPECT_FALSE(std::filesystem::exists(movie));
        }
    }
    // Only the movie whose compressor could code the frame size was written.
    EXPECT_EQ(FilesIn(out), std::vector<std::string>{"divx.avi"});

    // With the batch dialog open the failure is logged there, with its reason.
    editor.prompts.Answer(talo::TPromptAnswer::No); // the program is not saved first
    // Opening the batch dialog asks about the unsaved program first; the answer queued just above
    // is No.
    display.ImageBatClick();
    ASSERT_NE(display.FormBatFiles, nullptr);
    TaloPublic::AviVCompName = "Cinepak Codec";
    editor.dialogAnswers = {out + "/batch.avi"};
    display.ImageRecordClick();
    // The log is read right after the click, without idle passes, so the failure is expected to be
    // logged during the click itself.
    const std::vector<std::string> lines = display.FormBatFiles->LogLines();
    const std::string logged = out + "/batch.avi制作失败 视频压缩器Cinepak Codec" + needs;
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [&](const std::string& line) {
                               // The check is an ends-with test: the logged text must close the
                               // line, whatever comes before it.
                               return line.size() >= logged.size() &&
                                      line.compare(line.size() - logged.size(), logged.size(),
                                                   logged) == 0;
                           }),
              lines.end());
}

} // namespace
