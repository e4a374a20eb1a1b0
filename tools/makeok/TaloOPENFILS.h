// TFormOpenFiles, the main window of the karaoke timing tool "Kavo2002 TaloMakeOk字幕和现场录音":
// the user picks a song and its lyrics in the file lists, types or imports the lyric text, taps
// the characters in time while the song plays, saves the marks as a ".Vok" file, and records the
// microphone over the accompaniment into an MPEG audio file. The window owns the lyric model,
// the music player and the recorder; the keyboard timing lives in TTaloOkTiming.
#pragma once

#include "TaloMusicPlayer.h"
#include "TaloOKTYPE.h"
#include "TaloOkTiming.h"
#include "TaloRoots.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;

namespace TaloMakeOkText {
inline constexpr const char* Caption = "Kavo2002 TaloMakeOk字幕和现场录音";
inline constexpr const char* MusicFilter = "所有音乐文件|*.Wav;*.Mp3;*.Vok|Wave音乐文件|*.Wav|"
                                           "Mp3音乐文件|*.Mp3|卡拉OK歌词文件|*.Vok";
inline constexpr const char* LyricFileCaption = "卡拉OK歌词文件: ";
inline constexpr const char* MusicFileCaption = "音乐文件：  ";
inline constexpr const char* FirstLyrics = "歌词内容";
inline constexpr const char* OpenText = "导入文本";
inline constexpr const char* Color = "字体";
inline constexpr const char* ResetKey = "设置速度";
inline constexpr const char* StopKey = "停止设置";
inline constexpr const char* MicroSet = "微调";
inline constexpr const char* SaveHint = "保存卡拉OK文件";
inline constexpr const char* SetRecord = "录音文件";
inline constexpr const char* StartRecord = "开始录音";
inline constexpr const char* StopRecord = "停止录音";
inline constexpr const char* Ok = "完成";
inline constexpr const char* TitleFontItem = "歌词题目字体";
inline constexpr const char* LyricFontItem = "歌词字体";
inline constexpr const char* TagColorItem = "歌手标注颜色";
inline constexpr const char* UpperColorItem = "上行歌词唱过的颜色";
inline constexpr const char* LowerColorItem = "下行歌词唱过的颜色";
inline constexpr const char* TextFilter = "文本文件*.Txt|*.txt";
inline constexpr const char* LyricFilter = "卡拉OK歌词 *.Vok|*.Vok";
inline constexpr const char* SaveTitle = "保存卡拉OK歌词";
inline constexpr const char* RecordFilter = "Mp3文件|*.Mp3";
inline constexpr const char* RecordName = "Default.Mp3";
inline constexpr const char* AskSave = "卡拉OK歌词已经改变, 您要将它存盘吗?";
// Messages for the failures the user must hear of: a lyric file that is not saved, a timing
// that may no longer fit, a recording or a music file that cannot start.
inline constexpr const char* SaveFailed = "无法保存卡拉OK歌词文件：";
inline constexpr const char* TimingMayNotFit =
    "歌词在设置速度以后又改过了，原来的速度可能不再与歌词对应。仍要保存吗？";
inline constexpr const char* RecordFailed = "无法开始录音，请检查录音设备和录音文件：";
inline constexpr const char* NoRecordFile = "请先点击“录音文件”，选择录音要保存到的文件。";
inline constexpr const char* MusicRefused = "无法播放这个音乐文件：";
inline constexpr const char* NoMusic = "请先在文件列表中选择歌曲的音乐文件，然后再设置速度。";
inline constexpr const char* LyricRefused = "无法读取这个卡拉OK歌词文件：";
} // namespace TaloMakeOkText

// The text of an imported ".txt" file: UTF-8 when its bytes are valid UTF-8 (a byte-order mark
// dropped), else GBK.
std::string LyricTextOf(const std::string& bytes);

class TFormOpenFiles : public QWidget {
public:
    static constexpr int ImageWidth = 320, ImageHeight = 240;

    explicit TFormOpenFiles(QWidget* parent = nullptr);
    ~TFormOpenFiles() override;

    // Handlers, by the names of the form.
    void FormCreate();
    void FormShow();
    void FileListBox1Change();
    void MemoSongChange();
    void SpeedButtonPlayClick();
    void SpeedButtonPauseClick();
    void SpeedButtonStopClick();
    void Timer1Timer();
    void Timer2Timer();
    void TrackBarPosChange();
    void BitBtnResetKeyClick();
    // Key events while timing, with their event times (0: unknown); false when the key was not
    // taken. A release that may be half of an auto-repeat pair counts once RepeatWindow passed.
    bool MemoSongKeyDown(int key, bool autoRepeat, uint64_t eventTime = 0);
    bool MemoSongKeyUp(int key, bool autoRepeat, uint64_t eventTime = 0);
    void BitBtnColorClick();
    void N1Click();
    void N6Click();
    void N2Click();
    void N4Click();
    void N5Click();
    void BitBtnOpenTextClick();
    void BitBtnSaveClick();
    // Whether the window may close: unsaved lyrics are saved, dropped or kept as the user says.
    bool FormCloseQuery();
    void BitBtnSetRecordClick();
    void BitBtnStartRecordClick();
    // Ends a recording under way as its stop button does: the file is finished and closed.
    void StopRecording();
    // A termination signal (a logout, `kill`) closes the window as its close button does, the
    // recording finished first: it must not go on while the window asks about unsaved lyrics.
    void EndOnTerminationSignals();
    void BitBtnMicroSetClick();
    void BitBtnHelpClick();
    void BitBtnAboutClick();
    void BitBtnOKClick();
    void PanelMusicClick();
    void DirectoryListBox1Click(const std::string& folder);
    void DriveComboBox1Change(int index);
    void FilterComboBox1Change();
    void Panel3Resize();
    void PanelFilterResize();

    // The player's position in milliseconds, also shown on the track bar; every mark takes it.
    int32_t CurrentTime();
    static int KeyToAction(int key) { return TTaloOkTiming::KeyToAction(key); }
    static bool IsLyricFile(const std::string& name);

    // The folder the lists show; the selected file is picked by its name.
    void SetDirectory(const std::string& folder);
    std::string Directory() const { return directory_; }
    bool SelectFile(const std::string& name);
    std::vector<std::string> FileNames() const;
    // The memo's text as the lyric model's lines (GBK bytes).
    std::vector<std::string> MemoLines() const;
    bool Timing() const { return timing_; }

    TTaloOkDemoer& Model() { return model_; }
    TTaloMusicDemo& Player() { return *player_; }
    TTaloAudioRecorder& Recorder() { return *recorder_; }
    const QImage& Picture() const { return picture_; }

    // The about box and the font and colour choosers; tests replace them.
    std::function<void()> ShowAbout;
    std::function<bool(TOkFont& font)> ChooseFont;
    std::function<bool(uint32_t& color)> ChooseColor;

    // Controls, by their names.
    QWidget *Panel3 = nullptr, *PanelFilter = nullptr, *PanelImage = nullptr, *PanelTool = nullptr;
    QComboBox *DriveComboBox1 = nullptr, *FilterComboBox1 = nullptr;
    QListWidget *DirectoryListBox1 = nullptr, *FileListBox1 = nullptr;
    QFrame* PanelMusic = nullptr;
    QLabel* Image1 = nullptr;
    QPlainTextEdit* MemoSong = nullptr;
    QSlider* TrackBarPos = nullptr;
    QToolButton *SpeedButtonPlay = nullptr, *SpeedButtonPause = nullptr, *SpeedButtonStop = nullptr;
    QPushButton *BitBtnOpenText = nullptr, *BitBtnColor = nullptr, *BitBtnResetKey = nullptr,
                *BitBtnMicroSet = nullptr, *BitBtnSave = nullptr, *BitBtnHelp = nullptr,
                *BitBtnAbout = nullptr, *BitBtnSetRecord = nullptr, *BitBtnStartRecord = nullptr,
                *BitBtnOK = nullptr;
    QLineEdit* EditRecordFile = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction *N1 = nullptr, *N6 = nullptr, *N2 = nullptr, *N4 = nullptr, *N5 = nullptr;
    QTimer *Timer1 = nullptr, *Timer2 = nullptr;
    QTimer* ReleaseTimer = nullptr; // lets a held-back key release count

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void ConnectControls();
    void FillFilters();
    void ListFiles();
    void ShowPicture();
    void DrawBackdrop();
    void DrawTimingPaint(const TTaloOkTiming::TPaint& paint);
    void SetTimingControls(bool timing);
    void ShowRecordingState();
    void EndTiming();
    void SetTrackBarQuietly(int32_t position);
    void ReturnToStartNearTheEnd();
    bool SaveLyrics();
    bool MemoMatchesModel() const;
    void ChooseModelFont(TOkFont& font);
    void ChooseModelColor(uint32_t& color);
    void LoadLyricFile(const std::string& path);
    void OpenMusicFile(const std::string& path);

    TTaloOkDemoer model_;
    std::unique_ptr<TTaloMusicDemo> player_;
    std::unique_ptr<TTaloAudioRecorder> recorder_;
    TTaloOkTiming timingKeys_;
    std::vector<std::string> lineCopy_; // the memo's lines at its last change
    QImage backdrop_;
    QImage picture_; // what Image1 shows
    bool timing_ = false;
    bool shown_ = false;
    bool filling_ = false;
    std::string directory_;
    std::vector<TaloRoots::TRoot> roots_;
    std::vector<std::string> filterMasks_; // per filter line, "*.Wav;*.Mp3"
    std::string lyricFile_;                // the ".Vok" read last
};
