// TFormMusicPar "音乐参数设置": the volumes and fades of a music or karaoke item, or of a video
// item's own sound, on four upside-down bars (a higher value sits higher), and the item's
// karaoke styles. The dispatcher hands it the item's values and reads them back after OK.
#pragma once

#include "TaloAnimateOkType.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class TFormOkPar;

namespace TaloMusicParText {
inline constexpr const char* Caption = "音乐参数设置";
inline constexpr const char* LeftVolume = "左道音量：";
inline constexpr const char* RightVolume = "右道音量：";
inline constexpr const char* FadeIn = "淡入时间：";
inline constexpr const char* FadeOut = "淡出时间：";
} // namespace TaloMusicParText

class TFormMusicPar : public QDialog {
public:
    static constexpr int ClientWidth = 368, ClientHeight = 222;
    static constexpr int MaxVolume = 255, MaxFade = 15;

    explicit TFormMusicPar(QWidget* parent = nullptr);

    // Mind the order: the fades come out first, then in. Styles, when given, are copied in.
    void SetValues(int leftVolume, int rightVolume, const TaloAnimate::TTaloOkType* styles,
                   int fadeOut, int fadeIn);
    // The bars' values in the order left, fade-out, fade-in, right; the dialog's styles are
    // copied into `styles` when given.
    void GetValues(TaloAnimate::TTaloOkType* styles, int& leftVolume, int& fadeOut, int& fadeIn,
                   int& rightVolume) const;

    void TrackBarLeftChange(QSlider* sender);
    void BitBtnOkClick();
    void BitBtnCancelClick();
    // The karaoke style dialog on a copy of OkType, at the button's top right corner; its OK
    // copies the styles back.
    void BitBtnKalaOkClick();

    // Runs the karaoke style dialog modally; true on OK. Tests drive the dialog here.
    std::function<bool(TFormOkPar& form)> RunOkPar;

    bool Ok = false;
    TaloAnimate::TTaloOkType OkType{TaloAnimate::TTaloOkType::TSource::BuiltIn};
    // The style dialog was closed with OK at least once.
    bool OkTypeAccepted = false;

    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
    QSlider *TrackBarLeft, *TrackBarRight, *TrackBarStepCome, *TrackBarStepGo;
    QLabel *LabelLeft, *LabelRight, *LabelStepCome, *LabelStepGo;
    QCheckBox* CheckBoxWithAudio;
    QPushButton *BitBtnKalaOk, *BitBtnCancel, *BitBtnOk;

private:
    QSlider* MakeBar(const char* name, int left, int maximum, int tick);
    // Every label with its bar's value.
    void ShowValues();
    static void SetValue(QSlider* bar, int value);
    static int ValueOf(const QSlider* bar);
};
