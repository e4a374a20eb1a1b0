// The file dialogs of the programs: a dialog is described as its form designs it
// (filter text, default extension, file name) and shown through one service, Qt's own dialog
// unless a test installed a scripted one.
#pragma once

#include <functional>
#include <string>

// A file dialog as a form designs it: the filter as the forms write it ("name|*.a;*.b|..."),
// the default extension, the file name, the chosen filter (from 1).
struct TFileDialogSpec {
    bool Save = false;
    std::string Filter;
    std::string DefaultExt;
    std::string FileName;
    int FilterIndex = 1;
    // A chosen file's folder must exist (a save dialog always stays open, saying so, while its
    // file cannot be created).
    bool PathMustExist = false;
    // Called when the user picks another filter.
    std::function<void(TFileDialogSpec&)> OnTypeChange;
    std::string Title; // "" for the dialog's own
};
// The filter in the form Qt's dialogs take: "name (*.a *.b);;...".
std::string QtFilterOf(const std::string& filter);

namespace talo {

// What a save dialog says, with the folder's name as the browser shows it, of a folder whose name
// its list cannot keep (a raw GBK name): a file cannot be made there through it.
inline constexpr const char* UnusableFolderNameText = "这个文件夹的名字不能在这里使用：";

using TFileDialogService = std::function<bool(TFileDialogSpec& dialog)>;

// Shows the dialog through the installed service, else Qt's own dialog (whose name filters
// match either letter case); true when a file was chosen (then in FileName).
bool ExecuteFileDialog(TFileDialogSpec& dialog);
// Installs a service (an empty one restores Qt's dialog).
void SetFileDialogService(TFileDialogService service);

// Installs a service for the lifetime of a scope.
class TScopedFileDialogs {
public:
    explicit TScopedFileDialogs(TFileDialogService service) {
        SetFileDialogService(std::move(service));
    }
    ~TScopedFileDialogs() { SetFileDialogService(nullptr); }
    TScopedFileDialogs(const TScopedFileDialogs&) = delete;
    TScopedFileDialogs& operator=(const TScopedFileDialogs&) = delete;
};

} // namespace talo
