/*
 * Builds the music-parameter dialog by hand: four vertical bars, labels that echo their values,
 * and a button that opens the karaoke style dialog. Each bar stores the complement of its value,
 * and SetValue and ValueOf do the translation, so callers and labels see only the real value.
 * TrackBarLeftChange serves all four bars and updates the matching label. OkType carries the
 * styles from SetValues through the style dialog to GetValues.
 */
#include "TaloMusicPar.h"

#include "TaloAnimateOkText.h"
#include "TaloCaptions.h"
#include "TaloDialogForm.h"
#include "TaloOkPar.h"
#include "TaloPropertys.h"
#include "TaloPublic.h"
#include "TextLayer.h"
#include "kvDx8.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <algorithm>

using TaloDialogForm::Placed;

TFormMusicPar::TFormMusicPar(QWidget* parent) : QDialog(parent) {
    setObjectName("FormMusicPar");
    TaloDialogForm::SetUpToolDialog(*this, TaloMusicParText::Caption, ClientWidth, ClientHeight);
    auto label = [this](const char* name, const char* text, int left, int top) {
        return Placed(new QLabel(QString::fromUtf8(text), this), name, left, top);
    };
    const QFont heading =
        talo::TTextFont({.Face = QString::fromUtf8("黑体"), .Height = -24, .Bold = true}).Font();
    Label3 = label("Label3", "音量", 30, 8);
    Label1 = label("Label1", "淡入淡出", 102, 8);
    // The two headings get the large bold font and are resized so the bigger text is not cut off.
    for (QLabel* title : {Label3, Label1}) {
        title->setFont(heading);
        title->adjustSize();
    }
    Label5 = label("Label5", "左", 18, 40);
    Label6 = label("Label6", "右", 58, 40);
    Label2 = label("Label2", "淡入", 108, 40);
    Label4 = label("Label4", "淡出", 156, 40);
    TrackBarLeft = MakeBar("TrackBarLeft", 8, MaxVolume, 10);
    TrackBarRight = MakeBar("TrackBarRight", 48, MaxVolume, 10);
    TrackBarStepCome = MakeBar("TrackBarStepCome", 104, MaxFade, 1);
    TrackBarStepGo = MakeBar("TrackBarStepGo", 152, MaxFade, 1);
    LabelLeft = label("LabelLeft", "左", 218, 32);
    LabelRight = label("LabelRight", "右", 218, 56);
    LabelStepCome = label("LabelStepCome", "淡入", 220, 80);
    LabelStepGo = label("LabelStepGo", "淡出", 220, 104);
    CheckBoxWithAudio =
        Placed(new QCheckBox(QString::fromUtf8("保留音频"), this), "CheckBoxWithAudio", 216, 8);
    CheckBoxWithAudio->setVisible(false);
    BitBtnKalaOk = Placed(new QPushButton(QString::fromUtf8("卡拉OK字幕"), this), "BitBtnKalaOk",
                          216, 136, 137, 33);
    TaloDialogForm::MakeOkCancel(
        this, {"BitBtnCancel", 216, "BitBtnOk", 288, 176, 65, 25}, BitBtnCancel, BitBtnOk,
        [this] { BitBtnCancelClick(); }, [this] { BitBtnOkClick(); });
    connect(BitBtnKalaOk, &QPushButton::clicked, this, [this] { BitBtnKalaOkClick(); });
    // Fills the four value labels once, because no bar has moved yet to trigger its handler.
    ShowValues();
}

QSlider* TFormMusicPar::MakeBar(const char* name, int left, int maximum, int tick) {
    auto* bar = Placed(new QSlider(Qt::Vertical, this), name, left, 56, 45, 153);
    bar->setRange(0, maximum);
    bar->setTickInterval(tick);
    bar->setTickPosition(QSlider::TicksBothSides);
    // The position counts from the top, as the value's complement.
    bar->setInvertedAppearance(true);
    // Wheel and keys are inverted as well, so they move the thumb in the same direction the value
    // grows.
    bar->setInvertedControls(true);
    // All four bars share this one handler, which tells them apart by the bar passed in.
    connect(bar, &QSlider::valueChanged, this, [this, bar] { TrackBarLeftChange(bar); });
    return bar;
}

void TFormMusicPar::SetValue(QSlider* bar, int value) {
    // Values outside the range are held to 0..maximum before being flipped. On a 255 bar, volume
    // 200 sets position 55, and 300 sets position 0.
    bar->setValue(bar->maximum() - std::clamp(value, 0, bar->maximum()));
}

int TFormMusicPar::ValueOf(const QSlider* bar) {
    // Undoes SetValue, so position 55 on a 255 bar reads back as 200.
    return bar->maximum() - bar->value();
}

void TFormMusicPar::SetValues(int leftVolume, int rightVolume,
                              const TaloAnimate::TTaloOkType* styles, int fadeOut, int fadeIn) {
    SetValue(TrackBarLeft, leftVolume);
    SetValue(TrackBarRight, rightVolume);
    SetValue(TrackBarStepGo, fadeOut);
    SetValue(TrackBarStepCome, fadeIn);
    if (styles) OkType.Assign(*styles);
    // A bar already at its value does not move, and would leave its label as it was.
    ShowValues();
}

void TFormMusicPar::ShowValues() {
    for (QSlider* bar : {TrackBarLeft, TrackBarRight, TrackBarStepCome, TrackBarStepGo})
        TrackBarLeftChange(bar);
}

void TFormMusicPar::GetValues(TaloAnimate::TTaloOkType* styles, int& leftVolume, int& fadeOut,
                              int& fadeIn, int& rightVolume) const {
    leftVolume = ValueOf(TrackBarLeft);
    fadeOut = ValueOf(TrackBarStepGo);
    fadeIn = ValueOf(TrackBarStepCome);
    rightVolume = ValueOf(TrackBarRight);
    if (styles) styles->Assign(OkType);
}

void TFormMusicPar::TrackBarLeftChange(QSlider* sender) {
    using namespace TaloMusicParText;
    const QString value = QString::number(ValueOf(sender));
    // Only the four known bars get a caption, and the fades get a seconds suffix. Any other sender
    // returns without touching the labels.
    if (sender == TrackBarLeft)
        LabelLeft->setText(QString::fromUtf8(LeftVolume) + value);
    else if (sender == TrackBarRight)
        LabelRight->setText(QString::fromUtf8(RightVolume) + value);
    else if (sender == TrackBarStepCome)
        LabelStepCome->setText(QString::fromUtf8(FadeIn) + value +
                               QString::fromUtf8(TaloCaptions::Seconds));
    else if (sender == TrackBarStepGo)
        LabelStepGo->setText(QString::fromUtf8(FadeOut) + value +
                             QString::fromUtf8(TaloCaptions::Seconds));
    else
        return;
    for (QLabel* label : {LabelLeft, LabelRight, LabelStepCome, LabelStepGo})
        label->adjustSize();
}

void TFormMusicPar::BitBtnOkClick() {
    Ok = true;
    accept();
}

void TFormMusicPar::BitBtnCancelClick() {
    Ok = false;
    reject();
}

void TFormMusicPar::BitBtnKalaOkClick() {
    // The button's top-right corner in screen coordinates, where the style dialog is placed.
    const QPoint corner = BitBtnKalaOk->mapToGlobal(QPoint(BitBtnKalaOk->width(), 0));
    TFormOkPar form(this, Dx8);
    form.SetOkType(&OkType);
    // The sample texture is built from the form's own copy of the styles, so it shows what the
    // dialog starts with.
    form.SetOkTexture(MakeSampleOkTexture(Dx8, TaloPublic::AviFrameWidth,
                                          TaloPublic::AviFrameHeight, form.OkType));
    form.adjustSize();
    TaloPropertys::PlaceDialog(form, corner.x(), corner.y());
    // When RunOkPar is set, it replaces the modal run. A cancel leaves OkType and OkTypeAccepted
    // as they were.
    const bool ok = RunOkPar ? RunOkPar(form) : form.exec() == QDialog::Accepted;
    if (!ok) return;
    OkType.Assign(form.OkType);
    OkTypeAccepted = true;
}
