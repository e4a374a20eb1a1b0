// The settings tool's main form: the five pages, showing and reading the settings, the checks
// and the save.
#include "TaloParameter.h"

#include "FileDialogs.h"
#include "Paths.h"
#include "Prompt.h"
#include "Registry.h"
#include "SystemColors.h"
#include "TaloCaptions.h"
#include "TaloFormAddrBar.h"
#include "TaloHelp.h"
#include "TaloHelpPage.h"
#include "TaloPublic.h"
#include "TaloSetHoltMenu.h"
#include "ZonGraphic.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include <charconv>
#include <filesystem>
#include <optional>

using namespace TaloPublic;

namespace {

// Makes a QString from a UTF-8 literal. The std::string overload below does the same for text read
// from settings.
QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}
QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// A unit's index plus one is the RulerUnit value stored in the settings, from 1 to 5.
const char* const RulerUnits[] = {"0.1秒", "0.5秒", "1帧", "1秒", "10秒"};
constexpr int FolderPickerWidth = 240;

// A whole number above 0, else nothing.
std::optional<int> PositiveNumber(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [rest, error] = std::from_chars(text.data(), end, value);
    // from_chars takes the whole text or nothing. "12a", " 12" and out-of-range numbers fail. "-3"
    // and "0" parse but are rejected for being 0 or below.
    if (error != std::errc() || rest != end || value <= 0) return std::nullopt;
    return value;
}

std::string LinesOf(const QListWidget* list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    // Lines are joined with "\r\n", which ShowLines splits again.
    return lines.join("\r\n").toStdString();
}

void ShowLines(QListWidget* list, const std::string& text) {
    list->clear();
    // Splits on "\n" or "\r\n" and drops empty lines, so a blank entry does not survive a round
    // trip.
    for (const QString& line : Text(text).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts))
        list->addItem(line);
}

} // namespace

// ---- Controls ----

TColorPanel::TColorPanel(QWidget* parent) : QPushButton(Text(TaloCaptions::Change), parent) {
    setMinimumWidth(60);
}

void TColorPanel::SetColor(uint32_t color) {
    color_ = color;
    // The background shows the colour itself. The caption's colour comes from
    // ZonGraphic::ThresholdColor applied to that colour.
    setStyleSheet(
        QString("background-color: %1; color: %2; border: 1px solid gray; padding: 3px;")
            .arg(talo::ToQColor(color).name(),
                 talo::ToQColor(ZonGraphic::ThresholdColor(talo::ColorToRGB(color))).name()));
}

TStepSpinEdit::TStepSpinEdit(int minimum, int maximum, int step, QWidget* parent)
    : QSpinBox(parent) {
    setRange(minimum, maximum);
    setSingleStep(step);
    // When editing ends on text that is not acceptable, the box returns to its last valid value.
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

QValidator::State TStepSpinEdit::validate(QString& text, int& position) const {
    const QValidator::State state = QSpinBox::validate(text, position);
    if (state != QValidator::Acceptable) return state;
    // Values off the step grid, counted from the minimum, are only intermediate. With a minimum m
    // and a step of 2, m + 4 is accepted and m + 5 is not.
    return (valueFromText(text) - minimum()) % singleStep() == 0 ? QValidator::Acceptable
                                                                 : QValidator::Intermediate;
}

// ---- Video types ----

const std::vector<TVideoType>& VideoTypes() {
    static const std::vector<int> vcd{1150000};
    static const std::vector<int> superVcd{2400000, 2500000, 2550000, 3000000};
    static const std::vector<int> dvd{3000000, 4000000, 5000000, 6000000, 7000000};
    // Each entry holds the caption, width, height, frame rate, default bit rate, the bit rates
    // offered and whether the bit rate may be edited. The custom entry comes last, with zero
    // sizes.
    static const std::vector<TVideoType> types{
        {"PAL  普通VCD(352/288/25)", 352, 288, 25, 1150000, vcd, false},
        {"PAL  超级VCD(480/576/25)", 480, 576, 25, 2500000, superVcd, true},
        {"PAL  标准DVD(720/576/25)", 720, 576, 25, 5000000, dvd, true},
        {"NTSC     VCD(352/240/30)", 352, 240, 30, 1150000, vcd, false},
        {"NTSC 超级VCD(480/480/30)", 480, 480, 30, 2500000, superVcd, true},
        {"NTSC     DVD(720/480/30)", 720, 480, 30, 5000000, dvd, true},
        {"自定义规格",
         0,
         0,
         0,
         1150000,
         {1150000, 1500000, 2000000, 2400000, 2500000, 2550000, 3000000, 4000000, 5000000, 6000000,
          7000000, 8000000},
         true},
    };
    return types;
}

int VideoTypeOf(int width, int height, int rate) {
    // Only the standard types are compared. For example, 480×576 at 25 gives 1, while 640×480 at
    // 25 gives CustomVideoType.
    for (int i = 0; i < CustomVideoType; ++i) {
        const TVideoType& type = VideoTypes()[i];
        if (type.Width == width && type.Height == height && type.Rate == rate) return i;
    }
    return CustomVideoType;
}

// ---- The form ----

TFormParameter::TFormParameter(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setWindowTitle(Text(TaloParameterText::Caption));
    auto* layout = new QVBoxLayout(this);
    TabbedNotebook1 = new QTabWidget(this);
    layout->addWidget(TabbedNotebook1);
    // The page order sets the tab indexes BitBtnOkClick switches to: 1 for folders and 4 for
    // compressors.
    BuildInterfacePage();
    BuildFoldersPage();
    BuildDefaultsPage();
    BuildProgramPage();
    BuildCompressorsPage();

    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* text) {
        auto* b = new QPushButton(Text(text), this);
        buttons->addWidget(b);
        return b;
    };
    BitBtnCancel = button(TaloCaptions::Cancel);
    BitBtnOk = button(TaloCaptions::Ok);
    BitBtnDefault = button("默认设置");
    BitBtnHelp = button(TaloCaptions::Help);
    BitBtnAbout = button(TaloCaptions::About);
    layout->addLayout(buttons);
    connect(BitBtnCancel, &QPushButton::clicked, this, [this] { BitBtnCancelClick(); });
    connect(BitBtnOk, &QPushButton::clicked, this, [this] { BitBtnOkClick(); });
    connect(BitBtnDefault, &QPushButton::clicked, this, [this] { BitBtnDefaultClick(); });
    connect(BitBtnHelp, &QPushButton::clicked, this, [this] { BitBtnHelpClick(); });
    connect(BitBtnAbout, &QPushButton::clicked, this, [this] { BitBtnAboutClick(); });
}

QLineEdit* TFormParameter::AddPathRow(QGridLayout* grid, int row, const char* label, bool folder) {
    auto* edit = new QLineEdit(this);
    auto* change = new QPushButton(Text(TaloCaptions::Change), this);
    grid->addWidget(new QLabel(Text(label), this), row, 0);
    grid->addWidget(edit, row, 1, 1, 2);
    grid->addWidget(change, row, 3);
    // Folder rows open the folder picker at the button. Picture rows open the file dialog. An
    // empty choice leaves the edit as it was.
    connect(change, &QPushButton::clicked, this, [this, edit, change, folder] {
        if (!folder) return PickPicture(edit);
        const std::string chosen = PickFolder(change, edit->text().toStdString(), false);
        if (!chosen.empty()) edit->setText(Text(chosen));
    });
    return edit;
}

TColorPanel* TFormParameter::AddColorRow(QGridLayout* grid, int row, int column,
                                         const char* label) {
    auto* panel = new TColorPanel(this);
    grid->addWidget(new QLabel(Text(label), this), row, column);
    grid->addWidget(panel, row, column + 1);
    connect(panel, &QPushButton::clicked, this, [this, panel] { PickColor(panel); });
    return panel;
}

QListWidget* TFormParameter::AddFolderList(QGridLayout* grid, int row, const char* label,
                                           const std::string* typesFolder) {
    auto* list = new QListWidget(this);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* add = new QPushButton(Text("增加目录"), this);
    auto* remove = new QPushButton(Text("删除目录"), this);
    grid->addWidget(new QLabel(Text(label), this), row, 0);
    grid->addWidget(list, row, 1, 2, 2);
    grid->addWidget(add, row, 3);
    grid->addWidget(remove, row + 1, 3);
    // typesFolder points at a member, so the folder is read when the button is clicked. A value
    // loaded after the page was built still counts.
    connect(add, &QPushButton::clicked, this, [this, list, add, typesFolder] {
        // The picker lists the sub-folders of the kinds folder: the folders of one kind.
        const std::string chosen = PickFolder(add, *typesFolder + "/类型", true);
        // A cancelled pick adds nothing.
        if (!chosen.empty()) list->addItem(Text(chosen));
    });
    // Deleting a QListWidgetItem takes it out of its list, so every selected folder is removed.
    connect(remove, &QPushButton::clicked, this, [list] { qDeleteAll(list->selectedItems()); });
    return list;
}

void TFormParameter::BuildInterfacePage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    int row = 0;
    EditBackFaceBmpFile = AddPathRow(grid, row++, "界面底图：", false);
    EditExchangePhoto1 = AddPathRow(grid, row++, "专场图片1：", false);
    EditExchangePhoto2 = AddPathRow(grid, row++, "专场图片2：", false);
    CheckBoxBrowMediaLength = new QCheckBox(Text("显示视频和音乐长度"), page);
    CheckBoxDrawRulerLine = new QCheckBox(Text("显示时间刻度线"), page);
    grid->addWidget(CheckBoxBrowMediaLength, row, 0, 1, 2);
    grid->addWidget(CheckBoxDrawRulerLine, row++, 2, 1, 2);
    auto* colours = new QGridLayout;
    const struct {
        TColorPanel** Panel;
        const char* Label;
    } panels[] = {
        {&PanelRulerColor, "标尺基线颜色："},
        {&PanelRulerLineColor, "时间刻度颜色："},
        {&PanelRulerTextColor, "标尺文字颜色："},
        {&PanelHeighLightColor, "当前素材颜色："},
        {&PanelSelectedColor, "选中素材颜色："},
        {&PanelBackFaceColorAnimate, "装饰素材颜色："},
        {&PanelBackFaceColorMusic, "音乐素材颜色："},
        {&PanelBackFaceColorPhoto, "照片素材颜色："},
        {&PanelBackFaceColorExchange, "专场素材颜色："},
    };
    int index = 0;
    for (const auto& p : panels) {
        *p.Panel = AddColorRow(colours, index / 3, (index % 3) * 2, p.Label);
        ++index;
    }
    grid->addLayout(colours, row++, 0, 1, 4);
    ComboBoxRulerUnit = new QComboBox(page);
    for (const char* unit : RulerUnits)
        ComboBoxRulerUnit->addItem(Text(unit));
    grid->addWidget(new QLabel(Text("标尺单位类型："), page), row, 0);
    grid->addWidget(ComboBoxRulerUnit, row, 1);
    BitBtnHoltMenu = new QPushButton(Text("连接工具软件"), page);
    grid->addWidget(BitBtnHoltMenu, row++, 3);
    connect(BitBtnHoltMenu, &QPushButton::clicked, this, [this] { BitBtnHoltMenuClick(); });
    grid->setRowStretch(row, 1);
    TabbedNotebook1->addTab(page, Text("操作界面"));
}

void TFormParameter::BuildFoldersPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    int row = 0;
    EditVideoDirectory = AddPathRow(grid, row++, "视频文件夹：", true);
    EditPhotoDir = AddPathRow(grid, row++, "照片文件夹：", true);
    EditMusicDir = AddPathRow(grid, row++, "音乐文件夹：", true);
    EditSaveDir = AddPathRow(grid, row++, "输出文件夹：", true);
    EditTempDirectory = AddPathRow(grid, row++, "临时文件夹：", true);
    const struct {
        QCheckBox** Box;
        const char* Label;
    } boxes[] = {
        {&CheckBoxVideoBrowMode, "图片方式显示视频文件"},
        {&CheckBoxMusicBrowMode, "图片方式显示音乐文件"},
        {&CheckBoxPhotoBrowMode, "图片方式显示照片文件"},
        {&CheckBoxFormBrowMode, "图片方式显示边框文件"},
        {&CheckBoxExchangeBrowMode, "图片方式显示专场特技"},
        {&CheckBoxAnimateBrowMode, "图片方式显示前景装饰"},
    };
    int index = 0;
    for (const auto& b : boxes) {
        *b.Box = new QCheckBox(Text(b.Label), page);
        // Two boxes go on each row, so the six boxes take three rows.
        grid->addWidget(*b.Box, row + index / 2, (index % 2) * 2, 1, 2);
        ++index;
    }
    grid->setRowStretch(row + 3, 1);
    TabbedNotebook1->addTab(page, Text("文件夹"));
}

void TFormParameter::BuildDefaultsPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    EditAviDefaultFile = new QLineEdit(page);
    grid->addWidget(new QLabel(Text("默认输出文件："), page), 0, 0);
    grid->addWidget(EditAviDefaultFile, 0, 1, 1, 3);
    ListBoxAutoFmDirectory = AddFolderList(grid, 1, "默认边框底图：", &FrameDirectory);
    ListBoxAutoExcDirectory = AddFolderList(grid, 3, "默认专场特技：", &ExchangeDirectory);
    CheckBoxAutoAddForm = new QCheckBox(Text("自动配置边框底图"), page);
    CheckBoxAutoAddExchange = new QCheckBox(Text("自动配置专场特技"), page);
    CheckBoxAutoIndexPhoto = new QCheckBox(Text("自动删除照片间隙"), page);
    CheckBoxAutoProgramLength = new QCheckBox(Text("自动调整节目长度"), page);
    grid->addWidget(CheckBoxAutoAddForm, 5, 0, 1, 2);
    grid->addWidget(CheckBoxAutoAddExchange, 5, 2, 1, 2);
    grid->addWidget(CheckBoxAutoIndexPhoto, 6, 0, 1, 2);
    grid->addWidget(CheckBoxAutoProgramLength, 6, 2, 1, 2);
    TabbedNotebook1->addTab(page, Text("默认设置"));
}

void TFormParameter::BuildProgramPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    EditBackPhoto = AddPathRow(grid, 0, "背景图片：", false);
    CheckBoxUseBackPicture = new QCheckBox(Text("使用背景图片"), page);
    grid->addWidget(CheckBoxUseBackPicture, 1, 1);
    ComboBoxAviType = new QComboBox(page);
    for (const TVideoType& type : VideoTypes())
        ComboBoxAviType->addItem(Text(type.Text));
    grid->addWidget(new QLabel(Text("视频规格："), page), 2, 0);
    grid->addWidget(ComboBoxAviType, 2, 1, 1, 2);
    // activated fires only on the user's choice. The setCurrentIndex calls in ShowSettings do not
    // refill the bit rates.
    connect(ComboBoxAviType, &QComboBox::activated, this,
            [this](int index) { ComboBoxAviTypeChange(index); });

    // Holds the size and rate boxes. It is shown only for the custom type.
    PanelAviType = new QWidget(page);
    auto* custom = new QGridLayout(PanelAviType);
    // Even sizes, as MPEG output needs them, within the sizes and rates the editor accepts.
    SpinEditAviFrameWidth = new TStepSpinEdit(MinFrameSide, MaxFrameSide, 2, PanelAviType);
    SpinEditAviFrameHeight = new TStepSpinEdit(MinFrameSide, MaxFrameSide, 2, PanelAviType);
    SpinEditAviFrameRate = new TStepSpinEdit(MinFrameRate, MaxFrameRate, 1, PanelAviType);
    const std::pair<const char*, TStepSpinEdit*> spins[] = {{"节目宽度：", SpinEditAviFrameWidth},
                                                            {"节目高度：", SpinEditAviFrameHeight},
                                                            {"节目帧频：", SpinEditAviFrameRate}};
    int row = 0;
    for (const auto& [label, spin] : spins) {
        custom->addWidget(new QLabel(Text(label), PanelAviType), row, 0);
        custom->addWidget(spin, row++, 1);
    }
    grid->addWidget(PanelAviType, 3, 1, 1, 2);
    PanelBackColor = AddColorRow(grid, 4, 0, "背景颜色");
    grid->setRowStretch(5, 1);
    TabbedNotebook1->addTab(page, Text("节目设置"));
}

void TFormParameter::BuildCompressorsPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* avi = new QGroupBox(Text("Avi压缩器"), page);
    auto* aviGrid = new QGridLayout(avi);
    ComboBoxAviVComp = new QComboBox(avi);
    ComboBoxAviAComp = new QComboBox(avi);
    // Editable, so a compressor name that is not in the list can still be typed.
    for (QComboBox* box : {ComboBoxAviVComp, ComboBoxAviAComp})
        box->setEditable(true);
    aviGrid->addWidget(new QLabel(Text("AVI视频压缩器："), avi), 0, 0);
    aviGrid->addWidget(ComboBoxAviVComp, 0, 1);
    aviGrid->addWidget(new QLabel(Text("AVI音频压缩器："), avi), 1, 0);
    aviGrid->addWidget(ComboBoxAviAComp, 1, 1);
    layout->addWidget(avi);

    auto* mpeg = new QGroupBox(Text("Mpeg压缩器"), page);
    auto* mpegGrid = new QGridLayout(mpeg);
    SpinEditMoveSpeed = new QSpinBox(mpeg);
    SpinEditMoveSpeed->setRange(MinMoveSpeed, MaxMoveSpeed);
    mpegGrid->addWidget(new QLabel(Text("影片动作速度参数："), mpeg), 0, 0);
    mpegGrid->addWidget(SpinEditMoveSpeed, 0, 1);
    mpegGrid->addWidget(new QLabel(Text("(将该参数调小可以提高静态图片的清晰度；)"), mpeg), 1, 0, 1,
                        3);
    mpegGrid->addWidget(new QLabel(Text("(将该参数调大可以提高动态图象的清晰度；)"), mpeg), 2, 0, 1,
                        3);
    ComboBoxBitrate = new QComboBox(mpeg);
    // Editable so any bit rate can be typed. BitBtnOkClick checks it before anything is saved.
    ComboBoxBitrate->setEditable(true);
    mpegGrid->addWidget(new QLabel(Text("码流："), mpeg), 3, 0);
    mpegGrid->addWidget(ComboBoxBitrate, 3, 1);
    mpegGrid->addWidget(new QLabel("B/S", mpeg), 3, 2);
    layout->addWidget(mpeg);
    layout->addStretch(1);
    TabbedNotebook1->addTab(page, Text("压缩器"));
}

// ---- Showing and reading ----

void TFormParameter::FormCreate() {
    // Defaults are set first and ReadSettings runs after them. The palette and the controls then
    // show the result.
    SetDefaults(TTaloProgram::TaloSet);
    ReadSettings();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, talo::ToQColor(FormColor));
    setPalette(palette);
    ShowSettings();
}

void TFormParameter::FillCompressors(QComboBox* box, const char* category,
                                     const std::string& name) {
    // The library writes at most 1023 bytes, each name followed by a grave accent.
    std::vector<char> buffer(1024, '\0');
    ::FindFilters(category, buffer.data());
    box->clear();
    const QString names = QString::fromUtf8(buffer.data());
    // "a`b`" splits into "a", "b" and "". An empty buffer gives one empty string.
    QStringList list = names.split('`');
    // After this, the empty buffer's list is empty too.
    list.removeLast(); // what follows the last accent is not a whole name
    box->addItems(list);
    // The stored name is shown as text even when it is not among the names found.
    box->setEditText(Text(name));
    box->setToolTip(Text(name));
}

std::vector<std::pair<QLineEdit*, std::string*>> TFormParameter::TextControls() const {
    // Pairs each edit with its setting member. ShowSettings and ReadControls both walk this list,
    // so one entry here covers both directions. The same holds for FlagControls and ColorControls.
    return {
        {EditBackFaceBmpFile, &BackFaceBmpFile},
        {EditExchangePhoto1, &ExchangePhoto1},
        {EditExchangePhoto2, &ExchangePhoto2},
        {EditVideoDirectory, &VideoDirectory},
        {EditPhotoDir, &PhotoDir},
        {EditMusicDir, &MusicDir},
        {EditSaveDir, &SaveDir},
        {EditTempDirectory, &TempDirectory},
        {EditAviDefaultFile, &AviDefaultFile},
        {EditBackPhoto, &BackPhoto},
    };
}

std::vector<std::pair<QCheckBox*, bool*>> TFormParameter::FlagControls() const {
    return {
        {CheckBoxBrowMediaLength, &BrowMediaLength},
        {CheckBoxDrawRulerLine, &DrawRulerLine},
        {CheckBoxVideoBrowMode, &VideoBrowMode},
        {CheckBoxMusicBrowMode, &MusicBrowMode},
        {CheckBoxPhotoBrowMode, &PhotoBrowMode},
        {CheckBoxFormBrowMode, &FormBrowMode},
        {CheckBoxExchangeBrowMode, &ExchangeBrowMode},
        {CheckBoxAnimateBrowMode, &AnimateBrowMode},
        {CheckBoxAutoAddForm, &AutoAddForm},
        {CheckBoxAutoAddExchange, &AutoAddExchange},
        {CheckBoxAutoIndexPhoto, &AutoIndexPhoto},
        {CheckBoxAutoProgramLength, &AutoProgramLength},
        {CheckBoxUseBackPicture, &UseBackPicture},
    };
}

std::vector<std::pair<TColorPanel*, uint32_t*>> TFormParameter::ColorControls() const {
    return {
        {PanelRulerColor, &RulerColor},
        {PanelRulerLineColor, &RulerLineColor},
        {PanelRulerTextColor, &RulerTextColor},
        {PanelHeighLightColor, &HeighLightColor},
        {PanelSelectedColor, &SelectedColor},
        {PanelBackFaceColorAnimate, &BackFaceColorAnimate},
        {PanelBackFaceColorMusic, &BackFaceColorMusic},
        {PanelBackFaceColorPhoto, &BackFaceColorPhoto},
        {PanelBackFaceColorExchange, &BackFaceColorExchange},
        {PanelBackColor, &BackColor},
    };
}

void TFormParameter::ShowSettings() {
    for (const auto& [edit, setting] : TextControls())
        edit->setText(Text(*setting));
    ShowLines(ListBoxAutoFmDirectory, AutoFmDirectory);
    ShowLines(ListBoxAutoExcDirectory, AutoExcDirectory);
    for (const auto& [box, setting] : FlagControls())
        box->setChecked(*setting);
    for (const auto& [panel, setting] : ColorControls())
        panel->SetColor(*setting);

    // A stored size matching no standard type shows the custom type and its panel. The spin boxes
    // get the stored values in every case.
    const int type = VideoTypeOf(MakeWidth, MakeHeight, AviFrameRate);
    ComboBoxAviType->setCurrentIndex(type);
    PanelAviType->setVisible(type == CustomVideoType);
    SpinEditAviFrameWidth->setValue(MakeWidth);
    SpinEditAviFrameHeight->setValue(MakeHeight);
    SpinEditAviFrameRate->setValue(AviFrameRate);
    // RulerUnit values 1 to 5 become indexes 0 to 4.
    ComboBoxRulerUnit->setCurrentIndex(RulerUnit - 1);
    SpinEditMoveSpeed->setValue(MoveSpeed);
    FillCompressors(ComboBoxAviVComp, "Video Compressor", AviVCompName);
    FillCompressors(ComboBoxAviAComp, "Audio Compressor", AviACompName);
    // Only the text is set here. The list of offered bit rates is left unchanged.
    ComboBoxBitrate->setEditText(QString::number(BitRate));
}

void TFormParameter::ComboBoxAviTypeChange(int index) {
    // Indexes outside the types list are ignored.
    if (index < 0 || index > CustomVideoType) return;
    ComboBoxAviType->setCurrentIndex(index);
    const TVideoType& type = VideoTypes()[index];
    PanelAviType->setVisible(index == CustomVideoType);
    ComboBoxBitrate->clear();
    for (int rate : type.BitRates)
        ComboBoxBitrate->addItem(QString::number(rate));
    // Picking a type resets the bit rate to its default. For example, PAL DVD gives 5000000, with
    // 3000000 to 7000000 offered. The two VCD types disable editing.
    ComboBoxBitrate->setEditText(QString::number(type.DefaultBitRate));
    ComboBoxBitrate->setEnabled(type.BitRateEnabled);
}

void TFormParameter::ReadControls() {
    for (const auto& [edit, setting] : TextControls())
        *setting = edit->text().toStdString();
    AutoFmDirectory = LinesOf(ListBoxAutoFmDirectory);
    AutoExcDirectory = LinesOf(ListBoxAutoExcDirectory);
    for (const auto& [box, setting] : FlagControls())
        *setting = box->isChecked();
    for (const auto& [panel, setting] : ColorControls())
        *setting = panel->Color();

    const int type = ComboBoxAviType->currentIndex();
    // A standard type takes its own size and rate. The custom type, or no selection (-1), takes
    // the spin boxes.
    if (type >= 0 && type < CustomVideoType) {
        MakeWidth = VideoTypes()[type].Width;
        MakeHeight = VideoTypes()[type].Height;
        AviFrameRate = VideoTypes()[type].Rate;
    } else {
        MakeWidth = SpinEditAviFrameWidth->value();
        MakeHeight = SpinEditAviFrameHeight->value();
        AviFrameRate = SpinEditAviFrameRate->value();
    }
    RulerUnit = static_cast<int16_t>(ComboBoxRulerUnit->currentIndex() + 1);
    MoveSpeed = static_cast<int16_t>(SpinEditMoveSpeed->value());
    AviVCompName = ComboBoxAviVComp->currentText().toStdString();
    AviACompName = ComboBoxAviAComp->currentText().toStdString();
    // Text that is not a positive whole number leaves BitRate unchanged.
    if (auto rate = PositiveNumber(ComboBoxBitrate->currentText().trimmed().toStdString()))
        BitRate = *rate;
}

// ---- Checks and saving ----

bool TFormParameter::CheckFolder(const std::string& folder) {
    std::error_code error;
    // Creates the folder and any missing parents. Failures are reported through the error code,
    // not as exceptions. An empty path always fails.
    std::filesystem::create_directories(folder, error);
    if (!folder.empty() && std::filesystem::is_directory(folder, error)) return true;
    talo::ShowMessage(Text(TaloParameterText::FolderFailed).arg(Text(folder)).toStdString(), "",
                      talo::TPromptIcon::Error);
    return false;
}

bool TFormParameter::BitBtnOkClick() {
    const QString bitRate = ComboBoxBitrate->currentText().trimmed();
    // The bit rate is checked first. On failure the compressors page is shown.
    if (!PositiveNumber(bitRate.toStdString())) {
        talo::ShowMessage(Text(TaloParameterText::BitRateInvalid).arg(bitRate).toStdString(), "",
                          talo::TPromptIcon::Error);
        TabbedNotebook1->setCurrentIndex(4);
        return false;
    }
    // Folders are checked in order. The first failure shows the folders page and focuses its edit.
    // Folders created before it stay created.
    for (QLineEdit* edit :
         {EditVideoDirectory, EditPhotoDir, EditMusicDir, EditSaveDir, EditTempDirectory}) {
        if (!CheckFolder(edit->text().toStdString())) {
            TabbedNotebook1->setCurrentIndex(1);
            edit->setFocus();
            return false;
        }
    }
    // Settings are read only after every check passes, so a failed check leaves the members
    // unchanged.
    ReadControls();
    // If saving fails, the dialog stays open with the values already read.
    if (!SaveSettings()) {
        talo::ShowMessage(
            Text(TaloParameterText::StoreFailed).arg(Text(talo::RegistryFile())).toStdString(), "",
            talo::TPromptIcon::Error);
        return false;
    }
    talo::ShowMessage(TaloParameterText::Restart);
    accept();
    return true;
}

void TFormParameter::BitBtnCancelClick() {
    reject();
}

void TFormParameter::BitBtnDefaultClick() {
    // The defaults are only shown here. They are saved only when OK succeeds.
    SetDefaults(TTaloProgram::TaloSet);
    ShowSettings();
}

void TFormParameter::BitBtnHelpClick() {
    TaloPublic::OpenHelpPage(talo::ProgramFolder());
}

void TFormParameter::BitBtnAboutClick() {
    ShowAbout();
}

void TFormParameter::BitBtnHoltMenuClick() {
    TFormSetHoltMenu menu;
    QPalette palette = menu.palette();
    palette.setColor(QPalette::Window, talo::ToQColor(FormColor));
    menu.setPalette(palette);
    menu.ParseCommands(HoltCommands);
    QPoint at = BitBtnHoltMenu->mapToGlobal(QPoint(BitBtnHoltMenu->width(), 0));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // The menu opens to the right of the button. It is clamped so it stays within the screen's
        // available area.
        at.setX(std::max(area.left(), std::min(at.x(), area.right() - menu.width())));
        at.setY(std::max(area.top(), std::min(at.y(), area.bottom() - menu.height())));
    }
    menu.move(at);
    // The commands change only when the menu is accepted. They are then saved with the rest on OK.
    if (menu.exec() == QDialog::Accepted) HoltCommands = menu.BuildCommands();
}

std::string TFormParameter::PickFolder(QWidget* button, const std::string& folder, bool album) {
    TFormAddrBar picker;
    picker.SetAlbumMode(album);
    picker.resize(FolderPickerWidth, picker.height());
    QPoint at = button->mapToGlobal(QPoint(0, 0));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        if (at.x() + picker.width() > area.right()) at.setX(area.right() - picker.width());
        // The picker opens at the button. It is moved left or up when it would pass the screen's
        // right or bottom edge.
        if (at.y() + picker.height() > area.bottom()) at.setY(area.bottom() - picker.height());
    }
    picker.move(at);
    picker.SetPath(folder);
    picker.exec();
    // A cancelled pick returns an empty string, which callers take as no choice.
    return picker.Accepted() ? picker.GetFolder() : std::string();
}

void TFormParameter::PickPicture(QLineEdit* edit) {
    TFileDialogSpec dialog;
    dialog.Filter = TaloParameterText::PictureFilter;
    // The dialog starts from the current file only when that file exists.
    if (QFileInfo::exists(edit->text())) dialog.FileName = edit->text().toStdString();
    if (talo::ExecuteFileDialog(dialog)) edit->setText(Text(dialog.FileName));
}

void TFormParameter::PickColor(TColorPanel* panel) {
    const QColor start = talo::ToQColor(panel->Color());
    const QColor chosen = QColorDialog::getColor(start, this);
    if (!chosen.isValid()) return;
    // Packs red into the low byte, then green and blue. For example, red 255, green 128 and blue 0
    // give 0x000080FF.
    panel->SetColor(
        static_cast<uint32_t>(chosen.red() | chosen.green() << 8 | chosen.blue() << 16));
}

void EndApplicationWithForm(QApplication& application, TFormParameter& form) {
    // The application ends when the form finishes, whether accepted or rejected, rather than when
    // its last window closes.
    application.setQuitOnLastWindowClosed(false);
    QObject::connect(&form, &QDialog::finished, &application, &QApplication::quit);
}
