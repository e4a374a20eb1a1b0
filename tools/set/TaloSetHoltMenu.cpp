// The tools-menu editor of the settings tool.
#include "TaloSetHoltMenu.h"

#include "FileDialogs.h"
#include "Prompt.h"
#include "TaloCaptions.h"
#include "TaloHoltCommands.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using TaloHoltCommands::TEntry;

// Builds a tool window whose list holds one "name|command" row per menu entry, with edits for one
// entry and buttons to add, change or delete rows. Ok and Cancel only accept or reject the dialog.
TFormSetHoltMenu::TFormSetHoltMenu(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setWindowTitle(QString::fromUtf8(TaloSetHoltMenuText::Caption));
    auto* grid = new QGridLayout(this);
    ListBox1 = new QListWidget(this);
    EditName = new QLineEdit(this);
    EditFile = new QLineEdit(this);
    auto button = [this](const char* text) {
        return new QPushButton(QString::fromUtf8(text), this);
    };
    BitBtnAdd = button("增加");
    BitBtnEdit = button(TaloCaptions::Change);
    BitBtnDel = button("删除");
    BitBtnOpenFile = button("寻找命令");
    BitBtnOk = button(TaloCaptions::Ok);
    BitBtnCancel = button(TaloCaptions::Cancel);
    grid->addWidget(ListBox1, 0, 0, 1, 4);
    grid->addWidget(new QLabel(QString::fromUtf8("显示名称："), this), 1, 0);
    grid->addWidget(EditName, 1, 1, 1, 3);
    grid->addWidget(new QLabel(QString::fromUtf8("执行命令："), this), 2, 0);
    grid->addWidget(EditFile, 2, 1, 1, 2);
    grid->addWidget(BitBtnOpenFile, 2, 3);
    grid->addWidget(BitBtnAdd, 3, 0);
    grid->addWidget(BitBtnEdit, 3, 1);
    grid->addWidget(BitBtnDel, 3, 2);
    grid->addWidget(BitBtnOk, 4, 2);
    grid->addWidget(BitBtnCancel, 4, 3);
    resize(420, 320);

    // Selecting a row copies it into the two edits, so Change starts from the stored values.
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, [this] { ListBox1Click(); });
    connect(BitBtnAdd, &QPushButton::clicked, this, [this] { BitBtnAddClick(); });
    connect(BitBtnEdit, &QPushButton::clicked, this, [this] { BitBtnEditClick(); });
    connect(BitBtnDel, &QPushButton::clicked, this, [this] { BitBtnDelClick(); });
    connect(BitBtnOpenFile, &QPushButton::clicked, this, [this] { BitBtnOpenFileClick(); });
    connect(BitBtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Replaces every row with the parsed entries, each joined as name, bar, command.
void TFormSetHoltMenu::ParseCommands(const std::string& text) {
    ListBox1->clear();
    for (const TEntry& entry : TaloHoltCommands::Parse(text))
        ListBox1->addItem(QString::fromStdString(entry.Name + "|" + entry.Command));
}

// Splits each row at its first bar and rebuilds the text from the entries. For example,
// "Editor|/usr/bin/ed" gives the name "Editor" and the command "/usr/bin/ed".
std::string TFormSetHoltMenu::BuildCommands() const {
    std::vector<TEntry> entries;
    for (int i = 0; i < ListBox1->count(); ++i) {
        const std::string line = ListBox1->item(i)->text().toStdString();
        const size_t bar = line.find('|');
        entries.push_back({line.substr(0, bar), line.substr(bar + 1)});
    }
    return TaloHoltCommands::Build(entries);
}

// Selection changes also fire when the selection is cleared, so an item that is current but not
// selected is ignored. The row is split at its first bar, as BuildCommands does.
void TFormSetHoltMenu::ListBox1Click() {
    QListWidgetItem* item = ListBox1->currentItem();
    if (!item || !item->isSelected()) return;
    const QString line = item->text();
    const qsizetype bar = line.indexOf('|');
    EditName->setText(line.left(bar));
    EditFile->setText(line.mid(bar + 1));
}

// Returns the row text, or "" when CanStore refuses the entry. Callers take "" as failure and
// leave the list unchanged.
std::string TFormSetHoltMenu::EnteredEntry() {
    const TEntry entry{EditName->text().toStdString(), EditFile->text().toStdString()};
    if (!TaloHoltCommands::CanStore(entry)) {
        talo::ShowMessage(TaloSetHoltMenuText::Refused, "", talo::TPromptIcon::Warning);
        return "";
    }
    // A tool that is installed later is still worth listing: warn only.
    if (!QFileInfo::exists(QString::fromStdString(entry.Command)))
        talo::ShowMessage(QString::fromUtf8(TaloSetHoltMenuText::Missing)
                              .arg(QString::fromStdString(entry.Command))
                              .toStdString(),
                          "", talo::TPromptIcon::Warning);
    return entry.Name + "|" + entry.Command;
}

// Appends the entry without looking for an equal row. Returns true only when a row was added.
bool TFormSetHoltMenu::BitBtnAddClick() {
    const std::string entry = EnteredEntry();
    if (entry.empty()) return false;
    ListBox1->addItem(QString::fromStdString(entry));
    return true;
}

// Needs a selected row and rewrites its text in place, so its position in the menu stays the same.
bool TFormSetHoltMenu::BitBtnEditClick() {
    QListWidgetItem* item = ListBox1->currentItem();
    if (!item || !item->isSelected()) return false;
    const std::string entry = EnteredEntry();
    if (entry.empty()) return false;
    item->setText(QString::fromStdString(entry));
    return true;
}

// takeItem only detaches the row from the list, so the item is deleted here. The edits are cleared
// so they no longer show the removed entry.
void TFormSetHoltMenu::BitBtnDelClick() {
    QListWidgetItem* item = ListBox1->currentItem();
    if (!item || !item->isSelected()) return;
    delete ListBox1->takeItem(ListBox1->row(item));
    EditName->clear();
    EditFile->clear();
}

// The picker opens on the current command, and the edit changes only when a file is accepted.
void TFormSetHoltMenu::BitBtnOpenFileClick() {
    // Any file may be a command here: programs, scripts and documents opened by their viewer.
    TFileDialogSpec dialog;
    dialog.Filter = "所有文件|*";
    dialog.FileName = EditFile->text().toStdString();
    if (talo::ExecuteFileDialog(dialog)) EditFile->setText(QString::fromStdString(dialog.FileName));
}
