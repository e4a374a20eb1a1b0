// TFormParameter: the settings tool's main form. It shows every user setting on five pages,
// checks what was entered and writes the settings store when the user confirms; the editor
// reads the settings at its next start.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <QSpinBox>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QApplication;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QWidget;

namespace TaloParameterText {
inline constexpr const char* Caption = "Kavo 界面和参数";
inline constexpr const char* Restart = "请您关闭《Kavo》，然后重新启动，这些改动才会生效。!!!";
inline constexpr const char* FolderFailed = "文件夹：%1不存在，并且无发创建，请指定别的文件佳";
inline constexpr const char* BitRateInvalid = "码流“%1”不是大于0的整数，请重新输入。";
inline constexpr const char* StoreFailed = "设置无法写入文件：%1，设置没有保存。";
inline constexpr const char* PictureFilter = "Bitmaps (*.bmp)|*.bmp";
} // namespace TaloParameterText

// A panel showing a colour setting: its raw value (a system colour keeps its top byte), drawn
// as the panel colour with a caption in the contrasting threshold colour.
class TColorPanel : public QPushButton {
public:
    explicit TColorPanel(QWidget* parent = nullptr);
    void SetColor(uint32_t color);
    uint32_t Color() const { return color_; }

private:
    uint32_t color_ = 0;
};

// A spin edit that accepts only values of its range that are whole steps above its minimum.
class TStepSpinEdit : public QSpinBox {
public:
    TStepSpinEdit(int minimum, int maximum, int step, QWidget* parent = nullptr);
    QValidator::State validate(QString& text, int& position) const override;
};

// One row of the video-type box.
struct TVideoType {
    const char* Text;
    int Width, Height, Rate; // 0 for the custom type, which takes the spin edits
    int DefaultBitRate;
    std::vector<int> BitRates;
    bool BitRateEnabled;
};
const std::vector<TVideoType>& VideoTypes();
constexpr int CustomVideoType = 6;
// The first type with this size and rate, else the custom type.
int VideoTypeOf(int width, int height, int rate);

class TFormParameter : public QDialog {
public:
    explicit TFormParameter(QWidget* parent = nullptr);

    // Defaults of this program, the stored settings over them, the form colour, the controls.
    void FormCreate();
    // Every control from the settings.
    void ShowSettings();
    // Every control into the settings (the bit rate already checked).
    void ReadControls();
    // Creates a missing folder; false (with a message naming it) when it still does not exist.
    bool CheckFolder(const std::string& folder);
    // Checks the controls, writes the store, then tells the user to restart and closes. On a
    // failure a message says why, nothing is written and the form stays open. True when saved.
    bool BitBtnOkClick();
    void BitBtnCancelClick();
    void BitBtnDefaultClick();
    void BitBtnHelpClick();
    void BitBtnAboutClick();
    void ComboBoxAviTypeChange(int index);
    void BitBtnHoltMenuClick();

    QTabWidget* TabbedNotebook1 = nullptr;
    // "操作界面"
    QLineEdit *EditBackFaceBmpFile = nullptr, *EditExchangePhoto1 = nullptr,
              *EditExchangePhoto2 = nullptr;
    QCheckBox *CheckBoxBrowMediaLength = nullptr, *CheckBoxDrawRulerLine = nullptr;
    TColorPanel *PanelRulerColor = nullptr, *PanelRulerLineColor = nullptr,
                *PanelRulerTextColor = nullptr, *PanelHeighLightColor = nullptr,
                *PanelSelectedColor = nullptr, *PanelBackFaceColorAnimate = nullptr,
                *PanelBackFaceColorMusic = nullptr, *PanelBackFaceColorPhoto = nullptr,
                *PanelBackFaceColorExchange = nullptr;
    QComboBox* ComboBoxRulerUnit = nullptr;
    QPushButton* BitBtnHoltMenu = nullptr;
    // "文件夹"
    QLineEdit *EditVideoDirectory = nullptr, *EditPhotoDir = nullptr, *EditMusicDir = nullptr,
              *EditSaveDir = nullptr, *EditTempDirectory = nullptr;
    QCheckBox *CheckBoxVideoBrowMode = nullptr, *CheckBoxMusicBrowMode = nullptr,
              *CheckBoxPhotoBrowMode = nullptr, *CheckBoxFormBrowMode = nullptr,
              *CheckBoxExchangeBrowMode = nullptr, *CheckBoxAnimateBrowMode = nullptr;
    // "默认设置"
    QLineEdit* EditAviDefaultFile = nullptr;
    QListWidget *ListBoxAutoFmDirectory = nullptr, *ListBoxAutoExcDirectory = nullptr;
    QCheckBox *CheckBoxAutoAddForm = nullptr, *CheckBoxAutoAddExchange = nullptr,
              *CheckBoxAutoIndexPhoto = nullptr, *CheckBoxAutoProgramLength = nullptr;
    // "节目设置"
    QLineEdit* EditBackPhoto = nullptr;
    QCheckBox* CheckBoxUseBackPicture = nullptr;
    QComboBox* ComboBoxAviType = nullptr;
    QWidget* PanelAviType = nullptr;
    TStepSpinEdit *SpinEditAviFrameWidth = nullptr, *SpinEditAviFrameHeight = nullptr,
                  *SpinEditAviFrameRate = nullptr;
    TColorPanel* PanelBackColor = nullptr;
    // "压缩器"
    QComboBox *ComboBoxAviVComp = nullptr, *ComboBoxAviAComp = nullptr;
    QSpinBox* SpinEditMoveSpeed = nullptr;
    QComboBox* ComboBoxBitrate = nullptr;

    QPushButton *BitBtnCancel = nullptr, *BitBtnOk = nullptr, *BitBtnDefault = nullptr,
                *BitBtnHelp = nullptr, *BitBtnAbout = nullptr;

private:
    // The controls that show one setting each, with the setting.
    std::vector<std::pair<QLineEdit*, std::string*>> TextControls() const;
    std::vector<std::pair<QCheckBox*, bool*>> FlagControls() const;
    std::vector<std::pair<TColorPanel*, uint32_t*>> ColorControls() const;
    void BuildInterfacePage();
    void BuildFoldersPage();
    void BuildDefaultsPage();
    void BuildProgramPage();
    void BuildCompressorsPage();
    QLineEdit* AddPathRow(class QGridLayout* grid, int row, const char* label, bool folder);
    TColorPanel* AddColorRow(class QGridLayout* grid, int row, int column, const char* label);
    QListWidget* AddFolderList(class QGridLayout* grid, int row, const char* label,
                               const std::string* typesFolder);
    // The folder picker at `button`, in folder or album mode; "" unless accepted.
    std::string PickFolder(QWidget* button, const std::string& folder, bool album);
    void PickPicture(QLineEdit* edit);
    void PickColor(TColorPanel* panel);
    void FillCompressors(QComboBox* box, const char* category, const std::string& name);
};

// The program ends when `form` does (its buttons, its close button), and only then. The form is
// a tool window, which Qt does not count as a window of the application: by Qt's rule a dialog
// it opens without a parent (the about box, a message, a file or folder picker) would be the
// last window when it closes, and closing it would end the program.
void EndApplicationWithForm(QApplication& application, TFormParameter& form);
