// TFormOkPar "设置卡拉OK字幕": the six karaoke text styles of a music item, one per tab, on the
// font, edge and layout pages of the subtitle dialog, with sample lyrics previewed by a karaoke
// text the music dialog hands over. It edits a style set of its own; the music dialog copies it
// back after OK. "保存为默认卡拉Ok字幕" stores the set as "OkFont.old".
#pragma once

#include "TaloAnimateOkType.h"
#include "TaloPreviewDialogs.h"

#include <QDialog>
#include <QGroupBox>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QTabBar;
class QTabWidget;
namespace TaloAnimate {
class TTaloTextOKTexture;
}
class TTaloPropertyDemoer;
class TkvDx8;

namespace TaloOkParText {
inline constexpr const char* Caption = "设置卡拉OK字幕";
inline constexpr const char* SaveFailed = "不能保存默认卡拉OK字幕：";
// The sample lines of the preview: a title and a line for each singer.
inline constexpr const char* SampleTitle = "歌名";
inline constexpr const char* SampleUpper = "女:十五的月亮";
inline constexpr const char* SampleLower = "男:照在家乡照在边关";
} // namespace TaloOkParText

// A framed group of radio buttons read and set by item index (-1: none checked), the index the
// karaoke styles store.
class TRadioGroup : public QGroupBox {
public:
    TRadioGroup(const QString& caption, const std::vector<const char*>& items, QWidget* parent);
    int ItemIndex() const;
    void SetItemIndex(int index);
    // A click on one of the buttons.
    std::function<void()> OnClick;

private:
    QButtonGroup* buttons_;
};

// A karaoke text of the frame size with `styles`, showing the sample lines: the title, the
// upper line counting down and the lower one partly sung.
std::unique_ptr<TaloAnimate::TTaloTextOKTexture>
MakeSampleOkTexture(TkvDx8* dx8, int frameWidth, int frameHeight,
                    const TaloAnimate::TTaloOkType& styles);

class TFormOkPar : public QDialog, public ITaloPreviewDialog {
public:
    static constexpr int EdgeMax = 30;
    static constexpr int SpaceMin = -20, MarginMax = 352, WordSpaceMax = 100;

    // The dialog is the idle pass's karaoke style preview while it exists. Without a device
    // holder nothing is previewed.
    explicit TFormOkPar(QWidget* parent = nullptr, TkvDx8* dx8 = nullptr);
    ~TFormOkPar() override;

    // The own set takes a copy of `styles` (nothing for none) and the selected tab's style is
    // shown.
    void SetOkType(const TaloAnimate::TTaloOkType* styles);
    // The controls into the selected tab's style; nothing while controls are being filled.
    void ReadControls();
    void UpdateLabels();
    // One preview frame when something changed since the last one.
    bool RenderPreview() override;
    bool RenderFrame(float x);
    // The selected tab: the style index 0 to 5.
    int TabIndex() const;
    // The karaoke text the preview draws with; the form owns it from now on.
    void SetOkTexture(std::unique_ptr<TaloAnimate::TTaloTextOKTexture> texture);
    TaloAnimate::TTaloTextOKTexture* OkTexture() const { return texture_.get(); }

    // Event handlers.
    void BitBtnFontClick();
    void BitBtnColorClick(QPushButton* sender);
    void BitBtnEdgeColorClick();
    void TrackBarLeftChange();
    void TrackBarWidthSpaceChange();
    void TabSet1MouseUp();
    // Shows the karaoke text's drawing surface on the form, right of the notebook.
    void FormClick();
    void BitBtnDefaultSetClick();
    void BitBtnOKClick();
    void BitBtnCancelClick();

    // The common dialogs; tests replace them. A colour is 0x00BBGGRR.
    std::function<bool(ZonFiles::TColor& color)> ChooseColor;
    std::function<bool(ZonFiles::TFontRecord& font)> ChooseFont;

    TaloAnimate::TTaloOkType OkType{TaloAnimate::TTaloOkType::TSource::WithOkFont};
    TaloAnimate::TTaloTextType* Style = nullptr; // the selected tab's style in OkType
    TTaloPropertyDemoer* Demoer() const { return demoer_.get(); }
    bool Filling = false;
    bool Changed = false;
    bool Redraw = false; // glyph pixels must be drawn again
    bool Ok = false;

    QTabBar* TabSet1;
    QTabWidget* Notebook;
    QPushButton *BitBtnCancel, *BitBtnOK, *BitBtnDefaultSet;
    // Page "字体".
    QPushButton *BitBtnFont, *BitBtnColor, *BitBtnFrontColor2;
    TRadioGroup* RadioGroupFontType;
    QWidget* PanelFrontBmp;
    QLabel* ImageFrontBmp;
    QPushButton* BitBtnFrontBmp;
    // Page "边缘".
    QWidget* PanelEdge;
    QSlider *TrackBarLeft, *TrackBarRight, *TrackBarTop, *TrackBarBottom;
    QLabel *LabelLeft, *LabelRight, *LabelTop, *LabelBottom;
    QPushButton* BitBtnEdgeColor;
    // Page "排版".
    QWidget* PanelSetType;
    QComboBox* ComboBoxState;
    QSlider *TrackBarWidthSpace, *TrackBarHeightSpace, *TrackBarWordSpace, *TrackBarLineSpace;
    QLabel *LabelWidth, *LabelHeight, *LabelWordSpaceCaption, *LabelLineSpaceCaption;
    QLabel *LabelWidthSpace, *LabelHeightSpace, *LabelWordSpace, *LabelLineSpace;

    // The colour a colour button shows (its text colour).
    static void SetButtonColor(QPushButton* button, ZonFiles::TColor color);
    static ZonFiles::TColor ButtonColor(const QPushButton* button);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void MakeFontPage();
    void MakeEdgePage();
    void MakeLayoutPage();
    void ShowStyle();
    void ShowFrontBmp();

    TkvDx8* dx8_;
    std::unique_ptr<TTaloPropertyDemoer> demoer_;
    std::unique_ptr<TaloAnimate::TTaloTextOKTexture> texture_;
    bool showSurface_ = false;
};
