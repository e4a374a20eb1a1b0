// TFormAddrBar: the small borderless popup in which the user chooses a folder and, where the
// caller offers filter lines ("description|.ext;.ext" joined by CR LF), a file type. In album
// mode it lists the folder and its siblings as "[name]" and offers the album box. The caller
// creates it, configures it, shows it modally, reads the result and frees it.
#pragma once

#include "TaloRoots.h"

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace TaloFormAddrBarText {
inline constexpr const char* Album = "制作专集";
} // namespace TaloFormAddrBarText

class TFormAddrBar : public QDialog {
public:
    explicit TFormAddrBar(QWidget* parent = nullptr);

    // Fills the descriptions and their extension lists from the filter lines.
    void SetFilter(const std::string& filterLines);
    // Album mode: the sibling folders and the album box; folder mode: roots, tree and types.
    void SetAlbumMode(bool album);
    // The root holding the folder is chosen and the parent's sub-folders are listed when the
    // parent exists; the tree opens the folder when it exists. Otherwise the lists stay.
    void SetPath(const std::string& folder);
    // Selects the description whose extension list equals `extensions`, ignoring case.
    void SelectExtensions(const std::string& extensions);
    // The selected description's extension list, else the first one; "" without any.
    std::string GetExtensions() const;
    // Folder mode: the folder open in the tree; album mode: the chosen sibling's path.
    std::string GetFolder() const;
    bool Accepted() const { return accepted_; }
    bool AlbumMode() const { return albumMode_; }

    void ButtonOKClick();
    void ButtonCancelClick();
    void DirectoryListBox1DblClick();
    // Opens the folder of a tree entry (a click).
    void DirectoryListBox1Click(QListWidgetItem* item);
    // Another root: the tree opens it.
    void DriveComboBox1Change(int index);
    void FormResize();

    QFrame* Bevel1 = nullptr;
    QComboBox* DriveComboBox1 = nullptr;
    QListWidget* DirectoryListBox1 = nullptr;
    QListWidget* FileListBox1 = nullptr;
    QComboBox* ComboBoxFilter = nullptr;
    QComboBox* ComboBoxExt = nullptr; // never shown
    QCheckBox* CheckBoxSubject = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The tree as the old folder list shows it: the path from the root down to the open
    // folder, each level indented, then the open folder's sub-folders.
    void OpenFolder(const std::string& folder);
    void ListSiblings(const std::string& parent);

    std::vector<TaloRoots::TRoot> roots_;
    std::string openFolder_; // the folder open in the tree
    std::string siblingsOf_; // the folder whose sub-folders FileListBox1 lists
    bool albumMode_ = false;
    bool accepted_ = false;
};
