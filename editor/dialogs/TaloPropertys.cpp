#include "TaloPropertys.h"

#include "TaloAnimateProperty.h"
#include "TaloBaseInterfaceAnimate.h"
#include "TaloBaseInterfaceMusic.h"
#include "TaloBaseInterfacePhoto.h"
#include "TaloDialogForm.h"
#include "TaloExchanging.h"
#include "TaloFacePar.h"
#include "TaloFlyBmpPar.h"
#include "TaloMusicPar.h"
#include "TaloPhotoPar.h"
#include "TaloPoemPar.h"
#include "TaloPublic.h"
#include "kvDx8.h"

#include <QCheckBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace TaloPropertys {

namespace {

// ---- Decoration items other than subtitles and flying pictures ----

constexpr int16_t PoemType = 35, FlyBmpType = 36;

bool IsPlainDecoration(TTaloIBaseAnimate& item) {
    auto* decoration = dynamic_cast<TTaloIAnimate*>(&item);
    return decoration && decoration->AnimatePar &&
           decoration->AnimatePar->DecorationType != PoemType &&
           decoration->AnimatePar->DecorationType != FlyBmpType;
}

std::unique_ptr<TFormAnimateProperty> MakeAnimateDialog(TTaloIAnimate&, TkvDx8* dx8) {
    return std::make_unique<TFormAnimateProperty>(nullptr, dx8);
}

// The dialog's duration is the item's length in whole seconds.
void AnimateIn(TFormAnimateProperty& dialog, TTaloIAnimate& item) {
    dialog.SetAnimatePar(&*item.AnimatePar);
    dialog.SpinEditLife->setValue(item.Length / 1000);
}

bool AnimateBack(TFormAnimateProperty& dialog, TTaloIAnimate& item) {
    TaloPublic::TTaloAnimatePar par = *item.AnimatePar;
    dialog.GetAnimatePar(&par);
    // An untouched duration keeps the item's length, seconds below the whole included.
    const int seconds = dialog.SpinEditLife->value();
    const bool lengthChanged = seconds != item.Length / 1000;
    if (!lengthChanged) par.Life = item.AnimatePar->Life;
    const bool changed = lengthChanged || !(par == *item.AnimatePar);
    *item.AnimatePar = std::move(par);
    if (lengthChanged) item.SetLength(seconds * 1000);
    return changed;
}

// ---- Flying pictures ----

bool IsFlyingPicture(TTaloIBaseAnimate& item) {
    auto* decoration = dynamic_cast<TTaloIAnimate*>(&item);
    return decoration && decoration->AnimatePar &&
           decoration->AnimatePar->DecorationType == FlyBmpType;
}

std::unique_ptr<TFormFlyBmpPar> MakeFlyBmpDialog(TTaloIAnimate&, TkvDx8* dx8) {
    return std::make_unique<TFormFlyBmpPar>(nullptr, dx8);
}

// An item without flying-picture data shows a new flying picture of its length.
void FlyBmpIn(TFormFlyBmpPar& dialog, TTaloIAnimate& item) {
    const TaloAnimate::TTaloFlyBmpData none;
    dialog.SetFlyBmpData(item.FlyBmpData ? &*item.FlyBmpData : &none,
                         uint32_t(std::max(item.Length, 0)));
    // Saved presets start with the item's decoration record.
    dialog.AnimatePar = &*item.AnimatePar;
}

// The item lasts as long as the dialog's flight; it is no longer trimmed at its edges.
bool FlyBmpBack(TFormFlyBmpPar& dialog, TTaloIAnimate& item) {
    TaloAnimate::TTaloFlyBmpData data;
    dialog.GetFlyBmpData(&data);
    const int length = int(std::min<uint32_t>(dialog.Duration(), INT32_MAX));
    const bool changed = !item.FlyBmpData || !(data == *item.FlyBmpData) || length != item.Length;
    item.FlyBmpData = std::move(data);
    item.SetLength(length);
    item.Show();
    item.ClearHandles();
    return changed;
}

// ---- Subtitle items ----

bool IsPoem(TTaloIBaseAnimate& item) {
    auto* decoration = dynamic_cast<TTaloIAnimate*>(&item);
    return decoration && decoration->AnimatePar &&
           decoration->AnimatePar->DecorationType == PoemType;
}

std::unique_ptr<TFormPoemPar> MakePoemDialog(TTaloIAnimate& item, TkvDx8* dx8) {
    return std::make_unique<TFormPoemPar>(nullptr, &*item.AnimatePar, dx8);
}

// Showing the record draws its text anew. The dialog's life field shows the subtitle's own
// duration, not the item's length: that is what OK gives the item.
void PoemIn(TFormPoemPar& dialog, TTaloIAnimate& item) {
    dialog.SetPoemData(item.PoemData ? *item.PoemData : TaloAnimate::TTaloPoemData());
}

// The item lasts the subtitle's duration rounded up to whole seconds, so the end of its fly-out
// is shown; it is no longer trimmed at its edges, only moved.
bool PoemBack(TFormPoemPar& dialog, TTaloIAnimate& item) {
    TaloAnimate::TTaloPoemData data = item.PoemData ? *item.PoemData : TaloAnimate::TTaloPoemData();
    dialog.GetPoemData(data);
    const int length = dialog.LifeLength();
    const bool changed = !item.PoemData || !(data == *item.PoemData) || length != item.Length ||
                         item.LeftHandle != 0 || item.RightHandle != 0;
    item.PoemData = std::move(data);
    item.SetLength(length);
    item.ClearHandles();
    item.Show();
    return changed;
}

// ---- Music and karaoke items ----

bool IsMusic(TTaloIBaseAnimate& item) {
    return dynamic_cast<TTaloIMusic*>(&item) != nullptr;
}

std::unique_ptr<TFormMusicPar> MakeMusicDialog(TTaloIMusic& item, TkvDx8*) {
    auto dialog = std::make_unique<TFormMusicPar>();
    // The karaoke styles are a karaoke item's.
    dialog->BitBtnKalaOk->setVisible(ZonFiles::UpperExt(item.FileName) == ".VOK");
    return dialog;
}

void MusicIn(TFormMusicPar& dialog, TTaloIMusic& item) {
    dialog.SetValues(item.LeftVolume, item.RightVolume, item.OkType ? &*item.OkType : nullptr,
                     item.FadeOut, item.FadeIn);
}

bool MusicBack(TFormMusicPar& dialog, TTaloIMusic& item) {
    int left, fadeOut, fadeIn, right;
    std::optional<TaloAnimate::TTaloOkType> styles = item.OkType;
    // A lyric item stored without styles takes the ones its style dialog was closed with.
    if (!styles && dialog.OkTypeAccepted)
        styles.emplace(TaloAnimate::TTaloOkType::TSource::BuiltIn);
    dialog.GetValues(styles ? &*styles : nullptr, left, fadeOut, fadeIn, right);
    const bool changed = left != item.LeftVolume || right != item.RightVolume ||
                         fadeIn != item.FadeIn || fadeOut != item.FadeOut || styles != item.OkType;
    item.LeftVolume = left, item.RightVolume = right;
    item.FadeIn = fadeIn, item.FadeOut = fadeOut;
    item.OkType = std::move(styles);
    return changed;
}

// ---- Video items: their own sound ----

bool IsPhotoOfKind(TTaloIBaseAnimate& item, int16_t kind) {
    auto* photo = dynamic_cast<TTaloIPhoto*>(&item);
    return photo && !dynamic_cast<TTaloIExchange*>(photo) && photo->Kind == kind;
}

bool IsVideo(TTaloIBaseAnimate& item) {
    return IsPhotoOfKind(item, TTaloIPhoto::kindVideo);
}

std::unique_ptr<TFormMusicPar> MakeVideoDialog(TTaloIPhoto&, TkvDx8*) {
    auto dialog = std::make_unique<TFormMusicPar>();
    dialog->BitBtnKalaOk->setVisible(false);
    dialog->CheckBoxWithAudio->setVisible(true);
    return dialog;
}

void VideoIn(TFormMusicPar& dialog, TTaloIPhoto& item) {
    dialog.SetValues(item.LeftVolume, item.RightVolume, nullptr, item.FadeOut, item.FadeIn);
    dialog.CheckBoxWithAudio->setChecked(item.KeepAudio != 0);
}

bool VideoBack(TFormMusicPar& dialog, TTaloIPhoto& item) {
    int left, fadeOut, fadeIn, right;
    dialog.GetValues(nullptr, left, fadeOut, fadeIn, right);
    const uint8_t keep = dialog.CheckBoxWithAudio->isChecked() ? 1 : 0;
    const bool changed = left != item.LeftVolume || right != item.RightVolume ||
                         fadeIn != item.FadeIn || fadeOut != item.FadeOut || keep != item.KeepAudio;
    item.LeftVolume = uint8_t(left), item.RightVolume = uint8_t(right);
    item.FadeIn = uint8_t(fadeIn), item.FadeOut = uint8_t(fadeOut);
    item.KeepAudio = keep;
    return changed;
}

// ---- Picture items: the picture and its frame ----

bool IsPicture(TTaloIBaseAnimate& item) {
    return IsPhotoOfKind(item, TTaloIPhoto::kindPicture);
}

std::unique_ptr<TFormPhotoPar> MakePhotoDialog(TTaloIPhoto&, TkvDx8*) {
    return std::make_unique<TFormPhotoPar>();
}

void PhotoIn(TFormPhotoPar& dialog, TTaloIPhoto& item) {
    dialog.SetValues(item.FileName, item.FrameFile, item.MaskFile);
}

bool PhotoBack(TFormPhotoPar& dialog, TTaloIPhoto& item) {
    return item.ApplyFileFields(TaloDialogForm::FileNameIn(*dialog.EditPhoto),
                                TaloDialogForm::FileNameIn(*dialog.EditPicture));
}

// ---- Transition items: their parameter ----

bool IsTransitionWithParameter(TTaloIBaseAnimate& item) {
    auto* transition = dynamic_cast<TTaloIExchange*>(&item);
    return transition && transition->GetParameter();
}

std::unique_ptr<TFormFacePar> MakeTransitionDialog(TTaloIExchange&, TkvDx8* dx8) {
    return std::make_unique<TFormFacePar>(nullptr, dx8, TaloPublic::ExchangePhoto1,
                                          TaloPublic::ExchangePhoto2);
}

void TransitionIn(TFormFacePar& dialog, TTaloIExchange& item) {
    dialog.SetParameter(*item.GetParameter());
}

// The strip the item shows stays as it was: it is the preset's, not the parameter's.
bool TransitionBack(TFormFacePar& dialog, TTaloIExchange& item) {
    TaloPublic::TTaloExchangeParameter parameter = *item.GetParameter();
    dialog.GetParameter(parameter);
    if (parameter == *item.Strip->Parameter) return false;
    item.Strip->Parameter = std::move(parameter);
    return true;
}

const std::vector<TItemDialogRow>& Rows() {
    // The kinds are apart, so the order is only the order of testing.
    static const std::vector<TItemDialogRow> rows = {
        MakeRow(&IsPlainDecoration, &MakeAnimateDialog, &AnimateIn, &AnimateBack),
        MakeRow(&IsFlyingPicture, &MakeFlyBmpDialog, &FlyBmpIn, &FlyBmpBack),
        MakeRow(&IsPoem, &MakePoemDialog, &PoemIn, &PoemBack),
        MakeRow(&IsMusic, &MakeMusicDialog, &MusicIn, &MusicBack),
        MakeRow(&IsVideo, &MakeVideoDialog, &VideoIn, &VideoBack),
        MakeRow(&IsPicture, &MakePhotoDialog, &PhotoIn, &PhotoBack),
        MakeRow(&IsTransitionWithParameter, &MakeTransitionDialog, &TransitionIn, &TransitionBack),
    };
    return rows;
}

bool ExecModal(QDialog& dialog) {
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

std::span<const TItemDialogRow> ItemDialogRows() {
    return Rows();
}

TServices& Services() {
    static TServices services;
    return services;
}

QPoint InsideArea(QPoint at, QSize frame, QRect area) {
    const int left = std::min(at.x(), area.x() + area.width() - frame.width());
    const int top = std::min(at.y(), area.y() + area.height() - frame.height());
    // A window larger than the area keeps its caption and top left corner reachable.
    return {std::max(left, area.x()), std::max(top, area.y())};
}

QRect ScreenArea(QPoint at) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QScreen* screen = QGuiApplication::screenAt(at);
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (screen) return screen->availableGeometry();
    }
    return {0, 0, TaloPublic::ScreenWidth, TaloPublic::ScreenHeight};
}

namespace {

// Places its form inside the screen area, and again when the form's frame changes: a window
// manager frames a window only once it is shown, and the frame (caption and borders) must fit on
// the screen as well. Moves and resizes by the user keep the frame and are left alone.
class TScreenPlacer : public QObject {
public:
    explicit TScreenPlacer(QWidget& form) : QObject(&form), form_(form) {
        form.installEventFilter(this);
    }
    void PlaceAt(QPoint at) {
        at_ = at;
        Place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &form_ && (event->type() == QEvent::Show || event->type() == QEvent::Move) &&
            Frame() != placedFrame_)
            Place();
        return false;
    }

private:
    // What the frame adds to the form's own size.
    QSize Frame() const { return form_.frameGeometry().size() - form_.size(); }
    void Place() {
        placedFrame_ = Frame();
        form_.move(InsideArea(at_, form_.frameGeometry().size(), ScreenArea(at_)));
    }

    QWidget& form_;
    QPoint at_;
    QSize placedFrame_;
};

} // namespace

void PlaceDialog(QWidget& form, int x, int y) {
    TScreenPlacer* placer = nullptr;
    for (QObject* child : form.children())
        if ((placer = dynamic_cast<TScreenPlacer*>(child))) break;
    if (!placer) placer = new TScreenPlacer(form); // owned by the form
    placer->PlaceAt({x, y});
}

bool EditItemProperties(TTaloIBaseAnimate* item, int x, int y) {
    TServices& services = Services();
    if (!Dx8 || !services.EnableEditing || !item) return false;
    const auto rows = ItemDialogRows();
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [item](const TItemDialogRow& r) { return r.Fits(*item); });
    if (row == rows.end()) return false;

    services.EnableEditing(false);
    std::unique_ptr<QDialog> dialog = row->Make(*item, Dx8);
    row->CopyIn(*dialog, *item);
    dialog->adjustSize();
    PlaceDialog(*dialog, x, y);
    const bool ok = services.RunModal ? services.RunModal(*dialog) : ExecModal(*dialog);
    // Cancel never changes the item; an OK that changed it is an edit of the program.
    const bool changed = ok && row->CopyBack(*dialog, *item);
    dialog.reset();
    services.EnableEditing(true);
    if (changed && item->Timeline) item->Timeline->ItemEdited(item);
    return changed;
}

} // namespace TaloPropertys
