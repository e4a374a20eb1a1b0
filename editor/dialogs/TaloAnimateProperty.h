// TFormAnimateProperty "装饰动画属性": the parameters of a 3D decoration (duration, particle
// count, colours and textures) with a live preview on the editor's device. It works on its own
// record; the caller's record changes only through GetAnimatePar. The design panel that writes
// and replays decoration presets (".Ani") is hidden when the dialog is made.
#pragma once

#include "TaloCaptions.h"
#include "TaloPreviewDialogs.h"
#include "TaloPublicRecords.h"

#include <QDialog>
#include <QLabel>
#include <QScrollArea>

#include <chrono>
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
class QSpinBox;
class TkvDx8;
class TTaloPropertyDemoer;
class TTaloRunAnimate;

namespace TaloAnimatePropertyText {
inline constexpr const char* Caption = "装饰动画属性";
inline constexpr const char* Stop = "停止";
inline constexpr int TypeCount = 36;
inline constexpr const char* PresetExt = "ani";
inline constexpr const char* CannotCreate = TaloCaptions::CannotMakeFile;
} // namespace TaloAnimatePropertyText

// A texture swatch: a stretched picture that keeps the name of its file.
class TTextureImage : public QLabel {
public:
    explicit TTextureImage(QWidget* parent = nullptr);
    // Keeps the name and shows the picture when the file exists and a picture loads from it;
    // otherwise the name is cleared. True when a picture shows.
    bool LoadFile(const std::string& fileName);
    std::string FileName;
};

// A colour swatch: a plain panel of one colour.
class TColorSwatch : public QLabel {
public:
    TColorSwatch(ZonFiles::TColor color, QWidget* parent);
    ZonFiles::TColor Color;
};

// A scrolled box of swatches stacked from the top with gaps of 4, one of them framed as the
// selected one.
class TSwatchBox : public QScrollArea {
public:
    static constexpr int Gap = 4, SwatchHeight = 20;

    explicit TSwatchBox(QWidget* parent);
    // Puts the swatch below the last one (square ones as high as wide) and selects it.
    void Add(QLabel* swatch, bool square);
    // Frees the selected swatch; nothing happens when none is selected.
    void DeleteSelected();
    void Clear();
    // -1 hides the selection frame.
    void Select(int index);
    int IndexOf(const QObject* swatch) const;

    // The selection after the selected swatch was deleted and `remaining` are left.
    static int SelectionAfterDelete(int selected, int remaining);

    QWidget* Box;     // the swatches' parent; it grows with them
    QFrame* Selected; // the lime selection frame
    std::vector<QLabel*> Swatches;
    int SelectedIndex = -1;
    // A click on a swatch.
    std::function<void(QLabel* swatch)> OnSwatchClick;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int BoxWidth() const;
    void Restack();
};

class TFormAnimateProperty : public QDialog, public ITaloPreviewDialog {
public:
    // `dx8` is the device the preview draws on; without one there is no preview. The dialog is
    // the idle pass's decoration preview while it exists, whoever opened it.
    explicit TFormAnimateProperty(QWidget* parent = nullptr, TkvDx8* dx8 = nullptr);
    ~TFormAnimateProperty() override;

    // Copies the record into the dialog's own and shows it; nothing happens for none.
    void SetAnimatePar(const TaloPublic::TTaloAnimatePar* par);
    // Reads the controls into the dialog's record and copies it out; nothing happens for none.
    void GetAnimatePar(TaloPublic::TTaloAnimatePar* par);
    // One preview frame while the preview runs; false when nothing was drawn.
    bool RenderPreview() override;

    // Which controls show, from the three check boxes.
    void ApplyVisibility();
    // A swatch of `color`, selected.
    void AddColorSwatch(ZonFiles::TColor color);
    // A swatch of the picture file, selected; false (and no swatch) when no picture loads.
    bool AddTextureSwatch(const std::string& fileName);
    bool Previewing() const { return previewing_; }

    void ButtonDemoClick();
    void ButtonOkClick();
    void ButtonCancelClick();
    void CheckBoxRandomColorClick();
    void BitBtnColorAddClick();
    void BitBtnColorDeleteClick();
    void BitBtnTextureAddClick();
    void BitBtnTextureDeleteClick();
    void ColorSwatchClick(QLabel* swatch);
    void TextureSwatchClick(QLabel* swatch);
    void ButtonSaveFileClick();
    // Writes the preset named in EditSaveFile while the preview runs.
    void ButtonSaveClick();
    // Plays the strip of the preset named in EditSaveFile forth and back in ImageRePlay.
    void ButtonRePlayClick();

    // The wait after each replayed frame; tests replace it. By default the events go on being
    // handled meanwhile, so the idle pass keeps drawing.
    std::function<void(int ms)> Pause;

    TkvDx8* Dx8; // not owned
    bool Ok = false;

    // The visible panel.
    QGroupBox* PanelAnimate;
    QSpinBox *SpinEditLife, *SpinEditCount;
    QCheckBox *CheckBoxRandomColor, *CheckBoxRandomTexture;
    TSwatchBox *ScrollBoxColor, *ScrollBoxTexture;
    QPushButton *BitBtnColorAdd, *BitBtnColorDelete, *BitBtnTextureAdd, *BitBtnTextureDelete;
    // The design panel.
    QGroupBox* PanelDesign;
    QLineEdit* EditSaveFile;
    QPushButton *ButtonSaveFile, *ButtonSave, *ButtonRePlay;
    QComboBox* ComboBoxType;
    QSpinBox *SpinEditDefaultCount, *SpinEditDefaultLife, *SpinEditFrameWidth, *SpinEditFrameHeight,
        *SpinEditFrameCount, *SpinEditFrameSleep;
    QCheckBox* CheckBoxSetTexture;
    QLabel* ImageRePlay;
    QPushButton *ButtonDemo, *ButtonCancel, *ButtonOk;

    void done(int result) override;

private:
    void MakeVisiblePanel();
    void MakeDesignPanel();
    void ShowRecord();
    void ReadControls();
    void StopPreview();
    int32_t PreviewTime() const;
    void ShowReplayFrame(const QImage& frame);

    TaloPublic::TTaloAnimatePar par_;
    std::unique_ptr<TTaloPropertyDemoer> demoer_;
    std::unique_ptr<TTaloRunAnimate> run_;
    bool previewing_ = false;
    bool closing_ = false; // ends a replay under way
    std::chrono::steady_clock::time_point previewStart_;
};
