/*
 * Runs a window for queuing and converting sound and video sources. SetDirectory browses a folder,
 * fills the folder list and lists the .dat, .mpg and .mpeg files there. A double-click, or a drag
 * into ListBoxBatFiles, turns the selected files into jobs, and each job gets a target in the
 * output folder from TaloExcJobs. Each list item stores its job's source and target in item roles.
 * BitBtnOkClick locks the controls, hands the jobs to run_ and starts Timer1, whose every tick
 * calls run_.Step. run_ reports back through the log, job-taken, progress and finished callbacks
 * set up in the constructor. RunFinished removes the jobs that should leave and unlocks the
 * window.
 */
#include "TaloExcFiles.h"

#include "Paths.h"
#include "Prompt.h"
#include "SystemColors.h"
#include "TaloCaptions.h"
#include "TaloFormPictures.h"
#include "TaloHelpPage.h"
#include "TaloPublic.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;
using TaloExcJobs::TJob;
namespace Text = TaloExcFilesText;

namespace {

// Lines dragged inside the window; the drag's source tells which list they come from.
const char* const ExcLinesMime = "application/x-talo-exc-lines";
// These roles hold the job's source and target paths. The item's text only shows the job line.
constexpr int SourceRole = Qt::UserRole, TargetRole = Qt::UserRole + 1;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    return TaloExcJobs::WithSeparator(folder) + name;
}

// Rebuilds the job from the two roles that ShowJob set. Every job item must go through ShowJob, or
// it reads back empty.
TJob JobOf(const QListWidgetItem* item) {
    return {item->data(SourceRole).toString().toStdString(),
            item->data(TargetRole).toString().toStdString()};
}

void ShowJob(QListWidgetItem* item, const TJob& job) {
    item->setData(SourceRole, Q(job.Source));
    item->setData(TargetRole, Q(job.Target));
    item->setText(Q(TaloExcJobs::JobLine(job)));
}

} // namespace

// Returns bare file names, sorted by name regardless of case, for readable regular files only.
std::vector<std::string> SoundSourcesIn(const std::string& folder) {
    // QDir matches name filters ignoring letter case unless told otherwise.
    const QStringList names = QDir(Q(folder)).entryList(
        {"*.dat", "*.mpg", "*.mpeg"}, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    std::vector<std::string> files;
    for (const QString& name : names)
        files.push_back(name.toStdString());
    return files;
}

// ---- TExcBin ----

TExcBin::TExcBin(QWidget* parent) : QLabel(parent) {
    setAcceptDrops(true);
}

void TExcBin::dragEnterEvent(QDragEnterEvent* event) {
    // Whether the drag is accepted depends on the lines' MIME type and on OnDragOver.
    AcceptLineDrag(*event, ExcLinesMime, OnDragOver);
}

void TExcBin::dropEvent(QDropEvent* event) {
    // The drop is taken only when a handler is set and the drag passes the same check. The handler
    // receives the drag's source widget.
    if (OnDragDrop && AcceptLineDrag(*event, ExcLinesMime, OnDragOver))
        OnDragDrop(event->source());
    else
        event->ignore();
}

// ---- TFormExcFiles ----

TFormExcFiles::TFormExcFiles(QWidget* parent)
    : QWidget(parent),
      run_({.Log = [this](const std::string& text) { Log(text); },
            .JobTaken = [this](int job) { JobTaken(job); },
            .ProgressMaximum =
                [this](int maximum) { ProgressBar1->setRange(0, std::max(maximum, 1)); },
            .Progress =
                [this](int position) {
                    // Positions outside the range are clamped into it.
                    ProgressBar1->setValue(std::clamp(position, 0, ProgressBar1->maximum()));
                },
            .Finished = [this] { RunFinished(); }}) {
    setObjectName("FormExcFiles");
    setWindowTitle(Q(Text::Caption));
    resize(DesignedWidth, DesignedHeight);
    ShowAbout = [] { TaloPublic::ShowAbout(); };
    CreateControls();
    ConnectControls();
    // The roots are the filesystem root and the home folder. Browsing starts in the home folder.
    roots_ = {"/", QDir::homePath().toStdString()};
    for (const std::string& root : roots_)
        DriveComboBox1->addItem(Q(root), Q(root));
    SetDirectory(QDir::homePath().toStdString());
}

TFormExcFiles::~TFormExcFiles() {
    // A run cut short by the window's end leaves no half-written file behind.
    if (run_.Running()) {
        // The cancel is followed by one Step, in the same way closeEvent does it.
        run_.Cancel();
        run_.Step();
    }
}

void TFormExcFiles::CreateControls() {

    // Folders | sound files | jobs over the log, and the command bar below.
    auto* panel3 = Named(new QWidget, "Panel3");
    Panel7 = Named(new QWidget, "Panel7");
    // Panel6 and Panel7 have no layouts. Their children are placed by hand in Panel6Resize and
    // Panel7Resize.
    Panel7->setFixedHeight(29);
    DriveComboBox1 = Named(new QComboBox(Panel7), "DriveComboBox1");
    DirectoryListBox1 = Named(new QListWidget, "DirectoryListBox1");
    DirectoryListBox1->setIconSize(QSize(16, 16));
    QVBoxLayout* folders = EdgeToEdgeColumn(panel3);
    folders->addWidget(Panel7);
    folders->addWidget(DirectoryListBox1);

    FileListBox1 = Named(new TTaloLineList(ExcLinesMime), "FileListBox1");
    FileListBox1->setDragEnabled(true);

    auto* panel5 = Named(new QWidget, "Panel5");
    ListBoxBatFiles = Named(new TTaloLineList(ExcLinesMime), "ListBoxBatFiles");
    ListBoxBatFiles->setDragEnabled(true);
    Panel6 = Named(new QWidget, "Panel6");
    Panel6->setFixedHeight(30);
    // The output-folder row and the progress bar take the same space. SetLocked shows one or the
    // other.
    PanelOutDir = Named(new QWidget(Panel6), "PanelOutDir");
    LabelOutDir = Named(new QLabel(Q(Text::OutDir), PanelOutDir), "LabelOutDir");
    EditOutDir = Named(new QLineEdit(PanelOutDir), "EditOutDir");
    PanelProgress = Named(new QWidget(Panel6), "PanelProgress");
    ProgressBar1 = Named(new QProgressBar(PanelProgress), "ProgressBar1");
    ProgressBar1->setTextVisible(false);
    PanelProgress->hide();
    QVBoxLayout* jobs = EdgeToEdgeColumn(panel5);
    jobs->addWidget(ListBoxBatFiles);
    jobs->addWidget(Panel6);

    Splitter2 = Named(new QSplitter(Qt::Horizontal), "Splitter2");
    Splitter2->addWidget(FileListBox1);
    Splitter2->addWidget(panel5);
    Splitter2->setStretchFactor(1, 1);
    Splitter2->setSizes({140, DesignedWidth - 300});
    Splitter1 = Named(new QSplitter(Qt::Horizontal), "Splitter1");
    Splitter1->addWidget(panel3);
    Splitter1->addWidget(Splitter2);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({150, DesignedWidth - 150});

    ListBoxLog = Named(new TTaloLineList(ExcLinesMime), "ListBoxLog");
    Splitter3 = Named(new QSplitter(Qt::Vertical), "Splitter3");
    Splitter3->addWidget(Splitter1);
    Splitter3->addWidget(ListBoxLog);
    Splitter3->setStretchFactor(0, 1);
    Splitter3->setSizes({DesignedHeight - 150, 110});

    auto* bar = Named(new QWidget, "Panel2");
    auto* commands = new QHBoxLayout(bar);
    commands->setContentsMargins(4, 4, 4, 4);
    // ImageDel is the drop target that deletes dragged lines. Its picture is set only when the
    // file is found.
    ImageDel = Named(new TExcBin, "ImageDel");
    ImageDel->setFixedSize(32, 32);
    const std::string bin =
        talo::FindExistingFile(TaloPublic::FormPictureFile("FormExcFiles", "ImageDel"));
    if (!bin.empty()) ImageDel->setPixmap(QPixmap(Q(bin)));
    commands->addWidget(ImageDel);
    commands->addStretch();
    auto button = [&](const char* caption, const char* name) {
        auto* b = Named(new QPushButton(Q(caption)), name);
        commands->addWidget(b);
        return b;
    };
    BitBtnOk = button(TaloCaptions::Make, "BitBtnOk");
    BitBtnCancel = button(TaloCaptions::Cancel, "BitBtnCancel");
    // The Cancel button stays hidden until a run starts. SetLocked swaps it with OK.
    BitBtnCancel->hide();
    BitBtnExit = button(Text::Exit, "BitBtnExit");
    BitBtnHelp = button(TaloCaptions::Help, "BitBtnHelp");
    BitBtnABout = button(TaloCaptions::About, "BitBtnABout");

    QVBoxLayout* whole = EdgeToEdgeColumn(this);
    whole->addWidget(Splitter3);
    whole->addWidget(bar);

    Timer1 = new QTimer(this);
    // The timer is not started here. It runs only from OK until RunFinished.
    Timer1->setInterval(PollIntervalMs);
}

void TFormExcFiles::ConnectControls() {
    // The file list never accepts a drop, but its lines can still be dragged out of it.
    FileListBox1->OnDragOver = [](QObject*) { return false; };
    ListBoxBatFiles->OnDragOver = [this](QObject* source) {
        return ListBoxBatFilesDragOver(source);
    };
    ListBoxBatFiles->OnDragDrop = [this](QObject* source) { ListBoxBatFilesDragDrop(source); };
    ImageDel->OnDragOver = [this](QObject* source) { return ImageDelDragOver(source); };
    ImageDel->OnDragDrop = [this](QObject* source) { ImageDelDragDrop(source); };

    connect(FileListBox1, &QListWidget::itemDoubleClicked, this,
            [this] { FileListBox1DblClick(); });
    connect(ListBoxBatFiles, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ListBoxBatFilesClick(item); });
    OnFolderLineClicked(*DirectoryListBox1, this,
                        [this](const std::string& folder) { DirectoryListBox1Click(folder); });
    connect(DriveComboBox1, &QComboBox::activated, this,
            [this](int index) { DriveComboBox1Change(index); });
    connect(EditOutDir, &QLineEdit::textChanged, this, [this] { EditOutDirChange(); });
    // textEdited fires only when the user types, while textChanged also fires when setText is
    // called.
    connect(EditOutDir, &QLineEdit::textEdited, this, [this] { EditOutDirKeyPress(); });
    // The filter sees the edit's focus-outs and the two panels' resizes.
    EditOutDir->installEventFilter(this);
    Panel6->installEventFilter(this);
    Panel7->installEventFilter(this);
    connect(BitBtnOk, &QPushButton::clicked, this, [this] { BitBtnOkClick(); });
    connect(BitBtnCancel, &QPushButton::clicked, this, [this] { BitBtnCancelClick(); });
    connect(BitBtnExit, &QPushButton::clicked, this, [this] { BitBtnExitClick(); });
    connect(BitBtnHelp, &QPushButton::clicked, this, [this] { BitBtnHelpClick(); });
    connect(BitBtnABout, &QPushButton::clicked, this, [this] { BitBtnABoutClick(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

void TFormExcFiles::FormCreate() {
    // Reading the settings comes after the defaults, so stored values override them. The colours
    // and the output folder are applied after that.
    TaloPublic::SetDefaults(TaloPublic::TTaloProgram::TaloExcFilesP);
    TaloPublic::ReadSettings();
    ApplyColours();
    EditOutDir->setText(Q(directory_));
}

void TFormExcFiles::ApplyColours() {
    QPalette colours = palette();
    colours.setColor(QPalette::Window, talo::ToQColor(TaloPublic::FormColor));
    setPalette(colours);
    setAutoFillBackground(true);
    const QString handle = QString("QSplitter::handle { background-color: %1; }")
                               .arg(talo::ToQColor(TaloPublic::BackFaceColorWhite).name());
    for (QSplitter* splitter : {Splitter1, Splitter2, Splitter3})
        splitter->setStyleSheet(handle);
}

bool TFormExcFiles::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Panel6 && event->type() == QEvent::Resize) Panel6Resize();
    if (watched == Panel7 && event->type() == QEvent::Resize) Panel7Resize();
    if (watched == EditOutDir && event->type() == QEvent::FocusOut) {
        // Leaving the window for another one is no answer to the folder.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus that moves to another window or to a popup is not treated as leaving the edit. The
        // check is queued, so its question is asked only after the focus change has finished.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            QMetaObject::invokeMethod(
                this, [this] { EditOutDirExit(); }, Qt::QueuedConnection);
    }
    // Events are passed on, not eaten.
    return QWidget::eventFilter(watched, event);
}

void TFormExcFiles::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Panel6Resize();
    Panel7Resize();
}

void TFormExcFiles::Panel6Resize() {
    const int width = Panel6->width();
    PanelOutDir->setGeometry(0, 0, width, Panel6->height());
    const int labelWidth = LabelOutDir->sizeHint().width();
    LabelOutDir->setGeometry(4, 4, labelWidth, 22);
    // The label starts 4 pixels from the left, followed by a 4-pixel gap and the edit, with 4
    // pixels left on the right. For example, a panel 400 wide with a label 60 wide puts the edit
    // at x 68 with width 328.
    EditOutDir->setGeometry(8 + labelWidth, 4, std::max(width - 12 - labelWidth, 0), 22);
    PanelProgress->setGeometry(4, 4, std::max(width - 8, 0), 22);
    ProgressBar1->setGeometry(0, 0, PanelProgress->width(), PanelProgress->height());
}

void TFormExcFiles::Panel7Resize() {
    DriveComboBox1->setGeometry(3, 3, std::max(Panel7->width() - 6, 0), 23);
}

// ---- Browsing ----

void TFormExcFiles::SetDirectory(const std::string& requested) {
    const std::string folder = ExistingFolder(requested);
    // An empty result from ExistingFolder leaves directory_ and every list as they were.
    if (folder.empty()) return; // the lists stay where they were
    directory_ = folder;

    // The root the folder lies under: the longest root path that holds it.
    int rootIndex = 0;
    for (int i = 0; i < int(roots_.size()); ++i) {
        const std::string& root = roots_[size_t(i)];
        // For example, with the roots "/" and "/home/u", the folder "/home/u/a" lies under both,
        // and the longer root, index 1, wins. When two roots are the same length, the later one
        // wins.
        if ((folder == root || folder.rfind(TaloExcJobs::WithSeparator(root), 0) == 0) &&
            root.size() >= roots_[size_t(rootIndex)].size())
            rootIndex = i;
    }
    // The filling_ flag stops DriveComboBox1Change from browsing again because of this change of
    // index.
    filling_ = true;
    DriveComboBox1->setCurrentIndex(rootIndex);
    filling_ = false;

    FillFolderList(*DirectoryListBox1, roots_.empty() ? "/" : roots_[size_t(rootIndex)], folder,
                   SubFoldersIn(folder));
    FitFolderColumn(*Splitter1, 0, *DirectoryListBox1);

    FileListBox1->clear();
    for (const std::string& name : SoundSourcesIn(folder))
        FileListBox1->addItem(Q(name));
    // This also refreshes the output folder, unless the user typed one.
    FileListBox1Change();
}

void TFormExcFiles::FileListBox1Change() {
    // Once OutDirTyped is set, browsing stops replacing the output folder.
    if (!OutDirTyped) EditOutDir->setText(Q(directory_));
}

void TFormExcFiles::DirectoryListBox1Click(const std::string& folder) {
    if (!Running()) SetDirectory(folder);
}

void TFormExcFiles::DriveComboBox1Change(int index) {
    // The change is ignored during a run, during SetDirectory's own index change, and for an index
    // outside roots_.
    if (filling_ || Running() || index < 0 || index >= int(roots_.size())) return;
    SetDirectory(roots_[size_t(index)]);
}

// ---- Jobs ----

std::string TFormExcFiles::OutDir() const {
    return EditOutDir->text().toStdString();
}

// The jobs come in row order. A job's index is its row, which JobTaken and RunFinished rely on.
std::vector<TJob> TFormExcFiles::Jobs() const {
    std::vector<TJob> jobs;
    for (int row = 0; row < ListBoxBatFiles->count(); ++row)
        jobs.push_back(JobOf(ListBoxBatFiles->item(row)));
    return jobs;
}

std::vector<std::string> TFormExcFiles::JobLines() const {
    return ListBoxBatFiles->Lines();
}

std::vector<std::string> TFormExcFiles::LogLines() const {
    return ListBoxLog->Lines();
}

void TFormExcFiles::AddJob(const std::string& source) {
    // A source that already has a job is skipped. TargetFor also receives the current jobs, and
    // when it returns an empty target no job is added.
    if (Running() || TaloExcJobs::HasJobFor(Jobs(), source)) return;
    const std::string target = TaloExcJobs::TargetFor(source, OutDir(), Jobs());
    if (target.empty()) return;
    auto* item = new QListWidgetItem;
    ShowJob(item, {source, target});
    ListBoxBatFiles->addItem(item);
}

void TFormExcFiles::AddSelectedFiles() {
    if (Running()) return;
    const std::vector<std::string> names = FileListBox1->SelectedLines();
    if (names.empty()) return;
    // Without an output folder the targets would land in the root folder.
    if (OutDir().empty()) return talo::ShowMessage(Text::OtherFolder);
    for (const std::string& name : names)
        AddJob(JoinPath(directory_, name));
}

void TFormExcFiles::FileListBox1DblClick() {
    AddSelectedFiles();
}

bool TFormExcFiles::ListBoxBatFilesDragOver(QObject* source) const {
    return source == FileListBox1 && !Running();
}

void TFormExcFiles::ListBoxBatFilesDragDrop(QObject* source) {
    if (ListBoxBatFilesDragOver(source)) AddSelectedFiles();
}

void TFormExcFiles::ListBoxBatFilesClick(QListWidgetItem* item) {
    if (Running() || !item) return;
    // Setting the text fires textChanged, so EditOutDirChange retargets this clicked item, which
    // has become the current item, to its own folder.
    EditOutDir->setText(Q(talo::ExtractFileDir(JobOf(item).Target)));
}

bool TFormExcFiles::ImageDelDragOver(QObject* source) const {
    const auto* list = dynamic_cast<const TTaloLineList*>(source);
    // Any TTaloLineList in this window that has selected lines can be dropped on the bin. That
    // includes the file list and the log, whose lines are removed only from view.
    return list && list->window() == window() && !Running() && !list->selectedItems().isEmpty();
}

void TFormExcFiles::ImageDelDragDrop(QObject* source) {
    if (ImageDelDragOver(source)) dynamic_cast<TTaloLineList*>(source)->DeleteSelected();
}

void TFormExcFiles::EditOutDirChange() {
    QListWidgetItem* focused = ListBoxBatFiles->currentItem();
    if (Running() || !focused) return;
    TJob job = JobOf(focused);
    std::vector<TJob> others;
    // The focused job is left out of the jobs it is checked against, so its own old target does
    // not count as a clash.
    for (int i = 0; i < ListBoxBatFiles->count(); ++i)
        if (ListBoxBatFiles->item(i) != focused) others.push_back(JobOf(ListBoxBatFiles->item(i)));
    const std::string target = TaloExcJobs::Retarget(job.Target, OutDir(), others);
    if (target.empty()) return; // never into the root folder
    job.Target = target;
    ShowJob(focused, job);
}

void TFormExcFiles::EditOutDirExit() {
    const std::string folder = OutDir();
    std::error_code error;
    // The askingFolder_ flag stops a second question while the first is open. An empty folder, or
    // one that already exists, needs no question.
    if (askingFolder_ || folder.empty() || fs::is_directory(folder, error)) return;
    askingFolder_ = true;
    const talo::TPromptAnswer answer = talo::AskQuestion(
        Text::CreateFolder, "", talo::TPromptButtons::YesNo, talo::TPromptAnswer::Yes);
    // Answering Yes creates every missing level of the folder. Answering No, or a failed creation,
    // only shows a message, and the edit keeps its text.
    if (answer != talo::TPromptAnswer::Yes)
        talo::ShowMessage(Text::OtherFolder);
    else if (!QDir().mkpath(Q(folder)))
        talo::ShowMessage(std::string(Text::CannotCreate) + folder + "\r\n" + Text::OtherFolder, "",
                          talo::TPromptIcon::Error);
    askingFolder_ = false;
}

// ---- The run ----

void TFormExcFiles::Log(const std::string& text) {
    // Each log line starts with the time in the locale's short format. The newest line is
    // selected.
    const QString when = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    ListBoxLog->addItem(when + " " + Q(text));
    ListBoxLog->setCurrentRow(ListBoxLog->count() - 1, QItemSelectionModel::ClearAndSelect);
}

void TFormExcFiles::SetLocked(bool locked) {
    for (QWidget* control :
         std::initializer_list<QWidget*>{ListBoxBatFiles, ImageDel, FileListBox1, EditOutDir,
                                         DirectoryListBox1, DriveComboBox1})
        control->setEnabled(!locked);
    BitBtnOk->setVisible(!locked);
    BitBtnCancel->setVisible(locked);
    PanelOutDir->setVisible(!locked);
    PanelProgress->setVisible(locked);
}

// The selection is cleared so that JobTaken's selections show how far the run has come. run_ gets
// a snapshot of the jobs, taken in row order.
void TFormExcFiles::BitBtnOkClick() {
    if (Running() || ListBoxBatFiles->count() == 0) return;
    ListBoxLog->clear();
    ListBoxBatFiles->clearSelection();
    ProgressBar1->setValue(0);
    SetLocked(true);
    run_.Start(Jobs());
    Timer1->start();
}

void TFormExcFiles::Timer1Timer() {
    run_.Step();
}

void TFormExcFiles::JobTaken(int job) {
    QListWidgetItem* line = ListBoxBatFiles->item(job);
    if (!line) return;
    line->setSelected(true);
    // NoUpdate makes the row current without changing the selection.
    ListBoxBatFiles->setCurrentItem(line, QItemSelectionModel::NoUpdate);
    ListBoxBatFiles->scrollToItem(line);
}

void TFormExcFiles::RunFinished() {
    Timer1->stop();
    // The converted jobs leave, and after a cancel those the run did not come to.
    const std::vector<TJob>& jobs = run_.Jobs();
    // The rows are walked from the end, so takeItem never shifts a row that has not been visited
    // yet. For example, with three jobs where only the middle one is kept, row 2 is deleted, row 1
    // is selected and row 0 is deleted.
    for (int row = std::min(ListBoxBatFiles->count(), int(jobs.size())) - 1; row >= 0; --row) {
        if (TaloExcJobs::KeptAfterRun(jobs[size_t(row)].State))
            ListBoxBatFiles->item(row)->setSelected(true);
        else
            delete ListBoxBatFiles->takeItem(row);
    }
    SetLocked(false);
}

void TFormExcFiles::BitBtnCancelClick() {
    run_.Cancel();
}

void TFormExcFiles::BitBtnExitClick() {
    run_.Cancel();
    // The cancel comes before the close, and closeEvent then steps the run once.
    close();
}

void TFormExcFiles::closeEvent(QCloseEvent* event) {
    // The current job ends here and now, so nothing keeps writing after the window is gone.
    if (run_.Running()) {
        run_.Cancel();
        run_.Step();
    }
    event->accept();
}

void TFormExcFiles::BitBtnHelpClick() {
    // The help page is looked up from the program folder.
    TaloPublic::OpenHelpPage(talo::ProgramFolder());
}

void TFormExcFiles::BitBtnABoutClick() {
    if (ShowAbout) ShowAbout();
}
