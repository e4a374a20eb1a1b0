// TFormPoemPar "设置字幕参数": the subtitle dialog. It edits a subtitle record (text, font and
// fill, outline, layout, motion effect and timing) through a preview subtitle of its own, drawn
// in the editor's preview window by the idle pass: a still frame after each change, or the
// motion while "效果演示" runs. The caller's record changes only through GetPoemData.
#pragma once

#include "TaloAnimateText.h"
#include "TaloPreviewDialogs.h"
#include "TaloPublicRecords.h"

#include <QDialog>
#include <QPoint>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QWidget;
class TkvDx8;
class TTaloImage;
class TTaloPropertyDemoer;

namespace TaloAnimate {
class TTaloPoem;
}

namespace TaloPoemParText {
inline constexpr const char* Caption = "设置字幕参数";
inline constexpr const char* Demo = "效果演示";
inline constexpr const char* StopDemo = "停止演示";
inline constexpr const char* TextFilter = "文本文件(*.txt)|*.txt|所有文件|*.*";
inline constexpr const char* OpenTextTitle = "打开文本文件";
} // namespace TaloPoemParText

class TFormPoemPar : public QDialog, public ITaloPreviewDialog {
public:
    static constexpr int EdgeMax = 30;
    static constexpr int SpeedMin = 7, SpeedMax = 80;
    static constexpr int FontTypes = 3;

    // `par` is the item's decoration record (not owned), written first into a saved preset.
    // Without a device holder nothing is previewed or saved. The dialog is the idle pass's
    // subtitle preview while it exists.
    TFormPoemPar(QWidget* owner, const TaloPublic::TTaloAnimatePar* par, TkvDx8* dx8);
    ~TFormPoemPar() override;

    // Shows a record: the controls and the preview subtitle take its values.
    void SetPoemData(const TaloAnimate::TTaloPoemData& data);
    // Reads the controls into `data`; nothing while a record is being shown. Into another record
    // than the preview's, the preview's transitions, pairs and fill picture go along.
    void GetPoemData(TaloAnimate::TTaloPoemData& data);
    // One preview frame while the demo runs or after a change; false when nothing was drawn.
    bool RenderPreview() override;
    void RenderFrame(uint32_t time);

    // The preview subtitle's duration rounded up to whole seconds, in ms: the length a subtitle
    // item needs to show its fly-out to the end.
    int LifeLength() const;
    // The preview's own record.
    TaloAnimate::TTaloPoemData& PreviewData();
    TaloAnimate::TTaloPoem* Preview() const { return poem_.get(); }
    TTaloPropertyDemoer* Demoer() const { return demoer_.get(); }
    void UpdateLabels();
    void SetDemo(bool on);
    // Writes the preset of the preview to `path`, frames from `firstTime` on.
    bool SavePreset(const std::string& path, uint32_t firstTime);

    // Event handlers.
    void BitBtnFontClick();
    void BitBtnColorClick(QPushButton* sender);
    void BitBtnEdgeColorClick();
    void TrackBarLeftChange();
    void TrackBarWidthSpaceChange();
    void RichEditLinesChange();
    void BitBtn3DComeClick(QPushButton* sender);
    void BitBtnOpenTxtClick();
    void BitBtnDemoClick();
    void BitBtnOKClick();
    void BitBtnCancelClick();
    void BitBtnSaveClick();

    // The dialogs the handlers open; tests replace them. Each answers true with a choice.
    std::function<bool(ZonFiles::TColor& colour)> ChooseColor;   // starts at the given colour
    std::function<bool(ZonFiles::TFontRecord& font)> ChooseFont; // face, size and styles
    // The transition picker with its top left at `at`; the chosen preset file.
    std::function<bool(QPoint at, std::string& file)> PickExchange;

    bool Filling = false;
    bool Changed = false;
    bool TextChanged = false;
    bool DemoRunning = false;
    uint32_t DemoStart = 0;
    bool Ok = false;

    QPlainTextEdit* RichEditLines = nullptr;
    QPushButton *BitBtnCancel = nullptr, *BitBtnOK = nullptr, *BitBtnDemo = nullptr,
                *BitBtnOpenTxt = nullptr, *BitBtnSave = nullptr;
    QTabWidget* Notebook = nullptr;
    // Page "字体".
    QPushButton *BitBtnFont = nullptr, *BitBtnColor = nullptr, *BitBtnFrontColor2 = nullptr;
    QGroupBox* RadioGroupFontType = nullptr;
    QButtonGroup* FontTypeButtons = nullptr;
    QWidget* PanelFrontBmp = nullptr;
    TTaloImage* ImageFrontBmp = nullptr;
    QPushButton* BitBtnFrontBmp = nullptr;
    // Page "边缘".
    QPushButton* BitBtnEdgeColor = nullptr;
    QSlider *TrackBarLeft = nullptr, *TrackBarRight = nullptr, *TrackBarTop = nullptr,
            *TrackBarBottom = nullptr;
    QLabel *LabelLeft = nullptr, *LabelRight = nullptr, *LabelTop = nullptr, *LabelBottom = nullptr;
    // Page "排版".
    QComboBox* ComboBoxState = nullptr;
    QSlider *TrackBarWidthSpace = nullptr, *TrackBarHeightSpace = nullptr,
            *TrackBarWordSpace = nullptr, *TrackBarLineSpace = nullptr;
    QLabel *LabelWidth = nullptr, *LabelHeight = nullptr;
    QLabel *LabelWidthValue = nullptr, *LabelHeightValue = nullptr, *LabelWordValue = nullptr,
           *LabelLineValue = nullptr;
    // Page "飞行".
    QComboBox *ComboBoxMoveMode = nullptr, *ComboBoxCome = nullptr, *ComboBoxGo = nullptr;
    QPushButton *BitBtn3DCome = nullptr, *BitBtn3DGo = nullptr;
    QLabel *LabelCome = nullptr, *LabelGo = nullptr;
    QSpinBox *SpinEditSleep = nullptr, *SpinEditLife = nullptr;
    QSlider* TrackBarSpeed = nullptr;
    QLabel* LabelSpeedValue = nullptr;

private:
    void MakePageFont(QWidget* page);
    void MakePageEdge(QWidget* page);
    void MakePageLayout(QWidget* page);
    void MakePageFly(QWidget* page);
    QSlider* MakeTrackBar(QWidget* page, const char* name, int left, int top, int minimum,
                          int maximum, void (TFormPoemPar::*change)());
    // The rich edit in the font, on white minus the font colour.
    void ShowRichEditFont();
    void ShowFrontPicture(const std::string& file);
    static void ShowColour(QPushButton* button, ZonFiles::TColor colour);
    ZonFiles::TFontRecord ShownFont() const;
    std::string RichEditText() const;

    const TaloPublic::TTaloAnimatePar* par_; // not owned
    TkvDx8* dx8_;
    std::unique_ptr<TaloAnimate::TTaloPoem> poem_;
    std::unique_ptr<TTaloPropertyDemoer> demoer_;
    // The values of the colour buttons and the rich edit's font, as the record holds them; a
    // record without a font keeps none until one is chosen.
    std::optional<ZonFiles::TFontRecord> font_;
    ZonFiles::TColor edgeColor_ = 0, frontColor2_ = 0;
    std::string lastText_;
};
