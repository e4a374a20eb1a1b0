// TFormFlyBmpPar "设置飞行图象参数": the flying-picture dialog. It edits a flying picture of its
// own (picture or video, colour key, come and go transitions and their lengths, hold time or
// video range, key frames on a time strip of draggable markers) with a live preview in the
// editor's preview window, and saves it as a ".Fni" preset. The caller's record changes only
// through GetFlyBmpData.
#pragma once

#include "TaloPreviewDialogs.h"
#include "TaloPublicRecords.h"

#include <QDialog>
#include <QLabel>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QWidget;
class TkvDx8;
class TTaloImage;
class TTaloPropertyDemoer;

namespace TaloAnimate {
class TTaloFlyBmp;
class TTaloFlyBmpData;
} // namespace TaloAnimate

namespace TaloFlyBmpParText {
inline constexpr const char* Caption = "设置飞行图象参数";
inline constexpr const char* Stop = "停止";
inline constexpr const char* OpenFilter =
    "所有视频和图象文件(*.Avi;*.Mpg;*.Mpeg;*.Dat;*.m1v;*.Bmp;*.Jpg)|"
    "*.Avi;*.Mpg;*.Mpeg;*.Dat;*.m1v;*.Bmp;*.Jpg;*.Jpeg|"
    "所有视频文件(*.Avi;*.Mpg;*.Dat;*.Mpeg;*.m1v)|*.Avi;*.Mpg;*.Mpeg;*.Dat;*.m1v|"
    "所有图象文件(*.Bmp;*.Jpg;*.Jpeg)|*.Bmp;*.Jpg;*.Jpeg";
inline constexpr const char* SaveFilter = "飞行图片装饰特效*.Fni|*.Fni|所有文件|*.*";
inline constexpr const char* SaveExt = "Fni";
// The edit modes: which key frames a change of the values reaches.
inline constexpr const char* EditModes[] = {"只调整一个关键帧",
                                            "这一个和下一个关键帧",
                                            "这一个和上一个关键帧",
                                            "调整以后的所有关键帧",
                                            "调整以前的所有关键帧",
                                            "调整所有的关键帧",
                                            ""};
} // namespace TaloFlyBmpParText

// A key frame's marker on the time strip: 25 × 25, captioned with the key frame's index. Its
// mouse events go to the form with the pointer in the strip's coordinates.
class TKeyFrameMarker : public QLabel {
public:
    static constexpr int Side = 25, Top = 24;
    explicit TKeyFrameMarker(QWidget* strip);
    void SetSelected(bool selected);
    std::function<void(TKeyFrameMarker&, QPoint)> OnMouseDown, OnMouseMove, OnMouseUp;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint InStrip(QMouseEvent& event) const;
};

// The time strip's axis: the x of a time and the time of an x, for a bevel at `left` of
// `width` pixels standing for `duration` ms. A marker's left edge is the x of its time, so its
// centre lies on the time.
struct TTimeAxis {
    int Left = 0, Width = 1;
    uint32_t Duration = 1;
    int XOfTime(int64_t time) const;
    int64_t TimeOfX(int x) const;
    // The time of x held to 0..duration, the range a key frame's time can take.
    uint32_t KeyTimeOfX(int x) const;
};

class TFormFlyBmpPar : public QDialog, public ITaloPreviewDialog {
public:
    static constexpr uint32_t PreviewDuration = 10000; // ms of a new preview decoration
    static constexpr int MaxPhaseSeconds = 30;
    static constexpr int MaxTolerance = 767;

    // Without a device holder nothing is previewed or saved. The dialog is the idle pass's
    // flying-picture preview while it exists.
    TFormFlyBmpPar(QWidget* owner, TkvDx8* dx8);
    ~TFormFlyBmpPar() override;

    // The record into the preview decoration, which lasts `duration` ms until the controls
    // change it; nothing happens for none.
    void SetFlyBmpData(const TaloAnimate::TTaloFlyBmpData* data, uint32_t duration);
    // The preview decoration into the record; nothing happens for none.
    void GetFlyBmpData(TaloAnimate::TTaloFlyBmpData* data) const;
    // One preview frame while the demo runs, or after a change with a key frame selected;
    // false when nothing was drawn.
    bool RenderPreview() override;
    // The duration handed back to the item, ms.
    uint32_t Duration() const { return duration_; }

    void Refresh();
    void UpdateView();
    void ReadControls();
    void RefreshMarkers();
    // A key frame at `time` held to 0..duration, selected; its index.
    int AddKeyFrameAt(int64_t time);
    void SelectKeyFrame(int index);
    void ShowKeyFrame(int index);
    // The values of the spin edits into key frame `index` and, by the edit mode, the others;
    // the key frames are sorted again.
    void StoreKeyFrame(int index, int mode);
    void SetDemo(bool on);
    // Draws the frame of the demo time or, without the demo, of the preview time.
    void RenderFrame();

    // Event handlers.
    void PanelFlyStatesMouseDown(int x);
    void KeyFrameMouseDown(TKeyFrameMarker& marker, QPoint at);
    void KeyFrameMouseMove(TKeyFrameMarker& marker, QPoint at);
    void KeyFrameMouseUp(TKeyFrameMarker& marker);
    void SpinEditXChange(QSpinBox* sender);
    void SpinEditXExit(QSpinBox* sender);
    void BitBtnFlyBmpClick();
    void TrackBarFlyComeSpeedChange();
    void PanelTransparentColorClick();
    void ImageFlyMouseDown(QPoint at);
    void ImageFlyMouseMove(QPoint at);
    void ImageFlyMouseUp(QPoint at);
    void BitBtnFlyExcComeClick(QPushButton* sender);
    void BitBtnDemoClick();
    void BitBtnSaveClick();
    void BitBtnOkClick();
    void BitBtnCancelClick();

    // The colour dialog, starting at the given colour (0x00BBGGRR); true with the chosen one.
    std::function<bool(ZonFiles::TColor& colour)> ChooseColor;
    // The transition picker opened at a button; true with the chosen preset file.
    std::function<bool(QPushButton& at, std::string& file)> PickExchange;

    TaloAnimate::TTaloFlyBmp* Fly() const { return fly_.get(); }
    TTaloPropertyDemoer* Demoer() const { return demoer_.get(); }
    TTimeAxis Axis() const;
    int SelectedKeyFrame() const { return selected_; }
    uint32_t PreviewTime() const { return previewTime_; }
    bool Changed() const { return changed_; }
    bool DemoRunning() const { return demoRunning_; }
    const std::vector<TKeyFrameMarker*>& Markers() const { return markers_; }

    // The record the preset's head is written from (the item's); not owned.
    TaloPublic::TTaloAnimatePar* AnimatePar = nullptr;
    bool Ok = false;

    // Picture and timing.
    QPushButton *BitBtnFlyBmp, *BitBtnDemo, *BitBtnSave, *BitBtnOk, *BitBtnCancel;
    QCheckBox* CheckBoxLoop;
    QPushButton *BitBtnFlyExcCome, *BitBtnFlyExcGo;
    QCheckBox *CheckBoxExcCome, *CheckBoxExcGo;
    QSlider *TrackBarFlyComeSpeed, *TrackBarFlyGoSpeed;
    QLabel *LabelFlyComeSpeed, *LabelFlyGoSpeed;
    QSpinBox* SpinEditTransparent;
    TTaloImage* PanelTransparentColor;
    QGroupBox* PanelPicture;
    TTaloImage* ImageFly;
    QWidget* PanelPictureLife;
    QSpinBox* SpinEditFlySleep;
    QWidget* PanelVideo;
    QSpinBox *SpinEditVideoBegin, *SpinEditVideoEnd;
    QLabel* LabelVideoLife;
    // The time strip.
    QWidget* PanelFlyStates;
    QFrame* BevelStates;
    QLabel *LabelEnd, *LabelState;
    QFrame* ShapeTimeNow;
    // The selected key frame's values.
    QWidget* PanelStatePar;
    QSpinBox *SpinEditX, *SpinEditY, *SpinEditZ, *SpinEditAx, *SpinEditAy, *SpinEditAz, *SpinEditSx,
        *SpinEditSy, *SpinEditSz;
    QComboBox* ComboBoxEditMode;
    // Hidden.
    QLineEdit *EditFlyBmp, *EditFlyExcCome, *EditFlyExcGo;
    QCheckBox* CheckBoxTransparent;

private:
    void MakePictureControls();
    void MakeTimingControls();
    void MakeTimeStrip();
    void MakeKeyFramePanel();
    QSpinBox* MakeKeySpin(const char* name, int left, int top, int minimum, int maximum);
    void RebuildMarkers();
    void MoveTimeCursor(uint32_t time);
    void SetPanelColor(ZonFiles::TColor colour);
    void PickColorAt(QPoint at);
    bool IsVideo() const;
    std::vector<QSpinBox*> KeySpins() const;

    TkvDx8* dx8_;
    std::unique_ptr<TaloAnimate::TTaloFlyBmp> fly_;
    std::unique_ptr<TTaloPropertyDemoer> demoer_;
    std::vector<TKeyFrameMarker*> markers_; // children of the strip, in key-frame order
    ZonFiles::TColor panelColor_ = 0;
    int selected_ = -1;
    uint32_t previewTime_ = 0;
    uint32_t duration_ = PreviewDuration;
    bool filling_ = false, changed_ = false, demoRunning_ = false;
    bool dragging_ = false, dragged_ = false, offStrip_ = false, picking_ = false,
         rendering_ = false;
    int dragX_ = 0;
    uint32_t demoStartTick_ = 0, demoStartOffset_ = 0;
};
