// The list boxes of the file browsers of the batch dialog and the extraction tool: a line list
// whose selected lines are dragged within its window, the drop test that list and the bins
// share, the folder list shown as the chain from a root down to the open folder, and the small
// helpers their forms are built with.
#pragma once

#include <QListWidget>

class QSplitter;
class QVBoxLayout;

#include <functional>
#include <string>
#include <vector>

class QDropEvent;

// Decides whether a drag may land on a control, by the drag's source.
using TDragOverHandler = std::function<bool(QObject* source)>;

// True when the drag carries `format` and `over` accepts its source; then the event is accepted.
bool AcceptLineDrag(QDropEvent& event, const char* format, const TDragOverHandler& over);

// Several lines can be selected and dragged; the drag carries the lines, one a line, in the
// window's own `format`, and its source is the list itself.
class TTaloLineList : public QListWidget {
public:
    explicit TTaloLineList(const char* format, QWidget* parent = nullptr);
    std::vector<std::string> Lines() const;
    std::vector<std::string> SelectedLines() const;
    void DeleteSelected(); // last first

    // Drops are offered to these with the drag's source; without them nothing is accepted.
    TDragOverHandler OnDragOver;
    std::function<void(QObject* source)> OnDragDrop;

protected:
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    const char* format_;
};

// Fills `list` as a folder list shows `folder`: the chain of folders from `root` down to it,
// each indented one step deeper, then the names of `subFolders` one step deeper still; every
// line holds its folder's path in Qt::UserRole, and the open folder is the current line.
void FillFolderList(QListWidget& list, const std::string& root, const std::string& folder,
                    const std::vector<std::string>& subFolders);

// Widens pane `index` of `splitter`, which holds `list`, by taking width from the widest other
// pane, until the list's longest line shows whole, at most to half the splitter's width; it
// never narrows the pane. Before the splitter is shown it waits for the window to be laid out.
void FitFolderColumn(QSplitter& splitter, int index, QListWidget& list);

// `requested` without trailing separators when it is a folder; "" when it is none.
std::string ExistingFolder(const std::string& requested);
// The names of the folders in `folder`, sorted ignoring letter case.
std::vector<std::string> SubFoldersIn(const std::string& folder);

// Calls `open` with the folder of a clicked folder-list line once the click has been handled,
// so that `open` may rebuild the list; `context` ends the connection when it is freed.
void OnFolderLineClicked(QListWidget& list, QObject* context,
                         std::function<void(const std::string& folder)> open);

// Gives `widget` its control name and returns it, so a form's controls are made in one line.
template <typename T> T* Named(T* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

// A layout for `panel` whose controls stand one above the other, edge to edge.
QVBoxLayout* EdgeToEdgeColumn(QWidget* panel);
