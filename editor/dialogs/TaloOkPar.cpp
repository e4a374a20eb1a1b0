/*
 * Builds and runs the karaoke subtitle dialog: a tab bar picks one of the six styles in OkType,
 * three notebook pages show that style's font, edges and layout, and a karaoke texture previews
 * sample lines with the whole set. SetOkType points Style at the selected tab's slot and fills the
 * controls while Filling is set, so the change signals those controls fire do nothing meanwhile.
 * The edit handlers set Redraw and end in ReadControls, which writes every control back into
 * Style, carries a lyric line's font and edges to its sung style, hands the set to the texture and
 * sets Changed. RenderFrame then draws one preview frame and clears Changed, so nothing is drawn
 * again until the next edit.
 */
#include "TaloOkPar.h"

#include "Clock.h"
#include "FileDialogs.h"
#include "Paths.h"
#include "Prompt.h"
#include "SystemColors.h"
#include "TaloAnimateOkText.h"
#include "TaloBaseInterface.h"
#include "TaloDialogForm.h"
#include "TaloPropertyDemoer.h"
#include "TaloPublic.h"
#include "TextCodec.h"
#include "TextLayer.h"
#include "ZonGraphic.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <cmath>

using TaloAnimate::TTaloOkType;
using TaloAnimate::TTaloTextType;
using TaloDialogForm::Placed;
using ZonFiles::TColor;

namespace {

// The dialog's client size and the notebook's size; the edge and layout panels take the notebook
// size less 6 by 30.
constexpr int ClientWidth = 400, ClientHeight = 276;
constexpr int PageWidth = 384, PageHeight = 196;

// One tab per karaoke style, in style order: the tab index is the index into OkType.Styles that
// TabIndex returns and ReadControls uses.
constexpr const char* TabNames[TaloAnimate::OkStyleCount] = {"歌名",  "提示",  "歌词1",
                                                             "歌词2", "唱后1", "唱后2"};
// The first five layouts of the text styles: karaoke lines are not centred in the frame.
constexpr const char* LayoutNames[] = {"横行左对齐", "横行中对齐", "横行右对齐", "竖行从左向右",
                                       "竖行从右向左"};

// The captions in this file are UTF-8 literals and are turned into QString here.
QString Q(const char* text) {
    return QString::fromUtf8(text);
}

// The margin captions of a layout: the horizontal one ("" when the layout has none) and the
// vertical one.
std::pair<const char*, const char*> MarginCaptions(int state) {
    // The state is the layout index of the style. For example, State 1 yields an empty horizontal
    // caption, and UpdateLabels then hides the whole horizontal margin row; States 3, 5 and 7 fall
    // through to the default pair.
    switch (state) {
    case 0:
    case 6:
        return {"左边距", "下边距"};
    case 1:
        return {"", "下边距"};
    case 2:
        return {"右边距", "下边距"};
    case 4:
    case 8:
        return {"右边距", "上边距"};
    default:
        return {"左边距", "上边距"}; // 3, 5, 7
    }
}

// Every slider on the edge and layout pages is 180 by 24 at the given place, with the given range.
QSlider* MakeBar(QWidget* parent, const char* name, int left, int top, int minimum, int maximum) {
    auto* bar = Placed(new QSlider(Qt::Horizontal, parent), name, left, top, 180, 24);
    bar->setRange(minimum, maximum);
    return bar;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, int left, int top,
                        int width) {
    return Placed(new QPushButton(Q(caption), parent), name, left, top, width, 25);
}

} // namespace

std::unique_ptr<TaloAnimate::TTaloTextOKTexture>
MakeSampleOkTexture(TkvDx8* dx8, int frameWidth, int frameHeight, const TTaloOkType& styles) {
    using namespace TaloAnimate;
    auto texture = std::make_unique<TTaloTextOKTexture>(dx8, frameWidth, frameHeight, &styles);
    texture->SetLine(olTitle, talo::Utf8ToGbkOnly(TaloOkParText::SampleTitle), true, 0, 0);
    texture->SetLine(olUpper, talo::Utf8ToGbkOnly(TaloOkParText::SampleUpper), true, -1, 0.5f);
    texture->SetLine(olLower, talo::Utf8ToGbkOnly(TaloOkParText::SampleLower), true, 2, 0.5f);
    return texture;
}

// ---- TRadioGroup ----

TRadioGroup::TRadioGroup(const QString& caption, const std::vector<const char*>& items,
                         QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this)) {
    // The buttons are stacked 24 pixels apart, starting at y 22 below the group's caption.
    int top = 22;
    for (const char* item : items) {
        auto* button = new QRadioButton(Q(item), this);
        button->move(10, top);
        button->adjustSize();
        // Each button's id is the count of buttons already added, so three items get ids 0, 1 and
        // 2, the same index that ItemIndex and SetItemIndex use.
        buttons_->addButton(button, int(buttons_->buttons().size()));
        top += 24;
    }
    // A click on any button calls OnClick, if one is set; no index is passed, so the handler reads
    // ItemIndex itself.
    connect(buttons_, &QButtonGroup::idClicked, this, [this] {
        if (OnClick) OnClick();
    });
}

// QButtonGroup::checkedId returns -1 when no button is checked.
int TRadioGroup::ItemIndex() const {
    return buttons_->checkedId();
}

void TRadioGroup::SetItemIndex(int index) {
    // An index that has a button checks it, and the group's exclusivity unchecks the previous one.
    if (QAbstractButton* button = buttons_->button(index)) {
        button->setChecked(true);
        return;
    }
    // No button checked: the group must allow it for a moment.
    buttons_->setExclusive(false);
    for (QAbstractButton* button : buttons_->buttons())
        button->setChecked(false);
    buttons_->setExclusive(true);
}

// ---- The form ----

TFormOkPar::TFormOkPar(QWidget* parent, TkvDx8* dx8)
    : QDialog(parent), dx8_(dx8), demoer_(std::make_unique<TTaloPropertyDemoer>(dx8)) {
    setObjectName("FormOkPar");
    // Sets the caption and the fixed client size; every control below is placed in absolute
    // coordinates within it.
    TaloDialogForm::SetUpToolDialog(*this, TaloOkParText::Caption, ClientWidth, ClientHeight);

    // The tab bar above the notebook selects which style is edited, not which page is shown; the
    // notebook switches pages with its own tabs.
    TabSet1 = Placed(new QTabBar(this), "TabSet1", 8, 8, PageWidth, 26);
    for (const char* name : TabNames)
        TabSet1->addTab(Q(name));
    TabSet1->setExpanding(false);
    // The selected tab is painted in the public form colour, by its colour name.
    TabSet1->setStyleSheet(QString("QTabBar::tab:selected { background: %1; }")
                               .arg(talo::ToQColor(TaloPublic::FormColor).name()));
    Notebook = Placed(new QTabWidget(this), "Notebook", 8, 38, PageWidth, PageHeight);
    MakeFontPage();
    MakeEdgePage();
    MakeLayoutPage();

    // Saving as default writes the whole style set, not only the shown style.
    BitBtnDefaultSet = MakeButton(this, "BitBtnDefaultSet", "保存为默认卡拉Ok字幕", 8, 242, 170);
    TaloDialogForm::MakeOkCancel(
        this, {"BitBtnCancel", 258, "BitBtnOK", 328, 242, 64, 25}, BitBtnCancel, BitBtnOK,
        [this] { BitBtnCancelClick(); }, [this] { BitBtnOKClick(); });
    connect(BitBtnDefaultSet, &QPushButton::clicked, this, [this] { BitBtnDefaultSetClick(); });
    // A tab change goes through TabSet1MouseUp, which reshows the newly selected style.
    connect(TabSet1, &QTabBar::currentChanged, this, [this] { TabSet1MouseUp(); });

    // The handlers reach the colour and font dialogs only through these two members.
    ChooseColor = [this](TColor& color) { return TaloDialogForm::ChooseColor(this, color); };
    ChooseFont = [this](ZonFiles::TFontRecord& font) {
        return TaloDialogForm::ChooseFont(this, font);
    };

    // OkType already holds the default set, so passing it skips the copy and only shows the
    // selected tab's style; Changed lets the first preview frame draw.
    SetOkType(&OkType);
    Changed = true;
    // The global FormOkPar points at this dialog; the destructor clears it only while it still
    // points here, so a pointer to a newer dialog is left alone.
    FormOkPar = this;
}

TFormOkPar::~TFormOkPar() {
    if (FormOkPar == this) FormOkPar = nullptr;
}

// Replacing the texture destroys the previous one. Changed makes the next RenderPreview draw with
// the new texture.
void TFormOkPar::SetOkTexture(std::unique_ptr<TaloAnimate::TTaloTextOKTexture> texture) {
    texture_ = std::move(texture);
    Changed = true;
}

void TFormOkPar::MakeFontPage() {
    auto* page = new QWidget;
    page->setObjectName("PageFont");
    Notebook->addTab(page, Q("字体"));
    // The three font-page buttons start 8 pixels in and sit 32 pixels apart.
    BitBtnFont = MakeButton(page, "BitBtnFont", "字体", 8, 8, 100);
    BitBtnColor = MakeButton(page, "BitBtnColor", "文字颜色1", 8, 40, 100);
    BitBtnFrontColor2 = MakeButton(page, "BitBtnFrontColor2", "中心颜色2", 8, 72, 100);
    RadioGroupFontType =
        Placed(new TRadioGroup(Q("字体类型"), {"单色平面", "双色立体", "图片镂空"}, page),
               "RadioGroupFontType", 120, 4, 180, 100);
    // The picture panel holds the fill picture and its button; UpdateLabels shows it only for the
    // picture font type.
    PanelFrontBmp = Placed(new QWidget(page), "PanelFrontBmp", 8, 108, 292, 60);
    ImageFrontBmp = Placed(new QLabel(PanelFrontBmp), "ImageFrontBmp", 0, 0, 80, 56);
    ImageFrontBmp->setScaledContents(true);
    ImageFrontBmp->setFrameShape(QFrame::Box);
    BitBtnFrontBmp = MakeButton(PanelFrontBmp, "BitBtnFrontBmp", "更新图片", 92, 16, 100);

    connect(BitBtnFont, &QPushButton::clicked, this, [this] { BitBtnFontClick(); });
    // The three buttons share BitBtnColorClick, which tells them apart by the sender passed in.
    for (QPushButton* button : {BitBtnColor, BitBtnFrontColor2, BitBtnFrontBmp})
        connect(button, &QPushButton::clicked, this, [this, button] { BitBtnColorClick(button); });
    // A font-type change takes the glyph-redrawing path, the same path an edge change takes.
    RadioGroupFontType->OnClick = [this] { TrackBarLeftChange(); };
}

void TFormOkPar::MakeEdgePage() {
    auto* page = new QWidget;
    page->setObjectName("PageEdge");
    Notebook->addTab(page, Q("边缘"));
    PanelEdge = Placed(new QWidget(page), "PanelEdge", 0, 0, PageWidth - 6, PageHeight - 30);
    // The rows hold references to the form's members, so assigning row.bar and row.label stores
    // the new widgets straight into TrackBarLeft, LabelLeft and the others.
    struct {
        QSlider*& bar;
        QLabel*& label;
        const char *barName, *labelName, *caption;
    } rows[] = {
        {TrackBarLeft, LabelLeft, "TrackBarLeft", "LabelLeft", "左："},
        {TrackBarRight, LabelRight, "TrackBarRight", "LabelRight", "右："},
        {TrackBarTop, LabelTop, "TrackBarTop", "LabelTop", "上："},
        {TrackBarBottom, LabelBottom, "TrackBarBottom", "LabelBottom", "下："},
    };
    int top = 8;
    for (auto& row : rows) {
        row.label =
            Placed(new QLabel(Q(row.caption), PanelEdge), row.labelName, 8, top + 4, 52, 18);
        // Edge bars run from 0 to EdgeMax; the left and top bars are stored reversed, as ShowStyle
        // and ReadControls show.
        row.bar = MakeBar(PanelEdge, row.barName, 64, top, 0, EdgeMax);
        // Any edge bar change sets Redraw, because edge widths change the glyph pixels.
        connect(row.bar, &QSlider::valueChanged, this, [this] { TrackBarLeftChange(); });
        top += 28;
    }
    BitBtnEdgeColor = MakeButton(PanelEdge, "BitBtnEdgeColor", "边缘颜色", 8, top + 4, 100);
    connect(BitBtnEdgeColor, &QPushButton::clicked, this, [this] { BitBtnEdgeColorClick(); });
}

void TFormOkPar::MakeLayoutPage() {
    auto* page = new QWidget;
    page->setObjectName("PageSetType");
    Notebook->addTab(page, Q("排版"));
    PanelSetType = Placed(new QWidget(page), "PanelSetType", 0, 0, PageWidth - 6, PageHeight - 30);
    ComboBoxState = Placed(new QComboBox(PanelSetType), "ComboBoxState", 8, 8, 160, 24);
    for (const char* name : LayoutNames)
        ComboBoxState->addItem(Q(name));
    // As on the edge page, the rows bind to the form's members by reference, so the created
    // widgets land in those members.
    struct {
        QSlider*& bar;
        QLabel *&caption, *&value;
        const char *barName, *captionName, *valueName, *text;
        int maximum;
    } rows[] = {
        {TrackBarWidthSpace, LabelWidth, LabelWidthSpace, "TrackBarWidthSpace", "LabelWidth",
         "LabelWidthSpace", "左边距", MarginMax},
        {TrackBarHeightSpace, LabelHeight, LabelHeightSpace, "TrackBarHeightSpace", "LabelHeight",
         "LabelHeightSpace", "下边距", MarginMax},
        {TrackBarWordSpace, LabelWordSpaceCaption, LabelWordSpace, "TrackBarWordSpace",
         "LabelWordSpaceCaption", "LabelWordSpace", "字间距", WordSpaceMax},
        {TrackBarLineSpace, LabelLineSpaceCaption, LabelLineSpace, "TrackBarLineSpace",
         "LabelLineSpaceCaption", "LabelLineSpace", "行间距", WordSpaceMax},
    };
    int top = 40;
    for (auto& row : rows) {
        row.caption =
            Placed(new QLabel(Q(row.text), PanelSetType), row.captionName, 8, top + 4, 56, 18);
        // Every layout bar starts at SpaceMin; the two margins reach MarginMax and the word and
        // line spacing reach WordSpaceMax.
        row.bar = MakeBar(PanelSetType, row.barName, 64, top, SpaceMin, row.maximum);
        row.value = Placed(new QLabel(PanelSetType), row.valueName, 250, top + 4, 50, 18);
        // Layout bars go through TrackBarWidthSpaceChange, which clears Redraw: spacing and
        // margins only move the lines.
        connect(row.bar, &QSlider::valueChanged, this, [this] { TrackBarWidthSpaceChange(); });
        top += 28;
    }
    // Karaoke lines are single lines: their line spacing is not offered.
    for (QWidget* control :
         {static_cast<QWidget*>(TrackBarLineSpace), static_cast<QWidget*>(LabelLineSpaceCaption),
          static_cast<QWidget*>(LabelLineSpace)})
        control->hide();
    // A layout change from the list takes the same moving-only path as the spacing bars.
    connect(ComboBoxState, &QComboBox::currentIndexChanged, this,
            [this] { TrackBarWidthSpaceChange(); });
}

// ---- Styles and controls ----

void TFormOkPar::SetButtonColor(QPushButton* button, TColor color) {
    // The exact TColor is kept as a property so that ButtonColor reads back the value that was
    // set. A button that was never set reads 0, because toUInt of an invalid QVariant is 0.
    button->setProperty("TColor", QVariant::fromValue(uint32_t(color)));
    const QColor shown = talo::ToQColor(color);
    QPalette colours = button->palette();
    colours.setColor(QPalette::ButtonText, shown);
    // A light colour is shown on a dark face, so that the caption stays readable.
    const QColor face = button->parentWidget() ? button->parentWidget()->palette().button().color()
                                               : colours.button().color();
    // For example, white has lightness 255, which is over 200, so it gets a dark grey face (80,
    // 80, 80); a colour of lightness 200 or less keeps the parent's button face.
    colours.setColor(QPalette::Button, shown.lightness() > 200 ? QColor(80, 80, 80) : face);
    button->setPalette(colours);
}

TColor TFormOkPar::ButtonColor(const QPushButton* button) {
    return TColor(button->property("TColor").toUInt());
}

int TFormOkPar::TabIndex() const {
    // With no tab current, currentIndex is -1 and the clamp gives 0, so OkType.Styles is never
    // indexed outside 0 to OkStyleCount - 1.
    return std::clamp(TabSet1->currentIndex(), 0, TaloAnimate::OkStyleCount - 1);
}

void TFormOkPar::SetOkType(const TTaloOkType* styles) {
    if (!styles) return;
    // Passing OkType itself skips Assign; TabSet1MouseUp relies on this to reselect the tab
    // without copying.
    if (styles != &OkType) OkType.Assign(*styles);
    auto& style = OkType.Styles[size_t(TabIndex())];
    // Style is null for an empty slot. ShowStyle and ReadControls then do nothing, and
    // UpdateLabels only refreshes the number labels.
    Style = style ? &*style : nullptr;
    // setValue and setCurrentIndex fire change signals, and the handlers return while Filling is
    // set, so partly filled controls are never read back into Style.
    Filling = true;
    ShowStyle();
    Filling = false;
    // The captions, visibility and value labels follow the values just shown.
    UpdateLabels();
    Changed = true;
}

void TFormOkPar::ShowStyle() {
    if (!Style) return;
    const TTaloTextType& s = *Style;
    // A layout the list does not offer shows none and is kept.
    ComboBoxState->setCurrentIndex(s.State < ComboBoxState->count() ? int(s.State) : -1);
    TrackBarWidthSpace->setValue(s.WidthSpace);
    TrackBarHeightSpace->setValue(s.HeightSpace);
    TrackBarWordSpace->setValue(s.WordSpace);
    TrackBarLineSpace->setValue(s.LineSpace);
    // The left and top bars are reversed. EdgeLeft 5 shows as 25 of 30, and ReadControls computes
    // 30 - 25 = 5 back.
    TrackBarLeft->setValue(EdgeMax - s.EdgeLeft);
    TrackBarRight->setValue(s.EdgeRight);
    TrackBarTop->setValue(EdgeMax - s.EdgeTop);
    TrackBarBottom->setValue(s.EdgeBottom);
    RadioGroupFontType->SetItemIndex(s.FontType);
    SetButtonColor(BitBtnEdgeColor, s.EdgeColor);
    // A style without a font shows colour 0 on the colour button.
    SetButtonColor(BitBtnColor, s.Font ? s.Font->Color : 0);
    SetButtonColor(BitBtnFrontColor2, s.FrontColor2);
    ShowFrontBmp();
}

void TFormOkPar::ShowFrontBmp() {
    // The name is looked up with FindExistingFile; no style or an empty result loads nothing.
    const std::string file = Style ? talo::FindExistingFile(Style->FrontBmpFile) : std::string();
    // Read as the karaoke text reads it, at the size of the box it is shown in.
    talo::TBitmap picture(ImageFrontBmp->width(), ImageFrontBmp->height());
    ZonGraphic::TPictureSize size;
    // An empty name, a failed load or an empty bitmap clears the box, so a stale picture is never
    // shown.
    if (file.empty() || !ZonGraphic::LoadPictureFile(picture, file, size) || picture.Empty())
        ImageFrontBmp->clear();
    else
        ImageFrontBmp->setPixmap(QPixmap::fromImage(picture.ToImage()));
}

void TFormOkPar::ReadControls() {
    // Nothing is read while the controls are being filled or when the tab has no style.
    if (Filling || !Style) return;
    TTaloTextType& s = *Style;
    // An index of -1, meaning a layout not in the list, keeps the stored State.
    if (ComboBoxState->currentIndex() >= 0) s.State = uint16_t(ComboBoxState->currentIndex());
    s.WidthSpace = int16_t(TrackBarWidthSpace->value());
    s.HeightSpace = int16_t(TrackBarHeightSpace->value());
    s.WordSpace = int16_t(TrackBarWordSpace->value());
    s.LineSpace = int16_t(TrackBarLineSpace->value());
    s.EdgeLeft = int16_t(EdgeMax - TrackBarLeft->value());
    s.EdgeRight = int16_t(TrackBarRight->value());
    s.EdgeTop = int16_t(EdgeMax - TrackBarTop->value());
    s.EdgeBottom = int16_t(TrackBarBottom->value());
    // With no radio button checked, the stored font type is kept.
    if (RadioGroupFontType->ItemIndex() >= 0) s.FontType = int16_t(RadioGroupFontType->ItemIndex());
    s.EdgeColor = ButtonColor(BitBtnEdgeColor);
    if (s.Font) s.Font->Color = ButtonColor(BitBtnColor);
    s.FrontColor2 = ButtonColor(BitBtnFrontColor2);

    // A lyric line's sung style follows its font, in its own colour, and its edges.
    const int tab = TabIndex();
    if (tab == TaloAnimate::okUpper || tab == TaloAnimate::okLower) {
        // The style two tabs after a lyric line is its sung style. That style takes the line's
        // font but keeps its own colour. For example, a line font in red with a sung font in blue
        // leaves the sung style with the line's face in blue; a sung style without a font takes
        // the line's colour.
        auto& sung = OkType.Styles[size_t(tab + 2)];
        if (sung) {
            if (s.Font) {
                const TColor own = sung->Font ? sung->Font->Color : s.Font->Color;
                sung->Font = s.Font;
                sung->Font->Color = own;
            }
            // The sung style's edge widths follow the lyric line's exactly.
            sung->EdgeLeft = s.EdgeLeft, sung->EdgeRight = s.EdgeRight;
            sung->EdgeTop = s.EdgeTop, sung->EdgeBottom = s.EdgeBottom;
        }
    }
    UpdateLabels();
    // Spacing and layout only move the lines; other edits draw their glyphs again.
    if (texture_) texture_->ApplyStyle(OkType, tab, Redraw);
    // Every edit shows in the preview's next frame.
    Changed = true;
}

void TFormOkPar::UpdateLabels() {
    // The four number labels follow the bars even when there is no style.
    LabelWidthSpace->setText(QString::number(TrackBarWidthSpace->value()));
    LabelHeightSpace->setText(QString::number(TrackBarHeightSpace->value()));
    LabelWordSpace->setText(QString::number(TrackBarWordSpace->value()));
    LabelLineSpace->setText(QString::number(TrackBarLineSpace->value()));
    if (!Style) return;
    const TTaloTextType& s = *Style;

    const auto [horizontal, vertical] = MarginCaptions(s.State);
    LabelWidth->setText(Q(horizontal));
    LabelHeight->setText(Q(vertical));
    // An empty horizontal caption means the layout has no horizontal margin, so the caption, the
    // bar and its value label are all hidden.
    const bool margin = *horizontal != 0;
    for (QWidget* control :
         {static_cast<QWidget*>(LabelWidth), static_cast<QWidget*>(TrackBarWidthSpace),
          static_cast<QWidget*>(LabelWidthSpace)})
        control->setVisible(margin);

    // The picture type hides colour 1, only the two-colour type shows colour 2, and only the
    // picture type shows the picture panel.
    BitBtnColor->setVisible(s.FontType != TaloAnimate::ftPicture);
    BitBtnFrontColor2->setVisible(s.FontType == TaloAnimate::ftTwoColor);
    PanelFrontBmp->setVisible(s.FontType == TaloAnimate::ftPicture);
    const TColor fontColor = s.Font ? s.Font->Color : 0;
    // The font button also carries the font's colour.
    SetButtonColor(BitBtnFont, fontColor);
    SetButtonColor(BitBtnColor, fontColor);

    // These labels show the stored edge widths, not the bar positions: a left bar at 25 reads 5.
    LabelLeft->setText(Q("左：") + QString::number(s.EdgeLeft));
    LabelRight->setText(Q("右：") + QString::number(s.EdgeRight));
    LabelTop->setText(Q("上：") + QString::number(s.EdgeTop));
    LabelBottom->setText(Q("下：") + QString::number(s.EdgeBottom));

    // The title has a layout and edges; the speaker part shares its line's layout; the sung
    // styles take the font, layout and edges of their lyric lines.
    const int tab = TabIndex();
    const bool sung = tab == TaloAnimate::okUpperSung || tab == TaloAnimate::okLowerSung;
    // The speaker tab (提示) hides the layout panel; the two sung tabs also hide the edge panel and
    // the font button.
    PanelSetType->setVisible(tab != TaloAnimate::okSpeaker && !sung);
    PanelEdge->setVisible(!sung);
    BitBtnFont->setVisible(!sung);
}

// ---- Preview ----

bool TFormOkPar::RenderPreview() {
    // x runs from 0 up to just below 1, once every 2000 ms of tick count. For example, a tick of
    // 12345 gives 345 / 2000 = 0.1725.
    return RenderFrame(float(talo::GetTickCount() % 2000) / 2000.0f);
}

bool TFormOkPar::RenderFrame(float x) {
    using namespace TaloAnimate;
    // One frame a change.
    if (!Changed || !texture_ || !demoer_ || !dx8_) return false;
    // Changed is cleared before drawing, so each change yields exactly one frame.
    Changed = false;
    // The upper line counts down through the first half and is being sung in the second.
    const int n = int(std::lrint(10 * x)) - 5;
    // For example, x 0.2 gives n = lrint(2) - 5 = -3, passed with -0.6, while x 0.8 gives n = 3,
    // passed as 1 with 0.6. The fourth argument rises from -5 to 0 through the first half and
    // stays at 1 afterwards.
    texture_->SetLine(olUpper, talo::Utf8ToGbkOnly(TaloOkParText::SampleUpper), false,
                      n <= 0 ? n : 1, 2 * x - 1);
    // The lower line always gets 3, with x as its fraction.
    texture_->SetLine(olLower, talo::Utf8ToGbkOnly(TaloOkParText::SampleLower), false, 3, x);
    // The texture is drawn between the demoer's BeginFrame and EndFrame.
    demoer_->BeginFrame();
    texture_->Draw(0);
    demoer_->EndFrame();
    return true;
}

// ---- Event handlers ----

void TFormOkPar::BitBtnFontClick() {
    // This needs a style with a font and a font chooser. The chooser edits a copy, so a cancel
    // leaves Style untouched.
    if (!Style || !Style->Font || !ChooseFont) return;
    ZonFiles::TFontRecord font = *Style->Font;
    if (!ChooseFont(font)) return;
    // ReadControls then also carries the new font on to the sung style when this is a lyric line.
    Style->Font = font;
    Redraw = true;
    ReadControls();
}

void TFormOkPar::BitBtnColorClick(QPushButton* sender) {
    if (!Style) return;
    Redraw = true;
    if (sender == BitBtnColor) {
        TColor color = Style->Font ? Style->Font->Color : 0;
        if (!ChooseColor || !ChooseColor(color)) return;
        if (Style->Font) Style->Font->Color = color;
        // The button is updated too, because ReadControls reads the font colour back from
        // BitBtnColor.
        SetButtonColor(BitBtnColor, color);
    } else if (sender == BitBtnFrontColor2) {
        TColor color = Style->FrontColor2;
        if (!ChooseColor || !ChooseColor(color)) return;
        // FrontColor2 reaches Style only through the button: ReadControls copies
        // ButtonColor(BitBtnFrontColor2) into it.
        SetButtonColor(BitBtnFrontColor2, color);
    } else if (sender == BitBtnFrontBmp) {
        TFileDialogSpec dialog;
        dialog.Filter = TaloDialogForm::TextPictureFilter;
        dialog.FileName = Style->FrontBmpFile;
        dialog.PathMustExist = true;
        if (!talo::ExecuteFileDialog(dialog)) return;
        // A name the project file cannot hold is told and not taken, as on a drop.
        if (KeepStorableFiles(dialog.FileName).empty()) return;
        // An unreadable picture is reported and Style keeps its previous file.
        if (!TaloDialogForm::CanReadPicture(dialog.FileName))
            return TaloDialogForm::ReportUnreadablePicture(dialog.FileName);
        // The file name is stored in Style directly, because ReadControls does not read it from
        // any control.
        Style->FrontBmpFile = dialog.FileName;
        ShowFrontBmp();
    } else {
        // A sender that is none of the three buttons changes nothing.
        return;
    }
    ReadControls();
}

void TFormOkPar::BitBtnEdgeColorClick() {
    if (!Style) return;
    TColor color = Style->EdgeColor;
    if (!ChooseColor || !ChooseColor(color)) return;
    // The colour goes into Style and onto the button; ReadControls then reads the same value back
    // from the button.
    Style->EdgeColor = color;
    SetButtonColor(BitBtnEdgeColor, color);
    Redraw = true;
    ReadControls();
}

void TFormOkPar::TrackBarLeftChange() {
    // This returns while Filling, since ShowStyle's setValue calls land here.
    if (Filling) return;
    Redraw = true;
    ReadControls();
}

void TFormOkPar::TrackBarWidthSpaceChange() {
    if (Filling) return;
    // Redraw is false because spacing and layout only move the lines.
    Redraw = false;
    ReadControls();
}

void TFormOkPar::TabSet1MouseUp() {
    // SetOkType with OkType itself reshows the new tab's style without copying; Redraw is cleared
    // first, because a reselection does not change any glyph.
    Redraw = false;
    SetOkType(&OkType);
}

void TFormOkPar::FormClick() {
    if (!texture_) return;
    // Once shown, the surface stays visible for the dialog's life; update schedules the paintEvent
    // that draws it.
    showSurface_ = true;
    update();
}

void TFormOkPar::mousePressEvent(QMouseEvent* event) {
    // The base handler runs first, so QDialog's own press handling is kept.
    QDialog::mousePressEvent(event);
    FormClick();
}

void TFormOkPar::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    if (!showSurface_ || !texture_) return;
    QPainter canvas(this);
    // The surface is drawn with its left edge at the notebook's width and its top at 0.
    texture_->CopyToCanvas(canvas, Notebook->width(), 0);
}

void TFormOkPar::BitBtnDefaultSetClick() {
    // The failure message ends with the target path, so the user sees which file could not be
    // written.
    const std::string target = TTaloOkType::OkFontTarget();
    if (OkType.SaveOkFont(target)) return;
    talo::ShowMessage(TaloOkParText::SaveFailed + target, "", talo::TPromptIcon::Warning);
}

void TFormOkPar::BitBtnOKClick() {
    // Ok is recorded before accept, so it is already set when the dialog closes.
    Ok = true;
    accept();
}

void TFormOkPar::BitBtnCancelClick() {
    Ok = false;
    reject();
}
