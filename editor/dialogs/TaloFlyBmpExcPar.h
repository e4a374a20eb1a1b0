// TFormExchangeResource "选择专场特技": the transition picker. It shows the transition presets of
// a folder as thumbnails whose preview strips play in place, lets the user pick another folder
// through the folder picker, and answers the one preset chosen. The subtitle and flying-picture
// dialogs open it for their come and go transitions.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPoint>

#include <functional>
#include <string>

class QPushButton;
class QTimer;
class QWidget;
class TFormAddrBar;
class TTaloImage;
class TTaloResourceImage;

namespace TaloFlyBmpExcParText {
inline constexpr const char* Caption = "选择专场特技";
inline constexpr const char* PresetFolder = "/画面翻页";
inline constexpr const char* PresetMask = ".Exc";
} // namespace TaloFlyBmpExcParText

class TFormExchangeResource : public QDialog {
public:
    static constexpr int ExchangingInterval = 100; // ms between two strip frames

    explicit TFormExchangeResource(QWidget* parent = nullptr);
    ~TFormExchangeResource() override;

    // Lays out the address bar and builds the list on the presets' folder.
    void FormCreate();
    void TimerExchangingTimer();
    void ImageAddrDirClick();
    void BitBtnOkClick();
    void BitBtnCancelClick();
    void PanelToolResize();

    // Shows a picker modally with its top left at the screen point `at`, kept whole on the
    // screen (its OK button is at its bottom); true with the chosen preset in `file`.
    static bool Pick(QWidget* parent, QPoint at, std::string& file);

    // True only when the chosen file exists.
    bool Ok = false;
    std::string FileName;
    // The modal run of the folder picker, true when accepted; tests replace it.
    std::function<bool(TFormAddrBar&)> ExecutePicker;

    TTaloResourceImage* List = nullptr; // owned
    QWidget *PanelBase = nullptr, *PanelTool = nullptr, *PanelAddrBar = nullptr;
    TTaloImage *ImageSourceForm = nullptr, *ImageScroll = nullptr, *ImageScrollButton = nullptr;
    TTaloImage *ImageAddrLeft = nullptr, *ImageAddrCenter = nullptr, *ImageAddrRight = nullptr,
               *ImageAddrDir = nullptr;
    QPushButton *BitBtnCancel = nullptr, *BitBtnOk = nullptr;
    QTimer* TimerExchanging = nullptr;

private:
    void FixedLayout();
    void ShowAddress();

    QImage addressCopy_;
    bool pickerOpen_ = false;
};
