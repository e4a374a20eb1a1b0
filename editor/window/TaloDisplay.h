// TFormDisplay: the editor's borderless full-screen main window. Its start-up brings up the
// settings, the skin, the LED counter, the 3D device on the preview panel and the tools menu;
// its idle pass renders at most one frame (an open parameter dialog's preview, else one player
// step); its commands play, make, stop, open, save and start the companion tools.
#pragma once

#include "FileDialogs.h"
#include "ITaloDemoer.h"
#include "ITaloPlayProgram.h"
#include "ITaloProgramPanel.h"
#include "TaloFormImage.h"
#include "TaloImage.h"
#include "TaloLEDImage.h"
#include "kvD3D8.h"
#include "kvDx8.h"
#include "kvTools.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QTimer;
class TFormBatFiles;
class TFormProgram;
class TFormResource;

// The texts the main window shows.
namespace TaloDisplayText {
inline constexpr const char* NarrowScreen =
    "请将屏幕尺寸设到800/600以上，否则否则《Kavo2002》不能正常工作";
inline constexpr const char* NoHolder = "创建环境失败\r\n请真确安装DirectX8.0";
inline constexpr const char* NotReady = "初始化3D环境失败，请监测显示卡并正确安装Directx8";
inline constexpr const char* ColourDepth =
    "请将屏幕颜色该为真彩色32位或24位，否则《Kavo2002》不能正常工作";
inline constexpr const char* AskSave = "您制作的节目还没有存盘，现在要保存吗？";
// Closing while a movie is made: Yes stops it as the stop button does (the part made stays).
inline constexpr const char* AskStopMaking = "电影还没有制作完，现在要停止制作并退出吗？";
inline constexpr const char* MissingProgram = "没有找到这个程序：";
} // namespace TaloDisplayText

// One entry of the user tools: "{caption|path}".
struct TToolEntry {
    std::string Caption;
    std::string Path;
    bool operator==(const TToolEntry&) const = default;
};

// The entries of a HoltCommands text whose files exist (`exists` answers the path to use, ""
// when missing). Parsing ends at the first entry without "|" or "}", with an empty caption or
// an empty path, or with "}" before its "|".
std::vector<TToolEntry>
ParseHoltCommands(std::string text, const std::function<std::string(const std::string&)>& exists);

// The preview panel: the window the 3D device presents to. Before the first frame it shows
// its caption on the background colour.
class TPreviewPanel : public QWidget, public TkvPresentTarget {
public:
    explicit TPreviewPanel(QWidget* parent);
    int ClientWidth() const override { return width(); }
    int ClientHeight() const override { return height(); }
    void ShowFrame(const QImage& frame) override;
    // Back to the caption on the background colour, as before the first frame.
    void ClearFrame();
    bool HasFrame() const { return !frame_.isNull(); }
    QString Caption;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage frame_;
};

class TFormDisplay : public QWidget {
public:
    // The window's links to what it does not own the code of; tests replace them.
    struct TServices {
        std::function<void()> InitPublic;
        // Makes the device holder on the preview panel; null when it cannot be made.
        std::function<std::unique_ptr<TkvDx8>(HWND window, int width, int height)> CreateDevice;
        // Makes the player of the program panel's timeline on the device holder; null while
        // there is none.
        std::function<std::unique_ptr<ITaloDemoer>(TkvDx8& device, ITaloPlayProgram* program)>
            CreatePlayer;
        // Shows a file dialog; true when a file was chosen (then in FileName).
        std::function<bool(TFileDialogSpec& dialog)> ExecuteDialog;
        // Starts a program by path with no arguments and without waiting.
        std::function<bool(const std::string& path)> StartProgram;
        // Opens a user tool's file: a program is started, a document opened by the desktop.
        std::function<bool(const std::string& path)> OpenPath;
        // Asks the application to end.
        std::function<void()> Terminate;
    };
    static TServices DefaultServices();

    static constexpr int IdleWaitMilliseconds = 10; // after a pass that drew nothing
    static constexpr int FinishRunPasses = 5000;    // at most, when closing during a run

    explicit TFormDisplay(QWidget* parent = nullptr);
    ~TFormDisplay() override;

    // The start-up; the services must be set before.
    void FormCreate();
    bool FormCloseQuery();
    bool AskSave();
    void StartStop(bool start, bool record);
    bool IdleStep();
    bool PlayerStep();
    void EnableEditing(bool on);
    void BuildToolsMenu();
    void ClearToolsMenu();
    void PaintSkin();
    void LayoutControls();
    // Ends an open run before the window closes; false when it did not end.
    bool FinishRun();
    // The batch chain, when no run is open: logs the outcome of the job that was being made
    // and starts the next job that can be started.
    void ContinueBatch();
    // A making run that did not start, in the batch log while the batch dialog is open.
    void LogFailedRecord();

    // Commands.
    void ImageExitClick();
    void ImageMinClick();
    void ImageToolClick();
    void ImageSaveClick();
    void ImageOpenClick();
    void NNewProgramClick();
    void ImagePlayClick();
    void ImageRecordClick();
    void ImageStopClick();
    void ImageBatClick();
    void NCreateAnimateClick();
    void StartTool(const char* program);
    void ToolMenuClick(QAction* sender);
    static void SaveDialogRecordTypeChange(TFileDialogSpec& dialog);

    TServices Services;
    // Controls, by their names.
    TTaloImage *ImageDTop = nullptr, *ImageDLeft = nullptr, *ImageDRight = nullptr,
               *ImageDBottom = nullptr, *ImageNumber = nullptr;
    QWidget *PanelButton1 = nullptr, *Panel3 = nullptr, *PanelLED = nullptr;
    TTaloImage *ImageExit = nullptr, *ImageMin = nullptr, *ImageTool = nullptr,
               *ImageSave = nullptr, *ImageOpen = nullptr;
    TTaloImage *ImageBat = nullptr, *ImageRecord = nullptr, *ImageStop = nullptr,
               *ImagePlay = nullptr;
    TTaloImage* ImageLED = nullptr;
    TPreviewPanel* PanelDisplay = nullptr;
    TTaloImage* ImageDisplay = nullptr;
    QMenu* PopupMenuTools = nullptr;
    QAction *NNewProgram = nullptr, *NRecorder = nullptr, *NMakeKaLaOK = nullptr,
            *NDatMpgMp3 = nullptr, *NMpgMuxer = nullptr, *NMakeForm = nullptr, *NSaveForm = nullptr,
            *NSetParameter = nullptr, *NCreateAnimate = nullptr, *NCreateExchange = nullptr,
            *N1 = nullptr;
    TFileDialogSpec OpenDialog1, SaveDialog1, SaveDialogRecord;

    std::unique_ptr<TkvDx8> Device;
    std::unique_ptr<Tfps> Fps;
    std::unique_ptr<TTaloFormImage> FormImage;
    std::unique_ptr<TTaloLEDImage> Led;
    std::unique_ptr<ITaloDemoer> Player;
    // The resource panel made by the start-up; a child of the window.
    TFormResource* FormResource = nullptr;
    // The program panel made by the start-up; a child of the window, freed after the player.
    TFormProgram* FormProgram = nullptr;
    // The program panel the commands use: FormProgram, or one set from outside.
    ITaloProgramPanel* ProgramPanel = nullptr;
    // The batch dialog, made by the first ImageBatClick; a child of the window.
    TFormBatFiles* FormBatFiles = nullptr;
    int PreviewRight = 0, PreviewBottom = 0;
    std::vector<QAction*> ToolItems;
    QTimer* IdleTimer = nullptr;
    bool TerminateRequested = false;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void CreateToolsMenu();
    void SetControlBounds(const char* name, const QRect& bounds);
    void AppIdle();
    void ShowRunState();
    // After a dialog's preview: the program at the cursor again, the frame rate at rest.
    void ShowProgramAtCursor();
    // Starts a batch job; false when it did not start (its outcome is then logged).
    bool StartBatchJob(const std::string& project, const std::string& output);
    // FormCloseQuery with the idle passes held.
    bool CloseQuery();
    bool inIdle_ = false;
    // A close was agreed while a making tick waited inside the recorder: the window closes once
    // that run has ended.
    bool closeAfterRun_ = false;
    bool dialogPreviewed_ = false; // the last pass drew a dialog's preview
};

// The one main window, set while it exists.
extern TFormDisplay* FormDisplay;
// The preview image (ImageDisplay) and the tools menu's "save photo positions" item, published
// for the timeline.
extern TTaloImage* PreviewImage;
extern QAction* SavePhotoItem;
