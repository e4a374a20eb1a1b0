/*
 * Runs the karaoke timing window: a folder and file browser, a lyric memo, a picture the lyrics
 * are drawn on, play controls, and timing and recording commands. Choosing a file either loads a
 * lyric file into model_ and the memo or opens music in player_. Each memo edit draws the edited
 * line on picture_, starting from the clean backdrop_. While music plays, Timer1 redraws model_ at
 * the player's time. While timing, key presses go through timingKeys_, which marks model_; Timer2
 * only follows the position on the track bar. BitBtnSave's enabled state is the unsaved-changes
 * flag, which FormCloseQuery and LoadLyricFile consult before lyrics are replaced or the window
 * closes.
 */
#include "TaloOPENFILS.h"

#include "FileDialogs.h"
#include "Paths.h"
#include "Prompt.h"
#include "SystemColors.h"
#include "TaloBrowseLists.h"
#include "TaloCaptions.h"
#include "TaloFormPictures.h"
#include "TaloHelp.h"
#include "TaloHelpPage.h"
#include "TaloOkPainter.h"
#include "TaloPublic.h"
#include "TalookMicroSet.h"
#include "TerminationSignals.h"
#include "TextCodec.h"
#include "TextLayer.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFontDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStringDecoder>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
namespace Text = TaloMakeOkText;

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// These colours use the byte order ColorOf builds, with red in the lowest byte, so Red is
// 0x0000FF.
constexpr uint32_t Red = 0x0000FF, Lime = 0x00FF00, Green = 0x008000;
constexpr int TimerInterval = 10;
// A stop this close to the song's end starts the next play from the beginning.
constexpr int32_t NearTheEnd = 2000;

// The fonts the panels are designed with, which the lyrics take as their defaults: a face, a
// character height in pixels (points at 96 pixels per inch in the file), bold, a colour.
struct TPanelFont {
    const char* Face;
    int Pixels;
    uint32_t Color;
};
constexpr TPanelFont TitlePanelFont{"黑体", 96, Red};
constexpr TPanelFont LyricPanelFont{"黑体", 56, Lime};

QFont WidgetFont(const char* face, int pixels, bool bold) {
    QFont font(talo::InstalledFamily(QString::fromUtf8(face)));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

TOkFont LyricFontOf(const TPanelFont& panel) {
    TOkFont font;
    font.Name = talo::Utf8ToGbkOnly(panel.Face);
    font.Color = panel.Color;
    // Converts pixels to points at 96 pixels per inch: 96 pixels give 72 points and 56 give 42.
    font.Size = static_cast<int16_t>(panel.Pixels * 72 / 96);
    font.Bold = 1;
    return font;
}

// The memo shows the lines one a line; a last empty line needs its own line break to stay.
QString MemoTextOf(const std::vector<std::string>& gbkLines) {
    std::string text;
    for (size_t i = 0; i < gbkLines.size(); ++i) {
        if (i) text += '\n';
        text += gbkLines[i];
    }
    // Without the extra break, {"a", ""} would become "a\n", which splits back to just "a". With
    // it, the text is "a\n\n" and both lines survive.
    if (!gbkLines.empty() && gbkLines.back().empty()) text += '\n';
    return Q(talo::GbkOnlyToUtf8(text));
}

uint32_t ColorOf(const QColor& color) {
    // Packs red into the lowest byte, green next and blue above, the same order the model's
    // colours use.
    return uint32_t(color.red()) | uint32_t(color.green()) << 8 | uint32_t(color.blue()) << 16;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream read;
    read << in.rdbuf();
    bytes = read.str();
    // Only a hard read error counts as failure; reaching the end of the file does not.
    return !in.bad();
}

} // namespace

std::string LyricTextOf(const std::string& bytes) {
    std::string text = bytes;
    // A leading UTF-8 byte order mark is dropped before the text is checked as UTF-8.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(QByteArray::fromStdString(text));
    // Valid UTF-8 is returned as it is. Anything else is converted from GBK, using the original
    // bytes.
    if (!utf8.hasError()) return decoded.toStdString();
    return talo::GbkToUtf8(bytes);
}

TFormOpenFiles::TFormOpenFiles(QWidget* parent)
    : QWidget(parent), timingKeys_(model_, [this] { return CurrentTime(); }) {
    setObjectName("FormOpenFiles");
    setWindowTitle(Q(Text::Caption));
    resize(800, 450);
    // The about box and the font and colour dialogs are reached through these replaceable
    // callbacks. The menu handlers call them only when they are set.
    ShowAbout = [] { TaloPublic::ShowAbout(); };
    ChooseFont = [this](TOkFont& font) {
        QFont initial(talo::InstalledFamily(Q(talo::GbkOnlyToUtf8(font.Name))));
        // A model size below 1 is raised to 1, because the dialog needs a positive point size.
        initial.setPointSize(std::max<int>(font.Size, 1));
        initial.setBold(font.Bold);
        initial.setItalic(font.Italic);
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, initial, this);
        if (!ok) return false;
        font.Name = talo::Utf8ToGbkOnly(chosen.family().toStdString());
        // A font the dialog gives in pixels is converted at 96 pixels per inch, so 24 pixels
        // become 18 points.
        const int points =
            chosen.pointSize() > 0 ? chosen.pointSize() : chosen.pixelSize() * 72 / 96;
        // Held to 1..32767 so the size fits the model's int16.
        font.Size = static_cast<int16_t>(std::clamp(points, 1, 32767));
        font.Bold = chosen.bold();
        font.Italic = chosen.italic();
        font.Underline = chosen.underline();
        font.StrikeOut = chosen.strikeOut();
        return true;
    };
    ChooseColor = [this](uint32_t& color) {
        const QColor chosen = QColorDialog::getColor(talo::ToQColor(color), this);
        // A cancelled dialog returns an invalid colour, which leaves `color` unchanged.
        if (!chosen.isValid()) return false;
        color = ColorOf(chosen);
        return true;
    };
    // The controls must exist before ConnectControls wires them, and FormCreate fills them.
    CreateControls();
    ConnectControls();
    FormCreate();
}

TFormOpenFiles::~TFormOpenFiles() = default;

void TFormOpenFiles::CreateControls() {

    // Folders and files on the left.
    Panel3 = Named(new QWidget, "Panel3");
    Panel3->setFixedHeight(29);
    DriveComboBox1 = Named(new QComboBox(Panel3), "DriveComboBox1");
    DirectoryListBox1 = Named(new QListWidget, "DirectoryListBox1");
    DirectoryListBox1->setIconSize(QSize(16, 16));
    FileListBox1 = Named(new QListWidget, "FileListBox1");
    FileListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    PanelFilter = Named(new QWidget, "PanelFilter");
    PanelFilter->setFixedHeight(29);
    FilterComboBox1 = Named(new QComboBox(PanelFilter), "FilterComboBox1");
    auto* files = new QVBoxLayout;
    files->setSpacing(2);
    files->addWidget(Panel3);
    files->addWidget(DirectoryListBox1, 1);
    files->addWidget(FileListBox1, 1);
    files->addWidget(PanelFilter);

    // The lyric picture, its position and the play buttons, beside the lyric text.
    PanelImage = Named(new QWidget, "PanelImage");
    PanelImage->setFont(WidgetFont(TitlePanelFont.Face, TitlePanelFont.Pixels, true));
    // The 4 extra pixels leave room for the sunken frame's 2-pixel border on each side; Image1
    // sits inside it at (2, 2).
    PanelImage->setFixedSize(ImageWidth + 4, ImageHeight + 4);
    PanelMusic = Named(new QFrame(PanelImage), "PanelMusic");
    PanelMusic->setFont(WidgetFont(LyricPanelFont.Face, LyricPanelFont.Pixels, true));
    PanelMusic->setFrameShape(QFrame::Panel);
    PanelMusic->setFrameShadow(QFrame::Sunken);
    PanelMusic->setGeometry(0, 0, ImageWidth + 4, ImageHeight + 4);
    // The picture, memo and command panel stay hidden until FormShow.
    PanelMusic->hide();
    Image1 = Named(new QLabel(PanelMusic), "Image1");
    Image1->setGeometry(2, 2, ImageWidth, ImageHeight);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    MemoSong = Named(new QPlainTextEdit, "MemoSong");
    MemoSong->setPlainText(Q(Text::FirstLyrics));
    MemoSong->hide();

    TrackBarPos = Named(new QSlider(Qt::Horizontal), "TrackBarPos");
    TrackBarPos->setTickPosition(QSlider::TicksBelow);
    // A range of 0..0 makes TrackBarPosChange ignore the bar until OpenMusicFile sets the song's
    // length.
    TrackBarPos->setRange(0, 0);
    auto speedButton = [&](QStyle::StandardPixmap icon, const char* name) {
        auto* button = Named(new QToolButton, name);
        button->setIcon(style()->standardIcon(icon));
        button->setFixedSize(28, 24);
        button->setEnabled(false);
        return button;
    };
    SpeedButtonPlay = speedButton(QStyle::SP_MediaPlay, "SpeedButtonPlay");
    SpeedButtonPause = speedButton(QStyle::SP_MediaPause, "SpeedButtonPause");
    SpeedButtonStop = speedButton(QStyle::SP_MediaStop, "SpeedButtonStop");
    auto* play = new QHBoxLayout;
    play->addWidget(TrackBarPos, 1);
    play->addWidget(SpeedButtonPlay);
    play->addWidget(SpeedButtonPause);
    play->addWidget(SpeedButtonStop);

    auto* picture = new QVBoxLayout;
    picture->addWidget(PanelImage);
    picture->addStretch();
    auto* lyrics = new QHBoxLayout;
    lyrics->addLayout(picture);
    lyrics->addWidget(MemoSong, 1);

    // The commands.
    PanelTool = Named(new QWidget, "PanelTool");
    PanelTool->hide();
    auto* tools = new QGridLayout(PanelTool);
    tools->setContentsMargins(0, 2, 0, 0);
    auto button = [&](const char* caption, const char* name, int row, int column, int span = 1) {
        auto* b = Named(new QPushButton(Q(caption)), name);
        tools->addWidget(b, row, column, 1, span);
        return b;
    };
    BitBtnOpenText = button(Text::OpenText, "BitBtnOpenText", 0, 0);
    BitBtnColor = button(Text::Color, "BitBtnColor", 0, 1);
    BitBtnResetKey = button(Text::ResetKey, "BitBtnResetKey", 0, 2);
    BitBtnMicroSet = button(Text::MicroSet, "BitBtnMicroSet", 0, 3);
    BitBtnSave = button("", "BitBtnSave", 0, 4);
    BitBtnSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    BitBtnSave->setToolTip(Q(Text::SaveHint));
    BitBtnHelp = button(TaloCaptions::Help, "BitBtnHelp", 0, 5);
    BitBtnAbout = button(TaloCaptions::About, "BitBtnAbout", 0, 6);
    BitBtnSetRecord = button(Text::SetRecord, "BitBtnSetRecord", 1, 0);
    EditRecordFile = Named(new QLineEdit, "EditRecordFile");
    EditRecordFile->setReadOnly(true);
    tools->addWidget(EditRecordFile, 1, 1, 1, 4);
    BitBtnStartRecord = button(Text::StartRecord, "BitBtnStartRecord", 1, 5);
    BitBtnOK = button(Text::Ok, "BitBtnOK", 1, 6);
    // These commands need lyrics and are enabled by the first memo change.
    for (QPushButton* later :
         {BitBtnResetKey, BitBtnMicroSet, BitBtnSave, BitBtnSetRecord, BitBtnStartRecord})
        later->setEnabled(false);

    PopupMenu1 = Named(new QMenu(this), "PopupMenu1");
    auto item = [&](const char* caption, const char* name) {
        QAction* action = PopupMenu1->addAction(Q(caption));
        action->setObjectName(name);
        return action;
    };
    N1 = item(Text::TitleFontItem, "N1");
    N6 = item(Text::LyricFontItem, "N6");
    N2 = item(Text::TagColorItem, "N2");
    N4 = item(Text::UpperColorItem, "N4");
    N5 = item(Text::LowerColorItem, "N5");

    auto* right = new QVBoxLayout;
    right->addLayout(lyrics, 1);
    right->addLayout(play);
    right->addWidget(PanelTool);
    auto* whole = new QHBoxLayout(this);
    whole->setContentsMargins(4, 4, 4, 4);
    auto* left = new QWidget;
    left->setFixedWidth(210);
    left->setLayout(files);
    files->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(left);
    whole->addLayout(right, 1);

    Timer1 = new QTimer(this);
    Timer1->setInterval(TimerInterval);
    Timer2 = new QTimer(this);
    Timer2->setInterval(TimerInterval);
    ReleaseTimer = new QTimer(this);
    ReleaseTimer->setSingleShot(true);
    // Fires a little after the repeat window, so a key release that no new press followed is
    // handed to timingKeys_ late.
    ReleaseTimer->setInterval(int(TTaloOkTiming::RepeatWindow) + 10);
}

void TFormOpenFiles::ConnectControls() {
    // filling_ ignores the selection changes ListFiles makes while refilling, so that refilling
    // opens no file.
    connect(FileListBox1, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* current) {
        if (current && !filling_) FileListBox1Change();
    });
    OnFolderLineClicked(*DirectoryListBox1, this,
                        [this](const std::string& folder) { DirectoryListBox1Click(folder); });
    connect(DriveComboBox1, &QComboBox::activated, this,
            [this](int index) { DriveComboBox1Change(index); });
    connect(FilterComboBox1, &QComboBox::activated, this, [this] { FilterComboBox1Change(); });
    connect(MemoSong, &QPlainTextEdit::textChanged, this, [this] { MemoSongChange(); });
    connect(TrackBarPos, &QSlider::valueChanged, this, [this] { TrackBarPosChange(); });
    connect(SpeedButtonPlay, &QToolButton::clicked, this, [this] { SpeedButtonPlayClick(); });
    connect(SpeedButtonPause, &QToolButton::clicked, this, [this] { SpeedButtonPauseClick(); });
    connect(SpeedButtonStop, &QToolButton::clicked, this, [this] { SpeedButtonStopClick(); });
    const std::pair<QPushButton*, void (TFormOpenFiles::*)()> clicks[] = {
        {BitBtnOpenText, &TFormOpenFiles::BitBtnOpenTextClick},
        {BitBtnColor, &TFormOpenFiles::BitBtnColorClick},
        {BitBtnResetKey, &TFormOpenFiles::BitBtnResetKeyClick},
        {BitBtnMicroSet, &TFormOpenFiles::BitBtnMicroSetClick},
        {BitBtnSave, &TFormOpenFiles::BitBtnSaveClick},
        {BitBtnHelp, &TFormOpenFiles::BitBtnHelpClick},
        {BitBtnAbout, &TFormOpenFiles::BitBtnAboutClick},
        {BitBtnSetRecord, &TFormOpenFiles::BitBtnSetRecordClick},
        {BitBtnStartRecord, &TFormOpenFiles::BitBtnStartRecordClick},
        {BitBtnOK, &TFormOpenFiles::BitBtnOKClick},
    };
    for (const auto& [button, handler] : clicks)
        connect(button, &QPushButton::clicked, this,
                [this, handler = handler] { (this->*handler)(); });
    const std::pair<QAction*, void (TFormOpenFiles::*)()> items[] = {
        {N1, &TFormOpenFiles::N1Click}, {N6, &TFormOpenFiles::N6Click},
        {N2, &TFormOpenFiles::N2Click}, {N4, &TFormOpenFiles::N4Click},
        {N5, &TFormOpenFiles::N5Click},
    };
    for (const auto& [action, handler] : items)
        connect(action, &QAction::triggered, this,
                [this, handler = handler] { (this->*handler)(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
    connect(ReleaseTimer, &QTimer::timeout, this,
            [this] { DrawTimingPaint(timingKeys_.FlushRelease()); });
    // The filters route the memo's keys to timing, picture clicks to a random song, and panel
    // resizes to the combo boxes.
    MemoSong->installEventFilter(this);
    PanelMusic->installEventFilter(this);
    Image1->installEventFilter(this);
    Panel3->installEventFilter(this);
    PanelFilter->installEventFilter(this);
}

// ---- Creation and showing ----

void TFormOpenFiles::FormCreate() {
    TaloPublic::SetDefaults(TaloPublic::TTaloProgram::TaloMakeOk);
    // Settings are read before FormColor and MusicDir are used below.
    TaloPublic::ReadSettings();
    QPalette colours = palette();
    colours.setColor(QPalette::Window, talo::ToQColor(TaloPublic::FormColor));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        colours.setColor(role, talo::ToQColor(Green));
    setPalette(colours);
    setAutoFillBackground(true);
    setFont(WidgetFont("宋体", 16, false));
    PanelImage->setFont(WidgetFont(TitlePanelFont.Face, TitlePanelFont.Pixels, true));
    PanelMusic->setFont(WidgetFont(LyricPanelFont.Face, LyricPanelFont.Pixels, true));

    // Uses the first preview player, since a nonzero number selects it.
    player_ = std::make_unique<TTaloMusicDemo>("", 1);
    recorder_ = std::make_unique<TTaloAudioRecorder>();
    lineCopy_.clear();

    // The picture the lyrics are drawn over; a black one stands in when it is missing.
    QImage picture;
    const std::string backdrop =
        talo::FindExistingFile(TaloPublic::FormPictureFile("FormOpenFiles", "Image1"));
    if (!backdrop.empty()) picture.load(Q(backdrop));
    // A missing or unreadable picture is replaced by a black one of the picture's size.
    if (picture.isNull()) {
        picture = QImage(ImageWidth, ImageHeight, QImage::Format_RGB32);
        picture.fill(Qt::black);
    }
    picture_ = picture.convertToFormat(QImage::Format_RGB32);
    ShowPicture();

    // The drive box offers the filesystem root and the home folder.
    roots_ = {{"/", "/"}, {QDir::homePath().toStdString(), QDir::homePath().toStdString()}};
    DriveComboBox1->clear();
    for (const TaloRoots::TRoot& root : roots_)
        DriveComboBox1->addItem(Q(root.Caption), Q(root.Path));
    FillFilters();
    std::error_code error;
    // Starts in the configured music folder when it is a directory, otherwise in the home folder.
    SetDirectory(fs::is_directory(TaloPublic::MusicDir, error) ? TaloPublic::MusicDir
                                                               : QDir::homePath().toStdString());
}

void TFormOpenFiles::FormShow() {
    // Runs once only, so showing the window again keeps fonts and colours the user chose.
    if (shown_) return;
    shown_ = true;
    model_.TitleFont = LyricFontOf(TitlePanelFont);
    model_.LyricFont = LyricFontOf(LyricPanelFont);
    model_.TagColor = 0x00FFFF;
    model_.UpperSungColor = 0xFF00FF;
    model_.LowerSungColor = 0x0000FF;
    // Every draw starts from backdrop_. Before the first show backdrop_ is null, and DrawBackdrop
    // leaves picture_ alone.
    backdrop_ = picture_.copy();
    FileListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    PanelMusic->show();
    MemoSong->show();
    PanelTool->show();
}

void TFormOpenFiles::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

void TFormOpenFiles::FillFilters() {
    // "name|masks|name|masks...".
    const QStringList parts = Q(Text::MusicFilter).split('|');
    FilterComboBox1->clear();
    filterMasks_.clear();
    // A final name with no masks after it is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        FilterComboBox1->addItem(parts[i]);
        filterMasks_.push_back(parts[i + 1].toStdString());
    }
    FilterComboBox1->setCurrentIndex(0);
}

bool TFormOpenFiles::eventFilter(QObject* watched, QEvent* event) {
    if (watched == MemoSong && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The key is swallowed only when timing takes it; otherwise the memo edits as usual.
        if (MemoSongKeyDown(key->key(), key->isAutoRepeat(), key->timestamp())) return true;
    }
    if (watched == MemoSong && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (MemoSongKeyUp(key->key(), key->isAutoRepeat(), key->timestamp())) return true;
    }
    if ((watched == PanelMusic || watched == Image1) &&
        event->type() == QEvent::MouseButtonRelease) {
        // Releasing the mouse anywhere on the picture picks a random song.
        PanelMusicClick();
        return true;
    }
    if (watched == Panel3 && event->type() == QEvent::Resize) Panel3Resize();
    if (watched == PanelFilter && event->type() == QEvent::Resize) PanelFilterResize();
    return QWidget::eventFilter(watched, event);
}

void TFormOpenFiles::keyPressEvent(QKeyEvent* event) {
    // Keys that reach the window itself during timing count as timing keys too.
    if (!MemoSongKeyDown(event->key(), event->isAutoRepeat(), event->timestamp()))
        QWidget::keyPressEvent(event);
}

void TFormOpenFiles::keyReleaseEvent(QKeyEvent* event) {
    if (!MemoSongKeyUp(event->key(), event->isAutoRepeat(), event->timestamp()))
        QWidget::keyReleaseEvent(event);
}

void TFormOpenFiles::Panel3Resize() {
    DriveComboBox1->setGeometry(0, 3, Panel3->width(), 23);
}

void TFormOpenFiles::PanelFilterResize() {
    FilterComboBox1->setGeometry(0, 3, PanelFilter->width(), 23);
}

// ---- The lists ----

void TFormOpenFiles::SetDirectory(const std::string& requested) {
    const std::string folder = ExistingFolder(requested);
    if (folder.empty()) return; // the lists stay where they were
    directory_ = folder;

    // A folder under no known root falls back to the first root.
    const int rootIndex = std::max(TaloRoots::RootIndexOf(roots_, folder), 0);
    DriveComboBox1->setCurrentIndex(rootIndex);
    FillFolderList(*DirectoryListBox1, roots_[size_t(rootIndex)].Path, folder,
                   SubFoldersIn(folder));
    ListFiles();
}

void TFormOpenFiles::ListFiles() {
    // With no filter selected, the first is used. With no filters at all, every file is listed.
    const int filter = std::max(FilterComboBox1->currentIndex(), 0);
    const QString masks =
        filter < int(filterMasks_.size()) ? Q(filterMasks_[size_t(filter)]) : QString("*");
    // QDir matches name filters ignoring letter case unless told otherwise.
    const QStringList names = QDir(Q(directory_))
                                  .entryList(masks.split(';', Qt::SkipEmptyParts), QDir::Files,
                                             QDir::Name | QDir::IgnoreCase);
    filling_ = true;
    FileListBox1->clear();
    FileListBox1->addItems(names);
    filling_ = false;
}

std::vector<std::string> TFormOpenFiles::FileNames() const {
    std::vector<std::string> names;
    for (int row = 0; row < FileListBox1->count(); ++row)
        names.push_back(FileListBox1->item(row)->text().toStdString());
    return names;
}

bool TFormOpenFiles::SelectFile(const std::string& name) {
    const QList<QListWidgetItem*> found = FileListBox1->findItems(Q(name), Qt::MatchExactly);
    if (found.isEmpty()) return false;
    FileListBox1->setCurrentItem(found.first());
    return true;
}

void TFormOpenFiles::DirectoryListBox1Click(const std::string& folder) {
    if (DirectoryListBox1->isEnabled()) SetDirectory(folder);
}

void TFormOpenFiles::DriveComboBox1Change(int index) {
    if (!DriveComboBox1->isEnabled() || index < 0 || index >= int(roots_.size())) return;
    SetDirectory(roots_[size_t(index)].Path);
}

void TFormOpenFiles::FilterComboBox1Change() {
    ListFiles();
}

bool TFormOpenFiles::IsLyricFile(const std::string& name) {
    return !name.empty() && (name.back() == 'k' || name.back() == 'K');
}

void TFormOpenFiles::FileListBox1Change() {
    const QListWidgetItem* current = FileListBox1->currentItem();
    if (!current) return;
    const std::string name = current->text().toStdString();
    // At the root, the name is joined without a doubled slash.
    const std::string path = directory_ == "/" ? "/" + name : directory_ + "/" + name;
    std::error_code error;
    // A list entry whose file is gone, or that is not a regular file, is ignored.
    if (!fs::is_regular_file(path, error)) return;
    // Names ending in 'k' or 'K', as ".Vok" does, go to the lyric loader; any other name goes to
    // the player.
    if (IsLyricFile(name))
        LoadLyricFile(path);
    else
        OpenMusicFile(path);
}

void TFormOpenFiles::LoadLyricFile(const std::string& path) {
    // Lyrics not yet saved are not dropped without asking.
    if (!FormCloseQuery()) return;
    std::vector<std::string> lines;
    if (!model_.LoadFromFile(path, &lines))
        return talo::ShowMessage(Text::LyricRefused + path, "", talo::TPromptIcon::Warning);
    // filling_ stops MemoSongChange from treating the loaded text as an edit.
    filling_ = true;
    MemoSong->setPlainText(MemoTextOf(lines));
    filling_ = false;
    lyricFile_ = path;
    setWindowTitle(Q(Text::LyricFileCaption + path));
    // Lyrics just loaded count as saved.
    BitBtnSave->setEnabled(false);
}

void TFormOpenFiles::OpenMusicFile(const std::string& path) {
    player_->Stop();
    setWindowTitle(Q(Text::MusicFileCaption + path));
    const int64_t length = GetMediaLength(path.c_str());
    // The bar works in the player's position units. A length of zero or an unknown length gives a
    // maximum of 0, which leaves seeking off.
    const int maximum = length > 0 ? int(std::min<int64_t>(length / 10000, INT32_MAX)) : 0;
    {
        // Blocked so that resetting the bar does not seek the player.
        QSignalBlocker quiet(TrackBarPos);
        TrackBarPos->setRange(0, maximum);
        TrackBarPos->setValue(0);
    }
    // One tick per hundredth of the song, and at least 1.
    TrackBarPos->setTickInterval(std::max(maximum / 100, 1));
    player_->Open(path);
    // Play is offered only when the player really opened the file.
    SpeedButtonPlay->setEnabled(player_->Opened);
    if (!player_->Opened)
        talo::ShowMessage(Text::MusicRefused + path, "", talo::TPromptIcon::Warning);
}

void TFormOpenFiles::PanelMusicClick() {
    // While the song plays or is timed, the list keeps its song.
    const int count = FileListBox1->count();
    // The list is disabled while playing or timing, so a click then changes nothing.
    if (count <= 0 || !FileListBox1->isEnabled()) return;
    FileListBox1->setCurrentRow(TaloPublic::Random(count));
}

// ---- The lyric text and its picture ----

std::vector<std::string> TFormOpenFiles::MemoLines() const {
    // The memo's UTF-8 is turned into GBK bytes before splitting, because the model counts
    // positions in those bytes.
    return SplitOkText(talo::Utf8ToGbkOnly(MemoSong->toPlainText().toStdString()));
}

bool TFormOpenFiles::MemoMatchesModel() const {
    // The memo's lines are joined with CR LF. A file read with other line ends in its text never
    // matches.
    return JoinOkText(MemoLines()) == model_.Text;
}

void TFormOpenFiles::ShowPicture() {
    Image1->setPixmap(QPixmap::fromImage(picture_));
}

void TFormOpenFiles::DrawBackdrop() {
    // Restoring the clean picture first keeps earlier drawings from piling up.
    if (!backdrop_.isNull()) picture_ = backdrop_.copy();
}

void TFormOpenFiles::MemoSongChange() {
    // The line being edited: the first that differs from the lines before the change.
    const std::vector<std::string> lines = MemoLines();
    size_t shown = lines.empty() ? 0 : lines.size() - 1;
    for (size_t i = 0; i < lines.size() && i < lineCopy_.size(); ++i)
        if (lines[i] != lineCopy_[i]) {
            shown = i;
            break;
        }
    DrawBackdrop();
    if (!lines.empty()) {
        OkLine line = TTaloOkDemoer::ParseLine(lines[shown]);
        // DrawLine skips lines with a negative Index, so the preview line gets 0.
        line.Index = 0;
        TTaloOkPainter painter(picture_);
        // A sung width of 0 draws the preview line wholly unsung.
        model_.DrawLine(&line, painter, ImageWidth, ImageHeight, 0);
    }
    ShowPicture();
    lineCopy_ = lines;
    for (QPushButton* button : {BitBtnResetKey, BitBtnMicroSet, BitBtnSetRecord, BitBtnStartRecord})
        button->setEnabled(true);
    // Every edit is worth saving; reading a file is not an edit.
    if (!filling_) BitBtnSave->setEnabled(true);
}

void TFormOpenFiles::BitBtnOpenTextClick() {
    TFileDialogSpec dialog;
    dialog.Filter = Text::TextFilter;
    if (!talo::ExecuteFileDialog(dialog)) return;
    std::string bytes;
    if (!ReadWholeFile(dialog.FileName, bytes)) return;
    // The file's text, UTF-8 or GBK, ends up as GBK lines before the memo shows it.
    MemoSong->setPlainText(MemoTextOf(SplitOkText(talo::Utf8ToGbkOnly(LyricTextOf(bytes)))));
}

// ---- Playing ----

int32_t TFormOpenFiles::CurrentTime() {
    const int32_t position = player_->GetPosition();
    SetTrackBarQuietly(position);
    return position;
}

// The track bar follows the player without seeking it.
void TFormOpenFiles::SetTrackBarQuietly(int32_t position) {
    QSignalBlocker quiet(TrackBarPos);
    TrackBarPos->setValue(position);
}

void TFormOpenFiles::ReturnToStartNearTheEnd() {
    // With a maximum of 180000, a stop at 179000 is past 178000 and returns the bar to 0.
    if (TrackBarPos->value() > TrackBarPos->maximum() - NearTheEnd) TrackBarPos->setValue(0);
}

void TFormOpenFiles::SpeedButtonPlayClick() {
    // The memo takes focus so that timing keys reach it.
    MemoSong->setFocus();
    // Playback starts wherever the track bar stands.
    player_->Seek(TrackBarPos->value());
    player_->Play();
    SpeedButtonStop->setEnabled(true);
    SpeedButtonPause->setEnabled(true);
    for (QWidget* control :
         std::initializer_list<QWidget*>{SpeedButtonPlay, FileListBox1, TrackBarPos})
        control->setEnabled(false);
    Timer1->start();
}

void TFormOpenFiles::SpeedButtonPauseClick() {
    player_->Pause();
    MemoSong->setReadOnly(false);
    // Pause toggles: Timer1 stops on the first press and starts again on the next.
    if (Timer1->isActive())
        Timer1->stop();
    else
        Timer1->start();
}

void TFormOpenFiles::SpeedButtonStopClick() {
    player_->Stop();
    MemoSong->setReadOnly(false);
    Timer1->stop();
    SpeedButtonPlay->setEnabled(player_->Opened);
    SpeedButtonPause->setEnabled(false);
    SpeedButtonStop->setEnabled(false);
    TrackBarPos->setEnabled(true);
    // During timing the list stays locked even after a stop.
    FileListBox1->setEnabled(!timing_);
    ReturnToStartNearTheEnd();
}

void TFormOpenFiles::Timer1Timer() {
    DrawBackdrop();
    {
        TTaloOkPainter painter(picture_);
        model_.DrawAt(painter, ImageWidth, ImageHeight, CurrentTime());
    }
    ShowPicture();
    // Timer1 runs only until the player stops on its own.
    if (player_->IsPlaying()) return;
    // The song came to its end.
    Timer1->stop();
    SpeedButtonStop->setEnabled(false);
    SpeedButtonPause->setEnabled(false);
    SpeedButtonPlay->setEnabled(player_->Opened);
    BitBtnResetKey->setText(Q(Text::ResetKey));
    MemoSong->setReadOnly(false);
    for (QToolButton* button : {SpeedButtonPlay, SpeedButtonStop, SpeedButtonPause})
        button->show();
    // Timing ends when the song does.
    if (timing_) EndTiming();
    // The song can be picked and moved again.
    TrackBarPos->setEnabled(true);
    FileListBox1->setEnabled(true);
    BitBtnSave->setEnabled(true);
}

void TFormOpenFiles::Timer2Timer() {
    // During timing, the picture is drawn by key handling; this timer only moves the bar.
    SetTrackBarQuietly(player_->GetPosition());
}

void TFormOpenFiles::TrackBarPosChange() {
    // With no music, or with the bar disabled while playing or timing, moving it does not seek.
    if (TrackBarPos->maximum() <= 0 || !TrackBarPos->isEnabled()) return;
    const int32_t position = TrackBarPos->value();
    player_->Seek(position);
    DrawBackdrop();
    {
        TTaloOkPainter painter(picture_);
        model_.DrawAt(painter, ImageWidth, ImageHeight, position);
    }
    ShowPicture();
}

// ---- Timing ----

// The lists would change the song or the lyrics under the marks being made; pausing would
// stamp marks with a time that stands still.
void TFormOpenFiles::SetTimingControls(bool timing) {
    for (QWidget* control : std::initializer_list<QWidget*>{DriveComboBox1, DirectoryListBox1,
                                                            FileListBox1, FilterComboBox1})
        control->setEnabled(!timing);
    // Only the disabling is done here; the stop and end paths enable pause again when they need
    // it.
    if (timing) SpeedButtonPause->setEnabled(false);
}

void TFormOpenFiles::EndTiming() {
    // A key that came up just before counts.
    ReleaseTimer->stop();
    // The paint FlushRelease returns is not drawn here.
    timingKeys_.FlushRelease();
    timing_ = false;
    Timer2->stop();
    SetTimingControls(false);
}

void TFormOpenFiles::BitBtnResetKeyClick() {
    if (!timing_ && !player_->Opened) {
        // Without music every mark would be made at 0.
        return talo::ShowMessage(Text::NoMusic, "", talo::TPromptIcon::Warning);
    }
    // The same button both starts and stops timing.
    timing_ = !timing_;
    if (!timing_) {
        BitBtnResetKey->setText(Q(Text::ResetKey));
        MemoSong->setReadOnly(false);
        for (QToolButton* button : {SpeedButtonPlay, SpeedButtonStop, SpeedButtonPause})
            button->show();
        TrackBarPos->setEnabled(true);
        ReturnToStartNearTheEnd();
        BitBtnSave->setEnabled(true);
        // The player stops before EndTiming, so the last release is flushed with the music no
        // longer moving.
        player_->Stop();
        EndTiming();
        SpeedButtonPlay->setEnabled(player_->Opened);
        SpeedButtonPause->setEnabled(false);
        SpeedButtonStop->setEnabled(false);
        return;
    }
    BitBtnResetKey->setText(Q(Text::StopKey));
    SpeedButtonPlay->hide();
    SpeedButtonStop->hide();
    TrackBarPos->setEnabled(false);
    MemoSong->setFocus();
    // Read-only is the state MemoSongKeyDown checks, so memo keys become timing keys only from
    // here on.
    MemoSong->setReadOnly(true);
    SetTimingControls(true);
    const int32_t position = TrackBarPos->value();
    // Timing starts from the memo's current lines and the bar's position, before the music starts
    // at that same position.
    const TTaloOkTiming::TPaint paint = timingKeys_.Start(MemoLines(), position);
    if (paint.Draw) DrawTimingPaint(paint);
    player_->Seek(position);
    player_->Play();
    // Timer2, not Timer1: while timing, the picture follows the keys rather than the clock.
    Timer2->start();
    BitBtnSave->setEnabled(true);
}

void TFormOpenFiles::DrawTimingPaint(const TTaloOkTiming::TPaint& paint) {
    if (!paint.Draw) return;
    DrawBackdrop();
    {
        TTaloOkPainter painter(picture_);
        timingKeys_.Paint(paint, painter, ImageWidth, ImageHeight);
    }
    ShowPicture();
}

bool TFormOpenFiles::MemoSongKeyDown(int key, bool autoRepeat, uint64_t eventTime) {
    // Both the timing flag and a read-only memo are needed. Pausing makes the memo writable, which
    // hands keys back to editing.
    if (!timing_ || !MemoSong->isReadOnly()) return false;
    DrawTimingPaint(timingKeys_.KeyPressed(key, eventTime, autoRepeat));
    // The release timer keeps running only while timingKeys_ holds back a release.
    if (!timingKeys_.HoldsRelease()) ReleaseTimer->stop();
    return true;
}

bool TFormOpenFiles::MemoSongKeyUp(int key, bool autoRepeat, uint64_t eventTime) {
    if (!timing_ || !MemoSong->isReadOnly()) return false;
    DrawTimingPaint(timingKeys_.KeyReleased(key, eventTime, autoRepeat));
    if (timingKeys_.HoldsRelease()) ReleaseTimer->start();
    return true;
}

// ---- Fonts and colours ----

void TFormOpenFiles::BitBtnColorClick() {
    PopupMenu1->popup(PanelTool->mapToGlobal(QPoint(BitBtnColor->x() + 40, 25)));
}

// Only a font or colour the user confirmed is a change worth saving; a cancelled dialog leaves
// the lyrics as they were.
void TFormOpenFiles::ChooseModelFont(TOkFont& font) {
    // Only a confirmed choice marks the lyrics unsaved.
    if (ChooseFont && ChooseFont(font)) BitBtnSave->setEnabled(true);
}

void TFormOpenFiles::ChooseModelColor(uint32_t& color) {
    if (ChooseColor && ChooseColor(color)) BitBtnSave->setEnabled(true);
}

void TFormOpenFiles::N1Click() {
    ChooseModelFont(model_.TitleFont);
}

void TFormOpenFiles::N6Click() {
    ChooseModelFont(model_.LyricFont);
}

void TFormOpenFiles::N2Click() {
    ChooseModelColor(model_.TagColor);
}

void TFormOpenFiles::N4Click() {
    ChooseModelColor(model_.UpperSungColor);
}

void TFormOpenFiles::N5Click() {
    ChooseModelColor(model_.LowerSungColor);
}

// ---- Saving and closing ----

bool TFormOpenFiles::SaveLyrics() {
    TFileDialogSpec dialog;
    dialog.Save = true;
    dialog.Filter = Text::LyricFilter;
    dialog.DefaultExt = "Vok";
    dialog.Title = Text::SaveTitle;
    dialog.FileName =
        !player_->FileName.empty() ? talo::ChangeFileExt(player_->FileName, ".Vok") : lyricFile_;
    if (!talo::ExecuteFileDialog(dialog)) return false;
    // The memo is what the user sees: its text is saved, not the one timing started with.
    if (!MemoMatchesModel()) {
        // Marks made on an earlier text may not fit the edited one, so the user is asked first;
        // the default answer, No, cancels the save.
        const bool timed = !model_.UpperMarks.empty() || !model_.LowerMarks.empty();
        if (timed && talo::AskQuestion(Text::TimingMayNotFit, "", talo::TPromptButtons::YesNo,
                                       talo::TPromptAnswer::No) != talo::TPromptAnswer::Yes)
            return false;
        // SetLines keeps the existing marks with the new lines.
        model_.SetLines(MemoLines());
    }
    // A failed write leaves Save enabled, so the lyrics still count as unsaved.
    if (!model_.SaveToFile(dialog.FileName)) {
        talo::ShowMessage(Text::SaveFailed + dialog.FileName, "", talo::TPromptIcon::Error);
        return false;
    }
    BitBtnSave->setEnabled(false);
    return true;
}

void TFormOpenFiles::BitBtnSaveClick() {
    SaveLyrics();
}

bool TFormOpenFiles::FormCloseQuery() {
    // A disabled Save means nothing is unsaved, so closing or loading goes ahead without asking.
    if (!BitBtnSave->isEnabled()) return true;
    switch (talo::AskQuestion(Text::AskSave, "", talo::TPromptButtons::YesNoCancel,
                              talo::TPromptAnswer::Yes)) {
    case talo::TPromptAnswer::Yes:
        // A cancelled or failed save keeps the window and the current lyrics.
        return SaveLyrics();
    case talo::TPromptAnswer::No:
        // No throws the edits away; Save is disabled so later queries do not ask again.
        BitBtnSave->setEnabled(false);
        return true;
    default:
        return false;
    }
}

void TFormOpenFiles::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open.
    if (!FormCloseQuery()) return event->ignore();
    // FormClose: nothing plays or records once the window is gone.
    Timer1->stop();
    Timer2->stop();
    player_->Stop();
    if (recorder_->Recording) recorder_->Stop();
    event->accept();
}

void TFormOpenFiles::BitBtnOKClick() {
    close();
}

// ---- Recording ----

void TFormOpenFiles::BitBtnSetRecordClick() {
    TFileDialogSpec dialog;
    dialog.Save = true;
    dialog.Filter = Text::RecordFilter;
    dialog.DefaultExt = "Mp3";
    dialog.FileName = Text::RecordName;
    if (!talo::ExecuteFileDialog(dialog)) return;
    recorder_->OutputFile = dialog.FileName;
    // The music file is taken from whatever the player has open when the record file is chosen.
    recorder_->MusicFile = player_->FileName;
    EditRecordFile->setText(Q(dialog.FileName));
    BitBtnStartRecord->setEnabled(true);
}

void TFormOpenFiles::BitBtnStartRecordClick() {
    // Without a record file there is nowhere to record to: the user is told where to pick one.
    if (!recorder_->Recording && recorder_->OutputFile.empty())
        return talo::ShowMessage(Text::NoRecordFile);
    // Any playback is stopped before recording is toggled.
    if (SpeedButtonStop->isEnabled()) SpeedButtonStopClick();
    if (recorder_->Recording) {
        recorder_->Stop();
    } else {
        if (!recorder_->Start())
            return talo::ShowMessage(Text::RecordFailed + recorder_->OutputFile, "",
                                     talo::TPromptIcon::Error);
        // A recording that starts also starts the song, when one is open.
        if (SpeedButtonPlay->isEnabled()) SpeedButtonPlayClick();
    }
    ShowRecordingState();
}

void TFormOpenFiles::StopRecording() {
    if (!recorder_->Recording) return;
    recorder_->Stop();
    ShowRecordingState();
}

void TFormOpenFiles::ShowRecordingState() {
    BitBtnStartRecord->setText(Q(recorder_->Recording ? Text::StopRecord : Text::StartRecord));
    TrackBarPos->setEnabled(recorder_->Recording);
}

void TFormOpenFiles::EndOnTerminationSignals() {
    // On a termination signal, recording is stopped before the window closes.
    talo::CloseOnTerminationSignals(*this, [this] { StopRecording(); });
}

// ---- The other commands ----

void TFormOpenFiles::BitBtnMicroSetClick() {
    TFormOkMicroSet dialog(this);
    dialog.Memo1->setPlainText(Q(talo::GbkOnlyToUtf8(model_.Text)));
    // The dialog gets the song's length only when music is open; otherwise it gets 0.
    dialog.LoadMarks(model_, player_->Opened ? player_->Length : 0);
    dialog.exec();
}

void TFormOpenFiles::BitBtnHelpClick() {
    TaloPublic::OpenHelpPage(talo::ProgramFolder());
}

void TFormOpenFiles::BitBtnAboutClick() {
    if (ShowAbout) ShowAbout();
}
