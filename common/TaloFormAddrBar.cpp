/*
 * Runs the folder-choosing popup. The constructor builds the widgets at fixed places, fills the
 * root combo from TaloRoots::RootFolders, wires the signals and opens the first root in folder
 * mode. In folder mode OpenFolder fills DirectoryListBox1 with the chain of folders from the root
 * down to the open folder, then that folder's sub-folders, and each item keeps its full path in
 * Qt::UserRole. In album mode ListSiblings fills FileListBox1 with "[name]" entries, and GetFolder
 * strips the brackets again. SetFilter keeps descriptions and extension lists at the same index in
 * two combos; OK or a double-click sets accepted_ and closes.
 */
#include "TaloFormAddrBar.h"

#include "Paths.h"
#include "TaloCaptions.h"
#include "TaloRoots.h"
#include "TextLayer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// An empty path, or one whose status cannot be read, counts as no folder; the error_code overload
// does not throw.
bool IsFolder(const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::is_directory(fs::path(path), error);
}

// Trailing separators are removed first, so the last folder name is dropped rather than an empty
// name after a slash.
std::string ParentOf(const std::string& folder) {
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return talo::ExtractFileDir(path);
}

// The sub-folders of `folder` by name, hidden ones too.
std::vector<std::string> SubFolders(const std::string& folder) {
    // A folder that cannot be read gives an empty list, and entries whose type cannot be read are
    // skipped. Sorting compares bytes, so upper-case names come before lower-case ones.
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(fs::path(folder), error), end; !error && it != end;
         it.increment(error)) {
        std::error_code typeError;
        if (it->is_directory(typeError)) names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string Join(const std::string& folder, const std::string& name) {
    // Avoids "//name" when the folder is the root.
    return folder == "/" ? "/" + name : folder + "/" + name;
}

} // namespace

TFormAddrBar::TFormAddrBar(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName("FormAddrBar");
    setFont(talo::TTextFont(talo::TFontSpec::FromHeight("宋体", -16)).Font());
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, Qt::blue);
    setPalette(colours);
    resize(225, 260);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Raised);
    DriveComboBox1 = new QComboBox(this);
    DriveComboBox1->setObjectName("DriveComboBox1");
    DriveComboBox1->setGeometry(8, 8, 209, 24);
    DirectoryListBox1 = new QListWidget(this);
    DirectoryListBox1->setObjectName("DirectoryListBox1");
    DirectoryListBox1->setGeometry(8, 38, 209, 140);
    FileListBox1 = new QListWidget(this);
    FileListBox1->setObjectName("FileListBox1");
    // Overlaps the tree and the root combo; SetAlbumMode shows only one of the two lists.
    FileListBox1->setGeometry(8, 8, 209, 170);
    ComboBoxFilter = new QComboBox(this);
    ComboBoxFilter->setObjectName("ComboBoxFilter");
    ComboBoxFilter->setGeometry(8, 186, 209, 24);
    ComboBoxExt = new QComboBox(this);
    ComboBoxExt->setObjectName("ComboBoxExt");
    // Holds each description's extension list at the same index as ComboBoxFilter, so one index
    // selects in both.
    ComboBoxExt->hide();
    CheckBoxSubject = new QCheckBox(QString::fromUtf8(TaloFormAddrBarText::Album), this);
    CheckBoxSubject->setObjectName("CheckBoxSubject");
    CheckBoxSubject->setGeometry(80, 222, 90, 20);
    ButtonOK = new QPushButton(QString::fromUtf8(TaloCaptions::Ok), this);
    ButtonOK->setObjectName("ButtonOK");
    ButtonOK->setGeometry(152, 218, 65, 25);
    ButtonCancel = new QPushButton(QString::fromUtf8(TaloCaptions::Cancel), this);
    ButtonCancel->setObjectName("ButtonCancel");
    ButtonCancel->setGeometry(8, 218, 65, 25);

    // roots_ stays in step with the combo, so a combo index is also a roots_ index. Because
    // activated fires only on a user choice, setCurrentIndex in SetPath does not reopen the tree.
    roots_ = TaloRoots::RootFolders();
    for (const TaloRoots::TRoot& root : roots_)
        DriveComboBox1->addItem(Q(root.Caption));
    connect(DriveComboBox1, &QComboBox::activated, this,
            [this](int index) { DriveComboBox1Change(index); });
    connect(DirectoryListBox1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { DirectoryListBox1Click(item); });
    connect(DirectoryListBox1, &QListWidget::itemDoubleClicked, this,
            [this] { DirectoryListBox1DblClick(); });
    // A double-click in either list accepts the dialog.
    connect(FileListBox1, &QListWidget::itemDoubleClicked, this,
            [this] { DirectoryListBox1DblClick(); });
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
    // Sets the widgets' visibility and lays them out before the first show.
    SetAlbumMode(false);
    // With no roots the tree stays empty and GetFolder returns "".
    if (!roots_.empty()) OpenFolder(roots_.front().Path);
}

// "Pictures|.bmp;.jpg\r\nAll|.*" gives descriptions "Pictures" and "All" and extension lists
// ".bmp;.jpg" and ".*". A piece without '|' becomes a description whose extension list is empty.
void TFormAddrBar::SetFilter(const std::string& filterLines) {
    ComboBoxFilter->clear();
    ComboBoxExt->clear();
    std::string rest = filterLines;
    while (!rest.empty()) {
        const size_t bar = rest.find('|');
        ComboBoxFilter->addItem(Q(rest.substr(0, bar)));
        rest = bar == std::string::npos ? "" : rest.substr(bar + 1);
        const size_t end = rest.find("\r\n");
        ComboBoxExt->addItem(Q(rest.substr(0, end)));
        rest = end == std::string::npos ? "" : rest.substr(end + 2);
    }
    if (ComboBoxFilter->count() > 0)
        ComboBoxFilter->setCurrentIndex(0);
    else
        ComboBoxFilter->setEditText(Q(filterLines));
}

// The layout has to be redone because the tree's height depends on whether the filter combo is
// visible.
void TFormAddrBar::SetAlbumMode(bool album) {
    albumMode_ = album;
    FileListBox1->setVisible(album);
    CheckBoxSubject->setVisible(album);
    DriveComboBox1->setVisible(!album);
    DirectoryListBox1->setVisible(!album);
    ComboBoxFilter->setVisible(!album);
    FormResize();
}

// With "/home/u/Pics/", the parent "/home/u" must exist. Its sub-folders are listed and "[Pics]"
// is selected; the tree opens "/home/u/Pics" only if that folder exists too.
void TFormAddrBar::SetPath(const std::string& folder) {
    const std::string parent = ParentOf(folder);
    if (!IsFolder(parent)) return;
    const int root = TaloRoots::RootIndexOf(roots_, folder);
    if (root >= 0) DriveComboBox1->setCurrentIndex(root);
    ListSiblings(parent);
    std::string name = folder;
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    name = talo::ExtractFileName(name);
    const auto found = FileListBox1->findItems(Q("[" + name + "]"), Qt::MatchExactly);
    if (!found.isEmpty()) FileListBox1->setCurrentItem(found.front());
    if (IsFolder(folder)) OpenFolder(folder);
}

// Without a match the current description stays as it is.
void TFormAddrBar::SelectExtensions(const std::string& extensions) {
    const QString wanted = Q(extensions);
    for (int i = 0; i < ComboBoxExt->count(); ++i)
        if (ComboBoxExt->itemText(i).compare(wanted, Qt::CaseInsensitive) == 0) {
            ComboBoxFilter->setCurrentIndex(i);
            return;
        }
}

std::string TFormAddrBar::GetExtensions() const {
    if (ComboBoxExt->count() == 0) return "";
    // With no current description (-1), the first extension list is used.
    const int index = ComboBoxFilter->currentIndex();
    return ComboBoxExt->itemText(index >= 0 && index < ComboBoxExt->count() ? index : 0)
        .toStdString();
}

// With no sibling selected, the listed parent itself is the result. With siblingsOf_ "/home/u" and
// item "[Pics]", the result is "/home/u/Pics".
std::string TFormAddrBar::GetFolder() const {
    if (!albumMode_) return openFolder_;
    const QListWidgetItem* item = FileListBox1->currentItem();
    if (!item) return siblingsOf_;
    QString name = item->text();
    if (name.startsWith('[') && name.endsWith(']')) name = name.mid(1, name.size() - 2);
    return Join(siblingsOf_, name.toStdString());
}

void TFormAddrBar::ButtonOKClick() {
    // Set before done(), so the caller can read Accepted() once the modal loop returns.
    accepted_ = true;
    done(QDialog::Accepted);
}

void TFormAddrBar::ButtonCancelClick() {
    accepted_ = false;
    done(QDialog::Rejected);
}

void TFormAddrBar::DirectoryListBox1DblClick() {
    ButtonOKClick();
}

void TFormAddrBar::DirectoryListBox1Click(QListWidgetItem* item) {
    // The path comes from Qt::UserRole, not from the shown text, which is indented and cut to the
    // last name.
    if (item) OpenFolder(item->data(Qt::UserRole).toString().toStdString());
}

void TFormAddrBar::DriveComboBox1Change(int index) {
    // Indexes outside roots_ are ignored.
    if (index >= 0 && index < int(roots_.size())) OpenFolder(roots_[size_t(index)].Path);
}

void TFormAddrBar::OpenFolder(const std::string& folder) {
    // A missing folder leaves the tree and openFolder_ as they were.
    if (!IsFolder(folder)) return;
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    openFolder_ = path;
    DirectoryListBox1->clear();
    // The levels from the root of its chooser down to the folder itself.
    const int rootIndex = TaloRoots::RootIndexOf(roots_, path);
    const std::string root = rootIndex >= 0 ? roots_[size_t(rootIndex)].Path : "";
    std::vector<std::string> levels;
    // The levels are built upward and inserted at the front. With root "/home/u" and path
    // "/home/u/a/b" they become "/home/u", "/home/u/a", "/home/u/a/b". Climbing stops at the root,
    // at "/", at "" or when ParentOf makes no progress.
    for (std::string level = path;; level = ParentOf(level)) {
        levels.insert(levels.begin(), level);
        if (level == root || level == "/" || level.empty() || ParentOf(level) == level) break;
    }
    int depth = 0;
    auto add = [this](const std::string& path, const std::string& label, int depth) {
        // Two spaces of indent per depth. Only the top level shows its full path; deeper levels
        // show just their name.
        auto* item = new QListWidgetItem(QString(depth * 2, ' ') + Q(label), DirectoryListBox1);
        item->setData(Qt::UserRole, Q(path));
        return item;
    };
    QListWidgetItem* open = nullptr;
    for (const std::string& level : levels) {
        const std::string label = depth == 0 ? level : talo::ExtractFileName(level);
        open = add(level, label, depth++);
    }
    // After the loop, depth equals the number of levels, so the sub-folders sit one step deeper
    // than the open folder.
    for (const std::string& name : SubFolders(path))
        add(Join(path, name), name, depth);
    // The open folder is the last level added, and it is shown as the current item.
    DirectoryListBox1->setCurrentItem(open);
}

void TFormAddrBar::ListSiblings(const std::string& parent) {
    // GetFolder joins the chosen name onto this folder.
    siblingsOf_ = parent;
    FileListBox1->clear();
    for (const std::string& name : SubFolders(parent))
        FileListBox1->addItem(Q("[" + name + "]"));
}

// For 225 x 260: Cancel sits at y = 260 - 25 - 6 = 229, and OK at x = 225 - 8 - 65 = 152,
// mirroring Cancel's margin. The filter sits at y = 229 - 24 - 8 = 197, and the tree ends at 197 -
// 24 = 173, so it is 135 high.
void TFormAddrBar::FormResize() {
    const int w = width(), h = height();
    Bevel1->setGeometry(0, 0, w, h);
    ButtonCancel->move(ButtonCancel->x(), h - ButtonCancel->height() - 6);
    CheckBoxSubject->move(CheckBoxSubject->x(), ButtonCancel->y() + 4);
    ButtonOK->move(w - ButtonCancel->x() - ButtonOK->width(), ButtonCancel->y());
    const int margin = DriveComboBox1->x();
    DriveComboBox1->resize(w - 2 * margin, DriveComboBox1->height());
    ComboBoxFilter->setGeometry(ComboBoxFilter->x(),
                                ButtonCancel->y() - ComboBoxFilter->height() - margin,
                                DriveComboBox1->width(), ComboBoxFilter->height());
    const int treeMargin = DirectoryListBox1->x();
    // isVisibleTo(this) answers before the dialog is shown, so the layout is right at
    // construction. Without the filter, the tree runs down to one margin above the filter's place.
    const int treeBottom = ComboBoxFilter->isVisibleTo(this)
                               ? ComboBoxFilter->y() - ComboBoxFilter->height()
                               : ComboBoxFilter->y() - treeMargin;
    DirectoryListBox1->resize(w - 2 * treeMargin, std::max(0, treeBottom - DirectoryListBox1->y()));
    const int listMargin = FileListBox1->x();
    FileListBox1->resize(w - 2 * listMargin,
                         std::max(0, ButtonCancel->y() - 6 - FileListBox1->y()));
}

void TFormAddrBar::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The base class handles the event first, then the children are laid out for the new size.
    FormResize();
}
