#include "FileDialogs.h"

#include "Paths.h"
#include "Prompt.h"
#include "TextCodec.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <QTreeView>

#include <filesystem>
#include <optional>
#include <vector>

namespace {

// The parts of `text` between its `separator`s, empty ones included.
std::vector<std::string> SplitOn(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? at : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

} // namespace

std::string QtFilterOf(const std::string& filter) {
    const std::vector<std::string> parts = SplitOn(filter, '|');
    std::string result;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns = parts[i + 1];
        for (char& c : patterns)
            if (c == ';') c = ' ';
        if (!result.empty()) result += ";;";
        result += parts[i] + " (" + patterns + ")";
    }
    return result;
}

namespace talo {

namespace {

TFileDialogService& InstalledService() {
    static TFileDialogService service;
    return service;
}

// The "type" column of the file list in Chinese: Qt's translations leave it in English.
class TChineseFileTypes : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override {
        if (info.isDir()) return QStringLiteral("文件夹");
        const QString suffix = info.suffix().toUpper();
        return suffix.isEmpty() ? QStringLiteral("文件") : suffix + QStringLiteral(" 文件");
    }
};

// Qt reads a name that is not UTF-8 (a raw GBK name) with U+FFFD in place of its bytes, so its
// dialog hands back a path that does not exist. The folder on disk that such a path means: the
// first missing folder of the path whose parent holds an entry Qt reads as that part.
std::optional<std::string> FolderQtCannotName(const std::string& path) {
    constexpr std::string_view replaced = "\xEF\xBF\xBD";
    if (!IsOwnPath(path)) return std::nullopt;
    std::string folder;
    std::error_code ec;
    for (std::string rest = ExtractFileDir(path); !rest.empty();) {
        const size_t slash = rest.find('/');
        const std::string part = rest.substr(0, slash);
        rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
        if (part.empty()) continue;
        const std::string next = folder + '/' + part;
        if (std::filesystem::exists(next, ec)) {
            folder = next;
            continue;
        }
        if (part.find(replaced) == std::string::npos) return std::nullopt;
        const QString shown = QString::fromStdString(part);
        using Entries = std::filesystem::directory_iterator;
        for (Entries entry(folder.empty() ? "/" : folder, ec); !ec && entry != Entries();
             entry.increment(ec)) {
            const std::string name = entry->path().filename().string();
            if (QFile::decodeName(QByteArray::fromStdString(name)) == shown)
                return folder + '/' + name;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// What the user is told of a chosen file that cannot be created.
std::string CannotCreateMessage(const std::string& file) {
    if (const std::optional<std::string> folder = FolderQtCannotName(file))
        return UnusableFolderNameText + DisplayText(*folder);
    return CannotCreateFileText + file;
}

// A save dialog stays open, saying so, while its file cannot be created (a missing folder, one
// that cannot be written, a name longer than the folder takes), by the one rule the writers go
// by; a folder whose name Qt could not keep is named as the browser shows it. Qt would otherwise
// close it on a missing folder, and grey its button for a long name without a word: the button
// stays pressable for such a name, so that pressing it says why.
class TCheckedFileDialog : public QFileDialog {
public:
    TCheckedFileDialog(const QString& filter, bool checkCreatable)
        : QFileDialog(nullptr, QString(), QString(), filter), checkCreatable_(checkCreatable) {}

    void accept() override {
        if (checkCreatable_ && ChosenFileCannotBeCreated()) {
            ShowMessage(CannotCreateMessage(ChosenFile()), "", TPromptIcon::Warning);
            return;
        }
        QFileDialog::accept();
    }

protected:
    void showEvent(QShowEvent* event) override {
        // The buttons are made anew with each accept mode; by now they are the final ones.
        if (checkCreatable_ && !acceptButton_) {
            if (auto* box = findChild<QDialogButtonBox*>("buttonBox"))
                for (QAbstractButton* button : box->buttons())
                    if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) {
                        acceptButton_ = button;
                        button->installEventFilter(this);
                    }
            // After Qt's own check of the typed name, which is connected first.
            if (auto* edit = findChild<QLineEdit*>("fileNameEdit"))
                connect(edit, &QLineEdit::textChanged, this, [this] { KeepAcceptAvailable(); });
        }
        QFileDialog::showEvent(event);
        KeepAcceptAvailable();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == acceptButton_ && event->type() == QEvent::EnabledChange)
            KeepAcceptAvailable();
        return QFileDialog::eventFilter(watched, event);
    }

private:
    std::string ChosenFile() const {
        const QStringList files = selectedFiles();
        return files.isEmpty() ? std::string() : files.first().toStdString();
    }
    void KeepAcceptAvailable() {
        if (acceptButton_ && !acceptButton_->isEnabled() && TypedNameCannotBeCreated())
            acceptButton_->setEnabled(true);
    }
    bool TypedNameCannotBeCreated() const {
        const auto* edit = findChild<QLineEdit*>("fileNameEdit");
        return edit && !edit->text().isEmpty() && ChosenFileCannotBeCreated();
    }
    // A file is chosen, not a folder, and the writers could not create it.
    bool ChosenFileCannotBeCreated() const {
        const std::string file = ChosenFile();
        std::error_code ec;
        return !file.empty() && !std::filesystem::is_directory(file, ec) && !CanCreateFile(file);
    }

    bool checkCreatable_;
    QPointer<QAbstractButton> acceptButton_;
};

// The file list's dates in the programs' own (Chinese) locale: Qt's file model writes them in the
// environment's locale, which would show English month names on most desktops.
class TLocaleDates : public QIdentityProxyModel {
public:
    static constexpr int DateColumn = 3; // QFileSystemModel's "Date Modified"

    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && index.column() == DateColumn)
            if (auto* files = qobject_cast<QFileSystemModel*>(sourceModel()))
                return QLocale().toString(files->lastModified(mapToSource(index)),
                                          QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }
};

// The size, type and date columns of the file list are sized to what they show once the files
// are listed: Qt sizes them for its own short formats, which would cut the Chinese dates and
// sizes such as "38.5 MiB" at the dialog's opening.
void FitDetailColumns(QFileDialog& dialog) {
    auto* view = dialog.findChild<QTreeView*>("treeView");
    if (!view || !view->model()) return;
    // Once an event-loop turn, however many rows a folder adds in it.
    auto* fit = new QTimer(&dialog);
    fit->setSingleShot(true);
    fit->setInterval(0);
    QObject::connect(fit, &QTimer::timeout, view, [view] {
        for (int column = 1; column < view->model()->columnCount(); ++column)
            view->resizeColumnToContents(column);
    });
    const auto refit = [fit] { fit->start(); };
    QAbstractItemModel* model = view->model();
    QObject::connect(model, &QAbstractItemModel::rowsInserted, fit, refit);
    QObject::connect(model, &QAbstractItemModel::dataChanged, fit, refit);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, fit, refit);
    QObject::connect(model, &QAbstractItemModel::modelReset, fit, refit);
}

// The patterns of the chosen filter (from 1) of a filter as the forms write it.
std::vector<std::string> PatternsOfFilter(const std::string& filter, int index) {
    const std::vector<std::string> parts = SplitOn(filter, '|');
    const size_t patterns = size_t(2 * index - 1);
    if (index < 1 || patterns >= parts.size()) return {};
    return SplitOn(parts[patterns], ';');
}

// The extension a name typed without one gets: that of the chosen type, so a movie saved as
// "Avi文件" is an AVI; the default extension where the type names it in another spelling, or names
// no single extension ("*.*").
std::string SuffixForFilter(const std::string& filter, int index, std::string defaultExt) {
    if (!defaultExt.empty() && defaultExt[0] == '.') defaultExt.erase(0, 1);
    const QString wanted = QString::fromStdString(defaultExt);
    std::string first;
    for (const std::string& pattern : PatternsOfFilter(filter, index)) {
        if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0) continue;
        const std::string ext = pattern.substr(2);
        if (ext.find_first_of("*?[") != std::string::npos) continue;
        if (QString::fromStdString(ext).compare(wanted, Qt::CaseInsensitive) == 0)
            return defaultExt;
        if (first.empty()) first = ext;
    }
    return first.empty() ? defaultExt : first;
}

bool ExecuteQtDialog(TFileDialogSpec& spec) {
    // Qt's own dialog, so the typed name can follow a change of filter.
    TChineseFileTypes types;
    TCheckedFileDialog dialog(QString::fromStdString(QtFilterOf(spec.Filter)), spec.Save);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // A filter is shown by its name alone, as the forms write it; the name often spells out its
    // patterns already ("Bitmaps (*.bmp)"), which Qt would otherwise show twice.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setIconProvider(&types);
    dialog.setProxyModel(new TLocaleDates); // the dialog owns it
    FitDetailColumns(dialog);
    if (!spec.Title.empty()) dialog.setWindowTitle(QString::fromStdString(spec.Title));
    dialog.setAcceptMode(spec.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(spec.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const auto followChosenType = [&] {
        dialog.setDefaultSuffix(QString::fromStdString(
            SuffixForFilter(spec.Filter, spec.FilterIndex, spec.DefaultExt)));
    };
    followChosenType();
    const QStringList filters = dialog.nameFilters();
    if (spec.FilterIndex >= 1 && spec.FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[spec.FilterIndex - 1]);
    if (!spec.FileName.empty()) dialog.selectFile(QString::fromStdString(spec.FileName));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
        // The signal names the filter as the list shows it, without its patterns: the list
        // tells which it is.
        int chosen = int(filters.indexOf(filter));
        if (const auto* types = dialog.findChild<QComboBox*>("fileTypeCombo"); chosen < 0 && types)
            chosen = types->currentIndex();
        spec.FilterIndex = chosen + 1;
        const QStringList typed = dialog.selectedFiles();
        if (!typed.isEmpty()) spec.FileName = typed.first().toStdString();
        if (spec.OnTypeChange) spec.OnTypeChange(spec);
        followChosenType();
        dialog.selectFile(QString::fromStdString(spec.FileName));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    spec.FileName = dialog.selectedFiles().first().toStdString();
    if (spec.PathMustExist && !std::filesystem::is_directory(talo::ExtractFileDir(spec.FileName)))
        return false;
    return true;
}

} // namespace

bool ExecuteFileDialog(TFileDialogSpec& dialog) {
    if (InstalledService()) return InstalledService()(dialog);
    return ExecuteQtDialog(dialog);
}

void SetFileDialogService(TFileDialogService service) {
    InstalledService() = std::move(service);
}

} // namespace talo
