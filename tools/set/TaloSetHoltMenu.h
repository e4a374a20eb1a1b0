// TFormSetHoltMenu: the settings tool's editor of the editor's tools menu, a list of
// "name|command" entries kept in the setting HoltCommands.
#pragma once

#include <QDialog>

#include <string>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace TaloSetHoltMenuText {
inline constexpr const char* Caption = "设置连接工具软件";
inline constexpr const char* Missing = "文件：%1不存在";
inline constexpr const char* Refused =
    "显示名称和执行命令都不能为空，显示名称中不能有“{”、“|”、“}”，执行命令中不能有“{”、“}”。";
} // namespace TaloSetHoltMenuText

class TFormSetHoltMenu : public QDialog {
public:
    explicit TFormSetHoltMenu(QWidget* parent = nullptr);

    // The list from a HoltCommands text (reading ends at the first unreadable group).
    void ParseCommands(const std::string& text);
    // The list as a HoltCommands text.
    std::string BuildCommands() const;

    void ListBox1Click();
    // Both refuse an entry that would not read back (with a message) and warn, but store,
    // when the command file does not exist. True when the list changed.
    bool BitBtnAddClick();
    bool BitBtnEditClick();
    void BitBtnDelClick();
    void BitBtnOpenFileClick();

    QListWidget* ListBox1 = nullptr;
    QLineEdit *EditName = nullptr, *EditFile = nullptr;
    QPushButton *BitBtnAdd = nullptr, *BitBtnEdit = nullptr, *BitBtnDel = nullptr,
                *BitBtnOpenFile = nullptr, *BitBtnOk = nullptr, *BitBtnCancel = nullptr;

private:
    // The entry of the edits, or "" with a message when it cannot be stored.
    std::string EnteredEntry();
};
