/*
 * Builds and runs the decoration property dialog. The form edits one TTaloAnimatePar held in par_.
 * ShowRecord pushes it into the spins, checkboxes and the two TSwatchBox lists; ReadControls pulls
 * it back, and GetAnimatePar reads the controls before copying out. TSwatchBox is a scroll area
 * that stacks its swatch labels, keeps at most one selected and reports clicks through
 * OnSwatchClick. The demo button builds a preview run, and RenderPreview draws it at the time
 * since the demo began. The hidden design panel saves that run as a preset strip and replays a
 * saved strip in a loop that waits in Pause.
 */
#include "TaloAnimateProperty.h"

#include "FileDialogs.h"
#include "Log.h"
#include "Paths.h"
#include "Prompt.h"
#include "SystemColors.h"
#include "TaloAniPreset.h"
#include "TaloBaseInterface.h"
#include "TaloCaptions.h"
#include "TaloDialogForm.h"
#include "TaloFormColor.h"
#include "TaloPropertyDemoer.h"
#include "TaloPublic.h"
#include "TaloRunAnimate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>

using TaloDialogForm::Placed;
using TaloPublic::TTaloAnimatePar;

namespace {

// The decoration names in type order: item i stands for type i + 1.
constexpr const char* TypeNames[TaloAnimatePropertyText::TypeCount] = {
    "Paper",   "Diamond", "Petal", "PetalFlower", "Pyramid",     "Cube",   "Heart",    "Star5",
    "Star4",   "Star8",   "Star6", "Plane",       "Ship",        "Arrow",  "WindMill", "Snow",
    "Xi",      "Ball1",   "Ball2", "Lamp",        "Leaf1",       "Leaf2",  "Flower1",  "Flower2",
    "Butter1", "Butter2", "Flare", "FlareStar",   "FlareSalute", "Ripple", "Feather",  "RainBow",
    "Balloon", "Bubble",  "Poem",  "FlyBmp"};

// The default duration is stored in 16 signed bits of milliseconds.
constexpr int MaxDefaultLifeSeconds = TaloPublic::MaxDefaultLife / 1000;

// Description and pattern list alternate, separated by '|'; the first entry offers all three
// picture kinds together.
constexpr const char* TextureFilter =
    "所有图象文件|*.Bmp;*.Jpg;*.Jpeg;*.Gif|Bmp文件|*.Bmp|Jpg文件|*.Jpg;*.Jpeg|Gif文件|*.Gif";

// Places the caption 4 pixels lower to line up with the spin, which sits 80 pixels to the right;
// an empty unit adds no unit label. The range is set before the value, so a value such as 1000 is
// not clamped by the spin's default range.
QSpinBox* MakeSpin(QWidget* parent, const char* name, const char* caption, const char* unit,
                   int left, int top, int minimum, int maximum, int value) {
    Placed(new QLabel(QString::fromUtf8(caption), parent), "", left, top + 4);
    auto* spin = Placed(new QSpinBox(parent), name, left + 80, top, 73, 24);
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    if (*unit) Placed(new QLabel(QString::fromUtf8(unit), parent), "", left + 158, top + 4);
    return spin;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, int left, int top,
                        int width) {
    return Placed(new QPushButton(QString::fromUtf8(caption), parent), name, left, top, width, 25);
}

// The replay picture: drawn as it is while the form is disabled during a replay, where a label
// would grey it.
class TReplayImage : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // Paints the pixmap stretched over the whole label with no disabled styling; nothing is drawn
    // while no pixmap is set.
    void paintEvent(QPaintEvent*) override {
        if (pixmap().isNull()) return;
        QPainter painter(this);
        painter.drawPixmap(rect(), pixmap());
    }
};

// The texture list: each name followed by CR LF; a last name without CR LF is not one.
std::vector<std::string> TextureNames(const std::string& list) {
    // For example, "a.bmp\r\nb.jpg\r\nc" gives a.bmp and b.jpg. An empty name between two CR LF
    // pairs is kept as an empty entry.
    std::vector<std::string> names;
    size_t from = 0;
    for (size_t end; (end = list.find("\r\n", from)) != std::string::npos; from = end + 2)
        names.push_back(list.substr(from, end - from));
    return names;
}

} // namespace

// ---- Swatches ----

TTextureImage::TTextureImage(QWidget* parent) : QLabel(parent) {
    // Scaled contents stretch whatever picture loads to the swatch's geometry, which Restack makes
    // square.
    setScaledContents(true);
}

bool TTextureImage::LoadFile(const std::string& fileName) {
    // Read as the decorations read their textures, so a photo of any size shows that loads in
    // the movie; no larger than the frame.
    const std::string found = talo::FindExistingFile(fileName);
    // The movie frame size is handed to the loader through the bitmap before the load, as the
    // texture loader hands it the device frame.
    talo::TBitmap picture(TaloPublic::AviFrameWidth, TaloPublic::AviFrameHeight);
    ZonGraphic::TPictureSize size;
    if (found.empty() ||
        !ZonGraphic::LoadPictureFile(picture, found, size, ZonGraphic::TPictureBuild::MakeOk) ||
        picture.Empty()) {
        // On failure the swatch forgets both name and picture; ShowRecord puts the name back by
        // hand.
        FileName.clear();
        clear();
        return false;
    }
    // The name is kept as given, not the found path, so the record stores what the user or preset
    // named.
    FileName = fileName;
    setPixmap(QPixmap::fromImage(picture.ToImage()));
    return true;
}

TColorSwatch::TColorSwatch(ZonFiles::TColor color, QWidget* parent) : QLabel(parent), Color(color) {
    // autoFillBackground paints with the palette's Window role, so that role carries the colour
    // the swatch shows.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, talo::ToQColor(color));
    setPalette(colours);
}

TSwatchBox::TSwatchBox(QWidget* parent) : QScrollArea(parent) {
    // The vertical bar is always on, so BoxWidth can subtract its width before any layout, and
    // swatch widths do not shift when the list grows past the view.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Box is the scrolled content; the swatches and the selection frame are its children and
    // scroll with it.
    Box = new QWidget;
    setWidget(Box);
    Selected = new QFrame(Box);
    Selected->setObjectName("SelectionShape");
    Selected->setStyleSheet("border: 2px solid lime; background: transparent;");
    // Mouse events pass through the frame, so a press on its border still reaches the swatch under
    // it, where the event filter sees it.
    Selected->setAttribute(Qt::WA_TransparentForMouseEvents);
    Selected->hide();
}

// Ownership passes to Box through the parent. square marks texture swatches, which are drawn as
// high as they are wide, and the new swatch ends up selected.
void TSwatchBox::Add(QLabel* swatch, bool square) {
    swatch->setParent(Box);
    // Presses are caught in this box's eventFilter rather than by subclassing each label.
    swatch->installEventFilter(this);
    Swatches.push_back(swatch);
    swatch->setProperty("square", square);
    // Restack runs before Select, so the frame is placed from the swatch's new geometry.
    Restack();
    swatch->show();
    Select(int(Swatches.size()) - 1);
}

void TSwatchBox::DeleteSelected() {
    const int deleted = SelectedIndex;
    if (deleted < 0 || deleted >= int(Swatches.size())) return;
    // Deleting the label frees it and removes it from Box; the vector entry is erased on its own.
    delete Swatches[size_t(deleted)];
    Swatches.erase(Swatches.begin() + deleted);
    // For example, deleting index 2 of 3 leaves 2 swatches and selects index 1; deleting the only
    // swatch selects nothing.
    SelectedIndex = SelectionAfterDelete(deleted, int(Swatches.size()));
    Restack();
    Select(SelectedIndex);
}

void TSwatchBox::Clear() {
    for (QLabel* swatch : Swatches)
        delete swatch;
    Swatches.clear();
    Restack();
    Select(-1);
}

int TSwatchBox::SelectionAfterDelete(int selected, int remaining) {
    if (remaining <= 0) return -1;
    return std::min(selected, remaining - 1);
}

void TSwatchBox::Select(int index) {
    // Any index outside the list, including -1, clears the selection.
    SelectedIndex = index >= 0 && index < int(Swatches.size()) ? index : -1;
    if (SelectedIndex < 0) {
        Selected->hide();
        return;
    }
    // The frame reaches 2 pixels past the swatch on every side, the width of its border. It is
    // raised so that swatches added later do not cover it.
    Selected->setGeometry(Swatches[size_t(SelectedIndex)]->geometry().adjusted(-2, -2, 2, 2));
    Selected->show();
    Selected->raise();
}

int TSwatchBox::IndexOf(const QObject* swatch) const {
    const auto at = std::find(Swatches.begin(), Swatches.end(), swatch);
    return at == Swatches.end() ? -1 : int(at - Swatches.begin());
}

int TSwatchBox::BoxWidth() const {
    // Known before the box is first laid out on the screen.
    return width() - 2 * frameWidth() - verticalScrollBar()->sizeHint().width();
}

void TSwatchBox::Restack() {
    // Each swatch spans the box width less a Gap on both sides. Texture swatches are square at
    // that width; colour swatches are SwatchHeight high.
    const int width = BoxWidth() - 2 * Gap;
    int top = Gap;
    for (QLabel* swatch : Swatches) {
        const int height = swatch->property("square").toBool() ? width : SwatchHeight;
        swatch->setGeometry(Gap, top, width, height);
        top += height + Gap;
    }
    // The content height is the running top, so the scroll range covers the last swatch and its
    // trailing gap.
    Box->resize(BoxWidth(), top);
    // Selecting again moves the frame onto the selected swatch's new place.
    if (SelectedIndex >= 0) Select(SelectedIndex);
}

bool TSwatchBox::eventFilter(QObject* watched, QEvent* event) {
    // Only presses on listed swatches are reported, and the event still goes on to the base
    // filter.
    if (event->type() == QEvent::MouseButtonPress && IndexOf(watched) >= 0 && OnSwatchClick)
        OnSwatchClick(static_cast<QLabel*>(watched));
    return QScrollArea::eventFilter(watched, event);
}

// ---- The form ----

TFormAnimateProperty::TFormAnimateProperty(QWidget* parent, TkvDx8* dx8)
    : QDialog(parent), Dx8(dx8), demoer_(std::make_unique<TTaloPropertyDemoer>(dx8)) {
    setObjectName("FormAnimateProperty");
    MakeVisiblePanel();
    MakeDesignPanel();
    ButtonDemo = MakeButton(this, "ButtonDemo", TaloCaptions::Demo, 8, 340, 75);
    TaloDialogForm::MakeOkCancel(
        this, {"ButtonCancel", 91, "ButtonOk", 174, 340, 75, 25}, ButtonCancel, ButtonOk,
        [this] { ButtonCancelClick(); }, [this] { ButtonOkClick(); });
    connect(ButtonDemo, &QPushButton::clicked, this, [this] { ButtonDemoClick(); });

    // The design panel is for making presets; users see the visible panel only.
    PanelDesign->hide();
    // The dialog is the visible panel's width plus its left margin on both sides plus 6: 245 + 2 ×
    // 8 + 6 = 267.
    const int width = PanelAnimate->width() + 2 * PanelAnimate->x() + 6;
    TaloDialogForm::SetUpToolDialog(*this, TaloAnimatePropertyText::Caption, width, 374);
    // Item 0, Paper, is selected until a record is shown.
    ComboBoxType->setCurrentIndex(0);
    // Applied once so the lists match the initial checkbox states before any record is set.
    ApplyVisibility();
    // Runs a local event loop for ms milliseconds, so painting and closing keep working during a
    // replay. done sets closing_ inside this wait, and the replay loop checks it after each pause.
    Pause = [](int ms) {
        QEventLoop wait;
        QTimer::singleShot(ms, &wait, &QEventLoop::quit);
        wait.exec();
    };
    // The form publishes itself under the global name.
    FormAnimateProperty = this;
}

TFormAnimateProperty::~TFormAnimateProperty() {
    // Cleared only while it still points here, so a newer form's registration survives.
    if (FormAnimateProperty == this) FormAnimateProperty = nullptr;
    // StopPreview touches child widgets; they still exist in the destructor body, because QWidget
    // deletes its children later.
    StopPreview();
}

void TFormAnimateProperty::MakeVisiblePanel() {
    PanelAnimate = Placed(new QGroupBox(this), "PanelAnimate", 8, 4, 245, 328);
    QWidget* panel = PanelAnimate;
    // Whole seconds up to 1000; ReadControls stores them times 1000 as milliseconds.
    SpinEditLife =
        MakeSpin(panel, "SpinEditLife", "持续时间：", TaloCaptions::Seconds, 8, 12, 0, 1000, 1000);
    SpinEditCount = MakeSpin(panel, "SpinEditCount", "精灵个数：", "个", 8, 40, 0, 1000, 5);
    CheckBoxRandomColor = Placed(new QCheckBox(QString::fromUtf8("自动彩色"), panel),
                                 "CheckBoxRandomColor", 8, 70, 110, 20);
    CheckBoxRandomTexture = Placed(new QCheckBox(QString::fromUtf8("自动纹理"), panel),
                                   "CheckBoxRandomTexture", 126, 70, 110, 20);
    ScrollBoxColor = Placed(new TSwatchBox(panel), "ScrollBoxColor", 8, 94, 110, 166);
    ScrollBoxTexture = Placed(new TSwatchBox(panel), "ScrollBoxTexture", 126, 94, 110, 166);
    BitBtnColorAdd = MakeButton(panel, "BitBtnColorAdd", "增加颜色", 8, 266, 110);
    BitBtnColorDelete = MakeButton(panel, "BitBtnColorDelete", "删除颜色", 8, 294, 110);
    BitBtnTextureAdd = MakeButton(panel, "BitBtnTextureAdd", "增加纹理", 126, 266, 110);
    BitBtnTextureDelete = MakeButton(panel, "BitBtnTextureDelete", "删除纹理", 126, 294, 110);

    connect(CheckBoxRandomColor, &QCheckBox::clicked, this, [this] { CheckBoxRandomColorClick(); });
    // Both random checkboxes, and CheckBoxSetTexture, use one handler, which only reapplies
    // visibility.
    connect(CheckBoxRandomTexture, &QCheckBox::clicked, this,
            [this] { CheckBoxRandomColorClick(); });
    connect(BitBtnColorAdd, &QPushButton::clicked, this, [this] { BitBtnColorAddClick(); });
    connect(BitBtnColorDelete, &QPushButton::clicked, this, [this] { BitBtnColorDeleteClick(); });
    connect(BitBtnTextureAdd, &QPushButton::clicked, this, [this] { BitBtnTextureAddClick(); });
    connect(BitBtnTextureDelete, &QPushButton::clicked, this,
            [this] { BitBtnTextureDeleteClick(); });
    // A press on a swatch selects it in its own box.
    ScrollBoxColor->OnSwatchClick = [this](QLabel* swatch) { ColorSwatchClick(swatch); };
    ScrollBoxTexture->OnSwatchClick = [this](QLabel* swatch) { TextureSwatchClick(swatch); };
}

void TFormAnimateProperty::MakeDesignPanel() {
    PanelDesign = Placed(new QGroupBox(this), "PanelDesign", 261, 4, 250, 360);
    QWidget* panel = PanelDesign;
    Placed(new QLabel(QString::fromUtf8("保存文件："), panel), "", 8, 12);
    EditSaveFile = Placed(new QLineEdit(panel), "EditSaveFile", 8, 30, 170, 24);
    ButtonSaveFile = MakeButton(panel, "ButtonSaveFile", "搜索", 184, 30, 57);
    Placed(new QLabel(QString::fromUtf8("种类："), panel), "", 8, 64);
    ComboBoxType = Placed(new QComboBox(panel), "ComboBoxType", 88, 60, 153, 24);
    // Names are padded with spaces to at least 11 characters; the combo index plus one is the
    // decoration type.
    for (const char* name : TypeNames)
        ComboBoxType->addItem(QString::fromLatin1(name).leftJustified(11, ' '));
    SpinEditDefaultCount =
        MakeSpin(panel, "SpinEditDefaultCount", "默认个数：", "个", 8, 88, 0, 1000, 5);
    // At most what the preset's 16-bit field of milliseconds holds.
    SpinEditDefaultLife = MakeSpin(panel, "SpinEditDefaultLife", "默认时间：",
                                   TaloCaptions::Seconds, 8, 116, 0, MaxDefaultLifeSeconds, 10);
    CheckBoxSetTexture = Placed(new QCheckBox(QString::fromUtf8("设置纹理"), panel),
                                "CheckBoxSetTexture", 8, 144, 110, 20);
    SpinEditFrameWidth =
        MakeSpin(panel, "SpinEditFrameWidth", "保存宽度：", "", 8, 168, 1, 800, 80);
    SpinEditFrameHeight =
        MakeSpin(panel, "SpinEditFrameHeight", "保存高度：", "", 8, 196, 1, 600, 60);
    SpinEditFrameCount =
        MakeSpin(panel, "SpinEditFrameCount", "保存帧数：", "", 8, 224, 0, 100, 30);
    SpinEditFrameSleep =
        MakeSpin(panel, "SpinEditFrameSleep", "每帧停留：", "", 8, 252, 1, 1000, 40);
    ButtonSave = MakeButton(panel, "ButtonSave", TaloCaptions::Save, 8, 284, 57);
    // Save stays off until a demo runs, because saving draws its frames from the live run.
    ButtonSave->setEnabled(false);
    ButtonRePlay = MakeButton(panel, "ButtonRePlay", "重放", 8, 316, 57);
    // 80 × 60, the default strip frame size; ShowReplayFrame scales any frame to it.
    ImageRePlay = Placed(new TReplayImage(panel), "ImageRePlay", 120, 284, 80, 60);
    connect(CheckBoxSetTexture, &QCheckBox::clicked, this, [this] { CheckBoxRandomColorClick(); });
    connect(ButtonSaveFile, &QPushButton::clicked, this, [this] { ButtonSaveFileClick(); });
    connect(ButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
    connect(ButtonRePlay, &QPushButton::clicked, this, [this] { ButtonRePlayClick(); });
}

// ---- Record and controls ----

void TFormAnimateProperty::SetAnimatePar(const TTaloAnimatePar* par) {
    // A null record changes nothing.
    if (!par) return;
    par_ = *par;
    ShowRecord();
}

void TFormAnimateProperty::GetAnimatePar(TTaloAnimatePar* par) {
    if (!par) return;
    ReadControls();
    *par = par_;
}

void TFormAnimateProperty::ShowRecord() {
    // Type n selects item n − 1.
    ComboBoxType->setCurrentIndex(par_.DecorationType - 1);
    // Life is in milliseconds and the spin shows whole seconds: 5000 shows as 5.
    SpinEditLife->setValue(par_.Life / 1000);
    SpinEditCount->setValue(par_.Count);
    // Only the low byte of each flag sets the checkbox; ReadControls writes back 1 or 0.
    CheckBoxRandomColor->setChecked((par_.RandomColor & 0xFF) != 0);
    // Both lists are rebuilt from scratch. Each Add selects the new swatch, so the last one ends
    // up selected.
    ScrollBoxColor->Clear();
    for (ZonFiles::TColor color : par_.Colors)
        AddColorSwatch(color);
    CheckBoxRandomTexture->setChecked((par_.RandomTexture & 0xFF) != 0);
    ScrollBoxTexture->Clear();
    for (const std::string& name : TextureNames(par_.Textures)) {
        auto* swatch = new TTextureImage;
        // A texture missing on this machine keeps its name: the record loses nothing.
        if (!swatch->LoadFile(name)) swatch->FileName = name;
        ScrollBoxTexture->Add(swatch, true);
    }
    SpinEditDefaultCount->setValue(par_.DefaultCount);
    SpinEditDefaultLife->setValue(par_.DefaultLife / 1000);
    CheckBoxSetTexture->setChecked(par_.SetTexture != 0);
    // setChecked emits no clicked signal, so visibility is applied here by hand.
    ApplyVisibility();
}

void TFormAnimateProperty::ReadControls() {
    // Item n becomes type n + 1.
    par_.DecorationType = int16_t(ComboBoxType->currentIndex() + 1);
    par_.Life = SpinEditLife->value() * 1000;
    par_.Count = int16_t(SpinEditCount->value());
    par_.RandomColor = CheckBoxRandomColor->isChecked() ? 1 : 0;
    std::vector<ZonFiles::TColor> colors;
    for (QLabel* swatch : ScrollBoxColor->Swatches)
        colors.push_back(static_cast<TColorSwatch*>(swatch)->Color);
    par_.SetColors(int(colors.size()), colors.data());
    par_.RandomTexture = CheckBoxRandomTexture->isChecked() ? 1 : 0;
    par_.Textures.clear();
    for (QLabel* swatch : ScrollBoxTexture->Swatches)
        par_.Textures += static_cast<TTextureImage*>(swatch)->FileName + "\r\n";
    par_.DefaultCount = int16_t(SpinEditDefaultCount->value());
    par_.DefaultLife = SpinEditDefaultLife->value() * 1000;
    par_.SetTexture = CheckBoxSetTexture->isChecked() ? 1 : 0;
}

void TFormAnimateProperty::ApplyVisibility() {
    // The random-texture checkbox is shown only while textures are set at all.
    CheckBoxRandomTexture->setHidden(!CheckBoxSetTexture->isChecked());
    // The texture list shows only while textures are set and not random. isHidden is used rather
    // than isVisible so the answer holds before the dialog is first shown.
    const bool textures = !CheckBoxRandomTexture->isHidden() && !CheckBoxRandomTexture->isChecked();
    for (QWidget* control :
         {static_cast<QWidget*>(ScrollBoxTexture), static_cast<QWidget*>(BitBtnTextureAdd),
          static_cast<QWidget*>(BitBtnTextureDelete)})
        control->setVisible(textures);
    // Colours follow the same rule: the list and its buttons show only while random colour is off.
    const bool colours = !CheckBoxRandomColor->isHidden() && !CheckBoxRandomColor->isChecked();
    for (QWidget* control :
         {static_cast<QWidget*>(ScrollBoxColor), static_cast<QWidget*>(BitBtnColorAdd),
          static_cast<QWidget*>(BitBtnColorDelete)})
        control->setVisible(colours);
}

// ---- Swatch handlers ----

void TFormAnimateProperty::AddColorSwatch(ZonFiles::TColor color) {
    // The box takes ownership through the parent it sets in Add.
    ScrollBoxColor->Add(new TColorSwatch(color, nullptr), false);
}

bool TFormAnimateProperty::AddTextureSwatch(const std::string& fileName) {
    // Held in a unique_ptr, so a picture that fails to load is freed without ever entering the
    // box.
    auto swatch = std::make_unique<TTextureImage>();
    if (!swatch->LoadFile(fileName)) return false;
    ScrollBoxTexture->Add(swatch.release(), true);
    return true;
}

void TFormAnimateProperty::CheckBoxRandomColorClick() {
    ApplyVisibility();
}

void TFormAnimateProperty::BitBtnColorAddClick() {
    // White is the chooser's starting colour; nothing is added when ChooseColor returns false.
    ZonFiles::TColor colour = 0xFFFFFF; // white
    if (TaloDialogForm::ChooseColor(this, colour)) AddColorSwatch(colour);
}

void TFormAnimateProperty::BitBtnColorDeleteClick() {
    ScrollBoxColor->DeleteSelected();
}

void TFormAnimateProperty::BitBtnTextureAddClick() {
    TFileDialogSpec dialog;
    dialog.Filter = TextureFilter;
    dialog.PathMustExist = true;
    // A dismissed dialog adds nothing. Past the name check, a picture the check rejects and one
    // that then fails to load as a swatch get the same report.
    if (!talo::ExecuteFileDialog(dialog)) return;
    // A name the project file cannot hold is told and not taken, as on a drop.
    if (KeepStorableFiles(dialog.FileName).empty()) return;
    // The decorations read their textures as the picture loader does.
    if (!TaloDialogForm::CanReadPicture(dialog.FileName, ZonGraphic::TPictureBuild::MakeOk,
                                        {TaloPublic::AviFrameWidth, TaloPublic::AviFrameHeight}) ||
        !AddTextureSwatch(dialog.FileName))
        TaloDialogForm::ReportUnreadablePicture(dialog.FileName);
}

void TFormAnimateProperty::BitBtnTextureDeleteClick() {
    ScrollBoxTexture->DeleteSelected();
}

void TFormAnimateProperty::ColorSwatchClick(QLabel* swatch) {
    // IndexOf gives −1 only for a label not in the box, and Select turns that into no selection.
    ScrollBoxColor->Select(ScrollBoxColor->IndexOf(swatch));
}

void TFormAnimateProperty::TextureSwatchClick(QLabel* swatch) {
    ScrollBoxTexture->Select(ScrollBoxTexture->IndexOf(swatch));
}

// ---- Preview ----

void TFormAnimateProperty::ButtonDemoClick() {
    // The same button toggles: a second press stops the preview.
    if (previewing_) {
        StopPreview();
        return;
    }
    ButtonDemo->setText(QString::fromUtf8(TaloAnimatePropertyText::Stop));
    // The visible panel is frozen while the preview runs, and Save is offered only now.
    PanelAnimate->setEnabled(false);
    ButtonSave->setEnabled(true);
    // The old run is released before the controls are read, and a new run is built from the fresh
    // record.
    run_.reset();
    ReadControls();
    run_ = TaloAniPreset::MakePreviewRun(Dx8, par_);
    // Preview time counts from here, to match the run's start at 0.
    previewStart_ = std::chrono::steady_clock::now();
    previewing_ = true;
}

void TFormAnimateProperty::StopPreview() {
    // Also reached from done and the destructor, so it works when no preview is running.
    previewing_ = false;
    run_.reset();
    ButtonDemo->setText(QString::fromUtf8(TaloCaptions::Demo));
    PanelAnimate->setEnabled(true);
    ButtonSave->setEnabled(false);
}

int32_t TFormAnimateProperty::PreviewTime() const {
    // Milliseconds since the demo began: 2.5 s later gives 2500.
    return int32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - previewStart_)
                       .count());
}

bool TFormAnimateProperty::RenderPreview() {
    // Draws nothing and returns false when no demo is running, so it may be called on every tick.
    if (!previewing_ || !Dx8 || !run_ || !demoer_) return false;
    // The demoer brackets the run's drawing as one frame.
    demoer_->BeginFrame();
    run_->Run(PreviewTime());
    demoer_->EndFrame();
    return true;
}

// ---- Presets ----

void TFormAnimateProperty::ButtonSaveFileClick() {
    TFileDialogSpec dialog;
    dialog.Save = true;
    dialog.DefaultExt = TaloAnimatePropertyText::PresetExt;
    // A file named in the edit that exists opens the dialog on that file; otherwise the dialog
    // starts with no name.
    const std::string current = TaloDialogForm::FileNameIn(*EditSaveFile);
    if (talo::FileExistsAnyCase(current)) dialog.FileName = current;
    if (talo::ExecuteFileDialog(dialog))
        TaloDialogForm::ShowFileName(*EditSaveFile, dialog.FileName);
}

void TFormAnimateProperty::ButtonSaveClick() {
    // Saving needs the live run, because the strip is drawn from the preview's current time
    // onwards.
    if (!previewing_ || !run_ || !demoer_) return;
    // The design panel stays enabled during a demo, so the record is read again here.
    ReadControls();
    TaloAniPreset::TStripShape shape;
    // With the defaults, 30 frames of 80 × 60 are drawn 40 ms apart, from the current time to 1160
    // ms after it.
    shape.Count = SpinEditFrameCount->value();
    shape.Width = SpinEditFrameWidth->value();
    shape.Height = SpinEditFrameHeight->value();
    shape.Sleep = SpinEditFrameSleep->value();
    const std::string path = TaloDialogForm::FileNameIn(*EditSaveFile);
    // Each saved frame is also shown in the replay image as it is drawn.
    const TTaloPropertyDemoer::TFrameView view = [this](const QImage& frame) {
        ShowReplayFrame(frame);
    };
    if (!TaloAniPreset::SaveAnimatePreset(*demoer_, *run_, par_, PreviewTime(), shape, path, &view))
        talo::ShowMessage(TaloAnimatePropertyText::CannotCreate + path);
}

void TFormAnimateProperty::ShowReplayFrame(const QImage& frame) {
    // The frame is stretched to the image size without keeping its aspect ratio. repaint paints at
    // once rather than on a later event, so frames show while a save or replay loop runs.
    ImageRePlay->setPixmap(QPixmap::fromImage(
        frame.scaled(ImageRePlay->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    ImageRePlay->repaint();
}

void TFormAnimateProperty::ButtonRePlayClick() {
    const std::string path = TaloDialogForm::FileNameIn(*EditSaveFile);
    // A missing file is passed over silently; a damaged one only goes to the log.
    if (!talo::FileExistsAnyCase(path)) return;
    TaloAniPreset::TAnimatePreset preset;
    std::string error;
    if (!TaloAniPreset::LoadAnimatePreset(path, preset, error)) {
        talo::LogLine("decoration preset " + path + " not replayed: " + error);
        return;
    }
    // A preset of 0 frames has no strip and nothing to replay.
    if (preset.Strip.Empty()) return;
    const QImage strip = preset.Strip.ToImage();
    // The whole dialog is disabled so that no control starts another action while Pause lets
    // events through; TReplayImage still draws.
    setEnabled(false);
    // closing_ is reset so that only a close during this replay stops it.
    closing_ = false;
    // Each frame is as high as the strip's height divided by the count, stretched into the
    // image whatever its size.
    for (int frame : TaloAniPreset::ReplayOrder(preset.FrameCount)) {
        // done sets closing_ during a Pause, so the loop stops before touching widgets again.
        if (closing_) break;
        ShowReplayFrame(
            strip.copy(TaloAniPreset::FrameBand(preset.Strip, preset.FrameCount, frame)));
        if (Pause) Pause(SpinEditFrameSleep->value());
    }
    setEnabled(true);
}

// ---- Closing ----

void TFormAnimateProperty::ButtonOkClick() {
    // Ok tells OK from Cancel; closing by other means leaves it as it was.
    Ok = true;
    accept();
}

void TFormAnimateProperty::ButtonCancelClick() {
    Ok = false;
    reject();
}

void TFormAnimateProperty::done(int result) {
    // However the dialog closes, the preview and a replay stop with it.
    closing_ = true;
    // OK, Cancel, Escape and the close box all end in done, so each of them stops the preview.
    StopPreview();
    QDialog::done(result);
}
