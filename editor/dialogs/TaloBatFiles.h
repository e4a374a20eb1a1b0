// TFormBatFiles: the batch dialog "批量制作MTV". The user browses for project files (a root
// chooser, a folder list and a list of "*.Kv4" files), drags or double-clicks them into the job
// list and presses "制作"; the dialog holds the jobs and the timed log, which it writes to
// "kvMTVLog10.txt" beside the last added project after every line. The chain of jobs runs in
// the main window, which asks NextJob whenever a making run ends.
#pragma once

#include "TaloBrowseLists.h"
#include "TaloCaptions.h"
#include "TaloFormImage.h"
#include "TaloRoots.h"

#include <QDateTime>
#include <QListWidget>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QPushButton;
class QSplitter;
class TTaloImage;

namespace TaloBatFilesText {
inline constexpr const char* Caption = "批量制作MTV";
inline constexpr const char* RunStart = "个文件开始批量制作";
inline constexpr const char* JobStart = "开始制作";
inline constexpr const char* JobMade = "制作成功";
// The player's words for a movie that could not begin, so its result line is not logged twice.
inline constexpr const char* JobFailed = TaloCaptions::MakingFailed;
inline constexpr const char* ProjectMissing = TaloCaptions::FileMissing;
// Follows a job's failure line, with the project's name, when its project could not be read.
inline constexpr const char* ProjectUnreadable = "不能读取项目文件：";
inline constexpr const char* PlayerBusy = "系统正忙";
inline constexpr const char* UserCancelled = "用户取消";
inline constexpr const char* AllDone = "全部文件制作完毕";
inline constexpr const char* Report = "Kavo2002工作报告";
} // namespace TaloBatFilesText

// A list box of the dialog: several lines can be selected, dragged (the drag's source is the
// list itself) and dropped on the recycle image, which deletes the selected lines, last first.
class TTaloBatchList : public TTaloLineList, public TTaloRecyclable {
public:
    explicit TTaloBatchList(QWidget* parent = nullptr);

    bool CanRecycle() const override;
    void Recycle() override;
};

class TFormBatFiles : public QWidget {
public:
    static constexpr int DesignedWidth = 439, DesignedHeight = 282;

    explicit TFormBatFiles(QWidget* parent = nullptr);

    // Appends a job for `project` unless one is there; its output is named now (in SaveDir)
    // and the log moves to the project's folder.
    void AddJob(const std::string& project);
    // The next job of the run, selected and scrolled into view; false after the last one (the
    // end lines are logged and the dialog shown).
    bool NextJob(std::string& project, std::string& output);
    // Ends the run: logs the two end lines and shows the dialog.
    void EndRun();
    // Appends the time and `text` to the log and writes the log file.
    void AddLog(const std::string& text);
    // While busy the job list, the log and "制作" are disabled.
    void SetBusy(bool busy);
    // Deletes log file number n of the log's folder.
    void ClearLogSlot(int n);

    // The folder whose sub-folders and project files are listed.
    void SetDirectory(const std::string& folder);
    std::string Directory() const { return directory_; }

    // Events.
    void BitBtnOkClick();
    void BitBtnCancelClick();
    void FileListBox1DblClick();
    // Opens the folder of the clicked line.
    void DirectoryListBox1Click(const std::string& folder);
    void DriveComboBox1Change(int index);
    void Panel7Resize();
    bool ListBoxBatFilesDragOver(QObject* source) const;
    void ListBoxBatFilesDragDrop(QObject* source);
    bool ImageDelDragOver(QObject* source) const;
    void ImageDelDragDrop(QObject* source);

    std::vector<std::string> JobLines() const { return ListBoxBatFiles->Lines(); }
    std::vector<std::string> LogLines() const { return ListBoxLog->Lines(); }

    // The main window's start of the chain (its StartStop with start false, record true).
    std::function<void()> OnMake;
    // The clock of the log's times; tests fix it.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
    // The roots of the chooser; tests give their own.
    std::vector<TaloRoots::TRoot> Roots;

    bool Busy = false;
    bool Running = false;
    int JobCounter = 0;
    std::string LogBase; // folder of the last added project + "/kvMTVLog"
    std::string LogFile;

    // Controls, by their names.
    QSplitter *Splitter3 = nullptr, *Panel2 = nullptr;
    QWidget *Panel1 = nullptr, *Panel3 = nullptr, *Panel4 = nullptr, *Panel5 = nullptr,
            *Panel6 = nullptr, *Panel7 = nullptr, *Panel8 = nullptr;
    QComboBox* DriveComboBox1 = nullptr;
    QListWidget* DirectoryListBox1 = nullptr;
    TTaloBatchList *FileListBox1 = nullptr, *ListBoxBatFiles = nullptr, *ListBoxLog = nullptr;
    TTaloImage* ImageDel = nullptr;
    QPushButton *BitBtnOk = nullptr, *BitBtnCancel = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    void FillRoots();
    void SaveLog();
    std::string TimeText() const;
    std::string directory_;
    bool filling_ = false;
};

// The file names of `folder` that end in ".kv4" in any letter case, sorted.
std::vector<std::string> ProjectFilesIn(const std::string& folder);
// The visible sub-folders of `folder`, sorted.
std::vector<std::string> SubFoldersOf(const std::string& folder);
