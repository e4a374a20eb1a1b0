/*
 * Provides the line list and the folder list used by file-browser forms. TTaloLineList packs its
 * selected lines into a drag in its own format and hands enter, move and drop to AcceptLineDrag,
 * which asks OnDragOver about the drag's source; an accepted drop then goes to OnDragDrop.
 * FillFolderList stores each line's folder path in Qt::UserRole, which OnFolderLineClicked reads
 * back and passes to a callback after the click has finished. FitFolderColumn widens the folder
 * list's pane once the splitter is visible.
 */
#include "TaloBrowseLists.h"

#include "Paths.h"

#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

bool AcceptLineDrag(QDropEvent& event, const char* format, const TDragOverHandler& over) {
    // A missing handler refuses the drag, so a list without OnDragOver takes no drops at all.
    if (!event.mimeData()->hasFormat(format) || !over || !over(event.source())) {
        event.ignore();
        return false;
    }
    event.acceptProposedAction();
    return true;
}

TTaloLineList::TTaloLineList(const char* format, QWidget* parent)
    : QListWidget(parent), format_(format) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAcceptDrops(true);
}

std::vector<std::string> TTaloLineList::Lines() const {
    std::vector<std::string> lines;
    for (int row = 0; row < count(); ++row)
        lines.push_back(item(row)->text().toStdString());
    return lines;
}

std::vector<std::string> TTaloLineList::SelectedLines() const {
    std::vector<std::string> lines;
    for (int row = 0; row < count(); ++row)
        if (item(row)->isSelected()) lines.push_back(item(row)->text().toStdString());
    return lines;
}

void TTaloLineList::DeleteSelected() {
    for (int row = count() - 1; row >= 0; --row)
        if (item(row)->isSelected()) delete takeItem(row);
}

void TTaloLineList::startDrag(Qt::DropActions) {
    if (selectedItems().isEmpty()) return;
    auto* data = new QMimeData;
    QString text;
    // Each selected line is followed by "\r\n", and the whole text is stored as UTF-8 under
    // format_.
    for (const std::string& line : SelectedLines())
        text += QString::fromStdString(line) + "\r\n";
    data->setData(format_, text.toUtf8());
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // The drag's source is this list, which OnDragOver and OnDragDrop receive to tell drags apart;
    // the list removes nothing itself on a move.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

void TTaloLineList::dragEnterEvent(QDragEnterEvent* event) {
    // Entering uses the move test, so a drag refused on entry is refused the same way while it
    // moves.
    dragMoveEvent(event);
}

void TTaloLineList::dragMoveEvent(QDragMoveEvent* event) {
    AcceptLineDrag(*event, format_, OnDragOver);
}

void TTaloLineList::dropEvent(QDropEvent* event) {
    // A drop needs both handlers; a refused or unhandled drop is ignored.
    if (OnDragDrop && AcceptLineDrag(*event, format_, OnDragOver))
        OnDragDrop(event->source());
    else
        event->ignore();
}

void FillFolderList(QListWidget& list, const std::string& root, const std::string& folder,
                    const std::vector<std::string>& subFolders) {
    std::vector<std::string> chain;
    // Builds the chain bottom-up, inserting each parent at the front, and stops at root, at "/" or
    // where ExtractFileDir no longer changes the path, so a folder outside root still ends at the
    // top of its tree.
    for (std::string at = folder;; at = talo::ExtractFileDir(at)) {
        chain.insert(chain.begin(), at);
        if (at == root || at == "/" || talo::ExtractFileDir(at) == at) break;
    }
    const QIcon open = list.style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = list.style()->standardIcon(QStyle::SP_DirIcon);
    list.clear();
    auto add = [&](const std::string& path, const std::string& name, int depth, const QIcon& icon) {
        auto* item =
            new QListWidgetItem(icon, QString(depth * 2, ' ') + QString::fromStdString(name));
        item->setData(Qt::UserRole, QString::fromStdString(path));
        item->setToolTip(QString::fromStdString(path));
        list.addItem(item);
        return item;
    };
    for (size_t depth = 0; depth < chain.size(); ++depth) {
        // The top line shows its whole path and deeper lines only their names, indented two spaces
        // a level: in a chain of three the open folder has four spaces and its sub-folders six.
        const std::string name = depth == 0 ? chain[0] : talo::ExtractFileName(chain[depth]);
        QListWidgetItem* item = add(chain[depth], name, int(depth), open);
        if (depth + 1 == chain.size()) list.setCurrentItem(item);
    }
    // A separator is added unless folder is empty or already ends in one, so "/" gives "/name"
    // rather than "//name".
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (const std::string& sub : subFolders)
        add(base + sub, sub, int(chain.size()), closed);
}

void FitFolderColumn(QSplitter& splitter, int index, QListWidget& list) {
    if (!splitter.isVisible()) {
        // Before layout the pane widths mean nothing, so the fit is retried on the next event-loop
        // turn; the QPointer captures drop the retry when the splitter or list has been freed, and
        // a splitter still hidden then schedules nothing more.
        QTimer::singleShot(0, &splitter,
                           [splitter = QPointer<QSplitter>(&splitter), index,
                            list = QPointer<QListWidget>(&list)] {
                               if (splitter && list && splitter->isVisible())
                                   FitFolderColumn(*splitter, index, *list);
                           });
        return;
    }
    QList<int> sizes = splitter.sizes();
    if (index < 0 || index >= sizes.size() || sizes.size() < 2) return;
    // The donor starts as the other of the first two panes and becomes the widest pane other than
    // index.
    int total = 0, donor = index == 0 ? 1 : 0;
    for (int i = 0; i < sizes.size(); ++i) {
        total += sizes[i];
        if (i != index && sizes[i] > sizes[donor]) donor = i;
    }
    // What the pane spends besides the lines: frames, margins and the vertical scroll bar.
    QScrollBar* bar = list.verticalScrollBar();
    // A hidden vertical bar's width is added, so the longest line still fits once the bar appears.
    const int besides =
        sizes[index] - list.viewport()->width() + (bar->isVisible() ? 0 : bar->sizeHint().width());
    const int wanted = std::min(list.sizeHintForColumn(0) + besides + 4, total / 2);
    // The widest other pane gives the width, keeping a usable part of its own.
    const int grow = std::min(wanted - sizes[index], sizes[donor] - 100);
    // For sizes [150, 450], index 0, a 130-pixel viewport with its bar showing and a 200-pixel
    // longest line: besides is 20, wanted is min(224, 300) = 224, grow is min(74, 350) = 74,
    // giving [224, 376].
    if (grow <= 0) return;
    sizes[index] += grow;
    sizes[donor] -= grow;
    splitter.setSizes(sizes);
}

void OnFolderLineClicked(QListWidget& list, QObject* context,
                         std::function<void(const std::string& folder)> open) {
    QObject::connect(&list, &QListWidget::itemClicked, context,
                     [context, open = std::move(open)](QListWidgetItem* item) {
                         const std::string folder =
                             item->data(Qt::UserRole).toString().toStdString();
                         // Queued so open runs after itemClicked returns, because open may clear
                         // the list and delete the item this call was given.
                         QMetaObject::invokeMethod(
                             context, [open, folder] { open(folder); }, Qt::QueuedConnection);
                     });
}

QVBoxLayout* EdgeToEdgeColumn(QWidget* panel) {
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

std::string ExistingFolder(const std::string& requested) {
    std::error_code error;
    // Any error, such as a missing path, gives "" rather than an exception.
    if (!std::filesystem::is_directory(requested, error)) return "";
    std::string folder = requested;
    // Stops at one character so "/" stays "/"; "/a//" becomes "/a".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::vector<std::string> SubFoldersIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const QString& sub :
         QDir(QString::fromStdString(folder))
             .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        names.push_back(sub.toStdString());
    return names;
}
