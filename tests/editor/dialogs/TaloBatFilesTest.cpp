/*
 * Tests the batch dialog's job list, its log file and its file browser. A job is a line "project
 * -> output". The output is SaveDir plus the project's name with .mpg, numbered when that output
 * is already listed, and LogBase follows the folder of the last project added. The fixture sets
 * SaveDir, fixes the clock through Now and counts OnMake calls in place of making anything.
 * NextJob walks the lines and marks the run, and AddLog rewrites the numbered log file after each
 * line.
 */
#include "TaloBatFiles.h"
#include "TaloBatchJobs.h"

#include "TaloPublic.h"
#include "TestApp.h"
#include "TestPictures.h"

#include <QComboBox>
#include <QLocale>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Read in binary, so CR LF come back as written.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct BatFiles : ::testing::Test {
    testapp::TWithApp app;
    testpictures::TTempFolder folder;
    std::unique_ptr<TFormBatFiles> form;
    int makes = 0;

    void SetUp() override {
        // Set before the form is built, in case the form reads it then.
        TaloPublic::SaveDir = "/out";
        form = std::make_unique<TFormBatFiles>();
        form->Now = [] { return QDateTime(QDate(2026, 12, 14), QTime(9, 5, 0)); };
        form->OnMake = [this] { ++makes; };
    }
    // Creates any parent folders, writes one byte and returns the full path.
    std::string Touch(const std::string& name) {
        const std::string path = folder / name;
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << "x";
        return path;
    }
};

TEST_F(BatFiles, AddJobTable) {
    const struct {
        std::vector<std::string> added;
        bool moveSaveDir; // SaveDir becomes "/later/" before the last one is added
        std::vector<std::string> lines;
        std::string logBase;
        const char* what;
    } cases[] = {
        {{"/p/show.kv4", "/p/show.kv4"},
         false,
         {"/p/show.kv4 -> /out/show.mpg"},
         "/p/kvMTVLog",
         "a duplicate is refused"},
        {{"/x/a/p.kv4", "/a/p.kv4"},
         false,
         {"/x/a/p.kv4 -> /out/p.mpg", "/a/p.kv4 -> /out/p(2).mpg"},
         "/a/kvMTVLog",
         "a path inside another path is its own job"},
        {{"/one/song.kv4", "/two/song.kv4", "/three/song.Kv4"},
         true,
         {"/one/song.kv4 -> /out/song.mpg", "/two/song.kv4 -> /out/song(2).mpg",
          "/three/song.Kv4 -> /later/song.mpg"},
         "/three/kvMTVLog",
         "the same name from several folders; the output takes SaveDir when added"},
        {{"/q/b.kv4", "/r/c.kv4"},
         true,
         {"/q/b.kv4 -> /out/b.mpg", "/r/c.kv4 -> /later/c.mpg"},
         "/r/kvMTVLog",
         "the log base moves with the last added project"},
        {{"/top.kv4"}, true, {"/top.kv4 -> /later/top.mpg"}, "/kvMTVLog", "a project in the root"},
    };
    // The form is shared across cases, so each one clears the list and restores SaveDir.
    for (const auto& c : cases) {
        form->ListBoxBatFiles->clear();
        TaloPublic::SaveDir = "/out";
        for (size_t i = 0; i < c.added.size(); ++i) {
            // "/later/" ends in a slash, yet the output below has no doubled separator. A third
            // "song" goes to /later/song.mpg without a number, since that output is not listed
            // yet. The extension is matched in any case: ".Kv4" still gives song.mpg.
            if (c.moveSaveDir && i + 1 == c.added.size()) TaloPublic::SaveDir = "/later/";
            form->AddJob(c.added[i]);
        }
        EXPECT_EQ(form->JobLines(), c.lines) << c.what;
        EXPECT_EQ(form->LogBase, c.logBase) << c.what;
    }
}

TEST(BatchJobs, SplitJobLine) {
    std::string project = "kept", output = "kept";
    // Only the first arrow splits, so the output keeps any later one.
    EXPECT_TRUE(TaloBatch::SplitJobLine("/a b/x.kv4 -> /o/x -> y.mpg", project, output));
    EXPECT_EQ(project, "/a b/x.kv4");
    EXPECT_EQ(output, "/o/x -> y.mpg") << "split at the first arrow";
    EXPECT_FALSE(TaloBatch::SplitJobLine("/a/x.kv4 /o/x.mpg", project, output));
}

TEST_F(BatFiles, NextJobWalksTheLinesThenEnds) {
    form->AddJob("/p/a.kv4");
    form->ListBoxBatFiles->addItem("a line without an arrow");
    std::string project, output;
    // The first call returns the first job, selects its line and marks the run.
    EXPECT_TRUE(form->NextJob(project, output));
    EXPECT_EQ(project, "/p/a.kv4");
    EXPECT_EQ(output, "/out/a.mpg");
    EXPECT_TRUE(form->ListBoxBatFiles->item(0)->isSelected());
    EXPECT_TRUE(form->Running);
    // A line without an arrow ends the run with no closing log lines.
    EXPECT_FALSE(form->NextJob(project, output));
    EXPECT_FALSE(form->Running);
    EXPECT_TRUE(form->LogLines().empty());
    form->Running = true;
    // Only a call past the last line writes the two closing lines.
    EXPECT_FALSE(form->NextJob(project, output)); // past the end
    EXPECT_FALSE(form->Running);
    const std::vector<std::string> lines = form->LogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("全部文件制作完毕"), std::string::npos);
    EXPECT_NE(lines[1].find("Kavo2002工作报告"), std::string::npos);
}

TEST_F(BatFiles, ARunClearsTheFoldersLogsAndRewritesTheLogAfterEveryLine) {
    for (int n = 1; n <= 11; ++n)
        Touch("kvMTVLog" + std::to_string(n) + ".txt");
    Touch("kvmtvlog3.TXT");
    // With no jobs, OK makes nothing and deletes no log.
    form->BitBtnOkClick();
    EXPECT_EQ(makes, 0) << "nothing to make without jobs";
    EXPECT_TRUE(fs::exists(folder / "kvMTVLog1.txt"));

    form->AddJob(folder / "电影.kv4");
    // The run clears this selection.
    form->ListBoxBatFiles->item(0)->setSelected(true);
    form->BitBtnOkClick();
    EXPECT_EQ(makes, 1);
    for (int n = 1; n <= 9; ++n)
        EXPECT_FALSE(fs::exists(folder / ("kvMTVLog" + std::to_string(n) + ".txt"))) << n;
    EXPECT_TRUE(fs::exists(folder / "kvMTVLog11.txt")) << "only 1 to 10 are deleted";
    EXPECT_TRUE(fs::exists(folder / "kvmtvlog3.TXT")) << "names are compared exactly";
    // kvMTVLog10.txt was deleted with the others and now holds the new run's log.
    EXPECT_EQ(form->LogFile, folder / "kvMTVLog10.txt");
    EXPECT_TRUE(form->ListBoxBatFiles->selectedItems().isEmpty());
    EXPECT_TRUE(form->Running);
    EXPECT_EQ(form->JobCounter, 0);
    // Built with the locale's short formats, as the form writes them, so the check holds in any
    // locale.
    const std::string time = QLocale().toString(QTime(9, 5), QLocale::ShortFormat).toStdString();
    const std::string date =
        QLocale().toString(QDate(2026, 12, 14), QLocale::ShortFormat).toStdString();
    // The first line has date and time, later lines only the time.
    const std::string start = date + " " + time + " 1个文件开始批量制作\r\n";
    EXPECT_EQ(FileText(form->LogFile), start);
    form->AddLog("/out/电影.mpg开始制作");
    EXPECT_EQ(FileText(form->LogFile), start + time + " /out/电影.mpg开始制作\r\n")
        << "UTF-8, CR LF after every line";
}

TEST_F(BatFiles, BusyDisablesTheJobsTheLogAndMake) {
    form->SetBusy(true);
    EXPECT_FALSE(form->ListBoxBatFiles->isEnabled());
    EXPECT_FALSE(form->ListBoxLog->isEnabled());
    EXPECT_FALSE(form->BitBtnOk->isEnabled());
    // Only Cancel stays usable while busy.
    EXPECT_TRUE(form->BitBtnCancel->isEnabled());
    form->SetBusy(false);
    EXPECT_TRUE(form->BitBtnOk->isEnabled());
}

TEST_F(BatFiles, BrowsingListsProjectsInAnyCaseAndAddsTheSelected) {
    Touch("b.kv4");
    Touch("Z.kv4");
    Touch("a.KV4");
    Touch("c.Kv4");
    Touch("notes.txt");
    Touch("kv4");
    Touch(".hidden.kv4");
    Touch("sub/inner.kv4");
    form->Roots = {{"root", folder / ""}};
    form->SetDirectory(folder / "");
    std::vector<std::string> files;
    for (int i = 0; i < form->FileListBox1->count(); ++i)
        files.push_back(form->FileListBox1->item(i)->text().toStdString());
    // Only names ending in .kv4, in any case, are listed, sorted without regard to case. A bare
    // "kv4", a hidden file and the subfolder's project are left out.
    EXPECT_EQ(files, (std::vector<std::string>{"a.KV4", "b.kv4", "c.Kv4", "Z.kv4"}));
    const int rows = form->DirectoryListBox1->count();
    ASSERT_GE(rows, 2);
    // The subfolder is the last row; trimmed drops its indent.
    EXPECT_EQ(form->DirectoryListBox1->item(rows - 1)->text().trimmed().toStdString(), "sub");

    // Double click and a drop from the file list add the selected files in list order.
    form->FileListBox1->item(2)->setSelected(true);
    form->FileListBox1->item(0)->setSelected(true);
    form->FileListBox1DblClick();
    EXPECT_EQ(form->JobLines(), (std::vector<std::string>{folder / "a.KV4 -> /out/a.mpg",
                                                          folder / "c.Kv4 -> /out/c.mpg"}));
    // Drops are accepted only from the file list.
    EXPECT_FALSE(form->ListBoxBatFilesDragOver(form->ListBoxLog));
    EXPECT_FALSE(form->ListBoxBatFilesDragOver(form->ListBoxBatFiles));
    EXPECT_TRUE(form->ListBoxBatFilesDragOver(form->FileListBox1));
    form->FileListBox1->clearSelection();
    form->FileListBox1->item(1)->setSelected(true);
    form->ListBoxBatFilesDragDrop(form->FileListBox1);
    EXPECT_EQ(form->JobLines().size(), 3u);

    // A click on a folder opens it.
    form->DirectoryListBox1Click(folder / "sub");
    EXPECT_EQ(form->Directory(), folder / "sub");
    ASSERT_EQ(form->FileListBox1->count(), 1);
    // A folder that does not exist leaves the lists as they were.
    form->SetDirectory(folder / "gone");
    EXPECT_EQ(form->Directory(), folder / "sub");
}

TEST_F(BatFiles, TheRecycleImageDeletesTheSelectedLines) {
    for (const char* p : {"/p/a.kv4", "/p/b.kv4", "/p/c.kv4", "/p/d.kv4"})
        form->AddJob(p);
    // The bin rejects a list with nothing selected and any widget that is not a list.
    EXPECT_FALSE(form->ImageDelDragOver(form->ListBoxBatFiles)) << "nothing selected";
    EXPECT_FALSE(form->ImageDelDragOver(form->BitBtnOk)) << "not a list";
    form->ListBoxBatFiles->item(1)->setSelected(true);
    form->ListBoxBatFiles->item(3)->setSelected(true);
    ASSERT_TRUE(form->ImageDelDragOver(form->ListBoxBatFiles));
    form->ImageDelDragDrop(form->ListBoxBatFiles);
    EXPECT_EQ(form->JobLines(),
              (std::vector<std::string>{"/p/a.kv4 -> /out/a.mpg", "/p/c.kv4 -> /out/c.mpg"}));
}

TEST_F(BatFiles, TheRootChooserOpensARoot) {
    Touch("one/x.kv4");
    form->Roots = {{"home", folder / "one"}, {"/", "/"}};
    form->DriveComboBox1->clear();
    form->DriveComboBox1->addItem("home");
    form->DriveComboBox1->addItem("/");
    form->DriveComboBox1Change(0);
    // Index 0 is "home", which opens that root's folder.
    EXPECT_EQ(form->Directory(), folder / "one");
    EXPECT_EQ(form->FileListBox1->count(), 1);
    form->Panel7->resize(120, 29);
    form->Panel7Resize();
    // A 120 px panel gives a 114 px combo: 6 px less.
    EXPECT_EQ(form->DriveComboBox1->width(), 114);
}

} // namespace
