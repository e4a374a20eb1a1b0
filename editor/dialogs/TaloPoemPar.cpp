/*
 * Edits a poem subtitle record in a dialog of a text editor and four pages (font, edge, layout,
 * flight), with a preview poem whose own record, poem_->Data, stands behind the controls.
 * SetPoemData fills the controls from a record under Filling and hands it to the preview, then
 * GetPoemData writes the controls back into the preview record and passes the edge widths and,
 * when flagged, the text on to the poem. The handlers keep the font and colours in members (font_,
 * edgeColor_, frontColor2_), set TextChanged when the look changes, and end in
 * GetPoemData(poem_->Data). RenderPreview draws one still frame per change, or a timed run while
 * the demo is on.
 */
#include "TaloPoemPar.h"

#include "Clock.h"
#include "FileDialogs.h"
#include "Log.h"
#include "Paths.h"
#include "SystemColors.h"
#include "TaloAnimatePoem.h"
#include "TaloAnimateTextTexture.h"
#include "TaloBaseInterface.h"
#include "TaloCaptions.h"
#include "TaloDialogForm.h"
#include "TaloFlyBmpExcPar.h"
#include "TaloImage.h"
#include "TaloPoemPreset.h"
#include "TaloPropertyDemoer.h"
#include "TextCodec.h"
#include "TextLayer.h"
#include "ZonGraphic.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStringDecoder>
#include <QTabWidget>

#include <algorithm>
#include <climits>
#include <iterator>

using TaloAnimate::TTaloPoemData;
using TaloAnimate::TTaloTextType;
using TaloDialogForm::Placed;
using ZonFiles::TColor;

namespace {

// The captions in this file are UTF-8 literals and are turned into QString here.
QString Q(const char* text) {
    return QString::fromUtf8(text);
}

// In the order of `State`.
constexpr const char* LayoutNames[TaloAnimate::LayoutCount] = {
    "横行左对齐", "横行中对齐", "横行右对齐", "竖行从左向右", "竖行从右向左",
    "上边单行",   "下边单行",   "左边单行",   "右边单行"};
// In the order of `MoveMode`.
constexpr const char* EffectNames[TaloAnimate::EffectCount] = {
    "向上滚动",     "向下滚动",     "向左滚动",     "向右滚动",     "向左上滚动",
    "向左下滚动",   "向右上滚动",   "向右下滚动",   "逐字飞来飞去", "从远到近",
    "圆柱向上滚动", "圆柱向下滚动", "圆柱向左滚动", "圆柱向右滚动", "波浪向上滚动",
    "波浪向下滚动", "波浪向左滚动", "波浪向右滚动", "3D翻卷"};
// In the order of `ComeMode` and `GoMode`.
constexpr const char* ComeNames[] = {"从上飞来",   "从下飞来",   "从左飞来",
                                     "从右飞来",   "从左上飞来", "从左下飞来",
                                     "从右上飞来", "从右下飞来", "从小到大"};
// The going list mirrors ComeNames entry for entry, so both modes share one index order.
constexpr const char* GoNames[] = {"从上飞去",   "从下飞去",   "从左飞去",
                                   "从右飞去",   "从左上飞去", "从左下飞去",
                                   "从右上飞去", "从右下飞去", "从大到小"};
// The position of each name is the fill-mode value stored as FontType and used as its radio
// button's id.
constexpr const char* FontTypeNames[TFormPoemPar::FontTypes] = {"单色平面", "双色立体", "图片镂空"};
// The MoveMode index for which UpdateLabels shows the come and go lists: the ninth entry of
// EffectNames.
constexpr int FlyEffect = 8;

// The dialog's client size and the notebook width; the notebook is 280 high and sits right of the
// 254-wide text editor.
constexpr int ClientWidth = 560, ClientHeight = 338;
constexpr int PageWidth = 282;

// Items are added in order, so a combo's index is the record value it stands for.
QComboBox* MakeCombo(QWidget* parent, const char* name, const char* const* items, int count,
                     int left, int top, int width) {
    auto* combo = Placed(new QComboBox(parent), name, left, top, width, 26);
    for (int i = 0; i < count; ++i)
        combo->addItem(Q(items[i]));
    return combo;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, int left, int top,
                        int width) {
    return Placed(new QPushButton(Q(caption), parent), name, left, top, width, 28);
}

// The index of a list as a record value; a value the list does not hold stays as it was.
template <class T> void ReadIndex(const QComboBox* combo, T& field) {
    // For example, with no current item (-1) MoveMode keeps its stored value, and with item 3 it
    // becomes 3.
    if (combo->currentIndex() >= 0) field = T(combo->currentIndex());
}

// The complement of white: the rich edit's background under text of `colour`.
TColor InverseColour(TColor colour) {
    // For example, 0x000000FF gives 0x00FFFF00; the top byte is dropped.
    return 0xFFFFFF - (colour & 0xFFFFFF);
}

// A text file as UTF-8: UTF-8 when it is that, else GBK, the system's own text files.
std::string ReadTextFile(const std::string& path) {
    QFile file(QString::fromStdString(path));
    // A file that cannot be opened reads as empty text.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    // Bytes with any invalid UTF-8 sequence are converted from GBK instead.
    if (!utf8.hasError()) return text.toStdString();
    return talo::GbkToUtf8(std::string_view(bytes.constData(), size_t(bytes.size())));
}

} // namespace

// ---- Making the form ----

TFormPoemPar::TFormPoemPar(QWidget* owner, const TaloPublic::TTaloAnimatePar* par, TkvDx8* dx8)
    : QDialog(owner), par_(par), dx8_(dx8) {
    setObjectName("FormPoemPar");
    TaloDialogForm::SetUpToolDialog(*this, TaloPoemParText::Caption, ClientWidth, ClientHeight);

    RichEditLines = Placed(new QPlainTextEdit(this), "RichEditLines", 8, 8, 254, 280);
    // The editor starts in a bold 24-pixel face; ShowRichEditFont replaces it with the record's
    // font once SetPoemData runs.
    RichEditLines->setFont(
        talo::TTextFont({.Face = Q("宋体"), .Height = -24, .Bold = true}).Font());
    BitBtnOpenTxt = MakeButton(this, "BitBtnOpenTxt", "打开文本", 8, 300, 90);
    Notebook = Placed(new QTabWidget(this), "Notebook", 270, 8, PageWidth, 280);
    // Each page is built by the member function in its row, with the widget as the page.
    const struct {
        const char* Caption;
        void (TFormPoemPar::*Make)(QWidget*);
    } pages[] = {{"字体", &TFormPoemPar::MakePageFont},
                 {"边缘", &TFormPoemPar::MakePageEdge},
                 {"排版", &TFormPoemPar::MakePageLayout},
                 {"飞行", &TFormPoemPar::MakePageFly}};
    for (const auto& page : pages) {
        // Made inside the notebook, so its controls size themselves in the form's font.
        auto* widget = new QWidget(Notebook);
        (this->*page.Make)(widget);
        Notebook->addTab(widget, Q(page.Caption));
    }
    BitBtnDemo = MakeButton(this, "BitBtnDemo", TaloPoemParText::Demo, 270, 300, 90);
    BitBtnSave = MakeButton(this, "BitBtnSave", TaloCaptions::Save, 106, 300, 75);
    TaloDialogForm::MakeOkCancel(
        this, {"BitBtnCancel", 396, "BitBtnOK", 477, 300, 75, 28}, BitBtnCancel, BitBtnOK,
        [this] { BitBtnCancelClick(); }, [this] { BitBtnOKClick(); });
    connect(RichEditLines, &QPlainTextEdit::textChanged, this, [this] { RichEditLinesChange(); });
    connect(BitBtnOpenTxt, &QPushButton::clicked, this, [this] { BitBtnOpenTxtClick(); });
    connect(BitBtnDemo, &QPushButton::clicked, this, [this] { BitBtnDemoClick(); });
    connect(BitBtnSave, &QPushButton::clicked, this, [this] { BitBtnSaveClick(); });
    // Presets are written by the program folder's generator; users do not see the button.
    BitBtnSave->hide();
    // Disabled as well as hidden; SetDemo enables it only while a demo runs.
    BitBtnSave->setEnabled(false);

    ChooseColor = [this](TColor& colour) { return TaloDialogForm::ChooseColor(this, colour); };
    ChooseFont = [this](ZonFiles::TFontRecord& font) {
        return TaloDialogForm::ChooseFont(this, font);
    };
    // Transition presets are picked through this member, anchored at a screen point.
    PickExchange = [this](QPoint at, std::string& file) {
        return TFormExchangeResource::Pick(this, at, file);
    };

    // The preview poem is made with the preset's preview life and starts in the still-texture mode
    // that SetDemo switches off while running.
    poem_ = std::make_unique<TaloAnimate::TTaloPoem>(dx8_, TaloPoemPreset::PreviewLife);
    poem_->SetTextureFlag(true);
    // The poem reports life changes here, and the box shows LifeLength in whole seconds.
    poem_->LinkedLifeDisplay = [this](int32_t) { SpinEditLife->setValue(LifeLength() / 1000); };
    demoer_ = std::make_unique<TTaloPropertyDemoer>(dx8_);
    // The controls show the preview's own record until the caller gives one.
    SetPoemData(TTaloPoemData(poem_->Data));
    // The global FormPoemPar points at this dialog; the destructor clears it only while it still
    // points here.
    FormPoemPar = this;
}

TFormPoemPar::~TFormPoemPar() {
    if (FormPoemPar == this) FormPoemPar = nullptr;
}

// The member pointer picks the handler path: TrackBarLeftChange redraws the text, while
// TrackBarWidthSpaceChange only moves it.
QSlider* TFormPoemPar::MakeTrackBar(QWidget* page, const char* name, int left, int top, int minimum,
                                    int maximum, void (TFormPoemPar::*change)()) {
    auto* bar = Placed(new QSlider(Qt::Horizontal, page), name, left, top, 150, 24);
    bar->setRange(minimum, maximum);
    connect(bar, &QSlider::valueChanged, this, [this, change] { (this->*change)(); });
    return bar;
}

void TFormPoemPar::MakePageFont(QWidget* page) {
    BitBtnFont = MakeButton(page, "BitBtnFont", "字体", 8, 10, 118);
    RadioGroupFontType =
        Placed(new QGroupBox(Q("字体类型"), page), "RadioGroupFontType", 8, 48, 118, 118);
    // Button ids are the fill-mode values, so checkedId is the FontType to store and -1 means none
    // is checked.
    FontTypeButtons = new QButtonGroup(this);
    for (int i = 0; i < FontTypes; ++i) {
        auto* radio = Placed(new QRadioButton(Q(FontTypeNames[i]), RadioGroupFontType),
                             ("RadioFontType" + std::to_string(i)).c_str(), 10, 26 + i * 30);
        FontTypeButtons->addButton(radio, i);
    }
    connect(FontTypeButtons, &QButtonGroup::idClicked, this, [this] { TrackBarLeftChange(); });

    BitBtnColor = MakeButton(page, "BitBtnColor", "文字颜色1", 134, 10, 134);
    BitBtnFrontColor2 = MakeButton(page, "BitBtnFrontColor2", "中心颜色2", 134, 48, 134);
    // The picture panel covers the same place as the colour buttons; UpdateLabels shows one or the
    // other by fill mode.
    PanelFrontBmp = Placed(new QWidget(page), "PanelFrontBmp", 134, 10, 134, 156);
    ImageFrontBmp = Placed(new TTaloImage(PanelFrontBmp), "ImageFrontBmp", 0, 0, 134, 118);
    ImageFrontBmp->Stretch = true;
    BitBtnFrontBmp = MakeButton(PanelFrontBmp, "BitBtnFrontBmp", "更新图片", 0, 126, 134);
    connect(BitBtnFont, &QPushButton::clicked, this, [this] { BitBtnFontClick(); });
    for (QPushButton* button : {BitBtnColor, BitBtnFrontColor2, BitBtnFrontBmp})
        connect(button, &QPushButton::clicked, this, [this, button] { BitBtnColorClick(button); });
}

void TFormPoemPar::MakePageEdge(QWidget* page) {
    BitBtnEdgeColor = MakeButton(page, "BitBtnEdgeColor", "边缘颜色", 8, 10, 120);
    connect(BitBtnEdgeColor, &QPushButton::clicked, this, [this] { BitBtnEdgeColorClick(); });
    const struct {
        const char *Bar, *Label;
        QSlider** BarField;
        QLabel** LabelField;
    } rows[] = {{"TrackBarLeft", "LabelLeft", &TrackBarLeft, &LabelLeft},
                {"TrackBarRight", "LabelRight", &TrackBarRight, &LabelRight},
                {"TrackBarTop", "LabelTop", &TrackBarTop, &LabelTop},
                {"TrackBarBottom", "LabelBottom", &TrackBarBottom, &LabelBottom}};
    // The edge rows sit 40 pixels apart, starting below the edge colour button.
    int top = 52;
    for (const auto& row : rows) {
        *row.LabelField = Placed(new QLabel(page), row.Label, 8, top + 4, 70, 20);
        *row.BarField =
            MakeTrackBar(page, row.Bar, 84, top, 0, EdgeMax, &TFormPoemPar::TrackBarLeftChange);
        top += 40;
    }
}

void TFormPoemPar::MakePageLayout(QWidget* page) {
    ComboBoxState =
        MakeCombo(page, "ComboBoxState", LayoutNames, TaloAnimate::LayoutCount, 8, 10, 160);
    connect(ComboBoxState, &QComboBox::currentIndexChanged, this,
            [this] { TrackBarWidthSpaceChange(); });
    // The word and line rows keep no caption label (nullptr), since UpdateLabels never recaptions
    // them.
    const struct {
        const char *Bar, *Caption, *CaptionName, *Value;
        int Minimum, Maximum;
        QSlider** BarField;
        QLabel **CaptionField, **ValueField;
    } rows[] = {
        {"TrackBarWidthSpace", "左边距", "LabelWidth", "LabelWidthValue", -20, 352,
         &TrackBarWidthSpace, &LabelWidth, &LabelWidthValue},
        {"TrackBarHeightSpace", "上边距", "LabelHeight", "LabelHeightValue", -20, 288,
         &TrackBarHeightSpace, &LabelHeight, &LabelHeightValue},
        {"TrackBarWordSpace", "字间距", "LabelWordSpace", "LabelWordValue", -20, 100,
         &TrackBarWordSpace, nullptr, &LabelWordValue},
        {"TrackBarLineSpace", "行间距", "LabelLineSpace", "LabelLineValue", -20, 100,
         &TrackBarLineSpace, nullptr, &LabelLineValue},
    };
    int top = 50;
    for (const auto& row : rows) {
        auto* caption =
            Placed(new QLabel(Q(row.Caption), page), row.CaptionName, 8, top + 4, 64, 20);
        // Only the margin captions are kept, because UpdateLabels changes them by layout.
        if (row.CaptionField) *row.CaptionField = caption;
        *row.BarField = MakeTrackBar(page, row.Bar, 72, top, row.Minimum, row.Maximum,
                                     &TFormPoemPar::TrackBarWidthSpaceChange);
        *row.ValueField = Placed(new QLabel(page), row.Value, 228, top + 4, 44, 20);
        top += 40;
    }
}

void TFormPoemPar::MakePageFly(QWidget* page) {
    ComboBoxMoveMode =
        MakeCombo(page, "ComboBoxMoveMode", EffectNames, TaloAnimate::EffectCount, 8, 10, 160);
    LabelCome = Placed(new QLabel(Q("飞来方式："), page), "LabelCome", 8, 50, 90, 20);
    LabelGo = Placed(new QLabel(Q("飞去方式："), page), "LabelGo", 8, 84, 90, 20);
    ComboBoxCome =
        MakeCombo(page, "ComboBoxCome", ComeNames, int(std::size(ComeNames)), 100, 46, 130);
    ComboBoxGo = MakeCombo(page, "ComboBoxGo", GoNames, int(std::size(GoNames)), 100, 80, 130);
    // The 3D buttons sit exactly over the come and go lists; UpdateLabels shows the lists for the
    // fly effect and the buttons for PageEffect.
    BitBtn3DCome = MakeButton(page, "BitBtn3DCome", "飞来3D特技", 100, 46, 130);
    BitBtn3DGo = MakeButton(page, "BitBtn3DGo", "飞去3D特技", 100, 80, 130);
    Placed(new QLabel(Q("停留时间："), page), "LabelSleep", 8, 124, 90, 20);
    SpinEditSleep = Placed(new QSpinBox(page), "SpinEditSleep", 100, 120, 80, 26);
    SpinEditSleep->setRange(0, 10000);
    Placed(new QLabel(Q(TaloCaptions::Seconds), page), "LabelSleepUnit", 186, 124);
    Placed(new QLabel(Q("显示时间："), page), "LabelLife", 8, 158, 90, 20);
    SpinEditLife = Placed(new QSpinBox(page), "SpinEditLife", 100, 154, 80, 26);
    // The life box is display only. Its top value leaves room for INT_MAX milliseconds rounded up
    // to whole seconds.
    SpinEditLife->setRange(0, INT_MAX / 1000 + 1);
    SpinEditLife->setEnabled(false);
    Placed(new QLabel(Q(TaloCaptions::Seconds), page), "LabelLifeUnit", 186, 158);
    Placed(new QLabel(Q("飞行速度："), page), "LabelSpeed", 8, 196, 90, 20);
    // Speed changes only move the text, so they take the moving path.
    TrackBarSpeed = MakeTrackBar(page, "TrackBarSpeed", 100, 192, SpeedMin, SpeedMax,
                                 &TFormPoemPar::TrackBarWidthSpaceChange);
    TrackBarSpeed->setFixedWidth(130);
    LabelSpeedValue = Placed(new QLabel(page), "LabelSpeedValue", 236, 196, 40, 20);

    for (QComboBox* combo : {ComboBoxMoveMode, ComboBoxCome, ComboBoxGo})
        connect(combo, &QComboBox::currentIndexChanged, this,
                [this] { TrackBarWidthSpaceChange(); });
    connect(SpinEditSleep, &QSpinBox::valueChanged, this, [this] { TrackBarWidthSpaceChange(); });
    for (QPushButton* button : {BitBtn3DCome, BitBtn3DGo})
        connect(button, &QPushButton::clicked, this, [this, button] { BitBtn3DComeClick(button); });
}

// ---- The record and the controls ----

TTaloPoemData& TFormPoemPar::PreviewData() {
    // The preview's record, which every handler edits through GetPoemData.
    return poem_->Data;
}

void TFormPoemPar::SetPoemData(const TTaloPoemData& data) {
    // Every setter below fires a change signal, and each handler returns on Filling, so nothing is
    // read back half-filled.
    Filling = true;
    // A record without a style is shown with a default style.
    const TTaloTextType style = data.Style ? *data.Style : TTaloTextType();
    ComboBoxState->setCurrentIndex(data.State);
    ComboBoxMoveMode->setCurrentIndex(data.MoveMode);
    ComboBoxCome->setCurrentIndex(data.ComeMode);
    ComboBoxGo->setCurrentIndex(data.GoMode);
    // Sleep is stored in milliseconds and shown in whole seconds: 2500 shows as 2, and the
    // GetPoemData at the end stores 2000.
    SpinEditSleep->setValue(data.Sleep / 1000);
    // The speed bar is reversed: Speed equal to SpeedMin sits at the bar's right end, at SpeedMax.
    TrackBarSpeed->setValue(SpeedMax + SpeedMin - data.Speed);
    // The left and top bars are reversed: EdgeLeft 5 shows as 25 of 30.
    TrackBarLeft->setValue(EdgeMax - style.EdgeLeft);
    TrackBarTop->setValue(EdgeMax - style.EdgeTop);
    TrackBarRight->setValue(style.EdgeRight);
    TrackBarBottom->setValue(style.EdgeBottom);
    TrackBarWidthSpace->setValue(data.WidthSpace);
    TrackBarHeightSpace->setValue(data.HeightSpace);
    TrackBarWordSpace->setValue(data.WordSpace);
    TrackBarLineSpace->setValue(data.LineSpace);
    edgeColor_ = style.EdgeColor;
    ShowColour(BitBtnEdgeColor, edgeColor_);
    // A fill mode with a button checks it. Any other fill mode unchecks the current button, with
    // exclusivity briefly lifted, since an exclusive group will not uncheck its checked button.
    if (QAbstractButton* type = FontTypeButtons->button(style.FontType))
        type->setChecked(true);
    else if (FontTypeButtons->checkedButton()) {
        // A fill mode without a button: none is checked, and the record keeps its own.
        FontTypeButtons->setExclusive(false);
        FontTypeButtons->checkedButton()->setChecked(false);
        FontTypeButtons->setExclusive(true);
    }
    frontColor2_ = style.FrontColor2;
    ShowColour(BitBtnFrontColor2, frontColor2_);
    // font_ may be empty; ShownFont then falls back to the default style's font.
    font_ = style.Font;
    ShowRichEditFont();
    // The record keeps CRLF line ends and the editor uses LF; RichEditText converts them back.
    RichEditLines->setPlainText(QString::fromStdString(data.PoemText).replace("\r\n", "\n"));
    ShowFrontPicture(style.FrontBmpFile);

    // The record is copied into the preview poem before the controls are read back into it.
    poem_->AssignData(&data);
    Filling = false;
    Changed = true;
    // Another record is another text and style: the atlas is drawn again.
    TextChanged = true;
    UpdateLabels();
    // lastText_ is set before GetPoemData, so the SetText call that TextChanged triggers gets the
    // new text.
    lastText_ = data.PoemText;
    // Reading the controls back into the preview makes its record match what is shown, for example
    // with Sleep cut to whole seconds.
    GetPoemData(poem_->Data);
}

void TFormPoemPar::GetPoemData(TTaloPoemData& data) {
    // Nothing is read while SetPoemData fills the controls.
    if (Filling) return;
    UpdateLabels();
    // A record without a style gets a default one, which is then filled.
    TTaloTextType& style = data.Style ? *data.Style : data.Style.emplace();
    ReadIndex(ComboBoxState, data.State);
    ReadIndex(ComboBoxMoveMode, data.MoveMode);
    ReadIndex(ComboBoxCome, data.ComeMode);
    ReadIndex(ComboBoxGo, data.GoMode);
    data.Sleep = SpinEditSleep->value() * 1000;
    // This is the same reversal as in SetPoemData, using the bar's own range, which was set to
    // SpeedMin to SpeedMax.
    data.Speed = TrackBarSpeed->maximum() + TrackBarSpeed->minimum() - TrackBarSpeed->value();
    style.EdgeLeft = int16_t(TrackBarLeft->maximum() - TrackBarLeft->value());
    style.EdgeTop = int16_t(TrackBarTop->maximum() - TrackBarTop->value());
    style.EdgeRight = int16_t(TrackBarRight->value());
    style.EdgeBottom = int16_t(TrackBarBottom->value());
    data.WidthSpace = int16_t(TrackBarWidthSpace->value());
    data.HeightSpace = int16_t(TrackBarHeightSpace->value());
    data.WordSpace = int16_t(TrackBarWordSpace->value());
    data.LineSpace = int16_t(TrackBarLineSpace->value());
    style.EdgeColor = edgeColor_;
    if (FontTypeButtons->checkedId() >= 0) style.FontType = int16_t(FontTypeButtons->checkedId());
    style.FrontColor2 = frontColor2_;
    style.Font = font_;
    data.PoemText = RichEditText();
    Changed = true;

    TTaloPoemData& preview = poem_->Data;
    // The edge widths go to the preview poem on every read, not only when the text changed.
    poem_->SetEdgeWidths(style.EdgeLeft, style.EdgeRight, style.EdgeTop, style.EdgeBottom);
    // Transition presets picked with the 3D buttons live in the preview record; another record
    // takes them only when the preview has one.
    if (preview.ComeExchange) data.ComeExchange = preview.ComeExchange;
    if (preview.GoExchange) data.GoExchange = preview.GoExchange;
    // The text is passed, and the atlas drawn again, only when the text or its look changed;
    // otherwise an empty text is passed with false.
    if (TextChanged)
        poem_->SetText(lastText_, true);
    else
        poem_->SetText({}, false);
    TextChanged = false;
    // When the preview record itself was read, it already holds its pairs and picture.
    if (&data == &preview) return;
    // Another record takes the preview's pairs, and its picture file only when that file exists
    // under some letter case.
    data.Pairs = preview.Pairs;
    if (preview.Style && talo::FileExistsAnyCase(preview.Style->FrontBmpFile))
        style.FrontBmpFile = preview.Style->FrontBmpFile;
}

std::string TFormPoemPar::RichEditText() const {
    // The LF line ends of the editor become CRLF for the record.
    return RichEditLines->toPlainText().replace("\n", "\r\n").toStdString();
}

ZonFiles::TFontRecord TFormPoemPar::ShownFont() const {
    // Without a font of its own, the default style's font is shown.
    if (font_) return *font_;
    return *TTaloTextType().Font;
}

void TFormPoemPar::ShowRichEditFont() {
    const ZonFiles::TFontRecord font = ShownFont();
    talo::TFontSpec spec =
        talo::TFontSpec::FromPoints(QString::fromStdString(font.Name), font.Size);
    spec.Bold = font.Bold, spec.Italic = font.Italic;
    spec.Underline = font.Underline, spec.StrikeOut = font.StrikeOut;
    RichEditLines->setFont(talo::TTextFont(spec).Font());
    QPalette colours = RichEditLines->palette();
    colours.setColor(QPalette::Text, talo::ToQColor(font.Color));
    // The background is the text colour's complement, so text in any colour stays visible in the
    // editor.
    colours.setColor(QPalette::Base, talo::ToQColor(InverseColour(font.Color)));
    RichEditLines->setPalette(colours);
    // Both the font button and colour button 1 show the font's colour.
    ShowColour(BitBtnFont, font.Color);
    ShowColour(BitBtnColor, font.Color);
}

void TFormPoemPar::ShowColour(QPushButton* button, TColor colour) {
    // A swatch beside the caption: text in a light colour would not read on the button.
    QPixmap swatch(16, 16);
    swatch.fill(talo::ToQColor(colour));
    button->setIcon(QIcon(swatch));
    // The colour is also kept on the button as the "colour" property.
    button->setProperty("colour", uint(colour));
}

void TFormPoemPar::ShowFrontPicture(const std::string& file) {
    talo::TBitmap picture;
    ZonGraphic::TPictureSize size;
    const std::string found = talo::FindExistingFile(file);
    // A missing file, a failed load or an empty bitmap shows an empty picture instead of a stale
    // one.
    if (!found.empty() && ZonGraphic::LoadPictureFile(picture, found, size) && !picture.Empty())
        ImageFrontBmp->SetPicture(picture.ToImage());
    else
        ImageFrontBmp->SetPicture(QImage());
}

void TFormPoemPar::UpdateLabels() {
    LabelSpeedValue->setText(QString::number(TrackBarSpeed->value()));
    LabelWidthValue->setText(QString::number(TrackBarWidthSpace->value()));
    LabelHeightValue->setText(QString::number(TrackBarHeightSpace->value()));
    LabelWordValue->setText(QString::number(TrackBarWordSpace->value()));
    LabelLineValue->setText(QString::number(TrackBarLineSpace->value()));
    // Which sides the margins measure from, by layout.
    const char *across = "左边距", *down = "上边距";
    // For example, index 6 gives the left and bottom captions, and index 1 gives a blank across
    // caption while its row stays shown.
    switch (ComboBoxState->currentIndex()) {
    case 1:
        across = "";
        break;
    case 2:
    case 4:
    case 8:
        across = "右边距";
        break;
    case 6:
        down = "下边距";
        break;
    default:
        break;
    }
    LabelWidth->setText(Q(across));
    LabelHeight->setText(Q(down));

    const int effect = ComboBoxMoveMode->currentIndex();
    // Only the fly effect shows the come and go lists, only PageEffect shows the 3D buttons, and
    // the captions show for either.
    const bool fly = effect == FlyEffect, page = effect == TaloAnimate::PageEffect;
    for (QWidget* control :
         {static_cast<QWidget*>(ComboBoxCome), static_cast<QWidget*>(ComboBoxGo)})
        control->setVisible(fly);
    BitBtn3DCome->setVisible(page);
    BitBtn3DGo->setVisible(page);
    LabelCome->setVisible(fly || page);
    LabelGo->setVisible(fly || page);

    // With no fill mode checked (-1), all three controls are hidden.
    const int fill = FontTypeButtons->checkedId();
    BitBtnColor->setVisible(fill == TaloAnimate::ftSingleColor || fill == TaloAnimate::ftTwoColor);
    BitBtnFrontColor2->setVisible(fill == TaloAnimate::ftTwoColor);
    PanelFrontBmp->setVisible(fill == TaloAnimate::ftPicture);

    // The widths the outline takes from the bars.
    const struct {
        QLabel* Label;
        const char* Caption;
        int Width;
    } edges[] = {{LabelLeft, "左：", EdgeMax - TrackBarLeft->value()},
                 {LabelRight, "右：", TrackBarRight->value()},
                 {LabelTop, "上：", EdgeMax - TrackBarTop->value()},
                 {LabelBottom, "下：", TrackBarBottom->value()}};
    for (const auto& edge : edges)
        edge.Label->setText(Q(edge.Caption) + QString::number(edge.Width));
}

int TFormPoemPar::LifeLength() const {
    // Life is rounded up to whole seconds, negative values count as 0, and the result stops at
    // INT_MAX / 1000 * 1000. For example, 2500 gives 3000, which shows as 3.
    const int64_t life = std::max<int32_t>(poem_->Data.Life, 0);
    return int(std::min<int64_t>((life + 999) / 1000 * 1000, INT_MAX / 1000 * 1000));
}

// ---- Preview ----

void TFormPoemPar::SetDemo(bool on) {
    DemoRunning = on;
    // The demo runs the poem without the still-texture mode; stopping the demo turns that mode
    // back on.
    poem_->SetTextureFlag(!on);
    BitBtnDemo->setText(Q(on ? TaloPoemParText::StopDemo : TaloPoemParText::Demo));
    // DemoStart is reset on both start and stop, so each demo's time runs from its click.
    DemoStart = talo::GetTickCount();
    RichEditLines->setEnabled(!on);
    BitBtnOpenTxt->setEnabled(!on);
    Notebook->setEnabled(!on);
    BitBtnSave->setEnabled(on);
    // After the motion the text stands at its home again.
    if (!on) Changed = true;
}

void TFormPoemPar::RenderFrame(uint32_t time) {
    if (!demoer_) return;
    // The preset module draws the frame with the demoer; no demoer means no drawing.
    TaloPoemPreset::RenderFrame(*demoer_, *poem_, time);
}

bool TFormPoemPar::RenderPreview() {
    // A frame is drawn while the demo runs, or once after a change; without a device or poem
    // nothing is drawn.
    if (!(DemoRunning || Changed) || !dx8_ || !poem_) return false;
    // A still preview shows the poem at half its duration.
    const uint32_t time = DemoRunning ? talo::GetTickCount() - DemoStart : poem_->Duration / 2;
    RenderFrame(time);
    Changed = false;
    // For example, with Life 5000 the frame at 5001 ms is drawn and the demo stops; Changed then
    // draws the still frame on the next call.
    if (DemoRunning && int64_t(time) > poem_->Data.Life) SetDemo(false);
    return true;
}

bool TFormPoemPar::SavePreset(const std::string& path, uint32_t firstTime) {
    // A preset needs the demoer, the animation parameters and the device.
    if (!demoer_ || !par_ || !dx8_) return false;
    return TaloPoemPreset::SavePoemPreset(*demoer_, *poem_, *par_, path, firstTime);
}

// ---- Event handlers ----

void TFormPoemPar::BitBtnFontClick() {
    // The chooser starts from the shown font, the default one when the record has none.
    ZonFiles::TFontRecord font = ShownFont();
    if (!ChooseFont || !ChooseFont(font)) return;
    // font_ now holds a font even if the record had none.
    font_ = font;
    ShowRichEditFont();
    TextChanged = true;
    GetPoemData(poem_->Data);
}

void TFormPoemPar::BitBtnColorClick(QPushButton* sender) {
    TextChanged = true;
    if (sender == BitBtnColor) {
        ZonFiles::TFontRecord font = ShownFont();
        // The colour is chosen on a copy of the shown font, so font_ gains the default font when
        // it had none.
        if (!ChooseColor || !ChooseColor(font.Color)) return;
        font_ = font;
        ShowRichEditFont();
        GetPoemData(poem_->Data);
    } else if (sender == BitBtnFrontColor2) {
        if (!ChooseColor || !ChooseColor(frontColor2_)) return;
        ShowColour(BitBtnFrontColor2, frontColor2_);
        GetPoemData(poem_->Data);
    } else if (sender == BitBtnFrontBmp) {
        // The picture file is kept on the preview's style, which is created when missing, because
        // GetPoemData does not read it from any control.
        TTaloTextType& style = poem_->Data.Style ? *poem_->Data.Style : poem_->Data.Style.emplace();
        TFileDialogSpec dialog;
        dialog.Filter = TaloDialogForm::TextPictureFilter;
        dialog.FileName = style.FrontBmpFile;
        dialog.PathMustExist = true;
        if (!talo::ExecuteFileDialog(dialog)) return;
        // A name the project file cannot hold is told and not taken, as on a drop.
        if (KeepStorableFiles(dialog.FileName).empty()) return;
        if (!TaloDialogForm::CanReadPicture(dialog.FileName))
            return TaloDialogForm::ReportUnreadablePicture(dialog.FileName);
        // The file is shown, then stored, and GetPoemData passes the new look to the poem.
        ShowFrontPicture(dialog.FileName);
        style.FrontBmpFile = dialog.FileName;
        GetPoemData(poem_->Data);
    }
}

void TFormPoemPar::BitBtnEdgeColorClick() {
    TColor colour = edgeColor_;
    if (!ChooseColor || !ChooseColor(colour)) return;
    edgeColor_ = colour;
    // The outline colour goes to the poem directly as well as through GetPoemData's style.
    poem_->SetOutlineColour(colour);
    ShowColour(BitBtnEdgeColor, colour);
    TextChanged = true;
    GetPoemData(poem_->Data);
}

void TFormPoemPar::TrackBarLeftChange() {
    if (Filling) return;
    // Edge and fill changes redraw the text.
    TextChanged = true;
    GetPoemData(poem_->Data);
}

void TFormPoemPar::TrackBarWidthSpaceChange() {
    if (Filling) return;
    // The page of the 3D effect is a picture of the laid-out text: it is drawn again, and so
    // is the atlas when the effect leaves the page.
    if (ComboBoxMoveMode->currentIndex() == TaloAnimate::PageEffect ||
        PreviewData().MoveMode == TaloAnimate::PageEffect)
        TextChanged = true;
    // Other flight and layout changes only move the text.
    GetPoemData(poem_->Data);
}

void TFormPoemPar::RichEditLinesChange() {
    if (Filling) return;
    const std::string text = RichEditText();
    // Setting the same text again, as on a reload, does not redraw anything.
    if (text == lastText_) return;
    lastText_ = text;
    TextChanged = true;
    GetPoemData(poem_->Data);
}

void TFormPoemPar::BitBtn3DComeClick(QPushButton* sender) {
    std::string file;
    // Both 3D buttons open the picker at the come button's top-left corner, in screen coordinates.
    if (!PickExchange || !PickExchange(BitBtn3DCome->mapToGlobal(QPoint(0, 0)), file)) return;
    const std::string found = talo::FindExistingFile(file);
    if (found.empty()) return;
    TaloPublic::TTaloExchangeParameter parameter;
    // A preset that cannot be read is logged and nothing changes.
    if (!parameter.LoadFromFile(found)) {
        talo::LogLine("transition preset not readable: " + found);
        return;
    }
    (sender == BitBtn3DGo ? poem_->Data.GoExchange : poem_->Data.ComeExchange) = parameter;
    // A transition alone does not change the text, so no text is passed.
    TextChanged = false;
    GetPoemData(poem_->Data);
}

void TFormPoemPar::BitBtnOpenTxtClick() {
    TFileDialogSpec dialog;
    dialog.Title = TaloPoemParText::OpenTextTitle;
    dialog.Filter = TaloPoemParText::TextFilter;
    dialog.DefaultExt = "Txt";
    dialog.PathMustExist = true;
    if (!talo::ExecuteFileDialog(dialog)) return;
    const std::string found = talo::FindExistingFile(dialog.FileName);
    if (found.empty()) return;
    // setPlainText fires textChanged, so RichEditLinesChange takes the new text into the preview.
    RichEditLines->setPlainText(QString::fromStdString(ReadTextFile(found)).replace("\r\n", "\n"));
}

void TFormPoemPar::BitBtnDemoClick() {
    // The same button starts and stops the demo.
    SetDemo(!DemoRunning);
}

void TFormPoemPar::BitBtnOKClick() {
    Ok = true;
    accept();
}

void TFormPoemPar::BitBtnCancelClick() {
    Ok = false;
    reject();
}

void TFormPoemPar::BitBtnSaveClick() {
    // The demo time is taken before the save dialog opens, so time spent in the dialog is not
    // counted.
    const uint32_t firstTime = talo::GetTickCount() - DemoStart;
    TFileDialogSpec dialog;
    dialog.Save = true;
    dialog.DefaultExt = "ani";
    if (!talo::ExecuteFileDialog(dialog)) return;
    // A failed save is only logged, with the chosen path.
    if (!SavePreset(dialog.FileName, firstTime))
        talo::LogLine("cannot write the subtitle preset " + dialog.FileName);
}
