// TFormExcFiles, the main window of the audio extraction tool "Kavo文件格式转换器 Dat和Mpg->Mp3":
// the user browses for VCD ".Dat" and ".Mpg"/".Mpeg" files, drags them into the job list, picks
// the output folder and presses "制作"; the run copies each file's sound into "<name>.mp3" and
// logs every outcome. The job list, the bin and the folders are locked while a run goes on.
#pragma once

#include "TaloBrowseLists.h"
#include "TaloExcJobs.h"
#include "TaloExcRun.h"

#include <QLabel>
#include <QListWidget>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTimer;

namespace TaloExcFilesText {
inline constexpr const char* Caption = "Kavo文件格式转换器 Dat和Mpg->Mp3";
inline constexpr const char* OutDir = "输出目录：";
inline constexpr const char* Exit = "退出";
inline constexpr const char* CreateFolder = "您指定的目录不存在，要创建吗？";
inline constexpr const char* CannotCreate = "无法创建目录：";
inline constexpr const char* OtherFolder = "请指定其他目录";
} // namespace TaloExcFilesText

// The bin: lines of a list box dropped on it are deleted from that list.
class TExcBin : public QLabel {
public:
    explicit TExcBin(QWidget* parent = nullptr);
    TDragOverHandler OnDragOver;
    std::function<void(QObject* source)> OnDragDrop;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

class TFormExcFiles : public QWidget {
public:
    static constexpr int DesignedWidth = 640, DesignedHeight = 460;
    static constexpr int PollIntervalMs = 10;

    explicit TFormExcFiles(QWidget* parent = nullptr);
    ~TFormExcFiles() override;

    // The settings and colours; the output folder starts as the browsed folder.
    void FormCreate();

    // The folder whose sub-folders and sound sources are listed.
    void SetDirectory(const std::string& folder);
    std::string Directory() const { return directory_; }

    // Appends a job for `source` into the output folder, unless a job line holds it already
    // or no output folder is given.
    void AddJob(const std::string& source);
    std::vector<TaloExcJobs::TJob> Jobs() const;
    std::vector<std::string> JobLines() const;
    std::vector<std::string> LogLines() const;
    // The date and time, a space, the text, as the log's last line.
    void Log(const std::string& text);
    bool Running() const { return run_.Running(); }

    // Events.
    void FileListBox1DblClick();
    void FileListBox1Change();
    void DirectoryListBox1Click(const std::string& folder);
    void DriveComboBox1Change(int index);
    bool ListBoxBatFilesDragOver(QObject* source) const;
    void ListBoxBatFilesDragDrop(QObject* source);
    void ListBoxBatFilesClick(QListWidgetItem* item);
    bool ImageDelDragOver(QObject* source) const;
    void ImageDelDragDrop(QObject* source);
    void EditOutDirChange();
    void EditOutDirKeyPress() { OutDirTyped = true; }
    void EditOutDirExit();
    void BitBtnOkClick();
    void BitBtnCancelClick();
    void BitBtnExitClick();
    void BitBtnHelpClick();
    void BitBtnABoutClick();
    void Timer1Timer();
    void Panel6Resize();
    void Panel7Resize();

    // The about box; tests replace it.
    std::function<void()> ShowAbout;

    bool OutDirTyped = false;

    // Controls, by their names.
    QSplitter *Splitter1 = nullptr, *Splitter2 = nullptr, *Splitter3 = nullptr;
    QWidget *Panel6 = nullptr, *Panel7 = nullptr, *PanelOutDir = nullptr, *PanelProgress = nullptr;
    QComboBox* DriveComboBox1 = nullptr;
    QListWidget* DirectoryListBox1 = nullptr;
    TTaloLineList *FileListBox1 = nullptr, *ListBoxBatFiles = nullptr, *ListBoxLog = nullptr;
    QLabel* LabelOutDir = nullptr;
    QLineEdit* EditOutDir = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    TExcBin* ImageDel = nullptr;
    QPushButton *BitBtnOk = nullptr, *BitBtnCancel = nullptr, *BitBtnExit = nullptr,
                *BitBtnHelp = nullptr, *BitBtnABout = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void ConnectControls();
    void ApplyColours();
    void AddSelectedFiles();
    void SetLocked(bool locked);
    void JobTaken(int job);
    void RunFinished();
    std::string OutDir() const;

    TTaloExcRun run_;
    std::string directory_;
    std::vector<std::string> roots_;
    bool filling_ = false;
    bool askingFolder_ = false;
};

// The files of `folder` whose names end in ".dat", ".mpg" or ".mpeg" in any letter case,
// sorted as a reader expects.
std::vector<std::string> SoundSourcesIn(const std::string& folder);
