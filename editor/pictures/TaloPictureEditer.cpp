/*
 * Implements the picture editor dialog. It builds its panel, image control and buttons in code,
 * passes button clicks and mouse drags to the TPictureEdit model in Edit, and redraws the scaled
 * working picture after each change. ShowPicture sets DisplayRect, which both the rubber-band
 * selection and CropOf measure against, so a picture must be shown before it can be cropped. The
 * buttons' enabled state follows the model: transforms turn on after a load, undo after a change,
 * and save after a change until a save succeeds.
 */
#include "TaloPictureEditer.h"

#include "FileDialogs.h"
#include "Paths.h"
#include "Prompt.h"
#include "TaloCaptions.h"
#include "ZonGraphic.h"

#include <QApplication>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <vector>

using namespace TaloPictureEdit;
using ZonFiles::TRect;

namespace {

// `picture` made `factor` times smaller each way, each pixel the mean of its square (the few
// columns and rows past the last whole square are left out).
talo::TBitmap AveragedDown(const talo::TBitmap& picture, int factor) {
    // The size is truncated: a 1003 × 600 picture with factor 4 gives 250 × 150, and source
    // columns 1000 to 1002 are never read.
    talo::TBitmap result(picture.Width() / factor, picture.Height() / factor);
    std::vector<uint32_t> sums(size_t(result.Width()) * 3);
    // Each sum is divided by factor², rounded to nearest by adding half of it first: with factor
    // 2, a sum of 10 becomes (10 + 2) / 4 = 3.
    const uint32_t count = uint32_t(factor) * uint32_t(factor);
    for (int y = 0; y < result.Height(); ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (int row = y * factor; row < (y + 1) * factor; ++row) {
            const uint8_t* from = picture.ScanLine(row);
            // Each result pixel takes the next `factor` source pixels of the row, so `from` only
            // walks the first result width × factor pixels.
            for (size_t x = 0; x < sums.size(); x += 3)
                for (int k = 0; k < factor; ++k, from += 3)
                    sums[x] += from[0], sums[x + 1] += from[1], sums[x + 2] += from[2];
        }
        uint8_t* to = result.ScanLine(y);
        for (size_t i = 0; i < sums.size(); ++i)
            to[i] = uint8_t((sums[i] + count / 2) / count);
    }
    return result;
}

// The buttons as designed: name, caption as stored, shown, top.
struct TButtonSpec {
    const char* Name;
    const char* Caption;
    bool Visible;
    int Top;
};

// Hidden buttons are still created, so the lookups by name in CreateControls find every one;
// hidden buttons may share a top with others.
const TButtonSpec Buttons[] = {
    {"BitBtn90", "顺时针旋转90度", true, 16},
    {"BitBtn090", "逆时针旋转90度", true, 52},
    {"BitBtn180", "          旋转180度", true, 88},
    {"BitBtnLeftRight", "            左右翻转", true, 124},
    {"BitBtnUpDown", "            上下翻转", true, 160},
    {"BitBtnUnDo", "            恢复编辑", true, 196},
    {"BitBtnCancel", "                    取消", true, 340},
    {"BitBtnOk", "            确定退出", true, 376},
    {"BitBtnOpen", "打开图片", false, 232},
    {"BitBtnSaveAs", "另存为", false, 268},
    {"BitBtnSave", "保存", false, 304},
    {"BitBtn1", "上一张图片", false, 232},
    {"BitBtn2", "下一张图片", false, 268},
};

// The dialog is ButtonLeft + ButtonWidth + 12 = 573 pixels wide.
constexpr int ButtonLeft = 424, ButtonWidth = 137, ButtonHeight = 25;

// SavePictureDialog1, offering the loaded name; the chosen name in `chosen`.
bool ExecuteSaveDialog(const std::string& loaded, std::string& chosen) {
    // The dialog starts at the loaded file's name, and "bmp" is the default extension.
    TFileDialogSpec dialog;
    dialog.Save = true;
    dialog.Filter = TaloPictureEditerText::SaveFilter;
    dialog.DefaultExt = "bmp";
    dialog.FileName = loaded;
    if (!talo::ExecuteFileDialog(dialog)) return false;
    chosen = dialog.FileName;
    return true;
}

} // namespace

// ---- TPictureEditerImage ----

void TPictureEditerImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!Shown.isNull()) painter.drawImage(0, 0, Shown);
    if (!Band) return;
    // Inverting the pixels under a dashed line, as a rubber band is drawn.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(Band->normalized());
}

void TPictureEditerImage::mousePressEvent(QMouseEvent* event) {
    // Only the left button starts or ends a selection; moves are passed on with any button, and
    // the form ignores them unless a selection is running.
    if (event->button() == Qt::LeftButton && OnMouseDown)
        OnMouseDown(int(event->position().x()), int(event->position().y()));
}

void TPictureEditerImage::mouseMoveEvent(QMouseEvent* event) {
    if (OnMouseMove) OnMouseMove(int(event->position().x()), int(event->position().y()));
}

void TPictureEditerImage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && OnMouseUp)
        OnMouseUp(int(event->position().x()), int(event->position().y()));
}

// ---- TFormPictureEditer ----

TFormPictureEditer::TFormPictureEditer(QWidget* parent) : QDialog(parent) {
    setObjectName("FormPictureEditer");
    setWindowTitle(QString::fromUtf8(TaloPictureEditerText::Caption));
    setFixedSize(ButtonLeft + ButtonWidth + 12, 416);
    CreateControls();
    SetTransformsEnabled(false);
    BitBtnUnDo->setEnabled(false);
    SetSaveEnabled(false);
}

void TFormPictureEditer::CreateControls() {
    PanelEditBase = new QFrame(this);
    PanelEditBase->setObjectName("PanelEditBase");
    PanelEditBase->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The image sits inside the panel's sunken border, inset by the frame width on each side.
    PanelEditBase->setGeometry(8, 8, 400, 400);
    ImageEditer = new TPictureEditerImage(PanelEditBase);
    ImageEditer->setObjectName("ImageEditer");
    const int frame = PanelEditBase->frameWidth();
    ImageEditer->setGeometry(frame, frame, 400 - 2 * frame, 400 - 2 * frame);
    ImageEditer->OnMouseDown = [this](int x, int y) { ImageEditerMouseDown(x, y); };
    ImageEditer->OnMouseMove = [this](int x, int y) { ImageEditerMouseMove(x, y); };
    ImageEditer->OnMouseUp = [this](int x, int y) { ImageEditerMouseUp(x, y); };

    // Each name in Buttons must be unique and match a lookup below, or findChild gives a null
    // pointer that the later connect and setEnabled calls would use.
    for (const TButtonSpec& spec : Buttons) {
        auto* button = new QPushButton(QString::fromUtf8(spec.Caption), this);
        button->setObjectName(spec.Name);
        button->setGeometry(ButtonLeft, spec.Top, ButtonWidth, ButtonHeight);
        button->setVisible(spec.Visible);
        button->setAutoDefault(false);
    }
    auto button = [this](const char* name) { return findChild<QPushButton*>(name); };
    BitBtn90 = button("BitBtn90");
    BitBtn090 = button("BitBtn090");
    BitBtn180 = button("BitBtn180");
    BitBtnLeftRight = button("BitBtnLeftRight");
    BitBtnUpDown = button("BitBtnUpDown");
    BitBtnUnDo = button("BitBtnUnDo");
    BitBtnCancel = button("BitBtnCancel");
    BitBtnOk = button("BitBtnOk");
    BitBtnOpen = button("BitBtnOpen");
    BitBtnSaveAs = button("BitBtnSaveAs");
    BitBtnSave = button("BitBtnSave");
    BitBtn1 = button("BitBtn1");
    BitBtn2 = button("BitBtn2");
    // The five transform buttons share one handler, which tells them apart by the button passed
    // in.
    for (QPushButton* transform : {BitBtn90, BitBtn090, BitBtn180, BitBtnLeftRight, BitBtnUpDown})
        connect(transform, &QPushButton::clicked, this,
                [this, transform] { BitBtn90Click(transform); });
    connect(BitBtnUnDo, &QPushButton::clicked, this, [this] { BitBtnUnDoClick(); });
    connect(BitBtnOk, &QPushButton::clicked, this, [this] { BitBtnOkClick(); });
    connect(BitBtnCancel, &QPushButton::clicked, this, [this] { BitBtnCancelClick(); });
    connect(BitBtnSave, &QPushButton::clicked, this, [this] { BitBtnSaveClick(); });
    connect(BitBtnSaveAs, &QPushButton::clicked, this, [this] { BitBtnSaveAsClick(); });
    connect(BitBtnOpen, &QPushButton::clicked, this, [this] { BitBtnOpenClick(); });
}

void TFormPictureEditer::SetTransformsEnabled(bool enabled) {
    for (QPushButton* b : {BitBtn90, BitBtn090, BitBtn180, BitBtnLeftRight, BitBtnUpDown})
        b->setEnabled(enabled);
}

void TFormPictureEditer::SetSaveEnabled(bool enabled) {
    BitBtnSave->setEnabled(enabled);
    BitBtnSaveAs->setEnabled(enabled);
}

bool TFormPictureEditer::LoadPicture(const std::string& file) {
    // The message distinguishes an unreadable picture from a missing one by whether the file
    // exists under any letter case.
    if (!Edit.Load(file)) {
        // Told, not shown as an empty editor whose buttons all stay grey.
        talo::ShowMessage(talo::FileExistsAnyCase(file) ? TaloCaptions::UnreadablePicture + file
                                                        : file + TaloCaptions::FileMissing,
                          "", talo::TPromptIcon::Warning);
        return false;
    }
    ShowPicture();
    SetTransformsEnabled(true);
    // After a fresh load the model has nothing to undo and nothing unsaved.
    BitBtnUnDo->setEnabled(false);
    SetSaveEnabled(false);
    return true;
}

void TFormPictureEditer::ShowPicture() {
    const int w = ImageEditer->width(), h = ImageEditer->height();
    QImage shown(w, h, QImage::Format_RGB32);
    shown.fill(PanelEditBase->palette().color(QPalette::Window));
    const talo::TBitmap& picture = Edit.Working();
    if (!picture.Empty()) {
        // DisplayRect is the picture fitted into the image control. The mouse handlers clamp
        // points to it, and CropOf maps control pixels back to picture pixels through it.
        DisplayRect =
            ZonGraphic::FitRect({0, 0, w - 1, h - 1}, {0, 0, picture.Width(), picture.Height()});
        // Scaled down before it is turned into an image: a photo of tens of megapixels is not
        // copied whole for a few hundred pixels, nor smoothed whole.
        talo::TBitmap scaled(std::max(DisplayRect.Width(), 1), std::max(DisplayRect.Height(), 1));
        // A 4000 × 3000 picture shown at 396 × 297 gives factor min(4000/792, 3000/594) = 5, so it
        // is averaged to 800 × 600 and then stretched. The averaged copy stays at least twice the
        // shown size. The max with 1 above keeps this division from dividing by zero.
        const int factor = std::min(picture.Width() / (2 * scaled.Width()),
                                    picture.Height() / (2 * scaled.Height()));
        if (factor >= 2)
            talo::StretchDraw(scaled, AveragedDown(picture, factor));
        else
            talo::StretchDraw(scaled, picture);
        QPainter painter(&shown);
        painter.drawImage(QPoint(DisplayRect.Left, DisplayRect.Top), scaled.ToImage());
    }
    ImageEditer->Shown = shown;
    ImageEditer->update();
}

void TFormPictureEditer::BitBtn90Click(QPushButton* sender) {
    TTransformKind kind;
    if (sender == BitBtn90)
        kind = tkRotateClockwise;
    else if (sender == BitBtn090)
        kind = tkRotateCounterClockwise;
    else if (sender == BitBtn180)
        kind = tkRotate180;
    else if (sender == BitBtnLeftRight)
        kind = tkMirrorLeftRight;
    else if (sender == BitBtnUpDown)
        kind = tkFlipTopBottom;
    else
        return;
    if (Edit.Working().Empty()) return;
    Edit.Transform(kind);
    ShowPicture();
    BitBtnUnDo->setEnabled(true);
    SetSaveEnabled(true);
}

void TFormPictureEditer::BitBtnUnDoClick() {
    // The model keeps one level only, so undo turns off after a single use, while the restored
    // picture still counts as unsaved.
    if (!Edit.Undo()) return;
    ShowPicture();
    BitBtnUnDo->setEnabled(false);
    SetSaveEnabled(true);
}

bool TFormPictureEditer::SaveFile(const std::string& name) {
    // The file actually written can differ from `name`: SavePicture saves to SaveTargetFor(name),
    // for example a .bmp beside a JPEG.
    if (Edit.Save(name).empty()) {
        talo::ShowMessage(TaloPictureEditerText::SaveFailed + name, "", talo::TPromptIcon::Error);
        return false;
    }
    SetSaveEnabled(false);
    return true;
}

void TFormPictureEditer::BitBtnOkClick() {
    // If the save fails, the dialog stays open with the edit kept.
    if (Edit.Modified && !SaveFile(Edit.LoadedFile)) return; // stays open: nothing is lost
    Accepted = true;
    accept();
}

void TFormPictureEditer::BitBtnCancelClick() {
    Accepted = false;
    reject();
}

void TFormPictureEditer::BitBtnSaveClick() {
    if (!Edit.LoadedFile.empty()) SaveFile(Edit.LoadedFile);
}

void TFormPictureEditer::BitBtnSaveAsClick() {
    std::string chosen;
    // Save As asks for a name only when a transform has been applied.
    if (Edit.Modified && ExecuteSaveDialog(Edit.LoadedFile, chosen)) SaveFile(chosen);
}

void TFormPictureEditer::BitBtnOpenClick() {
    // If the user cancels the question or the save, the current picture stays loaded.
    if (!AskSave()) return;
    TFileDialogSpec dialog;
    dialog.Filter = TaloPictureEditerText::OpenFilter;
    dialog.PathMustExist = true;
    if (talo::ExecuteFileDialog(dialog)) LoadPicture(dialog.FileName);
}

// Returns true when it is fine to go on: nothing was changed, the user answered No, or the user
// chose a name and the save succeeded. Cancel, a closed save dialog or a failed save return false.
bool TFormPictureEditer::AskSave() {
    if (!Edit.Modified) return true;
    switch (talo::AskQuestion(TaloPictureEditerText::AskSaveText, "",
                              talo::TPromptButtons::YesNoCancel, talo::TPromptAnswer::Yes)) {
    case talo::TPromptAnswer::Yes: {
        std::string chosen;
        return ExecuteSaveDialog(Edit.LoadedFile, chosen) && SaveFile(chosen);
    }
    case talo::TPromptAnswer::No:
        return true;
    default:
        return false;
    }
}

// ---- Crop selection ----

QPoint TFormPictureEditer::InsideDisplay(int x, int y) const {
    // Clamping keeps both drag points inside DisplayRect, as CropOf requires.
    return {std::clamp(x, DisplayRect.Left, DisplayRect.Right),
            std::clamp(y, DisplayRect.Top, DisplayRect.Bottom)};
}

void TFormPictureEditer::ImageEditerMouseDown(int x, int y) {
    // A picture under MinCropPixels either way starts no band.
    if (!Edit.CanCrop()) return;
    selectFrom_ = selectTo_ = InsideDisplay(x, y);
    selecting_ = true;
    // A press alone gives the 1 × 1 rectangle QRect(p, p). The paint routine normalises reversed
    // drags.
    ImageEditer->Band = QRect(selectFrom_, selectTo_);
    ImageEditer->update();
}

void TFormPictureEditer::ImageEditerMouseMove(int x, int y) {
    if (!selecting_) return;
    selectTo_ = InsideDisplay(x, y);
    ImageEditer->Band = QRect(selectFrom_, selectTo_);
    ImageEditer->update();
}

void TFormPictureEditer::ImageEditerMouseUp(int x, int y) {
    if (!selecting_) return;
    selecting_ = false;
    selectTo_ = InsideDisplay(x, y);
    // The band is cleared before any repaint, so neither the cropped picture nor the cancelled
    // selection shows it.
    ImageEditer->Band.reset();
    const talo::TBitmap& picture = Edit.Working();
    // With DisplayRect starting at 0 and 396 pixels wide for a 4000-wide picture, x = 99 maps to
    // 99 × 4000 / 396 = 1000.
    const auto crop = CropOf(selectFrom_.x(), selectFrom_.y(), selectTo_.x(), selectTo_.y(),
                             DisplayRect, picture.Width(), picture.Height());
    if (!crop) {
        ImageEditer->update(); // a click or a tiny slip: nothing is cropped
        return;
    }
    Edit.Transform(tkCrop, *crop);
    ShowPicture();
    BitBtnUnDo->setEnabled(true);
    SetSaveEnabled(true);
}

std::string EditPictureFile(const std::string& file) {
    // The dialog is parented to the active window and runs modally. A picture that fails to load
    // shows its message and the dialog never opens.
    TFormPictureEditer editor(QApplication::activeWindow());
    if (!editor.LoadPicture(file)) return "";
    editor.exec();
    // A file name is returned only when the form reports a change and the dialog was accepted; in
    // every other case the result is "".
    return editor.Modified() && editor.Accepted ? editor.LastSavedFile() : "";
}
