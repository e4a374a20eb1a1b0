/*
 * Builds the batch dialog and keeps its state: it lists the sub-folders and the ".kv4" files of
 * one folder, adds jobs from the file list by double-click or drag, and deletes lines dropped on
 * the recycle image. It also steps through the jobs of a run and keeps a timed log that is
 * rewritten to disk after every line. A run starts in BitBtnOkClick, which resets JobCounter and
 * LogFile and then calls OnMake. After that, NextJob is called once per job; the call after the
 * last job goes to EndRun. Busy and Running are set here and by the code that drives the chain.
 */
#include "TaloBatFiles.h"

#include "Log.h"
#include "Paths.h"
#include "TaloBatchJobs.h"
#include "TaloCaptions.h"
#include "TaloFormPictures.h"
#include "TaloImage.h"
#include "TaloPublic.h"
#include "TextLayer.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLocale>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Lines dragged inside the dialog; the drag's source tells which list they come from.
const char* const BatchLinesMime = "application/x-talo-batch-lines";

// Any error opening or advancing the folder ends the loop and keeps what was collected, so a
// missing folder gives an empty list. Names starting with '.' and entries whose kind cannot be
// read are skipped.
std::vector<std::string> EntriesOf(const std::string& folder, bool folders) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error),
         end;
         !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::error_code kindError;
        const bool isFolder = it->is_directory(kindError);
        if (kindError || isFolder != folders) continue;
        if (!folders && talo::AsciiUpper(talo::ExtractFileExt(name)) != ".KV4") continue;
        names.push_back(name);
    }
    // In the order a user reads them: letter case aside.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string upperA = talo::AsciiUpper(a), upperB = talo::AsciiUpper(b);
        // Names that are equal apart from case fall back to byte order, so "a", "b", "B" sort as
        // "a", "B", "b": 'B' (66) comes before 'b' (98).
        return upperA != upperB ? upperA < upperB : a < b;
    });
    return names;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    // A slash is added only between a non-empty folder and the name: "/p" + "x.kv4" gives
    // "/p/x.kv4", "/p/" gives the same, and "" gives "x.kv4".
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

} // namespace

std::vector<std::string> ProjectFilesIn(const std::string& folder) {
    return EntriesOf(folder, false);
}

std::vector<std::string> SubFoldersOf(const std::string& folder) {
    return EntriesOf(folder, true);
}

// ---- TTaloBatchList ----

TTaloBatchList::TTaloBatchList(QWidget* parent) : TTaloLineList(BatchLinesMime, parent) {}

bool TTaloBatchList::CanRecycle() const {
    // While the dialog is busy, SetBusy disables the job list and the log, so neither can be
    // recycled. The file list is never disabled.
    return isEnabled() && !selectedItems().isEmpty();
}

void TTaloBatchList::Recycle() {
    DeleteSelected();
}

// ---- TFormBatFiles ----

TFormBatFiles::TFormBatFiles(QWidget* parent) : QWidget(parent) {
    setObjectName("FormBatFiles");
    setWindowTitle(QString::fromUtf8(TaloBatFilesText::Caption));
    setFont(talo::TTextFont(talo::TFontSpec::FromHeight(QString::fromUtf8("宋体"), -16)).Font());
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, Qt::blue);
    colours.setColor(QPalette::Text, Qt::blue);
    colours.setColor(QPalette::ButtonText, Qt::blue);
    setPalette(colours);
    setAutoFillBackground(true); // in the window colour its owner gives it
    resize(DesignedWidth, DesignedHeight);
    CreateControls();
    // Roots must be filled before FillRoots and SetDirectory read them. CreateControls must come
    // first because SetDirectory fills its lists. If the home folder is not a directory, the lists
    // start empty.
    Roots = TaloRoots::RootFolders();
    FillRoots();
    SetDirectory(QDir::homePath().toStdString());
}

void TFormBatFiles::CreateControls() {
    auto* outer = EdgeToEdgeColumn(this);
    Splitter3 = Named(new QSplitter(Qt::Vertical, this), "Splitter3");
    outer->addWidget(Splitter3);

    // The three columns: folders, project files, jobs.
    Panel2 = Named(new QSplitter(Qt::Horizontal), "Panel2");
    Panel3 = Named(new QWidget, "Panel3");
    Panel7 = Named(new QWidget, "Panel7");
    Panel7->setFixedHeight(29);
    DriveComboBox1 = Named(new QComboBox(Panel7), "DriveComboBox1");
    DirectoryListBox1 = Named(new QListWidget, "DirectoryListBox1");
    QVBoxLayout* column1 = EdgeToEdgeColumn(Panel3);
    column1->addWidget(Panel7);
    column1->addWidget(DirectoryListBox1);

    Panel4 = Named(new QWidget, "Panel4");
    FileListBox1 = Named(new TTaloBatchList, "FileListBox1");
    FileListBox1->setDragEnabled(true);
    EdgeToEdgeColumn(Panel4)->addWidget(FileListBox1);

    Panel5 = Named(new QWidget, "Panel5");
    ListBoxBatFiles = Named(new TTaloBatchList, "ListBoxBatFiles");
    ListBoxBatFiles->setDragEnabled(true);
    Panel6 = Named(new QWidget, "Panel6");
    Panel6->setFixedHeight(42);
    auto* bottom = new QHBoxLayout(Panel6);
    bottom->setContentsMargins(4, 4, 4, 4);
    ImageDel = Named(new TTaloImage, "ImageDel");
    ImageDel->setFixedSize(32, 33);
    const std::string bin =
        talo::FindExistingFile(TaloPublic::FormPictureFile("FormBatFiles", "ImageDel"));
    if (!bin.empty()) ImageDel->SetPicture(QImage(QString::fromStdString(bin)));
    Panel8 = Named(new QWidget, "Panel8");
    auto* buttons = new QHBoxLayout(Panel8);
    buttons->setContentsMargins(0, 0, 0, 0);
    BitBtnOk = Named(new QPushButton(QString::fromUtf8(TaloCaptions::Make)), "BitBtnOk");
    BitBtnCancel = Named(new QPushButton(QString::fromUtf8(TaloCaptions::Cancel)), "BitBtnCancel");
    buttons->addWidget(BitBtnOk);
    buttons->addWidget(BitBtnCancel);
    bottom->addWidget(ImageDel);
    bottom->addStretch();
    bottom->addWidget(Panel8);
    QVBoxLayout* column3 = EdgeToEdgeColumn(Panel5);
    column3->addWidget(ListBoxBatFiles);
    column3->addWidget(Panel6);

    Panel2->addWidget(Panel3);
    Panel2->addWidget(Panel4);
    Panel2->addWidget(Panel5);
    Panel2->setStretchFactor(2, 1);
    // With the designed width of 439, the job column starts at 439 - 120 - 101 = 218 and takes all
    // later growth.
    Panel2->setSizes({120, 101, DesignedWidth - 120 - 101});

    Panel1 = Named(new QWidget, "Panel1");
    ListBoxLog = Named(new TTaloBatchList, "ListBoxLog");
    EdgeToEdgeColumn(Panel1)->addWidget(ListBoxLog);
    Splitter3->addWidget(Panel2);
    Splitter3->addWidget(Panel1);
    Splitter3->setStretchFactor(0, 1);
    // The log pane starts at 82 of the 282 pixels of height; the columns get the other 200 and any
    // growth.
    Splitter3->setSizes({DesignedHeight - 82, 82});

    // Jobs come only from the file list; the recycle image takes lines of any list.
    ListBoxBatFiles->OnDragOver = [this](QObject* source) {
        return ListBoxBatFilesDragOver(source);
    };
    ListBoxBatFiles->OnDragDrop = [this](QObject* source) { ListBoxBatFilesDragDrop(source); };
    ImageDel->setAcceptDrops(true);
    ImageDel->OnDragOver = [this](TTaloImage&, QDropEvent& event) {
        // Only drags carrying the batch-lines format are considered; ImageDelDragOver then checks
        // the source list.
        return event.mimeData()->hasFormat(BatchLinesMime) && ImageDelDragOver(event.source());
    };
    ImageDel->OnDragDrop = [this](TTaloImage&, QDropEvent& event) {
        // The drop repeats the drag-over checks and returns false to refuse anything they reject.
        if (!event.mimeData()->hasFormat(BatchLinesMime) || !ImageDelDragOver(event.source()))
            return false;
        ImageDelDragDrop(event.source());
        return true;
    };
    connect(FileListBox1, &QListWidget::itemDoubleClicked, this,
            [this] { FileListBox1DblClick(); });
    OnFolderLineClicked(*DirectoryListBox1, this,
                        [this](const std::string& folder) { DirectoryListBox1Click(folder); });
    connect(DriveComboBox1, &QComboBox::activated, this,
            [this](int index) { DriveComboBox1Change(index); });
    connect(BitBtnOk, &QPushButton::clicked, this, [this] { BitBtnOkClick(); });
    connect(BitBtnCancel, &QPushButton::clicked, this, [this] { BitBtnCancelClick(); });
}

void TFormBatFiles::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Panel7Resize();
}

void TFormBatFiles::Panel7Resize() {
    // Panel7 has no layout, so the chooser is placed by hand: a margin of 3 on each side and a
    // height of 23. The width is clamped at 0 for a narrow panel. It is redone on each resize of
    // the dialog.
    DriveComboBox1->setGeometry(3, 3, std::max(Panel7->width() - 6, 0), 23);
}

void TFormBatFiles::FillRoots() {
    filling_ = true;
    DriveComboBox1->clear();
    for (const TaloRoots::TRoot& root : Roots)
        DriveComboBox1->addItem(QString::fromStdString(root.Caption),
                                QString::fromStdString(root.Path));
    filling_ = false;
}

void TFormBatFiles::DriveComboBox1Change(int index) {
    // Ignores changes made while the chooser is being filled, and indexes outside Roots.
    if (filling_ || index < 0 || index >= int(Roots.size())) return;
    SetDirectory(Roots[size_t(index)].Path);
}

void TFormBatFiles::SetDirectory(const std::string& folder) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) return; // the lists stay where they were
    directory_ = folder;
    const int rootIndex = TaloRoots::RootIndexOf(Roots, folder);
    filling_ = true;
    // filling_ is set around the chooser's update so that DriveComboBox1Change ignores it.
    if (rootIndex >= 0) DriveComboBox1->setCurrentIndex(rootIndex);
    filling_ = false;

    // A folder under none of the roots is shown as a path from "/".
    const std::string root = rootIndex >= 0 ? Roots[size_t(rootIndex)].Path : "/";
    FillFolderList(*DirectoryListBox1, root, folder, SubFoldersOf(folder));
    FitFolderColumn(*Panel2, 0, *DirectoryListBox1);

    FileListBox1->clear();
    for (const std::string& name : ProjectFilesIn(folder))
        FileListBox1->addItem(QString::fromStdString(name));
}

void TFormBatFiles::DirectoryListBox1Click(const std::string& folder) {
    SetDirectory(folder);
}

// ---- Jobs ----

void TFormBatFiles::AddJob(const std::string& project) {
    // The output name is chosen against the current job lines, so two projects with the same base
    // name get different outputs. A project that is already listed is ignored and leaves LogBase
    // as it was.
    const std::vector<std::string> lines = JobLines();
    if (TaloBatch::HasProject(lines, project)) return;
    const std::string output = TaloBatch::OutputFor(project, TaloPublic::SaveDir, lines);
    ListBoxBatFiles->addItem(QString::fromStdString(TaloBatch::JobLine(project, output)));
    // The log follows the most recently added project, so a run logs beside it.
    LogBase = TaloBatch::LogBaseOf(project);
}

void TFormBatFiles::FileListBox1DblClick() {
    // Each selected name is joined to the listed folder; AddJob skips any that are already jobs.
    for (const std::string& name : FileListBox1->SelectedLines())
        AddJob(JoinPath(directory_, name));
}

bool TFormBatFiles::ListBoxBatFilesDragOver(QObject* source) const {
    // Jobs are accepted only from this dialog's file list, and not while the job list is disabled
    // by a run.
    return source == FileListBox1 && ListBoxBatFiles->isEnabled();
}

void TFormBatFiles::ListBoxBatFilesDragDrop(QObject* source) {
    if (ListBoxBatFilesDragOver(source)) FileListBox1DblClick();
}

bool TFormBatFiles::ImageDelDragOver(QObject* source) const {
    const auto* list = dynamic_cast<const TTaloBatchList*>(source);
    // The source must be a batch list of this same window with a selection. A source from another
    // window, or one that is not a list, gives false.
    return list && list->window() == window() && list->CanRecycle();
}

void TFormBatFiles::ImageDelDragDrop(QObject* source) {
    // ImageDelDragOver has confirmed the source is a TTaloBatchList before the cast is used.
    if (ImageDelDragOver(source)) dynamic_cast<TTaloBatchList*>(source)->Recycle();
}

bool TFormBatFiles::NextJob(std::string& project, std::string& output) {
    // JobCounter is 0 after BitBtnOkClick, so the first call takes item 0. With two jobs, the
    // calls return item 0, then item 1; the third sees 3 > 2 and ends the run.
    ++JobCounter;
    if (JobCounter > ListBoxBatFiles->count()) {
        EndRun();
        return false;
    }
    QListWidgetItem* line = ListBoxBatFiles->item(JobCounter - 1);
    // A line without the arrow returns false and clears Running without calling EndRun. The
    // counter stays advanced.
    const bool found = TaloBatch::SplitJobLine(line->text().toStdString(), project, output);
    if (found) {
        ListBoxBatFiles->clearSelection();
        line->setSelected(true);
        ListBoxBatFiles->setCurrentItem(line);
        ListBoxBatFiles->scrollToItem(line);
    }
    Running = found;
    return found;
}

void TFormBatFiles::EndRun() {
    Running = false;
    AddLog(TaloBatFilesText::AllDone);
    AddLog(TaloBatFilesText::Report);
    show();
    raise();
}

// ---- Log ----

std::string TFormBatFiles::TimeText() const {
    return QLocale().toString(Now().time(), QLocale::ShortFormat).toStdString();
}

void TFormBatFiles::AddLog(const std::string& text) {
    // Each line is "time text", and the whole log is written again after every line.
    ListBoxLog->addItem(QString::fromStdString(TimeText() + " " + text));
    ListBoxLog->scrollToBottom();
    SaveLog();
}

void TFormBatFiles::SaveLog() {
    // Before the first run LogFile is empty, so log lines are only kept in the list.
    if (LogFile.empty()) return;
    if (!TaloBatch::SaveLog(LogLines(), LogFile))
        talo::LogLine("cannot write the batch log " + LogFile);
}

void TFormBatFiles::ClearLogSlot(int n) {
    std::error_code error;
    // The removal's error is ignored, so a slot file that does not exist is not a failure.
    fs::remove(TaloBatch::LogSlotFile(LogBase, n), error);
}

void TFormBatFiles::SetBusy(bool busy) {
    Busy = busy;
    ListBoxBatFiles->setEnabled(!busy);
    ListBoxLog->setEnabled(!busy);
    BitBtnOk->setEnabled(!busy);
}

void TFormBatFiles::BitBtnOkClick() {
    // Does nothing with no jobs or while busy. Slots 1 to LogSlot are deleted, then slot LogSlot
    // becomes the log file beside the last added project.
    if (ListBoxBatFiles->count() == 0 || Busy) return;
    for (int n = 1; n <= TaloBatch::LogSlot; ++n)
        ClearLogSlot(n);
    LogFile = TaloBatch::LogSlotFile(LogBase, TaloBatch::LogSlot);
    const QDateTime now = Now();
    // The first line holds the date, the time and the job count, for example "... 3" followed by
    // RunStart.
    const std::string start = QLocale().toString(now.date(), QLocale::ShortFormat).toStdString() +
                              " " + TimeText() + " " + std::to_string(ListBoxBatFiles->count()) +
                              TaloBatFilesText::RunStart;
    ListBoxLog->clear();
    ListBoxLog->addItem(QString::fromStdString(start));
    SaveLog();
    ListBoxBatFiles->clearSelection();
    JobCounter = 0;
    Running = true;
    if (OnMake) OnMake();
}

void TFormBatFiles::BitBtnCancelClick() {
    // The job being made goes on to its end; the chain then stops, the dialog being hidden.
    Running = false;
    hide();
}
