/*
 * Drives the extraction tool's form against the fake player: jobs are added from the file list or
 * directly, and their targets follow the output folder. A run is advanced by calling Timer1Timer
 * by hand, so each tick is one step the test can stop between. The fixture installs the fake
 * before making the form, and drops the form before uninstalling it. The last test uninstalls the
 * fake and converts real clips with the media library.
 */
#include "TaloExcFiles.h"

#include "FakeFiler.h"
#include "MediaFixtures.h"
#include "Prompt.h"
#include "TestApp.h"
#include "TestPictures.h"
#include "TestWait.h"
#include "ToneFixtures.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using fakefiler::TScript;

namespace {

// Members are built in order: the app before the form, and the scripted prompts before the scope
// that routes the form's questions to them.
struct ExcFiles : ::testing::Test {
    testapp::TWithApp app;
    testpictures::TTempFolder folder;
    talo::TScriptedPrompts prompts;
    talo::TScopedPrompts scoped{prompts};
    std::unique_ptr<TFormExcFiles> form;

    void SetUp() override {
        fakefiler::Install();
        form = std::make_unique<TFormExcFiles>();
        fs::create_directories(folder / "out");
        // The output folder already exists, so jobs added without further setup target folder/out
        // and nothing asks to create it.
        form->EditOutDir->setText(QString::fromStdString(folder / "out"));
    }
    void TearDown() override {
        form.reset();
        fakefiler::Uninstall();
    }
    // Each source gets a one-byte file so the file list shows it, and a script under its full
    // path, because SetFiler looks scripts up by the exact string the form passes.
    std::string Source(const std::string& name, const TScript& script = {}) {
        const std::string path = folder / name;
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << "x";
        fakefiler::State().Scripts[path] = script;
        return path;
    }
    // Polls the run as its timer would, until it ends.
    void RunToEnd() {
        // The cap of 10000 ticks turns a run that never ends into a failed expectation instead of
        // a hang.
        for (int i = 0; i < 10000 && form->Running(); ++i)
            form->Timer1Timer();
    }
    // The log's texts without their date and time.
    std::vector<std::string> LogTexts() const {
        std::vector<std::string> texts;
        for (const std::string& line : form->LogLines()) {
            // The date and time come first, as the system's short format writes them.
            const QString format = QLocale::system().dateTimeFormat(QLocale::ShortFormat);
            const QStringList words = QString::fromStdString(line).split(' ');
            // The stamp takes as many words as the format has spaces plus one, e.g. "dd/MM/yyyy
            // HH:mm" has one space, so two words. The check below catches a stamp that does not
            // parse.
            const int stamp = int(format.count(' ')) + 1;
            EXPECT_TRUE(QLocale::system()
                            .toDateTime(words.mid(0, stamp).join(' '), QLocale::ShortFormat)
                            .isValid())
                << line;
            texts.push_back(words.mid(stamp).join(' ').toStdString());
        }
        return texts;
    }
    void TypeInOutDir(const QString& text) {
        for (const QChar c : text) {
            // Sending key presses, unlike setText, is what the form sees as typing and marks in
            // OutDirTyped.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(form->EditOutDir, &press);
        }
    }
};

} // namespace

// Two discs hold the same "AVSEQ01.DAT": each job writes a file of its own, whether added into
// a folder where the name is taken or moved into one.
TEST_F(ExcFiles, SameNamedSourcesNeverShareATarget) {
    const std::string out = folder / "out", other = folder / "other";
    auto add = [&](const std::string& disc, const std::string& outDir) {
        Source(disc + "/AVSEQ01.DAT");
        // With no current job, setting the output folder below cannot retarget an existing job.
        form->ListBoxBatFiles->setCurrentRow(-1);
        form->SetDirectory(folder / (disc + "/"));
        form->EditOutDir->setText(QString::fromStdString(outDir));
        const auto found = form->FileListBox1->findItems("AVSEQ01.DAT", Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        form->FileListBox1->clearSelection();
        found[0]->setSelected(true);
        form->FileListBox1DblClick();
    };
    auto targets = [&] {
        std::vector<std::string> all;
        for (const auto& job : form->Jobs())
            all.push_back(job.Target);
        return all;
    };
    for (const char* disc : {"disc1", "disc2", "disc3"})
        add(disc, out);
    // The suffix counts on past names already taken by earlier jobs: the third disc gets "(3)",
    // not a second "(2)".
    EXPECT_EQ(targets(),
              (std::vector<std::string>{out + "/AVSEQ01.DAT.mp3", out + "/AVSEQ01.DAT(2).mp3",
                                        out + "/AVSEQ01.DAT(3).mp3"}));

    // Here no name clashes, since disc2 goes to another folder; moving that job into out then
    // clashes with job 0 and it becomes "(2)".
    form->ListBoxBatFiles->clear();
    add("disc1", out);
    add("disc2", other);
    EXPECT_EQ(targets(),
              (std::vector<std::string>{out + "/AVSEQ01.DAT.mp3", other + "/AVSEQ01.DAT.mp3"}));
    form->ListBoxBatFiles->setCurrentRow(1);
    form->EditOutDir->setText(QString::fromStdString(out));
    EXPECT_EQ(targets(),
              (std::vector<std::string>{out + "/AVSEQ01.DAT.mp3", out + "/AVSEQ01.DAT(2).mp3"}));
}

TEST_F(ExcFiles, JobsComeFromTheFileListIntoTheOutputFolder) {
    const std::string out = folder / "out";
    // Each case lists the names added, the output folder, the job lines expected, and only the
    // prompts the case itself causes.
    const struct {
        std::vector<std::string> added;
        std::string outDir;
        std::vector<std::string> lines;
        std::vector<std::string> messages;
        const char* what;
    } cases[] = {
        {{"AVSEQ01.DAT"},
         out,
         {folder / "AVSEQ01.DAT -> " + out + "/AVSEQ01.DAT.mp3"},
         {},
         "the target keeps the source's name"},
        {{"a -> b.mpg"},
         out,
         {folder / "a -> b.mpg -> " + out + "/a -> b.mpg.mp3"},
         {},
         "a name holding the arrow"},
        {{"clip.mpg", "clip.mpg"},
         out,
         {folder / "clip.mpg -> " + out + "/clip.mpg.mp3"},
         {},
         "the same source twice"},
        {{"clip.mpg"}, "", {}, {"请指定其他目录"}, "no output folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        form->ListBoxBatFiles->clear();
        // Prompts from earlier cases are skipped by counting them first.
        const size_t asked = prompts.Texts().size();
        for (const std::string& name : c.added) {
            Source(name);
            form->SetDirectory(folder / "");
            form->EditOutDir->setText(QString::fromStdString(c.outDir));
            const auto found =
                form->FileListBox1->findItems(QString::fromStdString(name), Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            form->FileListBox1->clearSelection();
            found[0]->setSelected(true);
            form->FileListBox1DblClick();
        }
        EXPECT_EQ(form->JobLines(), c.lines);
        const std::vector<std::string> texts = prompts.Texts();
        EXPECT_EQ(std::vector<std::string>(texts.begin() + long(asked), texts.end()), c.messages);
        // A name holding " -> " makes the line ambiguous, so the job's own Source and Target are
        // checked too.
        if (!c.lines.empty()) {
            // Records keep what the line cannot tell apart.
            EXPECT_EQ(form->Jobs()[0].Source, folder / c.added[0]);
            EXPECT_EQ(form->Jobs()[0].Target, out + "/" + c.added[0] + ".mp3");
        }
    }
}

// Only .dat, .mpg and .mpeg files are listed, in any letter case; notes.txt and e.mp3 are left
// out.
TEST_F(ExcFiles, TheFileListShowsVcdAndMpegFilesInAnyCase) {
    for (const char* name : {"b.mpg", "A.DAT", "c.MPEG", "d.Mpg", "notes.txt", "e.mp3"})
        Source(name);
    // A folder named like a VCD file must show among the folders, not the files.
    fs::create_directories(folder / "sub.dat");
    form->SetDirectory(folder / "");
    std::vector<std::string> files;
    for (int i = 0; i < form->FileListBox1->count(); ++i)
        files.push_back(form->FileListBox1->item(i)->text().toStdString());
    EXPECT_EQ(files, (std::vector<std::string>{"A.DAT", "b.mpg", "c.MPEG", "d.Mpg"}));
    // Directory() comes back without its trailing slash.
    EXPECT_EQ(form->Directory() + "/", folder / "");
    const int rows = form->DirectoryListBox1->count();
    EXPECT_EQ(form->DirectoryListBox1->item(rows - 1)->text().trimmed().toStdString(), "sub.dat");
}

TEST_F(ExcFiles, TypingTheOutputFolderStopsBrowsingFromOverwritingIt) {
    fs::create_directories(folder / "one");
    fs::create_directories(folder / "two");
    form->SetDirectory(folder / "one");
    // Until the user types, browsing copies the current folder into the output folder.
    EXPECT_EQ(form->EditOutDir->text().toStdString(), folder / "one");
    form->EditOutDir->clear();
    TypeInOutDir(QString::fromStdString(folder / "typed"));
    EXPECT_TRUE(form->OutDirTyped);
    form->SetDirectory(folder / "two");
    EXPECT_EQ(form->EditOutDir->text().toStdString(), folder / "typed");
}

// The folder column widens until a long folder name shows whole.
TEST_F(ExcFiles, TheFolderColumnShowsALongFolderNameWhole) {
    fs::create_directories(folder / "一个很长的文件夹名字用来检查");
    form->show();
    form->SetDirectory(folder / "");
    QListWidget& list = *form->DirectoryListBox1;
    // The column fits when the viewport is at least as wide as its widest item wants.
    const auto fits = [&] { return list.viewport()->width() >= list.sizeHintForColumn(0); };
    // The widening happens while events are handled, so the wait processes them; its result is not
    // asserted, and the check below reports both widths.
    testwait::WaitUntil([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return fits();
    });
    EXPECT_TRUE(fits()) << list.viewport()->width() << " < " << list.sizeHintForColumn(0);
}

TEST_F(ExcFiles, AClickedJobShowsItsFolderAndANewFolderRetargetsIt) {
    form->AddJob(Source("a.DAT"));
    form->AddJob(Source("b.DAT"));
    QListWidgetItem* second = form->ListBoxBatFiles->item(1);
    form->ListBoxBatFiles->setCurrentItem(second);
    // Clicking a job shows its folder; a new folder then moves only that current job.
    form->ListBoxBatFilesClick(second);
    EXPECT_EQ(form->EditOutDir->text().toStdString(), folder / "out");
    form->EditOutDir->setText(QString::fromStdString(folder / "elsewhere"));
    EXPECT_EQ(form->Jobs()[1].Target, folder / "elsewhere/b.DAT.mp3");
    EXPECT_EQ(form->Jobs()[0].Target, folder / "out/a.DAT.mp3");
    // An emptied folder leaves the job where it was.
    form->EditOutDir->clear();
    EXPECT_EQ(form->Jobs()[1].Target, folder / "elsewhere/b.DAT.mp3");
}

TEST_F(ExcFiles, AMissingOutputFolderIsCreatedOnRequest) {
    const std::string wanted = folder / "new/deeper";
    form->EditOutDir->setText(QString::fromStdString(wanted));
    // Answering No gives two prompts, the question and the request for another folder, and makes
    // nothing.
    prompts.Answer(talo::TPromptAnswer::No);
    form->EditOutDirExit();
    EXPECT_EQ(prompts.Texts(),
              (std::vector<std::string>{"您指定的目录不存在，要创建吗？", "请指定其他目录"}));
    EXPECT_FALSE(fs::exists(wanted));
    prompts.Answer(talo::TPromptAnswer::Yes);
    form->EditOutDirExit();
    // Yes makes the nested folders at once, and the prompt count grows by the one question to 3.
    EXPECT_TRUE(fs::is_directory(wanted));
    EXPECT_EQ(prompts.Texts().size(), 3u);
    // An existing folder asks nothing.
    form->EditOutDirExit();
    EXPECT_EQ(prompts.Texts().size(), 3u);

    // A folder that cannot be made says so.
    std::ofstream(folder / "file") << "x";
    form->EditOutDir->setText(QString::fromStdString(folder / "file/sub"));
    prompts.Answer(talo::TPromptAnswer::Yes);
    form->EditOutDirExit();
    EXPECT_EQ(prompts.Texts().back(),
              "无法创建目录：" + (folder / "file/sub") + "\r\n请指定其他目录");
}

TEST_F(ExcFiles, TheBinDeletesTheDraggedListsSelectedLines) {
    for (const char* name : {"a.DAT", "b.DAT", "c.DAT", "d.DAT"})
        form->AddJob(Source(name));
    // The bin refuses a drag when the list has no selection or the drag does not come from a list.
    EXPECT_FALSE(form->ImageDelDragOver(form->ListBoxBatFiles)) << "nothing selected";
    EXPECT_FALSE(form->ImageDelDragOver(form->BitBtnOk)) << "not a list";
    form->ListBoxBatFiles->item(1)->setSelected(true);
    form->ListBoxBatFiles->item(3)->setSelected(true);
    // Rows 1 and 3 go, leaving a and c.
    form->ImageDelDragDrop(form->ListBoxBatFiles);
    EXPECT_EQ(form->JobLines(),
              (std::vector<std::string>{folder / "a.DAT -> " + folder / "out/a.DAT.mp3",
                                        folder / "c.DAT -> " + folder / "out/c.DAT.mp3"}));
}

TEST_F(ExcFiles, ARunKeepsTheFailedJobAndLogsEveryOutcome) {
    // b's script cannot be played, so PlayFiler fails for it and its job fails.
    const std::string a = Source("a.DAT"), b = Source("b.mpg", {.Plays = false}),
                      c = Source("c.mpeg");
    for (const std::string& source : {a, b, c})
        form->AddJob(source);
    // The jobs are copied first, since a run takes the ones that succeed off the list.
    const std::vector<TaloExcJobs::TJob> jobs = form->Jobs();
    // The run must clear the log: LogTexts expects a date on every line, and this line has none.
    form->ListBoxLog->addItem("an earlier run");
    form->BitBtnOkClick();
    EXPECT_TRUE(form->Running());
    RunToEnd();
    EXPECT_EQ(form->JobLines(), std::vector<std::string>{TaloExcJobs::JobLine(jobs[1])});
    // The job that is left is selected after the run.
    EXPECT_TRUE(form->ListBoxBatFiles->item(0)->isSelected());
    EXPECT_EQ(LogTexts(),
              (std::vector<std::string>{
                  "1 成功转换文件： " + a + " 到文件： " + jobs[0].Target,
                  "2转换文件失败：" + b + " 到文件： " + jobs[1].Target, "失败原因：无法播放文件",
                  "3 成功转换文件： " + c + " 到文件： " + jobs[2].Target, "成功转换 2 个文件"}));
    // The log ends on its last line, with exactly that one selected.
    EXPECT_EQ(form->ListBoxLog->currentRow(), form->ListBoxLog->count() - 1);
    EXPECT_EQ(form->ListBoxLog->selectedItems().size(), 1);
}

TEST_F(ExcFiles, CancelDuringTheFirstJobKeepsOnlyThatJob) {
    for (const char* name : {"a.DAT", "b.DAT", "c.DAT"})
        form->AddJob(Source(name, {.Positions = {1000, 2000, 2500, 3000}}));
    const std::string first = form->JobLines()[0];
    form->BitBtnOkClick();
    form->Timer1Timer();
    form->Timer1Timer();
    // The bar spans the scripted 3000 ms length and shows the first reported position, 1000.
    EXPECT_EQ(form->ProgressBar1->maximum(), 3000);
    EXPECT_EQ(form->ProgressBar1->value(), 1000);
    form->BitBtnCancelClick();
    RunToEnd();
    // The interrupted job stays, and the jobs not yet reached are not kept either.
    EXPECT_EQ(form->JobLines(), std::vector<std::string>{first});
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"1用户中断", "成功转换 0 个文件"}));
}

TEST_F(ExcFiles, TheJobsBinFilesAndFoldersAreLockedDuringARun) {
    for (const char* name : {"a.DAT", "b.DAT"})
        form->AddJob(Source(name));
    form->SetDirectory(folder / "");
    // A selected file would be added by the double-click below if the list were not locked.
    form->FileListBox1->item(0)->setSelected(true);
    const std::vector<std::string> lines = form->JobLines();
    form->BitBtnOkClick();
    form->Timer1Timer();
    ASSERT_TRUE(form->Running());
    for (QWidget* control : std::initializer_list<QWidget*>{
             form->ListBoxBatFiles, form->ImageDel, form->FileListBox1, form->EditOutDir,
             form->DirectoryListBox1, form->DriveComboBox1})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_TRUE(form->BitBtnCancel->isVisibleTo(form.get()));
    EXPECT_FALSE(form->BitBtnOk->isVisibleTo(form.get()));
    EXPECT_TRUE(form->PanelProgress->isVisibleTo(form.get()));
    // Exit stays usable while everything else is locked.
    EXPECT_TRUE(form->BitBtnExit->isEnabled());

    // Nothing reaches the jobs while they run.
    EXPECT_FALSE(form->ListBoxBatFilesDragOver(form->FileListBox1));
    form->ListBoxBatFiles->item(1)->setSelected(true);
    EXPECT_FALSE(form->ImageDelDragOver(form->ListBoxBatFiles));
    form->FileListBox1DblClick();
    form->EditOutDir->setText(QString::fromStdString(folder / "elsewhere"));
    form->ListBoxBatFiles->clearSelection();
    // None of the drags, double-click or new folder changed a job.
    EXPECT_EQ(form->JobLines(), lines);

    // Both jobs succeed, so both leave the list even though the selection was cleared first.
    RunToEnd();
    EXPECT_TRUE(form->JobLines().empty()) << "each job's state decides, not the selection";
    EXPECT_TRUE(form->ListBoxBatFiles->isEnabled());
    EXPECT_TRUE(form->EditOutDir->isEnabled());
    EXPECT_TRUE(form->BitBtnOk->isVisibleTo(form.get()));
    EXPECT_FALSE(form->PanelProgress->isVisibleTo(form.get()));
}

TEST_F(ExcFiles, ClosingTheWindowEndsTheRunningJob) {
    form->AddJob(Source("a.DAT"));
    form->BitBtnOkClick();
    form->Timer1Timer();
    // Exit during a run interrupts it, and Clear is the last call the library receives.
    form->BitBtnExitClick();
    EXPECT_FALSE(form->Running());
    EXPECT_EQ(fakefiler::State().Calls.back(), "Clear");
    EXPECT_EQ(LogTexts().front(), "1用户中断");
}

TEST_F(ExcFiles, ConvertsVcdAndMpegFilesWithTheMediaLibrary) {
    // From here the tool uses the real media library instead of the fake.
    fakefiler::Uninstall();
    // A VCD ".dat" whose packs cross the sector bounds, and a plain MPEG file.
    const std::string packs = folder / "packs.mpg", mpg = folder / "clip.MPG";
    fixtures::TClipSpec spec = fixtures::MpegClipWithTone("mpeg", 25);
    spec.PacketSize = 2048;
    ASSERT_EQ(fixtures::WriteClip(packs, spec), "");
    fixtures::TClipSpec vcd = spec;
    vcd.Muxer = "vcd";
    vcd.PacketSize = 0;
    vcd.AudioSeconds = 1.5;
    ASSERT_EQ(fixtures::WriteClip(mpg, vcd), "");
    const std::string dat = folder / "AVSEQ01.DAT";
    // packs.mpg is wrapped into the VCD .DAT, and the vcd-muxed clip is written as clip.MPG; each
    // target is compared with the file it came from.
    fixtures::WrapAsVcdDat(packs, dat);

    form->AddJob(dat);
    form->AddJob(mpg);
    form->BitBtnOkClick();
    // A real conversion gets 60 seconds, since it decodes and encodes whole clips.
    testwait::WaitUntil(
        [&] {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            return !form->Running();
        },
        std::chrono::seconds(60));
    ASSERT_FALSE(form->Running());
    EXPECT_EQ(LogTexts().back(), "成功转换 2 个文件");
    EXPECT_TRUE(form->JobLines().empty());

    const struct {
        std::string target, plain;
    } made[] = {{folder / "out/AVSEQ01.DAT.mp3", packs}, {folder / "out/clip.MPG.mp3", mpg}};
    for (const auto& m : made) {
        SCOPED_TRACE(m.target);
        ASSERT_TRUE(fs::exists(m.target));
        const std::vector<int16_t> sound = fixtures::DecodeSound(m.target);
        const std::vector<int16_t> original = fixtures::DecodeSound(m.plain);
        // Samples are taken as two channels at 44.1 kHz: 88200 samples give 1000 ms.
        const double ms = double(sound.size()) / 2 / 44.1;
        // The converted sound may differ from its source by up to 100 ms.
        EXPECT_NEAR(ms, double(original.size()) / 2 / 44.1, 100);
        // Every 100 ms window from 50 ms on must hold the 440 Hz tone above level 0.3, so a gap or
        // a silent stretch fails.
        for (int from = 50; from + 150 <= int(ms); from += 100)
            EXPECT_GT(fixtures::ToneLevel(sound, 440, from, 100), 0.3) << "at " << from << " ms";
    }
}
