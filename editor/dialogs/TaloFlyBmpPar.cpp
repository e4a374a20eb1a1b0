/*
 * Edits one flying-picture animation held in fly_. The controls cover the picture or video file
 * and its colour key, the come and go transition presets with their seconds, the hold time or the
 * video range, and the key frames placed on a time strip. Refresh copies fly_ into the controls,
 * ReadControls copies the controls back, and UpdateView redraws the labels and the preview
 * picture; filling_ stops the control signals these raise from re-entering one another. Key frames
 * appear as TKeyFrameMarker children of the strip, placed through TTimeAxis: a click on the strip
 * adds one, dragging moves an inner one, pulling one off the strip deletes it, and the spin edits
 * write into the selected frame and, depending on the edit mode, into other frames. RenderPreview
 * is called from outside and draws through demoer_ only while a demo runs, or when a frame is
 * selected and something has changed.
 */
#include "TaloFlyBmpPar.h"

#include "Clock.h"
#include "FileDialogs.h"
#include "Log.h"
#include "Paths.h"
#include "Prompt.h"
#include "SystemColors.h"
#include "TaloAnimateFlyBmp.h"
#include "TaloAnimateFlyData.h"
#include "TaloBaseInterface.h"
#include "TaloCaptions.h"
#include "TaloDialogForm.h"
#include "TaloExchangeTexture.h"
#include "TaloFlyBmpExcPar.h"
#include "TaloFlyBmpPreset.h"
#include "TaloImage.h"
#include "TaloPropertyDemoer.h"
#include "TaloPublic.h"
#include "ZonGraphic.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <numbers>

using TaloAnimate::FlyKeyFrame;
using TaloDialogForm::Placed;

namespace {

// Every caption literal is UTF-8, so it is converted this way rather than through the locale.
QString Q(const char* text) {
    return QString::fromUtf8(text);
}

constexpr int ClientWidth = 600, ClientHeight = 476;
// The strip's time axis: a bevel inset so the end markers stay inside the strip.
constexpr int StripWidth = 584, StripHeight = 56;
// The axis spans from x 24 to 24 + 536 = 560 inside the 584-wide strip.
constexpr int BevelLeft = 24, BevelWidth = StripWidth - 2 * BevelLeft;
// A marker's x is the x of its time minus MarkerHalf, so a marker 2 * MarkerHalf wide is centred
// on its time.
constexpr int MarkerHalf = 12;

constexpr ZonFiles::TColor SelectedMarkerColor = 65280; // green

// Spin-edit bounds: wide enough for any flight, narrow enough for the float fields.
constexpr int MaxPosition = 99999, MaxDegrees = 3600, MaxPercent = 99999;

// The extensions played as video (upper case).
constexpr const char* VideoExtensions[] = {".AVI", ".MPG", ".MPEG", ".DAT", ".M1V", ".M1A"};

QString UpperExt(const std::string& path) {
    return QString::fromStdString(talo::ExtractFileExt(path)).toUpper();
}

QLabel* Caption(QWidget* parent, const char* text, int left, int top) {
    return Placed(new QLabel(Q(text), parent), "", left, top);
}

QSpinBox* Spin(QWidget* parent, const char* name, int left, int top, int width, int minimum,
               int maximum, int value) {
    auto* spin = Placed(new QSpinBox(parent), name, left, top, width, 24);
    spin->setRange(minimum, maximum);
    // The value is set after the range, so an out-of-range value is clamped rather than kept.
    spin->setValue(value);
    return spin;
}

QSlider* PhaseBar(QWidget* parent, const char* name, int left, int top) {
    auto* bar = Placed(new QSlider(Qt::Horizontal, parent), name, left, top, 180, 24);
    // The minimum of 1 means a phase never reads back as 0 seconds.
    bar->setRange(1, TFormFlyBmpPar::MaxPhaseSeconds);
    bar->setTickPosition(QSlider::TicksBelow);
    bar->setTickInterval(5);
    bar->setPageStep(5);
    return bar;
}

int Rounded(double value) {
    // Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
    return int(std::lround(value));
}

} // namespace

// ---- Markers and the axis ----

TKeyFrameMarker::TKeyFrameMarker(QWidget* strip) : QLabel(strip) {
    setObjectName("KeyFrameMarker");
    setAlignment(Qt::AlignCenter);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);
    // The marker is a square of Side by Side pixels; SetSelected only changes its fill colour.
    resize(Side, Side);
    SetSelected(false);
}

void TKeyFrameMarker::SetSelected(bool selected) {
    QPalette colours = palette();
    // An unselected marker takes the palette's Button colour.
    colours.setColor(QPalette::Window, selected ? talo::ToQColor(SelectedMarkerColor)
                                                : palette().color(QPalette::Button));
    setPalette(colours);
}

QPoint TKeyFrameMarker::InStrip(QMouseEvent& event) const {
    // Strip coordinates keep the drag arithmetic independent of the marker's own position while it
    // moves.
    return mapToParent(event.position().toPoint());
}

void TKeyFrameMarker::mousePressEvent(QMouseEvent* event) {
    // Only the left button reports down and up; moves are reported for any button, and the form
    // ignores them unless a drag is under way.
    if (event->button() == Qt::LeftButton && OnMouseDown) OnMouseDown(*this, InStrip(*event));
}

void TKeyFrameMarker::mouseMoveEvent(QMouseEvent* event) {
    if (OnMouseMove) OnMouseMove(*this, InStrip(*event));
}

void TKeyFrameMarker::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && OnMouseUp) OnMouseUp(*this, InStrip(*event));
}

int TTimeAxis::XOfTime(int64_t time) const {
    const uint32_t duration = std::max<uint32_t>(Duration, 1);
    // A zero duration is treated as 1 to avoid dividing by zero. For example, with Left 24, Width
    // 536 and Duration 10000, time 5000 gives 268 + 24 - 12 = 280.
    return int(std::llround(double(time) * Width / duration)) + Left - MarkerHalf;
}

int64_t TTimeAxis::TimeOfX(int x) const {
    const int width = std::max(Width, 1);
    // This is the inverse of XOfTime: x 280 gives (280 - 24 + 12) * 10000 / 536 = 5000. The result
    // may be below 0 or beyond Duration.
    return std::llround(double(x - Left + MarkerHalf) * Duration / width);
}

uint32_t TTimeAxis::KeyTimeOfX(int x) const {
    // The result is clamped to 0..Duration, so a key time never leaves the flight.
    return uint32_t(std::clamp<int64_t>(TimeOfX(x), 0, Duration));
}

// ---- The form ----

TFormFlyBmpPar::TFormFlyBmpPar(QWidget* owner, TkvDx8* dx8) : QDialog(owner), dx8_(dx8) {
    setObjectName("FormFlyBmpPar");
    TaloDialogForm::SetUpToolDialog(*this, TaloFlyBmpParText::Caption, ClientWidth, ClientHeight);
    MakePictureControls();
    MakeTimingControls();
    MakeTimeStrip();
    MakeKeyFramePanel();

    // Both hooks are plain members, so a caller can replace the colour dialog and the transition
    // picker.
    ChooseColor = [this](ZonFiles::TColor& colour) {
        return TaloDialogForm::ChooseColor(this, colour);
    };
    PickExchange = [this](QPushButton& at, std::string& file) {
        return TFormExchangeResource::Pick(this, at.mapToGlobal(QPoint(0, 0)), file);
    };

    // fly_ and demoer_ must exist before Refresh, which reads every field of the flight.
    fly_ = std::make_unique<TaloAnimate::TTaloFlyBmp>(dx8_, PreviewDuration);
    demoer_ = std::make_unique<TTaloPropertyDemoer>(dx8_);
    // Video ranges and the hold time move a frame at a time.
    const int step = 1000 / std::max(TaloPublic::AviFrameRate, 1);
    for (QSpinBox* spin : {SpinEditVideoBegin, SpinEditVideoEnd, SpinEditFlySleep})
        spin->setSingleStep(step);
    BitBtnSave->setVisible(true);
    Refresh();
    // The global pointer names the newest form, and the destructor clears it only while it still
    // points here.
    FormFlyBmpPar = this;
}

TFormFlyBmpPar::~TFormFlyBmpPar() {
    if (FormFlyBmpPar == this) FormFlyBmpPar = nullptr;
    if (fly_) fly_->StopVideo();
}

void TFormFlyBmpPar::MakePictureControls() {
    PanelPicture = Placed(new QGroupBox(Q("设置位置"), this), "PanelPicture", 8, 4, 200, 196);
    ImageFly = Placed(new TTaloImage(PanelPicture), "ImageFly", 8, 24, 184, 138);
    ImageFly->Stretch = true;
    ImageFly->setCursor(Qt::CrossCursor);
    // Pressing and dragging on the picture picks the colour key from the pixels under the mouse.
    ImageFly->OnMouseDown = [this](TTaloImage&, QMouseEvent& e) {
        ImageFlyMouseDown(e.position().toPoint());
    };
    ImageFly->OnMouseMove = [this](TTaloImage&, QMouseEvent& e) {
        ImageFlyMouseMove(e.position().toPoint());
    };
    ImageFly->OnMouseUp = [this](TTaloImage&, QMouseEvent& e) {
        ImageFlyMouseUp(e.position().toPoint());
    };
    BitBtnFlyBmp =
        Placed(new QPushButton(Q("更改图象"), PanelPicture), "BitBtnFlyBmp", 8, 166, 184, 26);
    connect(BitBtnFlyBmp, &QPushButton::clicked, this, [this] { BitBtnFlyBmpClick(); });

    // Shown by nothing: the file and the two carried names.
    EditFlyBmp = Placed(new QLineEdit(this), "EditFlyBmp", 8, 440, 100, 24);
    EditFlyExcCome = Placed(new QLineEdit(this), "EditFlyExcCome", 8, 440, 100, 24);
    EditFlyExcGo = Placed(new QLineEdit(this), "EditFlyExcGo", 8, 440, 100, 24);
    CheckBoxTransparent = Placed(new QCheckBox(Q("透明"), this), "CheckBoxTransparent", 8, 440);
    for (QWidget* hidden :
         {static_cast<QWidget*>(EditFlyBmp), static_cast<QWidget*>(EditFlyExcCome),
          static_cast<QWidget*>(EditFlyExcGo), static_cast<QWidget*>(CheckBoxTransparent)})
        hidden->hide();
}

void TFormFlyBmpPar::MakeTimingControls() {
    // One call builds one transition row. Both rows' buttons call BitBtnFlyExcComeClick, which
    // tells come from go by the sender, and every check box and slider goes to
    // TrackBarFlyComeSpeedChange, which rereads all the controls.
    auto side = [this](const char* button, const char* caption, const char* check, const char* bar,
                       const char* label, int top, QPushButton*& pushButton, QCheckBox*& checkBox,
                       QSlider*& slider, QLabel*& seconds) {
        pushButton = Placed(new QPushButton(Q(caption), this), button, 216, top, 96, 26);
        connect(pushButton, &QPushButton::clicked, this,
                [this, pushButton] { BitBtnFlyExcComeClick(pushButton); });
        checkBox = Placed(new QCheckBox(Q("使用"), this), check, 322, top + 4);
        connect(checkBox, &QCheckBox::clicked, this, [this] { TrackBarFlyComeSpeedChange(); });
        slider = PhaseBar(this, bar, 216, top + 30);
        connect(slider, &QSlider::valueChanged, this, [this] { TrackBarFlyComeSpeedChange(); });
        seconds = Placed(new QLabel(this), label, 402, top + 33, 60, 20);
    };
    side("BitBtnFlyExcCome", "飞来特技", "CheckBoxExcCome", "TrackBarFlyComeSpeed",
         "LabelFlyComeSpeed", 8, BitBtnFlyExcCome, CheckBoxExcCome, TrackBarFlyComeSpeed,
         LabelFlyComeSpeed);
    side("BitBtnFlyExcGo", "飞去特技", "CheckBoxExcGo", "TrackBarFlyGoSpeed", "LabelFlyGoSpeed", 68,
         BitBtnFlyExcGo, CheckBoxExcGo, TrackBarFlyGoSpeed, LabelFlyGoSpeed);

    Caption(this, "透明度：", 216, 136);
    // The starting value 700 is replaced by Refresh as soon as fly_ exists.
    SpinEditTransparent = Spin(this, "SpinEditTransparent", 292, 132, 80, 0, MaxTolerance, 700);
    connect(SpinEditTransparent, &QSpinBox::valueChanged, this,
            [this] { TrackBarFlyComeSpeedChange(); });
    Caption(this, "透明色：", 216, 166);
    auto* colour = Placed(new TTaloImage(this), "PanelTransparentColor", 292, 162, 80, 24);
    colour->setAutoFillBackground(true);
    colour->setCursor(Qt::PointingHandCursor);
    colour->OnClick = [this] { PanelTransparentColorClick(); };
    PanelTransparentColor = colour;
    SetPanelColor(0);

    // PanelPictureLife and PanelVideo share one place, and UpdateView shows only the one that fits
    // the file.
    PanelPictureLife = Placed(new QWidget(this), "PanelPictureLife", 216, 196, 260, 28);
    Caption(PanelPictureLife, "停留时间：", 0, 4);
    SpinEditFlySleep = Spin(PanelPictureLife, "SpinEditFlySleep", 76, 0, 100, 0, 1'000'000'000, 0);
    Caption(PanelPictureLife, "毫秒", 182, 4);
    connect(SpinEditFlySleep, &QSpinBox::valueChanged, this,
            [this] { TrackBarFlyComeSpeedChange(); });

    PanelVideo = Placed(new QWidget(this), "PanelVideo", 216, 196, 376, 58);
    Caption(PanelVideo, "开始时间：", 0, 4);
    SpinEditVideoBegin = Spin(PanelVideo, "SpinEditVideoBegin", 76, 0, 100, 0, INT32_MAX, 0);
    Caption(PanelVideo, "结束时间：", 0, 34);
    SpinEditVideoEnd = Spin(PanelVideo, "SpinEditVideoEnd", 76, 30, 100, 0, INT32_MAX, 0);
    LabelVideoLife = Placed(new QLabel(PanelVideo), "LabelVideoLife", 184, 4, 190, 20);
    for (QSpinBox* spin : {SpinEditVideoBegin, SpinEditVideoEnd})
        connect(spin, &QSpinBox::valueChanged, this, [this] { TrackBarFlyComeSpeedChange(); });
    PanelVideo->hide();

    BitBtnDemo =
        Placed(new QPushButton(Q(TaloCaptions::Demo), this), "BitBtnDemo", 488, 8, 104, 28);
    connect(BitBtnDemo, &QPushButton::clicked, this, [this] { BitBtnDemoClick(); });
    CheckBoxLoop = Placed(new QCheckBox(Q("循环演示"), this), "CheckBoxLoop", 488, 44);
    BitBtnSave =
        Placed(new QPushButton(Q(TaloCaptions::Save), this), "BitBtnSave", 488, 76, 104, 28);
    connect(BitBtnSave, &QPushButton::clicked, this, [this] { BitBtnSaveClick(); });
    TaloDialogForm::MakeOkCancel(
        this, {"BitBtnCancel", 408, "BitBtnOk", 504, 442, 88, 28}, BitBtnCancel, BitBtnOk,
        [this] { BitBtnCancelClick(); }, [this] { BitBtnOkClick(); });
}

// The strip that reacts to a click on its free part.
namespace {
class TStripPanel : public QFrame {
public:
    using QFrame::QFrame;
    std::function<void(int x)> OnMouseDown;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && OnMouseDown)
            OnMouseDown(event->position().toPoint().x());
    }
};
} // namespace

void TFormFlyBmpPar::MakeTimeStrip() {
    auto* strip = new TStripPanel(this);
    strip->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    strip->OnMouseDown = [this](int x) { PanelFlyStatesMouseDown(x); };
    PanelFlyStates = Placed(strip, "PanelFlyStates", 8, 262, StripWidth, StripHeight);
    // Axis() reads this bevel's x and width, so moving or resizing it moves every marker and the
    // time cursor.
    BevelStates = Placed(new QFrame(strip), "BevelStates", BevelLeft, TKeyFrameMarker::Top + 11,
                         BevelWidth, 3);
    BevelStates->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    // The bevel, the labels and the cursor let mouse clicks through, so a click on them still
    // reaches the strip and adds a key frame.
    BevelStates->setAttribute(Qt::WA_TransparentForMouseEvents);
    LabelState = Placed(new QLabel(strip), "LabelState", 8, 3, 360, 18);
    LabelEnd = Placed(new QLabel(strip), "LabelEnd", StripWidth - 208, 3, 200, 18);
    LabelEnd->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel* label : {LabelState, LabelEnd})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    ShapeTimeNow = Placed(new QFrame(strip), "ShapeTimeNow", BevelLeft - 1, 20, 2, 34);
    ShapeTimeNow->setStyleSheet("background: red;");
    ShapeTimeNow->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSpinBox* TFormFlyBmpPar::MakeKeySpin(const char* name, int left, int top, int minimum,
                                      int maximum) {
    // valueChanged stores into the key frames at once, and editingFinished puts 0 back into a spin
    // box left empty.
    QSpinBox* spin = Spin(PanelStatePar, name, left, top, 80, minimum, maximum, 0);
    connect(spin, &QSpinBox::valueChanged, this, [this, spin] { SpinEditXChange(spin); });
    connect(spin, &QSpinBox::editingFinished, this, [this, spin] { SpinEditXExit(spin); });
    return spin;
}

void TFormFlyBmpPar::MakeKeyFramePanel() {
    PanelStatePar = Placed(new QWidget(this), "PanelStatePar", 8, 326, StripWidth, 100);
    const struct {
        const char* caption;
        int top, limit;
    } rows[] = {
        {"位置:(mm)", 4, MaxPosition}, {"转动:(度)", 36, MaxDegrees}, {"放大:(%)", 68, MaxPercent}};
    const char* names[3][3] = {{"SpinEditX", "SpinEditY", "SpinEditZ"},
                               {"SpinEditAx", "SpinEditAy", "SpinEditAz"},
                               {"SpinEditSx", "SpinEditSy", "SpinEditSz"}};
    QSpinBox** spins[3][3] = {{&SpinEditX, &SpinEditY, &SpinEditZ},
                              {&SpinEditAx, &SpinEditAy, &SpinEditAz},
                              {&SpinEditSx, &SpinEditSy, &SpinEditSz}};
    // The spin boxes form a 3 by 3 grid, one row per quantity and one column per axis, 88 pixels
    // apart, with symmetric limits of plus or minus the row's limit.
    for (int row = 0; row < 3; ++row) {
        Caption(PanelStatePar, rows[row].caption, 0, rows[row].top + 4);
        for (int column = 0; column < 3; ++column)
            *spins[row][column] = MakeKeySpin(names[row][column], 92 + column * 88, rows[row].top,
                                              -rows[row].limit, rows[row].limit);
    }
    ComboBoxEditMode = Placed(new QComboBox(PanelStatePar), "ComboBoxEditMode", 364, 4, 212, 26);
    // The selected row's index is the mode number that StoreKeyFrame reads.
    for (const char* mode : TaloFlyBmpParText::EditModes)
        ComboBoxEditMode->addItem(Q(mode));
    ComboBoxEditMode->setCurrentIndex(0);
    PanelStatePar->hide();
}

std::vector<QSpinBox*> TFormFlyBmpPar::KeySpins() const {
    // This order matches the values array in ShowKeyFrame: position, then angles, then scales.
    return {SpinEditX,  SpinEditY,  SpinEditZ,  SpinEditAx, SpinEditAy,
            SpinEditAz, SpinEditSx, SpinEditSy, SpinEditSz};
}

TTimeAxis TFormFlyBmpPar::Axis() const {
    return {BevelStates->x(), BevelStates->width(), fly_->Duration};
}

// ---- The record and the controls ----

void TFormFlyBmpPar::SetFlyBmpData(const TaloAnimate::TTaloFlyBmpData* data, uint32_t duration) {
    if (!data) return;
    // The duration is set before LoadFromData, so the data loads against the caller's length.
    fly_->Duration = duration;
    duration_ = duration;
    fly_->LoadFromData(data);
    Refresh();
}

void TFormFlyBmpPar::GetFlyBmpData(TaloAnimate::TTaloFlyBmpData* data) const {
    if (data) fly_->SaveToData(*data);
}

bool TFormFlyBmpPar::IsVideo() const {
    const QString ext = UpperExt(fly_->FileName);
    // The upper-cased extension compares equal for any letter case of the file name.
    return std::any_of(std::begin(VideoExtensions), std::end(VideoExtensions),
                       [&](const char* video) { return ext == video; });
}

void TFormFlyBmpPar::Refresh() {
    if (filling_) return;
    filling_ = true;
    TaloDialogForm::ShowFileName(*EditFlyBmp, fly_->FileName);
    TaloDialogForm::ShowFileName(*EditFlyExcCome, fly_->ComeExcFile);
    TaloDialogForm::ShowFileName(*EditFlyExcGo, fly_->GoExcFile);
    SpinEditTransparent->setValue(fly_->KeyTolerance);
    SetPanelColor(ZonFiles::TColor(fly_->KeyColor));
    CheckBoxExcCome->setChecked(fly_->ComeEnabled != 0);
    CheckBoxExcGo->setChecked(fly_->GoEnabled != 0);
    const int64_t duration = fly_->Duration;
    int64_t come = fly_->ComeTime, go = fly_->GoTime;
    // Both phases must leave room for the flight between them.
    if (come + go >= duration) go = come = duration / 2;
    // The phases are shown in whole seconds, with the milliseconds cut off.
    TrackBarFlyComeSpeed->setValue(int(come / 1000));
    TrackBarFlyGoSpeed->setValue(int(go / 1000));
    SpinEditFlySleep->setValue(int(std::clamp<int64_t>(duration - come - go, 0, INT32_MAX)));
    SpinEditVideoBegin->setValue(fly_->VideoIn);
    SpinEditVideoEnd->setValue(fly_->VideoOut);
    // Another flight: nothing is selected in it yet.
    selected_ = -1;
    PanelStatePar->hide();
    LabelState->hide();
    RebuildMarkers();
    RefreshMarkers();
    // filling_ is cleared before UpdateView, which applies its own guard.
    filling_ = false;
    UpdateView();
}

void TFormFlyBmpPar::UpdateView() {
    if (filling_) return;
    filling_ = true;
    // changed_ lets the next RenderPreview draw a frame.
    changed_ = true;
    LabelFlyComeSpeed->setText(QString::number(TrackBarFlyComeSpeed->value()) +
                               Q(TaloCaptions::Seconds));
    LabelFlyGoSpeed->setText(QString::number(TrackBarFlyGoSpeed->value()) +
                             Q(TaloCaptions::Seconds));
    LabelEnd->setText(QString::number(fly_->Duration) + Q("毫秒"));
    duration_ = fly_->Duration;
    const bool video = IsVideo();
    if (!video) {
        talo::TBitmap picture;
        ZonGraphic::TPictureSize size;
        const std::string file = talo::FindExistingFile(fly_->FileName);
        // A missing or unreadable picture leaves the preview empty, not showing the old picture.
        if (!file.empty() && ZonGraphic::LoadPictureFile(picture, file, size))
            ImageFly->SetPicture(picture.ToImage());
        else
            ImageFly->SetPicture(QImage());
    } else {
        const uint32_t length = fly_->VideoLength;
        LabelVideoLife->setText(Q("视频长度：") + QString::number(length) + Q("毫秒"));
        // The video length is capped at the largest int, because QSpinBox holds an int.
        const int maximum = int(std::min<uint32_t>(length, INT32_MAX));
        SpinEditVideoBegin->setMaximum(maximum);
        SpinEditVideoEnd->setMaximum(maximum);
        // The out point is set again after the maximum is raised, so the old maximum cannot clip
        // it.
        SpinEditVideoEnd->setValue(fly_->VideoOut);
        talo::TBitmap frame;
        fly_->Texture->GetVideoFrame(&frame);
        if (!frame.Empty()) ImageFly->SetPicture(frame.ToImage());
    }
    PanelVideo->setVisible(video);
    LabelVideoLife->setVisible(video);
    PanelPictureLife->setVisible(!video);
    PanelPicture->setVisible(true);
    filling_ = false;
}

void TFormFlyBmpPar::ReadControls() {
    // While the dialog is hidden, for example during construction, control signals change nothing
    // in fly_.
    if (!isVisible() || filling_) return;
    filling_ = true;
    changed_ = true;
    const uint32_t before = fly_->Duration;
    // The texture is keyed again only when the key changed: a reload costs a picture's decoding.
    const auto tolerance = int16_t(SpinEditTransparent->value());
    if (tolerance != fly_->KeyTolerance || int32_t(panelColor_) != fly_->KeyColor) {
        fly_->SetImageParam(int32_t(panelColor_));
        fly_->SetImageMode(tolerance);
    }
    fly_->ComeEnabled = CheckBoxExcCome->isChecked() ? 1 : 0;
    fly_->GoEnabled = CheckBoxExcGo->isChecked() ? 1 : 0;
    // The sliders hold seconds; fly_ takes milliseconds.
    fly_->SetInTime(TrackBarFlyComeSpeed->value() * 1000);
    fly_->SetOutTime(TrackBarFlyGoSpeed->value() * 1000);
    fly_->SetHoldTime(SpinEditFlySleep->value());
    fly_->SetVideoInPoint(SpinEditVideoBegin->value());
    fly_->SetVideoOutPoint(SpinEditVideoEnd->value());
    fly_->UpdateDuration();
    // A new file may have changed the duration before: the last key frame goes to its end.
    const bool lastAtEnd =
        fly_->KeyFrames.empty() || fly_->KeyFrames.back().KeyTime == fly_->Duration;
    if (fly_->Duration != before || !lastAtEnd) RefreshMarkers();
    filling_ = false;
}

void TFormFlyBmpPar::SetPanelColor(ZonFiles::TColor colour) {
    panelColor_ = colour;
    QPalette colours = PanelTransparentColor->palette();
    colours.setColor(QPalette::Window, talo::ToQColor(colour));
    PanelTransparentColor->setPalette(colours);
}

// ---- Key frames and markers ----

void TFormFlyBmpPar::RebuildMarkers() {
    // deleteLater is used instead of delete, because the marker being removed may be running the
    // mouse handler that led here.
    for (TKeyFrameMarker* marker : markers_) {
        // A marker may be the one whose mouse event is being handled.
        marker->hide();
        marker->deleteLater();
    }
    markers_.clear();
    for (int i = 0; i < fly_->KeyFrameCount(); ++i) {
        auto* marker = new TKeyFrameMarker(PanelFlyStates);
        marker->OnMouseDown = [this](TKeyFrameMarker& m, QPoint at) { KeyFrameMouseDown(m, at); };
        marker->OnMouseMove = [this](TKeyFrameMarker& m, QPoint at) { KeyFrameMouseMove(m, at); };
        marker->OnMouseUp = [this](TKeyFrameMarker& m, QPoint) { KeyFrameMouseUp(m); };
        marker->SetSelected(i == selected_);
        marker->show();
        markers_.push_back(marker);
    }
    // A selection past the new marker count is dropped.
    if (selected_ >= int(markers_.size())) selected_ = -1;
    // The time cursor runs beneath the markers, which stay readable.
    ShapeTimeNow->lower();
}

void TFormFlyBmpPar::RefreshMarkers() {
    // The loop covers only indices that exist both in fly_ and in markers_.
    const int count = std::min(fly_->KeyFrameCount(), int(markers_.size()));
    // The last key frame is pinned to the end of the flight on every refresh.
    if (count > 0) fly_->KeyFrames.back().KeyTime = fly_->Duration;
    const TTimeAxis axis = Axis();
    for (int i = 0; i < count; ++i) {
        markers_[size_t(i)]->move(axis.XOfTime(fly_->KeyFrames[size_t(i)].KeyTime),
                                  TKeyFrameMarker::Top);
        markers_[size_t(i)]->setText(QString::number(i));
    }
}

int TFormFlyBmpPar::AddKeyFrameAt(int64_t time) {
    // A click left of the axis' start would make a time below 0.
    const auto held = uint32_t(std::clamp<int64_t>(time, 0, fly_->Duration));
    const int index = fly_->AddKeyFrame(held, FlyKeyFrame{});
    // The markers are rebuilt before the selection, so the new frame already has a marker to
    // highlight.
    RebuildMarkers();
    SelectKeyFrame(index);
    RefreshMarkers();
    return index;
}

void TFormFlyBmpPar::SelectKeyFrame(int index) {
    if (selected_ >= 0 && selected_ < int(markers_.size()))
        markers_[size_t(selected_)]->SetSelected(false);
    // When the index is out of range, frame 0 is selected if any frames exist; otherwise the panel
    // is hidden. The index != 0 check stops endless recursion when frame 0 has no marker.
    if (index < 0 || index >= fly_->KeyFrameCount() || index >= int(markers_.size())) {
        selected_ = -1;
        if (index != 0 && fly_->KeyFrameCount() > 0)
            SelectKeyFrame(0);
        else
            ShowKeyFrame(-1);
        return;
    }
    selected_ = index;
    markers_[size_t(index)]->SetSelected(true);
    ShowKeyFrame(index);
}

void TFormFlyBmpPar::ShowKeyFrame(int index) {
    if (filling_) return;
    filling_ = true;
    const FlyKeyFrame* key = fly_->GetKeyFrame(index);
    PanelStatePar->setVisible(key != nullptr);
    LabelState->setVisible(key != nullptr);
    if (key) {
        LabelState->setText(Q("状态:") + QString::number(index) + Q(";时间:") +
                            QString::number(key->KeyTime) + Q("毫秒"));
        // Angles are stored in radians and shown in degrees, and scales are factors shown as
        // percent, so 1.5 shows as 150.
        constexpr double degrees = 180 / std::numbers::pi;
        const double values[] = {
            key->PosX,          key->PosY,           key->PosZ,           key->Pitch * degrees,
            key->Yaw * degrees, key->Roll * degrees, key->ScaleX * 100.0, key->ScaleY * 100.0,
            key->ScaleZ * 100.0};
        const std::vector<QSpinBox*> spins = KeySpins();
        for (size_t i = 0; i < spins.size(); ++i)
            spins[i]->setValue(Rounded(values[i]));
        previewTime_ = key->KeyTime;
        // The video moves to the key frame's time, so the preview shows that moment.
        fly_->SeekVideo(int32_t(std::min<uint32_t>(key->KeyTime, INT32_MAX)));
        // The preview shows the key frame's place.
        changed_ = true;
        if (IsVideo()) {
            talo::TBitmap frame;
            fly_->Texture->GetVideoFrame(&frame);
            if (!frame.Empty()) ImageFly->SetPicture(frame.ToImage());
        }
    }
    filling_ = false;
}

void TFormFlyBmpPar::StoreKeyFrame(int index, int mode) {
    if (filling_) return;
    FlyKeyFrame* key = fly_->GetKeyFrame(index);
    if (!key) return;
    constexpr float radians = float(std::numbers::pi / 180);
    // The values are read from the spin boxes and converted back: degrees to radians and percent
    // to factors.
    const auto value = [](QSpinBox* spin) { return float(spin->value()); };
    FlyKeyFrame values;
    values.PosX = value(SpinEditX), values.PosY = value(SpinEditY), values.PosZ = value(SpinEditZ);
    values.Pitch = value(SpinEditAx) * radians, values.Yaw = value(SpinEditAy) * radians;
    values.Roll = value(SpinEditAz) * radians;
    values.ScaleX = value(SpinEditSx) / 100, values.ScaleY = value(SpinEditSy) / 100;
    values.ScaleZ = value(SpinEditSz) / 100;
    const int count = fly_->KeyFrameCount();
    // Which key frames the mode reaches besides this one.
    const auto reached = [&](int other) {
        switch (mode) {
        case 1:
            return other == index + 1;
        case 2:
            return other == index - 1;
        case 3:
            return other > index;
        case 4:
            return other < index;
        case 5:
            return true;
        default:
            return false;
        }
    };
    for (int i = 0; i < count; ++i)
        if (i == index || reached(i)) {
            FlyKeyFrame& target = fly_->KeyFrames[size_t(i)];
            const uint32_t time = target.KeyTime; // times are never copied
            target = values;
            target.KeyTime = time;
        }
    // After a store the order may change, and the returned index is where the stored frame now
    // stands.
    const int moved = fly_->SortKeyFrames(index);
    RefreshMarkers();
    if (moved != selected_ && index == selected_) {
        // Of equal times the sort puts the later first: the selection follows its key frame.
        if (selected_ >= 0 && selected_ < int(markers_.size()))
            markers_[size_t(selected_)]->SetSelected(false);
        selected_ = moved;
        if (moved >= 0 && moved < int(markers_.size())) markers_[size_t(moved)]->SetSelected(true);
    }
    changed_ = true;
}

// ---- The time strip's mouse ----

void TFormFlyBmpPar::PanelFlyStatesMouseDown(int x) {
    // A click on the free part of the strip adds a key frame there; AddKeyFrameAt clamps the time
    // into the flight.
    AddKeyFrameAt(Axis().TimeOfX(x - 25));
}

void TFormFlyBmpPar::KeyFrameMouseDown(TKeyFrameMarker& marker, QPoint at) {
    // The marker is raised so it is drawn over its neighbours while it is dragged.
    marker.raise();
    const auto found = std::find(markers_.begin(), markers_.end(), &marker);
    if (found == markers_.end()) return;
    const int index = int(found - markers_.begin());
    SelectKeyFrame(index);
    // The first and the last key frame stay at the ends.
    dragging_ = index > 0 && index < fly_->KeyFrameCount() - 1;
    dragged_ = offStrip_ = false;
    // Keeping the grab offset stops the marker from jumping to the mouse when the drag starts.
    dragX_ = at.x() - marker.x();
}

void TFormFlyBmpPar::KeyFrameMouseMove(TKeyFrameMarker& marker, QPoint at) {
    if (!dragging_) return;
    dragged_ = true;
    const TTimeAxis axis = Axis();
    const int left =
        std::clamp(at.x() - dragX_, axis.Left - MarkerHalf, axis.Left + axis.Width - MarkerHalf);
    marker.move(left, TKeyFrameMarker::Top);
    LabelState->setText(Q("状态:") + QString::number(selected_) + Q(";时间:") +
                        QString::number(axis.KeyTimeOfX(left)) + Q("毫秒"));
    // Pulled above or below the strip, the marker is on its way out: it leaves the strip's
    // visible part but keeps the mouse, so it comes back when pulled in again.
    offStrip_ = at.y() < 0 || at.y() >= PanelFlyStates->height();
    // The marker is moved twice its own size above the strip, out of sight, while its x keeps
    // following the mouse.
    if (offStrip_) marker.move(left, -2 * TKeyFrameMarker::Side);
}

void TFormFlyBmpPar::KeyFrameMouseUp(TKeyFrameMarker& marker) {
    const bool moved = dragging_ && dragged_;
    // The drag state is copied and then cleared before any early return, so the next press starts
    // fresh.
    const bool offStrip = offStrip_;
    dragging_ = dragged_ = offStrip_ = false;
    const auto found = std::find(markers_.begin(), markers_.end(), &marker);
    // A click without a drag changes nothing.
    if (!moved || found == markers_.end()) return;
    const int index = int(found - markers_.begin());
    if (offStrip) {
        // Pulled off the strip: the key frame goes, and its neighbour (now at its index) is
        // selected; no values are stored, since the spin edits hold the deleted one's.
        fly_->DeleteKeyFrame(index);
        selected_ = -1;
        fly_->SortKeyFrames(0);
        RebuildMarkers();
        RefreshMarkers();
        // The neighbour now at the deleted index is selected, or the last frame when the deleted
        // one was last.
        SelectKeyFrame(std::min(index, fly_->KeyFrameCount() - 1));
        return;
    }
    // The new time comes from where the marker was dropped, clamped into the flight by KeyTimeOfX.
    fly_->KeyFrames[size_t(index)].KeyTime = Axis().KeyTimeOfX(marker.x());
    const int sorted = fly_->SortKeyFrames(index);
    RefreshMarkers();
    SelectKeyFrame(sorted);
}

void TFormFlyBmpPar::SpinEditXChange(QSpinBox* sender) {
    // While the user has emptied a box, nothing is stored; editingFinished later puts 0 back.
    if (!sender || sender->cleanText().isEmpty()) return;
    StoreKeyFrame(selected_, ComboBoxEditMode->currentIndex());
}

void TFormFlyBmpPar::SpinEditXExit(QSpinBox* sender) {
    if (sender && sender->cleanText().isEmpty()) sender->setValue(0);
}

// ---- Picture, colour key and transitions ----

void TFormFlyBmpPar::BitBtnFlyBmpClick() {
    TFileDialogSpec dialog;
    dialog.Filter = TaloFlyBmpParText::OpenFilter;
    // The dialog starts on the current file only when that file exists in some letter case.
    if (talo::FileExistsAnyCase(fly_->FileName)) dialog.FileName = fly_->FileName;
    if (!talo::ExecuteFileDialog(dialog)) return;
    // A name the project file cannot hold is told and not taken, as on a drop.
    if (KeepStorableFiles(dialog.FileName).empty()) return;
    // A picture the flight cannot draw is refused with a word; the one before stays.
    if (!TaloPublic::IsVideoFile(dialog.FileName) &&
        !TaloDialogForm::CanReadPicture(dialog.FileName, ZonGraphic::TPictureBuild::MakeOk,
                                        {TaloPublic::AviFrameWidth, TaloPublic::AviFrameHeight}))
        return TaloDialogForm::ReportUnreadablePicture(dialog.FileName);
    fly_->SetFile(dialog.FileName);
    // A new file plays to its end: the out point is set to the whole video length.
    fly_->SetVideoOutPoint(int32_t(std::min<uint32_t>(fly_->VideoLength, INT32_MAX)));
    // filling_ keeps the spin box's valueChanged from calling ReadControls halfway through the
    // update.
    filling_ = true;
    TaloDialogForm::ShowFileName(*EditFlyBmp, fly_->FileName);
    // The maximum is only raised here, so the new out point is never clipped.
    SpinEditVideoEnd->setMaximum(std::max(fly_->VideoOut, SpinEditVideoEnd->maximum()));
    SpinEditVideoEnd->setValue(fly_->VideoOut);
    filling_ = false;
    ReadControls();
    UpdateView();
}

void TFormFlyBmpPar::TrackBarFlyComeSpeedChange() {
    ReadControls();
    UpdateView();
}

void TFormFlyBmpPar::PanelTransparentColorClick() {
    ZonFiles::TColor colour = panelColor_;
    // With no chooser set, or when the chooser is cancelled, the key colour stays as it is.
    if (!ChooseColor || !ChooseColor(colour)) return;
    SetPanelColor(colour);
    ReadControls();
    UpdateView();
}

void TFormFlyBmpPar::PickColorAt(QPoint at) {
    const QImage& picture = ImageFly->Picture();
    if (picture.isNull() || ImageFly->width() <= 0 || ImageFly->height() <= 0) return;
    // The click is scaled from control pixels to picture pixels: a 368-wide picture in the
    // 184-wide control maps x 100 to 200. The result is clamped into the picture.
    const int x = std::clamp(at.x() * picture.width() / ImageFly->width(), 0, picture.width() - 1);
    const int y =
        std::clamp(at.y() * picture.height() / ImageFly->height(), 0, picture.height() - 1);
    const QRgb pixel = picture.pixel(x, y);
    // TColor holds red in the low byte and blue in the high byte, so pure red gives 255 and pure
    // blue 0xFF0000.
    SetPanelColor(ZonFiles::TColor(qRed(pixel) | qGreen(pixel) << 8 | qBlue(pixel) << 16));
    ReadControls();
    UpdateView();
}

void TFormFlyBmpPar::ImageFlyMouseDown(QPoint at) {
    picking_ = true;
    PickColorAt(at);
}

void TFormFlyBmpPar::ImageFlyMouseMove(QPoint at) {
    if (picking_) PickColorAt(at);
}

void TFormFlyBmpPar::ImageFlyMouseUp(QPoint at) {
    if (picking_) PickColorAt(at);
    picking_ = false;
}

void TFormFlyBmpPar::BitBtnFlyExcComeClick(QPushButton* sender) {
    if (!sender) return;
    const bool demo = demoRunning_;
    // A running demo is stopped while the modal picker is open and started again afterwards,
    // whatever the choice.
    SetDemo(false);
    std::string file;
    if (PickExchange && PickExchange(*sender, file) && talo::FileExistsAnyCase(file)) {
        TaloPublic::TTaloExchangeParameter parameter;
        // Only a preset that loads replaces the transition; a failed load keeps the old one.
        if (parameter.LoadFromFile(talo::FindExistingFile(file))) {
            if (sender == BitBtnFlyExcCome)
                fly_->SetComeExchange(&parameter);
            else
                fly_->SetGoExchange(&parameter);
            changed_ = true;
        }
    }
    if (demo) SetDemo(true);
}

// ---- Demo and preview ----

void TFormFlyBmpPar::BitBtnDemoClick() {
    SetDemo(!demoRunning_);
}

void TFormFlyBmpPar::SetDemo(bool on) {
    if (on) {
        BitBtnDemo->setText(Q(TaloFlyBmpParText::Stop));
        demoStartTick_ = talo::GetTickCount();
        // The demo starts from the time shown in the preview, usually the selected key frame's
        // time.
        demoStartOffset_ = previewTime_;
        fly_->SeekVideo(int32_t(std::min<uint32_t>(demoStartOffset_ + 1, INT32_MAX)));
        fly_->StartVideo();
        // Video textures follow the clock, not the movie maker.
        TaloPublic::MakingNow = false;
        demoRunning_ = true;
    } else {
        BitBtnDemo->setText(Q(TaloCaptions::Demo));
        if (demoRunning_) fly_->StopVideo();
        demoRunning_ = false;
        changed_ = true;
    }
}

void TFormFlyBmpPar::MoveTimeCursor(uint32_t time) {
    // Adding MarkerHalf undoes XOfTime's marker offset, and the -1 centres the 2-pixel cursor on
    // the time.
    ShapeTimeNow->move(Axis().XOfTime(time) + MarkerHalf - 1, ShapeTimeNow->y());
}

void TFormFlyBmpPar::RenderFrame() {
    // rendering_ blocks re-entry, including the idle passes made while a save is running.
    if (rendering_ || !demoer_ || !dx8_) return;
    rendering_ = true;
    uint32_t time = previewTime_;
    if (demoRunning_) {
        // Unsigned, so a wrapped tick count still gives the time since the start.
        time = talo::GetTickCount() - demoStartTick_ + demoStartOffset_;
        if (time > fly_->Duration) {
            // With looping on, the clock and the video restart from the demo's starting offset
            // instead of stopping.
            if (CheckBoxLoop->isChecked()) {
                demoStartTick_ = talo::GetTickCount();
                time = demoStartOffset_;
                fly_->SeekVideo(int32_t(std::min<uint32_t>(time + 1, INT32_MAX)));
                fly_->StartVideo();
            } else {
                SetDemo(false);
                time = previewTime_;
            }
        }
    }
    demoer_->BeginFrame();
    fly_->Update(time);
    demoer_->EndFrame();
    MoveTimeCursor(time);
    changed_ = false;
    rendering_ = false;
}

bool TFormFlyBmpPar::RenderPreview() {
    if (!fly_ || !dx8_) return false;
    // When idle, a frame is drawn only if a key frame is selected and something has changed since
    // the last draw.
    if (!demoRunning_ && (selected_ < 0 || !changed_)) return false;
    RenderFrame();
    return true;
}

// ---- Saving and closing ----

void TFormFlyBmpPar::BitBtnSaveClick() {
    TFileDialogSpec dialog;
    dialog.Save = true;
    dialog.DefaultExt = TaloFlyBmpParText::SaveExt;
    dialog.Filter = TaloFlyBmpParText::SaveFilter;
    if (!talo::ExecuteFileDialog(dialog) || !demoer_) return;
    SetDemo(false);
    TaloPublic::TTaloAnimatePar own;
    own.DecorationType = 36;
    own.Life = int32_t(std::min<uint32_t>(fly_->Duration, INT32_MAX));
    // Without AnimatePar the save uses a local parameter whose life is the flight's duration,
    // capped at the largest int.
    const TaloPublic::TTaloAnimatePar& par = AnimatePar ? *AnimatePar : own;
    // The callback follows each frame the save renders, moving the preview time and the time
    // cursor along with it.
    const auto drawn = [this](uint32_t time) {
        previewTime_ = time;
        MoveTimeCursor(time);
    };
    rendering_ = true; // the idle pass draws nothing in between
    const bool saved = TaloFlyBmpPreset::SaveFlyBmpPreset(*demoer_, *fly_, par, dialog.FileName, "",
                                                          nullptr, drawn);
    rendering_ = false;
    // changed_ is set so the next preview redraws the frame at the selected time after the save.
    changed_ = true;
    if (!saved) {
        talo::LogLine("cannot write the flying-picture preset " + dialog.FileName);
        talo::ShowMessage(TaloCaptions::CannotMakeFile + dialog.FileName);
    }
}

void TFormFlyBmpPar::BitBtnOkClick() {
    // The demo is stopped before the dialog closes, so no video keeps playing.
    Ok = true;
    SetDemo(false);
    accept();
}

void TFormFlyBmpPar::BitBtnCancelClick() {
    Ok = false;
    SetDemo(false);
    reject();
}
