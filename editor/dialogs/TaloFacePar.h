// TFormFacePar "设置特技参数": the transition dialog. It edits a working copy of a transition
// item's parameter and previews it live in the editor's preview window, between the two sample
// pictures, while "演示" is ticked. Users see the texture boxes, the colour and OK / Cancel; the
// design panel with every field and the preset writer is hidden when the dialog is made.
#pragma once

#include "TaloPreviewDialogs.h"
#include "TaloPublicRecords.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;
class TkvDx8;
class TTaloExchange;
class TTaloExchangeTexture;
class TTaloImage;
class TTaloPropertyDemoer;

namespace TaloFaceParText {
inline constexpr const char* Caption = "设置特技参数";
inline constexpr const char* TextureSize = "纹理图片的尺必须是２的次方倍，如8、16、32...";
inline constexpr const char* TextureFilter = "Bitmaps (*.bmp)|*.bmp";
inline constexpr const char* PresetExt = "Exc";
} // namespace TaloFaceParText

class TFormFacePar : public QDialog, public ITaloPreviewDialog {
public:
    static constexpr uint32_t DemoPeriod = 5000; // ms of one preview cycle
    static constexpr int Orientations = 14;
    static constexpr int TextureBoxes = 4;

    // Without a device holder nothing is previewed or saved. The dialog is the idle pass's
    // transition preview while it exists.
    TFormFacePar(QWidget* owner, TkvDx8* dx8, const std::string& firstSample,
                 const std::string& secondSample);
    ~TFormFacePar() override;

    // The parameter into the working copy and the controls; the preview is rebuilt.
    void SetParameter(const TaloPublic::TTaloExchangeParameter& parameter);
    // The controls into the working copy, which is copied into `parameter`.
    void GetParameter(TaloPublic::TTaloExchangeParameter& parameter);
    // One preview frame while "演示" is ticked; false, drawing nothing, otherwise.
    bool RenderPreview() override;

    void ShowParameter();
    void ReadControls();
    void RebuildPreview();
    void RenderFrame(float progress);

    // Event handlers.
    void BitBtnLeftUpClick(QPushButton* sender);
    void SpinEditExchangeTypeChange(QSpinBox* sender);
    void CheckBoxForLeftUpClick();
    void PanelColorClick();
    void ImageTexture1Click(int box);
    void BitBtnTClear1Click(int box);
    void CheckBoxDemoClick();
    void EditSaveDblClick();
    void BitBtnSaveClick();
    void BitBtnOkClick();
    void BitBtnCancelClick();

    // The colour dialog, starting at the given colour (0x00BBGGRR); true with the chosen one.
    // Tests replace it.
    std::function<bool(uint32_t& colour)> ChooseColor;

    const TaloPublic::TTaloExchangeParameter& Working() const { return working_; }
    TTaloExchange* Facade() const { return facade_.get(); }
    TTaloPropertyDemoer* Demoer() const { return demoer_.get(); }
    bool Ok = false;
    bool Demo = false;
    uint32_t DemoStart = 0;

    // The visible part.
    std::array<QGroupBox*, TextureBoxes> GroupBoxes{};
    std::array<TTaloImage*, TextureBoxes> ImageTextures{};
    std::array<QPushButton*, TextureBoxes> BitBtnTextures{}; // "更改"
    std::array<QPushButton*, TextureBoxes> BitBtnTClears{};  // "清除"
    QLabel* PanelColor = nullptr;
    QCheckBox* CheckBoxDemo = nullptr;
    QPushButton *BitBtnOk = nullptr, *BitBtnCancel = nullptr;
    // The design panel.
    QWidget* PanelDesign = nullptr;
    QSpinBox *SpinEditExchangeType = nullptr, *SpinEditExchangeCode = nullptr,
             *SpinEditWidthLines = nullptr, *SpinEditHeightLines = nullptr, *SpinEditStep = nullptr,
             *SpinEditFly2Type = nullptr, *SpinEditText = nullptr;
    QCheckBox *CheckBoxForLeftUp = nullptr, *CheckBoxMosaic = nullptr,
              *CheckBoxDoubleFace = nullptr;
    std::array<QLineEdit*, TextureBoxes> EditTextures{};
    QWidget* PanelOrientation = nullptr;
    // In the order of the patterns 0 to 13.
    std::array<QPushButton*, Orientations> OrientationButtons{};
    QLineEdit* EditSave = nullptr;
    QPushButton* BitBtnSave = nullptr;

private:
    void MakeVisiblePart();
    void MakeDesignPanel();
    QSpinBox* MakeSpin(const char* name, const char* caption, int left, int top, int minimum,
                       int maximum, int value);
    void SetPanelColor(uint32_t colour);
    void ShowTexturePicture(int box);

    TkvDx8* dx8_;
    std::unique_ptr<TTaloPropertyDemoer> demoer_;
    TaloPublic::TTaloExchangeParameter working_;
    std::unique_ptr<TTaloExchangeTexture> first_, second_;
    std::unique_ptr<TTaloExchange> facade_;
    uint32_t panelColor_ = 0;
    bool busy_ = false;
};
