// The batch chain of the main window with the batch dialog: each job's project is loaded
// without questions and made, and every job ends with one outcome line in the log.
#include "DisplayFixture.h"
#include "TaloBatFiles.h"
#include "TestPictures.h"

#include <QLocale>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using displayfakes::DisplayFixture;

// A fixed moment returned by the dialog's clock, so every timestamp in the log is predictable.
const QDateTime FixedNow(QDate(2026, 12, 14), QTime(9, 5, 0));

// Runs batches against the fakes, with the projects written into a temporary folder and the movies
// named in its out subfolder.
struct BatchChain : DisplayFixture {
    testpictures::TTempFolder folder;
    TFormBatFiles* batch = nullptr;

    void StartBatchDialog() {
        Start();
        // An unmodified program panel lets ImageBatClick open the dialog without asking about
        // unsaved changes.
        display->ProgramPanel = &program;
        program.modified = false;
        // Outputs are named in this folder, which Output() mirrors.
        TaloPublic::SaveDir = folder / "out";
        display->ImageBatClick();
        batch = display->FormBatFiles;
        ASSERT_NE(batch, nullptr);
        batch->Now = [] { return FixedNow; };
        // Each run then reaches its range end, and so succeeds, on its third tick.
        player->runLength = 3;
    }
    std::string Project(const std::string& name) {
        const std::string path = folder / name;
        // The content only makes the file exist; the fake program panel never reads it.
        std::ofstream(path) << "kv4";
        return path;
    }
    std::string Output(const std::string& name) const { return folder / ("out/" + name); }
    // The short-format time and a space that open every log line; the first line also has the
    // short date in front.
    static std::string Time() {
        return QLocale().toString(FixedNow.time(), QLocale::ShortFormat).toStdString() + " ";
    }
    // Idle passes until no run is open, checking the log file after each.
    void RunToTheEnd() {
        // The limit of 200 passes keeps a run that never ends from hanging the test. Comparing the
        // file after each pass shows that the log on disk keeps up with the lines in memory,
        // joined with CRLF as Joined does.
        for (int pass = 0; pass < 200 && player->running; ++pass) {
            display->PlayerStep();
            EXPECT_EQ(FileText(batch->LogFile), Joined(batch->LogLines()));
        }
        EXPECT_FALSE(player->running);
    }
    static std::string FileText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static std::string Joined(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\r\n";
        return text;
    }
};

TEST_F(BatchChain, FiveJobsEachEndWithOneOutcomeLine) {
    StartBatchDialog();
    const std::string made = Project("made.kv4"), missing = Project("missing.kv4"),
                      damaged = Project("damaged.kv4"), refused = Project("refused.kv4"),
                      error = Project("error.kv4");
    for (const std::string& p : {made, missing, damaged, refused, error})
        batch->AddJob(p);
    std::filesystem::remove(missing);
    program.damaged = {damaged};
    player->refused = {Output("refused.mpg")};
    // The refused output fails to start; the error output starts and then ends with the failure
    // text.
    player->failing = {{Output("error.mpg"), "写文件失败\r\n"}};
    TaloPublic::ShowMpegPages = true;

    batch->BitBtnOkClick();
    EXPECT_FALSE(TaloPublic::ShowMpegPages) << "the settings pages are offered once";
    EXPECT_TRUE(batch->Busy);
    EXPECT_EQ(batch->ListBoxBatFiles->currentRow(), 0);
    // While the chain runs, OK is disabled and the list selects the current job; row 4, checked
    // below, is the last job.
    EXPECT_FALSE(batch->BitBtnOk->isEnabled());
    // When the first job ends the chain skips three jobs and makes the last one.
    RunToTheEnd();
    EXPECT_EQ(batch->ListBoxBatFiles->currentRow(), 4);

    const std::string t = Time();
    const std::string date =
        QLocale().toString(FixedNow.date(), QLocale::ShortFormat).toStdString() + " ";
    // The missing and unreadable projects each get a single line. A refused start still logs a
    // start line before its failure line.
    const std::vector<std::string> expected = {
        date + t + "5个文件开始批量制作",
        t + Output("made.mpg") + "开始制作",
        t + Output("made.mpg") + "制作成功",
        t + missing + " 文件不存在",
        t + Output("damaged.mpg") + "制作失败 不能读取项目文件：" + damaged,
        t + Output("refused.mpg") + "开始制作",
        t + Output("refused.mpg") + "制作失败 写文件失败",
        t + Output("error.mpg") + "开始制作",
        t + Output("error.mpg") + "制作失败 写文件失败",
        t + "全部文件制作完毕",
        t + "Kavo2002工作报告",
    };
    EXPECT_EQ(batch->LogLines(), expected);
    EXPECT_EQ(batch->LogFile, folder / "kvMTVLog10.txt");
    EXPECT_EQ(FileText(batch->LogFile), Joined(expected));
    EXPECT_FALSE(batch->Busy);
    EXPECT_FALSE(batch->Running);
    EXPECT_TRUE(batch->BitBtnOk->isEnabled());
    EXPECT_FALSE(batch->isHidden());
    // Projects were loaded without questions; the missing one was not loaded at all.
    EXPECT_EQ(std::count(program.calls.begin(), program.calls.end(), "load " + made), 1);
    EXPECT_EQ(std::count(program.calls.begin(), program.calls.end(), "load " + missing), 0);
    // refused.mpg is absent because the fake records an output only when its start succeeds.
    EXPECT_EQ(player->startedOutputs,
              (std::vector<std::string>{Output("made.mpg"), Output("error.mpg")}));
    // No message box stopped the batch.
    EXPECT_TRUE(prompts.Requests().empty()) << prompts.Texts().front();
    // Once the chain has ended, a further step reports nothing to do and raises no message box.
    EXPECT_FALSE(display->PlayerStep());
    EXPECT_TRUE(prompts.Requests().empty());
    EXPECT_TRUE(display->ImageRecord->isEnabled());
}

TEST_F(BatchChain, StopDuringAJobCancelsItAndEndsTheChain) {
    StartBatchDialog();
    batch->AddJob(Project("a.kv4"));
    batch->AddJob(Project("b.kv4"));
    // With no range end, only the stop can end the run.
    player->runLength = -1; // runs until stopped
    batch->BitBtnOkClick();
    ASSERT_TRUE(player->running);
    display->PlayerStep();
    // The run will end on the second tick after the stop request.
    player->ticksToEnd = 2;
    display->ImageStopClick();
    // Stopping hides the dialog and clears both flags at once, although the player keeps running
    // until RunToTheEnd drains it.
    EXPECT_TRUE(batch->isHidden());
    EXPECT_FALSE(batch->Busy);
    EXPECT_FALSE(batch->Running);
    RunToTheEnd();
    EXPECT_EQ(player->starts, 1) << "the second job is not started";
    const std::vector<std::string> lines = batch->LogLines();
    // The header, the start line of a.mpg and its cancel line.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.back(), Time() + Output("a.mpg") + "用户取消");
    // Opened again and used for a single movie, the old batch does not come back.
    display->ImageBatClick();
    dialogAnswers = {folder / "single.mpg"};
    player->runLength = 2;
    display->ImageRecordClick();
    RunToTheEnd();
    EXPECT_EQ(player->starts, 2);
    // The single movie's run leaves the three batch lines untouched.
    EXPECT_EQ(batch->LogLines().size(), 3u);
}

TEST_F(BatchChain, ABusyPlayerStopsTheChain) {
    StartBatchDialog();
    batch->AddJob(Project("a.kv4"));
    batch->AddJob(Project("b.kv4"));
    // The chain stops at the first job. It logs one busy line and then the two closing lines, and
    // nothing is started.
    player->busy = true;
    batch->BitBtnOkClick();
    EXPECT_EQ(player->starts, 0);
    EXPECT_FALSE(batch->Running);
    EXPECT_FALSE(batch->Busy);
    const std::vector<std::string> lines = batch->LogLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
              (std::vector<std::string>{Time() + "系统正忙", Time() + "全部文件制作完毕",
                                        Time() + "Kavo2002工作报告"}));
    EXPECT_EQ(FileText(batch->LogFile), Joined(lines));
}

// A movie made by hand that cannot start while the dialog is open is reported in the log,
// not in a message box; with the dialog hidden the log is left alone.
TEST_F(BatchChain, AManualRecordThatFailsWhileTheDialogIsOpenIsLogged) {
    StartBatchDialog();
    batch->AddJob(Project("a.kv4"));
    batch->BitBtnOkClick();
    RunToTheEnd();
    const size_t before = batch->LogLines().size();
    const std::string single = folder / "single.mpg";
    player->refused = {single};
    dialogAnswers = {single};
    display->ImageRecordClick();
    EXPECT_FALSE(player->running);
    const std::vector<std::string> lines = batch->LogLines();
    // The failed start adds its failure line and the two lines that close a batch.
    ASSERT_EQ(lines.size(), before + 3);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + long(before), lines.end()),
              (std::vector<std::string>{Time() + single + "制作失败 写文件失败",
                                        Time() + "全部文件制作完毕", Time() + "Kavo2002工作报告"}));
    EXPECT_EQ(FileText(batch->LogFile), Joined(lines));
    EXPECT_FALSE(display->PlayerStep());
    EXPECT_TRUE(prompts.Requests().empty()) << prompts.Texts().front();

    // With the dialog closed the failure is shown once instead.
    batch->hide();
    dialogAnswers = {single};
    display->ImageRecordClick();
    EXPECT_EQ(batch->LogLines(), lines);
    EXPECT_FALSE(display->PlayerStep());
    EXPECT_FALSE(display->PlayerStep());
    EXPECT_EQ(prompts.Texts(), std::vector<std::string>{"写文件失败\r\n" + single + "制作失败"});
}

TEST_F(BatchChain, AMovieThatLacksSomethingIsLoggedWithWhatItLacks) {
    StartBatchDialog();
    const std::string whole = Project("whole.kv4"), lacking = Project("lacking.kv4");
    batch->AddJob(whole);
    batch->AddJob(lacking);
    // The run's result as the player gives it: the made line, then what the movie lacks.
    const std::string photo = folder / "gone.jpg";
    // The result's CRLF-separated lines after the first are expected in the log joined by single
    // spaces after the success word.
    player->lacking = {{Output("lacking.mpg"),
                        "\r\n" + photo + " 文件不存在\r\n不能读取图象文件：/p/damaged.jpg\r\n" +
                            "无法读取的视频已跳过：1"}};
    batch->BitBtnOkClick();
    RunToTheEnd();
    const std::vector<std::string> lines = batch->LogLines();
    // The header, two lines for each job and the two closing lines.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[2], Time() + Output("whole.mpg") + "制作成功");
    EXPECT_EQ(lines[4], Time() + Output("lacking.mpg") + "制作成功 " + photo +
                            " 文件不存在 不能读取图象文件：/p/damaged.jpg 无法读取的视频已跳过：1");
    EXPECT_TRUE(prompts.Requests().empty());
}

TEST_F(BatchChain, CancelLetsTheJobFinishAndStopsAfterIt) {
    StartBatchDialog();
    batch->AddJob(Project("a.kv4"));
    batch->AddJob(Project("b.kv4"));
    batch->BitBtnOkClick();
    // Cancel hides the dialog at once but lets the running job finish, and the next job is never
    // started.
    batch->BitBtnCancelClick();
    EXPECT_TRUE(batch->isHidden());
    RunToTheEnd();
    EXPECT_EQ(player->starts, 1);
    const std::vector<std::string> lines = batch->LogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.back(), Time() + Output("a.mpg") + "制作成功");
}

TEST_F(BatchChain, TheDialogIsMadeOnceBesideThePreview) {
    StartBatchDialog();
    EXPECT_EQ(batch->parentWidget(), display.get());
    // With the 1024 screen width set in InitPublic, this is x 411, width 593 and height 348.
    EXPECT_EQ(batch->geometry(), QRect(411, 8, 1024 - 401 - 30, 376 - 8 - 20));
    EXPECT_FALSE(batch->isHidden());
    batch->hide();
    display->ImageBatClick();
    // Reopening shows the same dialog object rather than a new one.
    EXPECT_EQ(display->FormBatFiles, batch);
    EXPECT_FALSE(batch->isHidden());
    // Cancelling the question about the unsaved program opens nothing.
    batch->hide();
    // ShowProgramStrip now reports changes, and the scripted Cancel answers the form's question,
    // so the dialog stays hidden.
    program.modified = true;
    prompts.Answer(talo::TPromptAnswer::Cancel);
    display->ImageBatClick();
    EXPECT_TRUE(batch->isHidden());
}

} // namespace
