/*
 * Builds and drives the editor's main window. The constructor creates the fixed controls from the
 * Controls table and the tools menu. FormCreate must then run once to lay out and skin them and to
 * make the Direct3D holder through Services; when the holder is ready, it starts the idle timer
 * and creates the resource panel, the program panel and the player. From then on each timer pass
 * either renders the open preview dialog or ticks the player. The run commands, the batch dialog
 * and the close query share the player's running state to enable controls, chain batch jobs and
 * put off a close until a run ends. TServices holds every outside action, so each one can be
 * replaced.
 */
#include "TaloDisplay.h"
#include "TaloHoltCommands.h"

#include "Clock.h"
#include "DetachedPrograms.h"
#include "Log.h"
#include "Paths.h"
#include "Prompt.h"
#include "SystemColors.h"
#include "TaloAnimateProperty.h"
#include "TaloBaseRun.h"
#include "TaloBatFiles.h"
#include "TaloFormPictures.h"
#include "TaloFormProgram.h"
#include "TaloFormResource.h"
#include "TaloMixer.h"
#include "TaloPictureEditer.h"
#include "TaloPreviewDialogs.h"
#include "TaloProgramView.h"
#include "TaloProjectFile.h"
#include "TaloPropertys.h"
#include "TaloPublic.h"
#include "TaloResourceImage.h"
#include "TextLayer.h"
#include "WindowWait.h"
#include "ZonGraphic.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QUrl>

#include <filesystem>

// The constructor sets this one; the destructor clears it and the other two only while they still
// point at this window's objects.
TFormDisplay* FormDisplay = nullptr;
TTaloImage* PreviewImage = nullptr;
QAction* SavePhotoItem = nullptr;

namespace {

using talo::ShowMessage;

using talo::ToQColor;

// The controls as designed: bounds relative to the parent, hints, initial state.
enum class TKind { Image, Button, Panel, Preview };
// Visible and Enabled default to true, and ImageStop is the only control that starts disabled.
struct TControlSpec {
    const char* Name;
    TKind Kind;
    const char* Parent; // nullptr: the window
    QRect Bounds;
    const char* Hint;
    bool Visible = true;
    bool Enabled = true;
};

// A parent must come before its children, because CreateControls looks it up by name when the
// child is made.
const TControlSpec Controls[] = {
    {"ImageDTop", TKind::Image, nullptr, {1, 1, 400, 25}, "", false},
    {"ImageDLeft", TKind::Image, nullptr, {1, 26, 27, 284}, "", false},
    {"ImageDRight", TKind::Image, nullptr, {375, 26, 26, 284}, "", false},
    {"ImageDBottom", TKind::Image, nullptr, {1, 310, 400, 66}, "", false},
    {"ImageNumber", TKind::Image, nullptr, {168, 344, 60, 13}, "", false},
    {"PanelButton1", TKind::Panel, nullptr, {33, 318, 122, 21}, ""},
    {"ImageExit", TKind::Button, "PanelButton1", {0, 0, 21, 21}, "退出Kavo"},
    {"ImageMin", TKind::Button, "PanelButton1", {21, 0, 21, 21}, "窗口最小化"},
    {"ImageTool", TKind::Button, "PanelButton1", {41, 0, 27, 21}, "工具箱"},
    {"ImageSave", TKind::Button, "PanelButton1", {68, 0, 27, 21}, "保存项目文件"},
    {"ImageOpen", TKind::Button, "PanelButton1", {95, 0, 27, 21}, "打开项目文件"},
    {"Panel3", TKind::Panel, nullptr, {249, 318, 121, 21}, ""},
    {"ImageBat", TKind::Button, "Panel3", {0, 0, 31, 21}, "批量制作节目"},
    {"ImageRecord", TKind::Button, "Panel3", {31, 0, 31, 21}, "制作电影节目"},
    {"ImageStop", TKind::Button, "Panel3", {61, 0, 31, 21}, "停止制作或演示", true, false},
    {"ImagePlay", TKind::Button, "Panel3", {91, 0, 31, 21}, "效果演示"},
    {"PanelLED", TKind::Panel, nullptr, {160, 319, 84, 19}, ""},
    {"ImageLED", TKind::Image, "PanelLED", {0, 0, 84, 19}, ""},
    {"PanelDisplay", TKind::Preview, nullptr, {26, 24, 352, 289}, ""},
    {"ImageDisplay", TKind::Image, "PanelDisplay", {0, 0, 352, 288}, "", false},
};

// Filter index 1 is the Mpeg pair and index 2 the Avi pair; SaveDialogRecordTypeChange maps these
// indices to the extension.
const char* const RecordFilter = "Mpeg文件|*.Mpg;*.Mpeg|Avi文件|*.Avi";

std::unique_ptr<TkvDx8> CreateDefaultDevice(HWND window, int width, int height) {
    // A failed construction is logged and returned as null, and FormCreate then reports that there
    // is no holder.
    try {
        return std::make_unique<TkvDx8>(window, false, width, height, 0, 0, true, true);
    } catch (const std::exception& error) {
        talo::LogLine(std::string("the device holder cannot be made: ") + error.what());
        return nullptr;
    }
}

bool OpenToolPath(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    // An executable file is started on its own; anything else, such as a folder or a document,
    // goes to the desktop's handler for its path.
    if (info.isFile() && info.isExecutable()) return talo::StartDetached(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

} // namespace

// ---- Tools menu text ----

std::vector<TToolEntry>
ParseHoltCommands(std::string text, const std::function<std::string(const std::string&)>& exists) {
    std::vector<TToolEntry> entries;
    // exists returns the resolved path or an empty string. Commands it cannot find are left out,
    // and kept entries carry the resolved path rather than the command text.
    for (const TaloHoltCommands::TEntry& entry : TaloHoltCommands::Parse(std::move(text)))
        if (std::string found = exists(entry.Command); !found.empty())
            entries.push_back({entry.Name, found});
    return entries;
}

// ---- Preview panel ----

TPreviewPanel::TPreviewPanel(QWidget* parent) : QWidget(parent) {}

void TPreviewPanel::ShowFrame(const QImage& frame) {
    frame_ = frame;
    // repaint paints at once instead of at the next event pass, so each frame shows while the idle
    // loop keeps producing frames.
    repaint();
}

void TPreviewPanel::ClearFrame() {
    frame_ = QImage();
    update();
}

void TPreviewPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!frame_.isNull()) {
        // The frame is stretched over the whole panel, whatever its own size.
        painter.drawImage(rect(), frame_);
        return;
    }
    // Without a frame, the panel shows the background colour with its caption centred.
    painter.fillRect(rect(), ToQColor(TaloPublic::BackColor));
    QFont large = font();
    large.setPixelSize(36);
    painter.setFont(large);
    painter.setPen(QColor(255, 200, 0));
    painter.drawText(rect(), Qt::AlignCenter, Caption);
}

// ---- Window ----

TFormDisplay::TServices TFormDisplay::DefaultServices() {
    TServices services;
    services.InitPublic = [] { TaloPublic::InitPublic(); };
    services.CreateDevice = CreateDefaultDevice;
    services.ExecuteDialog = talo::ExecuteFileDialog;
    services.StartProgram = talo::StartDetached;
    services.OpenPath = OpenToolPath;
    // The quit is queued, so it runs after the current handler returns. CreatePlayer is not set
    // here, so by default no player exists and the run commands do nothing.
    services.Terminate = [] { QMetaObject::invokeMethod(qApp, "quit", Qt::QueuedConnection); };
    return services;
}

TFormDisplay::TFormDisplay(QWidget* parent) : QWidget(parent), Services(DefaultServices()) {
    setObjectName("FormDisplay");
    setWindowTitle("Talo5");
    setWindowFlags(Qt::FramelessWindowHint);
    // The form's font: the default sans-serif face, green, bold, 16 pixels.
    talo::TFontSpec font = talo::TFontSpec::FromHeight(QStringLiteral("MS Sans Serif"), -16);
    font.Bold = true;
    setFont(talo::TTextFont(font).Font());
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, Qt::green);
    setPalette(colours);
    setAutoFillBackground(true);
    CreateControls();
    FormDisplay = this;
}

TFormDisplay::~TFormDisplay() {
    ClearToolsMenu();
    // The editing hook captured this window, so it is removed before the window's panels go.
    if (FormDisplay == this) TaloPropertys::Services().EnableEditing = nullptr;
    // The timer is stopped first, so no idle pass runs against objects that are being destroyed.
    if (IdleTimer) IdleTimer->stop();
    if (Player) {
        Player->RequestStop();
        Player.reset();
    }
    // The player is gone, so the timeline it played can go.
    if (ProgramPanel == FormProgram) ProgramPanel = nullptr;
    delete FormProgram;
    FormProgram = nullptr;
    delete FormBatFiles;
    FormBatFiles = nullptr;
    delete FormResource;
    FormResource = nullptr;
    TTaloResourceImage::PreviewPicture = nullptr;
    TTaloResourceImage::EditPicture = nullptr;
    talo::SetWindowRedrawsWhileWaiting(false);
    FormImage.reset();
    Fps.reset();
    // Dx8 is cleared while it still names the holder that is about to be destroyed.
    if (Dx8 == Device.get()) Dx8 = nullptr;
    Device.reset();
    if (LedDisplay == Led.get()) LedDisplay = nullptr;
    Led.reset();
    if (FormMixer) {
        delete FormMixer;
        FormMixer = nullptr;
    }
    if (PreviewImage == ImageDisplay) PreviewImage = nullptr;
    if (SavePhotoItem == NSaveForm) SavePhotoItem = nullptr;
    if (FormDisplay == this) FormDisplay = nullptr;
}

void TFormDisplay::CreateControls() {
    for (const TControlSpec& spec : Controls) {
        // A parent that has not been made yet gives null, and the control would then become a
        // window of its own.
        QWidget* parent = spec.Parent ? findChild<QWidget*>(spec.Parent) : this;
        QWidget* control = nullptr;
        if (spec.Kind == TKind::Panel) {
            control = new QWidget(parent);
        } else if (spec.Kind == TKind::Preview) {
            auto* preview = new TPreviewPanel(parent);
            preview->Caption = QString::fromUtf8("效果预览");
            control = preview;
        } else {
            auto* image = new TTaloImage(parent);
            const std::string file = TaloPublic::FormPictureFile("FormDisplay", spec.Name);
            const std::string found = talo::FindExistingFile(file);
            if (!found.empty()) image->SetPicture(QImage(QString::fromStdString(found)));
            image->setToolTip(QString::fromUtf8(spec.Hint));
            control = image;
        }
        control->setObjectName(spec.Name);
        control->setGeometry(spec.Bounds);
        control->setVisible(spec.Visible);
        control->setEnabled(spec.Enabled);
    }
    // Controls are looked up by name after creation, and these names match the table entries.
    auto image = [this](const char* name) { return findChild<TTaloImage*>(name); };
    ImageDTop = image("ImageDTop");
    ImageDLeft = image("ImageDLeft");
    ImageDRight = image("ImageDRight");
    ImageDBottom = image("ImageDBottom");
    ImageNumber = image("ImageNumber");
    ImageExit = image("ImageExit");
    ImageMin = image("ImageMin");
    ImageTool = image("ImageTool");
    ImageSave = image("ImageSave");
    ImageOpen = image("ImageOpen");
    ImageBat = image("ImageBat");
    ImageRecord = image("ImageRecord");
    ImageStop = image("ImageStop");
    ImagePlay = image("ImagePlay");
    ImageLED = image("ImageLED");
    ImageDisplay = image("ImageDisplay");
    PanelButton1 = findChild<QWidget*>("PanelButton1");
    Panel3 = findChild<QWidget*>("Panel3");
    PanelLED = findChild<QWidget*>("PanelLED");
    PanelDisplay = findChild<TPreviewPanel*>("PanelDisplay");

    ImageExit->OnClick = [this] { ImageExitClick(); };
    ImageMin->OnClick = [this] { ImageMinClick(); };
    ImageTool->OnClick = [this] { ImageToolClick(); };
    ImageSave->OnClick = [this] { ImageSaveClick(); };
    ImageOpen->OnClick = [this] { ImageOpenClick(); };
    ImageBat->OnClick = [this] { ImageBatClick(); };
    ImageRecord->OnClick = [this] { ImageRecordClick(); };
    ImageStop->OnClick = [this] { ImageStopClick(); };
    ImagePlay->OnClick = [this] { ImagePlayClick(); };

    // SaveDialogRecord alone has a type-change handler, and each dialog starts with filter index
    // 1.
    OpenDialog1 = {false, TaloProject::ProjectFilter, ".kv4", "", 1, false, {}, ""};
    SaveDialog1 = {true, TaloProject::ProjectFilter, ".kv4", "", 1, false, {}, ""};
    SaveDialogRecord = {
        true, RecordFilter, "Mpg", "Default", 1, true, &TFormDisplay::SaveDialogRecordTypeChange,
        ""};
    CreateToolsMenu();
}

void TFormDisplay::CreateToolsMenu() {
    // These fixed items come first; BuildToolsMenu appends the installed tools after the N1 line.
    PopupMenuTools = new QMenu(this);
    PopupMenuTools->setObjectName("PopupMenuTools");
    auto item = [this](const char* name, const char* caption, std::function<void()> onClick) {
        QAction* action = PopupMenuTools->addAction(QString::fromUtf8(caption));
        action->setObjectName(name);
        // An empty handler leaves the item unconnected.
        if (onClick) QObject::connect(action, &QAction::triggered, this, onClick);
        return action;
    };
    NNewProgram = item("NNewProgram", "新建节目", [this] { NNewProgramClick(); });
    NRecorder = item("NRecorder", "现场录音", [this] { StartTool("TaloMakeOk"); });
    NMakeKaLaOK = item("NMakeKaLaOK", "TaloMakeOk字幕", [this] { StartTool("TaloMakeOk"); });
    NDatMpgMp3 =
        item("NDatMpgMp3", "转换Dat和Mpg文件--->Mp3", [this] { StartTool("TaloExcFilesP"); });
    NMpgMuxer = item("NMpgMuxer", "TaloMpgMuxer器", [this] { StartTool("TaloMpgMuxer"); });
    NMpgMuxer->setVisible(false);
    NMakeForm = item("NMakeForm", "制作边框底图", [this] { StartTool("TaloFaceMaker"); });
    // The timeline handles this item's clicks.
    NSaveForm = item("NSaveForm", "保存照片位置", {});
    NSetParameter = item("NSetParameter", "参数和界面设置", [this] { StartTool("TaloSet"); });
    NCreateAnimate = item("NCreateAnimate", "设计装饰动画", [this] { NCreateAnimateClick(); });
    NCreateExchange = item("NCreateExchange", "设计切换特技", {});
    N1 = item("N1", "=================", {});
}

void TFormDisplay::SetControlBounds(const char* name, const QRect& bounds) {
    if (QWidget* control = findChild<QWidget*>(name)) control->setGeometry(bounds);
}

void TFormDisplay::LayoutControls() {
    // Puts every control back to its designed bounds.
    for (const TControlSpec& spec : Controls)
        SetControlBounds(spec.Name, spec.Bounds);
}

void TFormDisplay::FormCreate() {
    using namespace TaloPublic;
    ToolItems.clear();
    LayoutControls();
    if (Services.InitPublic) Services.InitPublic();
    // A narrow screen is reported, but the window is still built.
    if (ScreenWidth < 800) ShowMessage(TaloDisplayText::NarrowScreen);

    QPalette panelColours = PanelDisplay->palette();
    panelColours.setColor(QPalette::Window, ToQColor(BackColor));
    PanelDisplay->setPalette(panelColours);
    // The black picture has the panel's size, so the preview starts blank.
    ImageDisplay->resize(PanelDisplay->size());
    QImage empty(PanelDisplay->size(), QImage::Format_RGB888);
    empty.fill(Qt::black);
    ImageDisplay->SetPicture(empty);
    PreviewImage = ImageDisplay;
    SavePhotoItem = NSaveForm;

    setGeometry(0, 0, ScreenWidth, ScreenHeight - 1);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, ToQColor(FormColor));
    setPalette(colours);

    // With the table's bounds, the bottom frame ends at x = 1 + 400 = 401 and y = 310 + 66 = 376.
    // These two edges place the resource panel, the program panel and the batch dialog.
    PreviewRight = ImageDBottom->x() + ImageDBottom->width();
    PreviewBottom = ImageDBottom->y() + ImageDBottom->height();
    FormImage =
        std::make_unique<TTaloFormImage>(this, PreviewRight, PreviewBottom, BackFaceBmpFile);

    Led = std::make_unique<TTaloLEDImage>(ImageLED, ImageNumber->Picture());
    // Every digit cell is painted once.
    Led->ShowFps(888);
    Led->ShowFps(0);
    Led->ShowTime(5368);
    Led->ShowTime(0);
    LedDisplay = Led.get();

    PaintSkin();

    if (!FormMixer) FormMixer = new TFormMixer();

    Device = Services.CreateDevice
                 ? Services.CreateDevice(PanelDisplay, AviFrameWidth, AviFrameHeight)
                 : nullptr;
    // Without a holder, the window keeps only its skin: no timer, panels or player are created.
    if (!Device) {
        ShowMessage(TaloDisplayText::NoHolder);
        return;
    }
    // A holder whose device did not start ends the application, with TerminateRequested set.
    if (!Device->Ready || !Device->Device) {
        ShowMessage(TaloDisplayText::NotReady);
        TerminateRequested = true;
        if (Services.Terminate) Services.Terminate();
        return;
    }
    D3DSURFACE_DESC target;
    // A failed query also leaves the window without a timer, panels or player.
    if (FAILED(Device->Device->GetRenderTargetDesc(&target))) return;
    // Other formats only bring a warning, and the holder is used anyway.
    if (target.Format != D3DFORMAT(20) /* R8G8B8 */ && target.Format != D3DFMT_A8R8G8B8 &&
        target.Format != D3DFMT_X8R8G8B8)
        ShowMessage(TaloDisplayText::ColourDepth);
    Dx8 = Device.get();
    Fps = std::make_unique<Tfps>();

    IdleTimer = new QTimer(this);
    IdleTimer->setSingleShot(true);
    connect(IdleTimer, &QTimer::timeout, this, [this] { AppIdle(); });
    // The timer is single-shot and AppIdle restarts it after each pass, so passes never overlap.
    IdleTimer->start(0);

    if (!FormResource) {
        FormResource = new TFormResource(this);
        // The resource panel sits right of the preview, from the top down to PreviewBottom; in a
        // window 1024 pixels wide it is 623 pixels wide.
        FormResource->setGeometry(PreviewRight, 0, width() - PreviewRight, PreviewBottom);
        FormResource->BuildPanes();
        FormResource->show();
        // Preview requests from resource items reach the program panel only while that panel
        // exists.
        TTaloResourceImage::PreviewPicture = [this](const std::string& file,
                                                    TTaloResourceImage::TPreviewShown shown) {
            if (FormProgram) FormProgram->PreviewPicture(file, std::move(shown));
        };
        TTaloResourceImage::EditPicture = EditPictureFile;
        talo::SetWindowRedrawsWhileWaiting(true);
    }
    if (!FormProgram) {
        FormProgram = new TFormProgram(this);
        // The program panel starts 5 pixels above PreviewBottom, at y = 371 with the table's
        // bounds, and takes the rest of the window.
        FormProgram->setGeometry(0, PreviewBottom - 5, width(), height() - (PreviewBottom - 5));
        FormProgram->BuildPanels(ImageDisplay, NSaveForm);
        FormProgram->show();
        // A right click on an item opens its dialog, with editing off while it is open.
        TaloPropertys::Services().EnableEditing = [this](bool on) { EnableEditing(on); };
        if (FormProgram->TimelineView)
            FormProgram->TimelineView->OnItemDialog = [](TTaloIBaseAnimate& item, int x, int y) {
                TaloPropertys::EditItemProperties(&item, x, y);
            };
        ProgramPanel = FormProgram;
    }
    // The player receives the program panel's timeline, and it is made only when a player factory
    // is installed.
    if (Services.CreatePlayer) Player = Services.CreatePlayer(*Device, FormProgram->Timeline.get());
    NCreateExchange->setVisible(false);
    NCreateAnimate->setVisible(false);
    // The record dialog proposes SaveDir/AviDefaultFile only when both are usable; otherwise it
    // keeps "Default".
    if (std::filesystem::is_directory(SaveDir) && !AviDefaultFile.empty())
        SaveDialogRecord.FileName = SaveDir + "/" + AviDefaultFile;
    BuildToolsMenu();
}

void TFormDisplay::PaintSkin() {
    if (!FormImage) return;
    FormImage->SetSize(width(), height());
    FormImage->PaintBackground();
    // Buttons are drawn onto the background before the frame pieces are blended over it, and Flush
    // ends the pass.
    for (TTaloImage* button : {ImageExit, ImageMin, ImageTool, ImageSave, ImageOpen, ImageBat,
                               ImageRecord, ImageStop, ImagePlay})
        FormImage->MakeButton(button);
    for (TTaloImage* piece : {ImageDLeft, ImageDRight, ImageDTop, ImageDBottom})
        FormImage->BlendImage(piece);
    FormImage->Flush();
}

// ---- Tools ----

void TFormDisplay::BuildToolsMenu() {
    // The menu is emptied first, so a rebuild does not list any tool twice.
    ClearToolsMenu();
    auto exists = [](const std::string& path) { return talo::FindExistingFile(path); };
    for (const TToolEntry& entry : ParseHoltCommands(TaloPublic::HoltCommands, exists)) {
        QAction* action = PopupMenuTools->addAction(QString::fromStdString(entry.Caption));
        action->setToolTip(QString::fromStdString(entry.Path));
        // The resolved path is kept in the action for ToolMenuClick to read.
        action->setData(QString::fromStdString(entry.Path));
        connect(action, &QAction::triggered, this, [this, action] { ToolMenuClick(action); });
        ToolItems.push_back(action);
    }
}

void TFormDisplay::ClearToolsMenu() {
    for (QAction* action : ToolItems) {
        // Each action is removed from the menu before it is deleted, and the menu may already be
        // gone.
        if (PopupMenuTools) PopupMenuTools->removeAction(action);
        delete action;
    }
    ToolItems.clear();
}

void TFormDisplay::ToolMenuClick(QAction* sender) {
    if (!sender) return;
    const std::string path = sender->data().toString().toStdString();
    if (path.empty()) return;
    // The path is checked again at click time, because the file may have gone since the menu was
    // built.
    if (!std::filesystem::exists(path)) return ShowMessage(TaloDisplayText::MissingProgram + path);
    if (Services.OpenPath) Services.OpenPath(path);
}

void TFormDisplay::StartTool(const char* program) {
    std::string path = TaloPublic::WorkDirectory;
    if (path.empty()) path = talo::ProgramFolder();
    // Example: a work directory "tools" and the program "TaloSet" give "tools/TaloSet".
    if (path.back() != '/') path += '/';
    path += program;
    // A menu item whose program is not installed says so instead of doing nothing.
    if (!std::filesystem::is_regular_file(path))
        return ShowMessage(TaloDisplayText::MissingProgram + path);
    if (Services.StartProgram) Services.StartProgram(path);
}

// ---- Project and run ----

bool TFormDisplay::AskSave() {
    // True means the caller may go on; no question is needed when there is no panel or the program
    // is not modified.
    if (!ProgramPanel || !ProgramPanel->ShowProgramStrip()) return true;
    switch (talo::AskQuestion(TaloDisplayText::AskSave, "", talo::TPromptButtons::YesNoCancel,
                              talo::TPromptAnswer::Yes)) {
    case talo::TPromptAnswer::Yes:
        // A cancelled file dialog cancels the whole command.
        if (!Services.ExecuteDialog || !Services.ExecuteDialog(SaveDialog1)) return false;
        // A failed save keeps the program: the caller must not go on and lose it.
        return ProgramPanel->SaveProject(SaveDialog1.FileName);
    case talo::TPromptAnswer::No:
        return true;
    default:
        // Cancel, or any other answer, stops the caller.
        return false;
    }
}

void TFormDisplay::StartStop(bool start, bool record) {
    // Without a player, every run command is ignored.
    if (!Player) return;
    if (start) {
        if (Player->Running()) return;
        // The kind of run is set before Start, and it decides whether a movie is made.
        Player->SetMaking(record);
        if (!Player->Start()) {
            // A failed start changes no control states. Only a movie's failure is logged, and only
            // to an open batch dialog.
            if (record) LogFailedRecord();
            return;
        }
    } else {
        // The kind of run is kept, so a making run still ends on a whole group of pictures.
        Player->RequestStop();
    }
    ShowRunState();
    // A stop of a making run that has already ended goes on with the next batch job; a run that
    // keeps going is continued later, when PlayerStep sees it end and calls back here.
    if (!start && record && !Player->Running()) ContinueBatch();
}

namespace {

// The error lines of a run as one log line, without the line `known` that the log line holds
// already.
std::string OneLine(const std::string& text, const std::string& known) {
    std::string line;
    size_t start = 0;
    while (start < text.size()) {
        // Example: "a\r\nb\nknown" with known "known" gives "a b", and the empty piece between \r
        // and \n is skipped.
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(start, end - start);
        if (!part.empty() && part != known) line += (line.empty() ? "" : " ") + part;
        start = end + 1;
    }
    return line;
}

// `outcome`, followed on its line by the lines of the run's `result` other than `known`.
std::string Logged(const std::string& outcome, const std::string& result,
                   const std::string& known) {
    const std::string detail = OneLine(result, known);
    return outcome + (detail.empty() ? "" : " " + detail);
}

std::string Failed(const std::string& output, const std::string& errors) {
    const std::string failed = output + TaloBatFilesText::JobFailed;
    // The outcome line is passed as known, so the result does not repeat it.
    return Logged(failed, errors, failed);
}

// What the run names as missing from a made movie (a picture, a video, the music) follows its
// line, so a movie that lacks something is not logged as a plain success.
std::string Made(const std::string& output, const std::string& result) {
    return Logged(output + TaloBatFilesText::JobMade, result, TaloRunText::MovieMade + output);
}

} // namespace

void TFormDisplay::LogFailedRecord() {
    // A movie that could not start while the batch dialog is open is reported in its log,
    // with the two end lines, instead of a message box.
    if (!FormBatFiles || FormBatFiles->isHidden()) return;
    // The output file and the result text come from the player's last start attempt.
    FormBatFiles->AddLog(Failed(Player->OutputFile(), Player->TakeResultText()));
    FormBatFiles->EndRun();
}

void TFormDisplay::ContinueBatch() {
    TFormBatFiles* batch = FormBatFiles;
    if (!batch || !Player) return;
    // Busy is true only while a job that the batch started was running.
    if (batch->Busy) {
        // The run's result goes to the log, not into a message box that would stop the batch.
        const std::string result = Player->TakeResultText();
        batch->AddLog(Player->MovieMade() ? Made(Player->OutputFile(), result)
                                          : Failed(Player->OutputFile(), result));
    }
    batch->SetBusy(false);
    std::string project, output;
    // Jobs are taken until one starts: one that fails is logged by StartBatchJob and the next is
    // tried, and a hidden dialog or a stopped batch ends the chain.
    while (!batch->isHidden() && batch->Running && batch->NextJob(project, output))
        if (StartBatchJob(project, output)) return;
}

bool TFormDisplay::StartBatchJob(const std::string& project, const std::string& output) {
    // Called only from ContinueBatch, which has already checked both the dialog and the player.
    TFormBatFiles& batch = *FormBatFiles;
    // A job that cannot be made is logged and skipped: the program shown before must not be
    // made under its name.
    if (!talo::FileExistsAnyCase(project)) {
        batch.AddLog(project + TaloBatFilesText::ProjectMissing);
        return false;
    }
    if (!ProgramPanel || !ProgramPanel->LoadProject(project, false)) {
        batch.AddLog(Failed(output, TaloBatFilesText::ProjectUnreadable + project));
        return false;
    }
    if (Player->Busy()) {
        // The chain stops here; the log is closed as after its last job.
        batch.AddLog(TaloBatFilesText::PlayerBusy);
        batch.EndRun();
        return false;
    }
    batch.SetBusy(true);
    // The output is set before Start, so the run writes the job's file and the record dialog
    // proposes that file next time.
    SaveDialogRecord.FileName = output;
    Player->SetOutputFile(output);
    batch.AddLog(output + TaloBatFilesText::JobStart);
    Player->SetMaking(true);
    const bool started = Player->Start();
    // The encoder's settings pages are offered for the first job only.
    TaloPublic::ShowMpegPages = false;
    if (started) {
        ShowRunState();
        return true;
    }
    // A job that could not start frees the batch, so ContinueBatch can take the next one.
    batch.AddLog(Failed(output, Player->TakeResultText()));
    batch.SetBusy(false);
    return false;
}

void TFormDisplay::ShowRunState() {
    // Every control state here follows from this one flag, and it is refreshed after each start,
    // stop and end of a run.
    const bool running = Player && Player->Running();
    TTaloFormImage::SetEnabled(ImagePlay, !running);
    TTaloFormImage::SetEnabled(ImageRecord, !running);
    TTaloFormImage::SetEnabled(ImageBat, !running);
    TTaloFormImage::SetEnabled(ImageStop, running);
    // Commands that replace the timeline's items wait for the run's end: the player still
    // uses those items.
    TTaloFormImage::SetEnabled(ImageOpen, !running);
    NNewProgram->setEnabled(!running);
    EnableEditing(!running);
    if (!running) {
        PanelDisplay->update();
        // The rate counter goes back to rest once nothing runs.
        if (Led) Led->ShowFps(0);
    }
}

void TFormDisplay::EnableEditing(bool on) {
    if (FormResource) FormResource->SetActive(on);
    if (ProgramPanel) ProgramPanel->SetActive(on);
}

bool TFormDisplay::PlayerStep() {
    if (!Player) return false;
    if (Player->Running()) {
        const bool drew = Player->Tick();
        // The position is in milliseconds and the counter shows seconds, so 5368 becomes 5.
        if (Led) Led->ShowTime(Player->Position() / 1000);
        if (!Player->Running()) { // the run ended in this tick
            // The ended run goes through the stop path, which continues a batch; a new job may
            // already be running afterwards, which is why the checks below look again.
            StartStop(false, true);
            ShowRunState();
            // A window that was minimised during the run is restored when the run ends.
            if (!Player->Running() && isMinimized()) showNormal();
            // A close put off by CloseQuery is retried from a queued call, outside this tick.
            if (closeAfterRun_ && !Player->Running())
                QTimer::singleShot(0, this, [this] {
                    closeAfterRun_ = false;
                    close();
                });
        }
        return drew;
    }
    // The window is about to close: the run's message is left for a close that is cancelled.
    if (closeAfterRun_) return false;
    // A finished run's result is shown once, when a later pass finds the player stopped.
    const std::string result = Player->TakeResultText();
    if (!result.empty()) ShowMessage(result);
    return false;
}

bool TFormDisplay::IdleStep() {
    // Waits inside a step process messages, which may bring the idle pass back.
    if (inIdle_) return false;
    inIdle_ = true;
    bool drew;
    const bool dialogOpen =
        FormAnimateProperty || FormPoemPar || FormFlyBmpPar || FormFacePar || FormOkPar;
    // A preview dialog closed since the last pass left its own picture behind, and the program at
    // the cursor replaces it.
    if (!dialogOpen && dialogPreviewed_) ShowProgramAtCursor();
    dialogPreviewed_ = dialogOpen;
    // The first open dialog in this order renders, and the player is ticked only when none is
    // open.
    if (FormAnimateProperty)
        drew = FormAnimateProperty->RenderPreview();
    else if (FormPoemPar)
        drew = FormPoemPar->RenderPreview();
    else if (FormFlyBmpPar)
        drew = FormFlyBmpPar->RenderPreview();
    else if (FormFacePar)
        drew = FormFacePar->RenderPreview();
    else if (FormOkPar)
        drew = FormOkPar->RenderPreview();
    else
        drew = PlayerStep();
    if (drew && Fps) {
        const int fps = Fps->GetFps();
        // The frame that ended a run leaves the counter at rest, not at the run's rate.
        const bool moving = dialogOpen || (Player && Player->Running());
        if (Led) Led->ShowFps(moving ? fps : 0);
    }
    inIdle_ = false;
    return drew;
}

void TFormDisplay::ShowProgramAtCursor() {
    if (Led) Led->ShowFps(0);
    if (!Player || Player->Running()) return;
    if (!Player->ShowCursorFrame() && PanelDisplay) PanelDisplay->ClearFrame();
}

void TFormDisplay::AppIdle() {
    const bool drew = IdleStep();
    // Frames come as fast as passes do; with nothing to draw, the editor sleeps until the next
    // event or a short timer instead of keeping a processor busy.
    if (IdleTimer) IdleTimer->start(drew ? 0 : IdleWaitMilliseconds);
}

bool TFormDisplay::FinishRun() {
    if (!Player || !Player->Running()) return true;
    Player->RequestStop();
    // This runs at most FinishRunPasses ticks, and a pass that drew nothing waits a millisecond
    // before the next.
    for (int pass = 0; pass < FinishRunPasses && Player->Running(); ++pass)
        if (!PlayerStep()) talo::Sleep(1);
    // False when the run outlived the passes, which cancels the close.
    return !Player->Running();
}

bool TFormDisplay::FormCloseQuery() {
    // While the close is decided the run waits and no idle pass speaks under the questions; a
    // run being finished here is stepped by FinishRun itself.
    const bool wasInIdle = std::exchange(inIdle_, true);
    const bool canClose = CloseQuery();
    inIdle_ = wasInIdle;
    return canClose;
}

bool TFormDisplay::CloseQuery() {
    if (Player && Player->Running() && Player->MakesMovie()) {
        if (talo::AskQuestion(TaloDisplayText::AskStopMaking, "", talo::TPromptButtons::YesNo,
                              talo::TPromptAnswer::Yes) != talo::TPromptAnswer::Yes)
            return false;
        // The stop goes through the stop command, so an open batch is also cancelled and logged.
        ImageStopClick();
        // Asked from inside a tick that waits for the library: that tick must end before the
        // run can, so the window closes when the run has ended.
        if (Player->Busy()) {
            closeAfterRun_ = true;
            return false;
        }
    }
    // A plain preview run is finished without asking, and then an unsaved program is offered for
    // saving.
    if (!FinishRun()) return false;
    return AskSave();
}

void TFormDisplay::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) return event->ignore();
    // The window is going: no idle pass may show a run's message after it.
    if (IdleTimer) IdleTimer->stop();
    event->accept();
}

// ---- Commands ----

void TFormDisplay::ImageExitClick() {
    // close goes through closeEvent and its questions, so the exit can still be refused.
    close();
}

void TFormDisplay::ImageMinClick() {
    showMinimized();
}

void TFormDisplay::ImageToolClick() {
    PopupMenuTools->popup(ImageTool->mapToGlobal(QPoint(0, ImageTool->height())));
}

void TFormDisplay::ImageSaveClick() {
    if (!ProgramPanel || !Services.ExecuteDialog || !Services.ExecuteDialog(SaveDialog1)) return;
    ProgramPanel->SaveProject(SaveDialog1.FileName);
}

void TFormDisplay::ImageOpenClick() {
    // Opening is refused during a run, because the player still uses the timeline's items.
    if (Player && Player->Running()) return;
    if (!AskSave() || !ProgramPanel) return;
    if (!Services.ExecuteDialog || !Services.ExecuteDialog(OpenDialog1)) return;
    if (!ProgramPanel->LoadProject(OpenDialog1.FileName, true)) return;
    // The preview and the counter showed the program played last: show the opened one at its
    // cursor at once.
    ShowProgramAtCursor();
    if (Led && Player) Led->ShowTime(Player->Position() / 1000);
}

void TFormDisplay::NNewProgramClick() {
    if (Player && Player->Running()) return;
    if (!AskSave() || !ProgramPanel) return;
    ProgramPanel->ClearProgram();
    // The last frame played and the time counted belong to the program just cleared.
    PanelDisplay->ClearFrame();
    if (Led) {
        Led->ShowTime(0);
        Led->ShowFps(0);
    }
}

void TFormDisplay::ImagePlayClick() {
    if (ProgramPanel) ProgramPanel->ShowProgramStrip();
    StartStop(true, false);
}

void TFormDisplay::ImageRecordClick() {
    if (ProgramPanel) ProgramPanel->ShowProgramStrip();
    // The output file comes from the dialog each time, and a cancel starts nothing.
    if (!Player || !Services.ExecuteDialog || !Services.ExecuteDialog(SaveDialogRecord)) return;
    Player->SetOutputFile(SaveDialogRecord.FileName);
    StartStop(true, true);
}

void TFormDisplay::ImageStopClick() {
    if (FormBatFiles) {
        FormBatFiles->hide();
        if (FormBatFiles->Busy && Player)
            FormBatFiles->AddLog(Player->OutputFile() + TaloBatFilesText::UserCancelled);
        FormBatFiles->SetBusy(false);
        // A stop ends the batch: a later run must not take up its remaining jobs.
        FormBatFiles->Running = false;
    }
    // This is always a non-making stop, so the batch is not continued from here.
    StartStop(false, false);
}

void TFormDisplay::ImageBatClick() {
    if (!AskSave()) return;
    if (!FormBatFiles) {
        FormBatFiles = new TFormBatFiles(this);
        // The dialog's make command goes through the stop path with record set; when nothing runs,
        // that path starts the batch chain in ContinueBatch.
        FormBatFiles->OnMake = [this] { StartStop(false, true); };
    }
    QPalette colours = FormBatFiles->palette();
    colours.setColor(QPalette::Window, ToQColor(TaloPublic::FormColor));
    FormBatFiles->setPalette(colours);
    // Beside the preview, over the resource panel, which starts at PreviewRight.
    const int top = 8;
    // Example: with PreviewRight 401 and PreviewBottom 376, the dialog sits at (411, 8), is 348
    // pixels high and ends 20 pixels before the window's right edge.
    FormBatFiles->setGeometry(PreviewRight + 10, top, width() - PreviewRight - 30,
                              PreviewBottom - top - 20);
    FormBatFiles->SetBusy(false);
    FormBatFiles->show();
    FormBatFiles->raise();
}

void TFormDisplay::NCreateAnimateClick() {
    // The dialog is the idle pass's decoration preview while it exists.
    TFormAnimateProperty form(this, Dx8);
    if (ImageDTop)
        form.move(ImageDTop->x() + ImageDTop->width(), ImageDTop->y() + ImageDTop->height());
    // exec blocks in a nested event loop, and the idle timer keeps firing inside it.
    form.exec();
}

void TFormDisplay::SaveDialogRecordTypeChange(TFileDialogSpec& dialog) {
    // Only the extension changes: "Default.Mpg" becomes "Default.Avi" when the second filter is
    // picked.
    dialog.FileName =
        talo::ChangeFileExt(dialog.FileName, dialog.FilterIndex == 1 ? ".Mpg" : ".Avi");
}
