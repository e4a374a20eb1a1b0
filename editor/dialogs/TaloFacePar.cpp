/*
 * A dialog that edits a working copy of a transition parameter through its controls and renders it
 * as a live preview. Every control change goes through ReadControls, which copies all the controls
 * into working_ and rebuilds the preview facade; ShowParameter writes working_ back into the
 * controls. The shared busy_ flag keeps the two from re-entering each other, since setting a spin
 * box fires its change handler. Rendering needs the device holder: without it the demoer, the
 * sample textures and the facade stay null, and both RenderPreview and saving do nothing.
 */
#include "TaloFacePar.h"

#include "BmpFile.h"
#include "Clock.h"
#include "FileDialogs.h"
#include "Log.h"
#include "Paths.h"
#include "Prompt.h"
#include "SystemColors.h"
#include "TaloBaseInterface.h"
#include "TaloCaptions.h"
#include "TaloDialogForm.h"
#include "TaloExcPreset.h"
#include "TaloExchange.h"
#include "TaloExchangeTexture.h"
#include "TaloImage.h"
#include "TaloPropertyDemoer.h"
#include "TaloPublic.h"
#include "ZonGraphic.h"
#include "ZonMath.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>

#include <cstdint>
#include <limits>

using TaloDialogForm::Placed;

namespace {

// The colour panel, which reacts to a click.
class TClickPanel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> OnClick;

protected:
    // Only a left-button release inside the panel counts, so pressing and then dragging off the
    // panel cancels the click.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            OnClick)
            OnClick();
    }
};

// The preset's file name, which opens the save dialog on a double click.
class TDblClickEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void()> OnDblClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        // The base handler runs first, so the line edit keeps its own double-click behaviour
        // before the save dialog opens.
        QLineEdit::mouseDoubleClickEvent(event);
        if (OnDblClick) OnDblClick();
    }
};

// Name is the button's object name and Caption is its text.
struct TOrientation {
    const char* Name;
    const char* Caption;
};
// In the order of the pattern values 0 to 13.
constexpr TOrientation OrientationTable[TFormFacePar::Orientations] = {
    {"BitBtnLeft", "左"},      {"BitBtnRight", "右"},         {"BitBtnUp", "上"},
    {"BitBtnDown", "下"},      {"BitBtnLeftUp", "左上"},      {"BitBtnLeftDown", "左下"},
    {"BitBtnRightUp", "右上"}, {"BitBtnRightDown", "右下"},   {"BitBtnCenter", "中心"},
    {"BitBtnBrim", "向外"},    {"BitBtnClockWise", "顺时针"}, {"BitBtnAnitClockWise", "逆时针"},
    {"BitBtnRandom", "随机"},  {"BitBtnSameStep", "同步"},
};

// The fields without bounds of their own are 16-bit in the record: held there, a large value
// cannot wrap into another kind or grid.
constexpr int Int16Min = std::numeric_limits<int16_t>::min();
constexpr int Int16Max = std::numeric_limits<int16_t>::max();

QString Q(const char* text) {
    return QString::fromUtf8(text);
}

constexpr int ClientWidth = 560;
// Top of the design panel, which also becomes the dialog's client height once that panel is
// hidden.
constexpr int DesignTop = 206;

} // namespace

TFormFacePar::TFormFacePar(QWidget* owner, TkvDx8* dx8, const std::string& firstSample,
                           const std::string& secondSample)
    : QDialog(owner), dx8_(dx8) {
    setObjectName("FormFacePar");
    // The 460-pixel height holds both the visible part and the design panel while they are built.
    TaloDialogForm::SetUpToolDialog(*this, TaloFaceParText::Caption, ClientWidth, 460);
    MakeVisiblePart();
    MakeDesignPanel();
    // The design panel is for making presets; the dialog ends above it: its outer height,
    // caption included, is the panel's top + 25, so the client area ends at the panel's top.
    PanelDesign->hide();
    setFixedSize(ClientWidth, PanelDesign->y());

    // Captures this, so the colour dialog it opens is parented to this form.
    ChooseColor = [this](uint32_t& colour) { return TaloDialogForm::ChooseColor(this, colour); };
    // Without dx8_, the demoer and both sample textures stay null, which keeps facade_ null in
    // RebuildPreview.
    if (dx8_) {
        demoer_ = std::make_unique<TTaloPropertyDemoer>(dx8_);
        first_ = std::make_unique<TTaloExchangeTexture>(dx8_, firstSample);
        second_ = std::make_unique<TTaloExchangeTexture>(dx8_, secondSample);
    }
    // The preview plays from the start.
    CheckBoxDemo->setChecked(true);
    CheckBoxDemoClick();
    // Registered as the current transition dialog; the destructor clears the pointer only while it
    // still points here, so a newer dialog's registration survives.
    FormFacePar = this;
}

TFormFacePar::~TFormFacePar() {
    if (FormFacePar == this) FormFacePar = nullptr;
}

void TFormFacePar::MakeVisiblePart() {
    for (int i = 0; i < TextureBoxes; ++i) {
        const QString number = QString::number(i + 1);
        auto* box = new QGroupBox(Q("纹理") + number, this);
        // The boxes stand 136 pixels apart, with left edges at 8, 144, 280 and 416.
        Placed(box, ("GroupBox" + number.toStdString()).c_str(), 8 + i * 136, 4, 128, 156);
        auto* picture = new TTaloImage(box);
        Placed(picture, ("ImageTexture" + number.toStdString()).c_str(), 16, 26, 96, 80);
        picture->Stretch = true;
        // Hidden until a texture is loaded into it.
        picture->hide();
        auto* change = new QPushButton(Q(TaloCaptions::Change), box);
        Placed(change, ("BitBtnTexture" + number.toStdString()).c_str(), 8, 118, 54, 28);
        auto* clear = new QPushButton(Q("清除"), box);
        Placed(clear, ("BitBtnTClear" + number.toStdString()).c_str(), 66, 118, 54, 28);
        connect(change, &QPushButton::clicked, this, [this, i] { ImageTexture1Click(i); });
        connect(clear, &QPushButton::clicked, this, [this, i] { BitBtnTClear1Click(i); });
        GroupBoxes[i] = box, ImageTextures[i] = picture;
        BitBtnTextures[i] = change, BitBtnTClears[i] = clear;
    }
    // Only the first picture also opens the texture dialog when it is clicked.
    ImageTextures[0]->OnClick = [this] { ImageTexture1Click(0); };

    auto* colour = new TClickPanel(Q("颜色"), this);
    Placed(colour, "PanelColor", 8, 170, 96, 28);
    colour->setAlignment(Qt::AlignCenter);
    colour->setFrameStyle(QFrame::Panel | QFrame::Raised);
    colour->setAutoFillBackground(true);
    colour->OnClick = [this] { PanelColorClick(); };
    PanelColor = colour;
    // Starts at 0, which is black in 0x00BBGGRR, until ShowParameter sets the parameter's colour.
    SetPanelColor(0);
    CheckBoxDemo = Placed(new QCheckBox(Q(TaloCaptions::Demo), this), "CheckBoxDemo", 124, 174);
    connect(CheckBoxDemo, &QCheckBox::clicked, this, [this] { CheckBoxDemoClick(); });
    TaloDialogForm::MakeOkCancel(
        this, {"BitBtnCancel", 392, "BitBtnOk", 476, 170, 75, 28}, BitBtnCancel, BitBtnOk,
        [this] { BitBtnCancelClick(); }, [this] { BitBtnOkClick(); });
}

QSpinBox* TFormFacePar::MakeSpin(const char* name, const char* caption, int left, int top,
                                 int minimum, int maximum, int value) {
    // The label sits 4 pixels lower than its spin box so their text lines up, and the spin box
    // follows 56 pixels to the right.
    Placed(new QLabel(Q(caption), PanelDesign), "", left, top + 4);
    auto* spin = Placed(new QSpinBox(PanelDesign), name, left + 56, top, 72, 26);
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    // Every spin change, whether typed or set in code, goes through SpinEditExchangeTypeChange
    // with the spin box that changed.
    connect(spin, &QSpinBox::textChanged, this, [this, spin] { SpinEditExchangeTypeChange(spin); });
    return spin;
}

void TFormFacePar::MakeDesignPanel() {
    PanelDesign = Placed(new QWidget(this), "PanelDesign", 0, DesignTop, ClientWidth, 254);
    SpinEditExchangeType = MakeSpin("SpinEditExchangeType", "类型：", 8, 8, 0, 8, 1);
    SpinEditExchangeCode =
        MakeSpin("SpinEditExchangeCode", "编码：", 144, 8, Int16Min, Int16Max, 1);
    SpinEditWidthLines = MakeSpin("SpinEditWidthLines", "列数：", 280, 8, Int16Min, Int16Max, 20);
    SpinEditHeightLines = MakeSpin("SpinEditHeightLines", "行数：", 416, 8, Int16Min, Int16Max, 15);
    SpinEditStep = MakeSpin("SpinEditStep", "步长：", 8, 42, 1, 1000, 15);
    SpinEditFly2Type = MakeSpin("SpinEditFly2Type", "Fly2：", 144, 42, 1, 8, 1);
    // Ranges from 0 to TextureBoxes; it is the count of texture boxes that ShowParameter shows.
    SpinEditText = MakeSpin("SpinEditText", "纹理：", 280, 42, 0, TextureBoxes, 0);

    auto check = [this](const char* name, const char* caption, int left) {
        auto* box = Placed(new QCheckBox(Q(caption), PanelDesign), name, left, 78);
        // Each check box only re-reads the controls into working_, which rebuilds the preview.
        connect(box, &QCheckBox::clicked, this, [this] { CheckBoxForLeftUpClick(); });
        return box;
    };
    CheckBoxForLeftUp = check("CheckBoxForLeftUp", "左上结构", 8);
    CheckBoxMosaic = check("CheckBoxMosaic", "马赛克", 128);
    CheckBoxDoubleFace = check("CheckBoxDoubleFace", "双面", 248);
    CheckBoxDoubleFace->setChecked(true);

    for (int i = 0; i < TextureBoxes; ++i) {
        const std::string number = std::to_string(i + 1);
        const int top = 108 + i * 28;
        Placed(new QLabel(Q(("纹理" + number + "：").c_str()), PanelDesign), "", 8, top + 4);
        EditTextures[i] =
            Placed(new QLineEdit(PanelDesign), ("EditTexture" + number).c_str(), 72, top, 240, 26);
    }

    PanelOrientation = Placed(new QWidget(PanelDesign), "PanelOrientation", 324, 104, 228, 116);
    for (int pattern = 0; pattern < Orientations; ++pattern) {
        auto* button = new QPushButton(Q(OrientationTable[pattern].Caption), PanelOrientation);
        // Four buttons go on each row, in steps of 56 across and 29 down: pattern 9 goes to column
        // 1, row 2, at (56, 58).
        Placed(button, OrientationTable[pattern].Name, (pattern % 4) * 56, (pattern / 4) * 29, 54,
               27);
        connect(button, &QPushButton::clicked, this, [this, button] { BitBtnLeftUpClick(button); });
        OrientationButtons[pattern] = button;
    }

    auto* save = new TDblClickEdit(Q("SaveFileName"), PanelDesign);
    save->OnDblClick = [this] { EditSaveDblClick(); };
    EditSave = Placed(save, "EditSave", 8, 222, 388, 26);
    BitBtnSave =
        Placed(new QPushButton(Q(TaloCaptions::Save), PanelDesign), "BitBtnSave", 404, 222, 75, 26);
    connect(BitBtnSave, &QPushButton::clicked, this, [this] { BitBtnSaveClick(); });

    // Hidden until ShowParameter shows the first TextureCount of them.
    for (QGroupBox* box : GroupBoxes)
        box->setVisible(false);
}

// ---- The parameter and the controls ----

void TFormFacePar::SetParameter(const TaloPublic::TTaloExchangeParameter& parameter) {
    // The caller's parameter is only read here; edits reach it only through GetParameter.
    working_.Assign(parameter);
    ShowParameter();
    RebuildPreview();
}

void TFormFacePar::GetParameter(TaloPublic::TTaloExchangeParameter& parameter) {
    // Read first, so the latest state of the controls is in working_ before it is copied out.
    ReadControls();
    parameter.Assign(working_);
}

void TFormFacePar::ShowParameter() {
    if (busy_) return;
    // Each setValue below fires the spin box's change handler; with busy_ set, ReadControls
    // returns at once, so half-updated controls never overwrite working_.
    busy_ = true;
    SpinEditExchangeType->setValue(working_.Family);
    SpinEditExchangeCode->setValue(working_.Kind);
    SpinEditWidthLines->setValue(working_.Columns);
    SpinEditHeightLines->setValue(working_.Rows);
    SpinEditStep->setValue(working_.Spread);
    SpinEditFly2Type->setValue(working_.Variant);
    SpinEditText->setValue(working_.TextureCount);
    CheckBoxForLeftUp->setChecked(working_.Diagonal != 0);
    CheckBoxMosaic->setChecked(working_.AlphaWipe != 0);
    for (int pattern = 0; pattern < Orientations; ++pattern)
        OrientationButtons[pattern]->setEnabled(pattern != working_.Pattern);
    const std::string* names[] = {&working_.Texture1, &working_.Texture2, &working_.Texture3,
                                  &working_.Texture4};
    for (int i = 0; i < TextureBoxes; ++i) {
        // A count of 2 shows boxes 1 and 2 and hides boxes 3 and 4.
        GroupBoxes[i]->setVisible(working_.TextureCount > i);
        TaloDialogForm::ShowFileName(*EditTextures[i], *names[i]);
        ShowTexturePicture(i);
    }
    SetPanelColor(uint32_t(working_.Color));
    // Cleared again, or no later edit would reach the parameter.
    busy_ = false;
}

void TFormFacePar::ReadControls() {
    if (busy_) return;
    busy_ = true;
    // The disabled orientation button gives the pattern; when no button is disabled, the pattern
    // stays as it was.
    for (int pattern = 0; pattern < Orientations; ++pattern)
        if (!OrientationButtons[pattern]->isEnabled()) {
            working_.Pattern = int16_t(pattern);
            break;
        }
    working_.Family = int16_t(SpinEditExchangeType->value());
    working_.Kind = int16_t(SpinEditExchangeCode->value());
    working_.Columns = int16_t(SpinEditWidthLines->value());
    working_.Rows = int16_t(SpinEditHeightLines->value());
    working_.Spread = int16_t(SpinEditStep->value());
    working_.Variant = int16_t(SpinEditFly2Type->value());
    working_.TextureCount = int16_t(SpinEditText->value());
    working_.Diagonal = CheckBoxForLeftUp->isChecked() ? 1 : 0;
    working_.AlphaWipe = CheckBoxMosaic->isChecked() ? 1 : 0;
    working_.Texture1 = TaloDialogForm::FileNameIn(*EditTextures[0]);
    working_.Texture2 = TaloDialogForm::FileNameIn(*EditTextures[1]);
    working_.Texture3 = TaloDialogForm::FileNameIn(*EditTextures[2]);
    working_.Texture4 = TaloDialogForm::FileNameIn(*EditTextures[3]);
    working_.Color = int32_t(panelColor_);
    busy_ = false;
    // The preview is rebuilt from the updated working_ after busy_ is cleared.
    RebuildPreview();
}

void TFormFacePar::ShowTexturePicture(int box) {
    TTaloImage* picture = ImageTextures[box];
    // The name is read back from the edit field, so ShowFileName must have set it first; a missing
    // or unreadable file, or an empty bitmap, hides the picture.
    const std::string file = talo::FindExistingFile(TaloDialogForm::FileNameIn(*EditTextures[box]));
    talo::TBitmap bitmap;
    if (file.empty() || !ZonFiles::LoadBmpFile(file, bitmap) || bitmap.Empty()) {
        picture->hide();
        return;
    }
    picture->SetPicture(bitmap.ToImage());
    picture->show();
}

void TFormFacePar::SetPanelColor(uint32_t colour) {
    panelColor_ = colour;
    QPalette colours = PanelColor->palette();
    colours.setColor(QPalette::Window, talo::ToQColor(colour));
    // The caption's colour is ZonGraphic::ThresholdColor of the panel colour's RGB form.
    colours.setColor(QPalette::WindowText,
                     talo::ToQColor(ZonGraphic::ThresholdColor(talo::ColorToRGB(colour))));
    PanelColor->setPalette(colours);
}

// ---- The preview ----

void TFormFacePar::RebuildPreview() {
    // Released first, so a facade built from an older parameter never remains, even without a
    // device.
    facade_.reset();
    if (!dx8_ || !first_ || !second_) return;
    facade_ = TaloExcPreset::MakePreviewExchange(dx8_, first_.get(), second_.get(), working_);
}

void TFormFacePar::RenderFrame(float progress) {
    if (!facade_ || !demoer_) return;
    demoer_->BeginFrame();
    facade_->Render(progress);
    demoer_->EndFrame();
}

bool TFormFacePar::RenderPreview() {
    if (!Demo || !facade_ || !demoer_) return false;
    // Unsigned, so a wrapped tick count still gives the time since the start.
    const uint32_t elapsed = talo::GetTickCount() - DemoStart;
    // Progress repeats every 5000 ms: 12500 ms after the start gives 2500 / 5000 = 0.5.
    RenderFrame(float(elapsed % DemoPeriod) / float(DemoPeriod));
    return true;
}

// ---- Event handlers ----

void TFormFacePar::BitBtnLeftUpClick(QPushButton* sender) {
    // Only the clicked button is disabled, and ReadControls then reads it as the pattern.
    for (QPushButton* button : OrientationButtons)
        button->setEnabled(button != sender);
    ReadControls();
}

void TFormFacePar::SpinEditExchangeTypeChange(QSpinBox* sender) {
    // An empty field, as happens while the user retypes a number, changes nothing.
    if (!sender || sender->cleanText().isEmpty()) return;
    ReadControls();
    // Shown again so that the boxes' visibility follows a changed texture count.
    ShowParameter();
}

void TFormFacePar::CheckBoxForLeftUpClick() {
    ReadControls();
}

void TFormFacePar::PanelColorClick() {
    uint32_t colour = panelColor_;
    // A missing or cancelled chooser leaves the colour unchanged.
    if (!ChooseColor || !ChooseColor(colour)) return;
    SetPanelColor(colour);
    // As every other control: the preview shows the change at once.
    ReadControls();
}

void TFormFacePar::ImageTexture1Click(int box) {
    if (box < 0 || box >= TextureBoxes) return;
    TFileDialogSpec dialog;
    dialog.Filter = TaloFaceParText::TextureFilter;
    dialog.FileName = TaloDialogForm::FileNameIn(*EditTextures[box]);
    if (!talo::ExecuteFileDialog(dialog)) return;
    // A name the project file cannot hold is told and not taken, as on a drop.
    if (KeepStorableFiles(dialog.FileName).empty()) return;
    const std::string file = talo::FindExistingFile(dialog.FileName);
    talo::TBitmap bitmap;
    if (file.empty() || !ZonFiles::LoadBmpFile(file, bitmap) || bitmap.Empty())
        return TaloDialogForm::ReportUnreadablePicture(dialog.FileName);
    // Both sides must be powers of two: 64 × 32 passes, while 100 × 64 is refused with the size
    // message.
    if (!ZonMath::IsPowerOfTwo(bitmap.Width()) || !ZonMath::IsPowerOfTwo(bitmap.Height())) {
        talo::ShowMessage(TaloFaceParText::TextureSize);
        return;
    }
    // The name of the file that was found is stored, not the name the dialog returned.
    TaloDialogForm::ShowFileName(*EditTextures[box], file);
    ImageTextures[box]->SetPicture(bitmap.ToImage());
    ImageTextures[box]->show();
    ReadControls();
}

void TFormFacePar::BitBtnTClear1Click(int box) {
    if (box < 0 || box >= TextureBoxes) return;
    // An empty field no longer equals the shown name, so FileNameIn reads it as an empty texture
    // name.
    EditTextures[box]->clear();
    ImageTextures[box]->hide();
    ReadControls();
}

void TFormFacePar::CheckBoxDemoClick() {
    Demo = CheckBoxDemo->isChecked();
    // Each click restarts the cycle at progress 0.
    DemoStart = talo::GetTickCount();
}

void TFormFacePar::EditSaveDblClick() {
    TFileDialogSpec dialog;
    dialog.Save = true;
    dialog.DefaultExt = TaloFaceParText::PresetExt;
    const std::string current = TaloDialogForm::FileNameIn(*EditSave);
    // The current name is offered only when such a file exists, in any letter case.
    if (talo::FileExistsAnyCase(current)) dialog.FileName = current;
    if (talo::ExecuteFileDialog(dialog)) TaloDialogForm::ShowFileName(*EditSave, dialog.FileName);
}

void TFormFacePar::BitBtnSaveClick() {
    if (!demoer_ || !facade_) return;
    const std::string path = TaloDialogForm::FileNameIn(*EditSave);
    // A failed write is only logged; the user sees no message.
    if (!TaloExcPreset::SaveExchangePreset(*demoer_, *facade_, working_, path))
        talo::LogLine("cannot write the transition preset " + path);
}

void TFormFacePar::BitBtnOkClick() {
    // Ok tells callers that the OK button closed the dialog.
    Ok = true;
    accept();
}

void TFormFacePar::BitBtnCancelClick() {
    Ok = false;
    reject();
}
