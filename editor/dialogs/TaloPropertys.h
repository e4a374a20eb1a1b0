// The item dialog dispatcher: a right click on a timeline item opens the dialog that fits the
// item, at the mouse and kept on the screen, with the main window's editing switched off; OK
// copies the dialog's values back into the item, Cancel leaves it as it was. The kinds of
// items and their dialogs are the rows of one table.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>
#include <span>

class QWidget;
class TkvDx8;
class TTaloIBaseAnimate;

namespace TaloPropertys {

// One kind of item and its dialog.
struct TItemDialogRow {
    // Whether the row takes the item.
    std::function<bool(TTaloIBaseAnimate& item)> Fits;
    // The dialog for the item, on the editor's device holder.
    std::function<std::unique_ptr<QDialog>(TTaloIBaseAnimate& item, TkvDx8* dx8)> Make;
    // The item's values into the dialog.
    std::function<void(QDialog& dialog, TTaloIBaseAnimate& item)> CopyIn;
    // After OK: the dialog's values into the item; true when the item changed.
    std::function<bool(QDialog& dialog, TTaloIBaseAnimate& item)> CopyBack;
};

// A row of typed parts: the dialog and the item are cast once here.
template <class TItem, class TDialog>
TItemDialogRow MakeRow(bool (*fits)(TTaloIBaseAnimate&),
                       std::unique_ptr<TDialog> (*make)(TItem&, TkvDx8*),
                       void (*copyIn)(TDialog&, TItem&), bool (*copyBack)(TDialog&, TItem&)) {
    return {fits,
            [make](TTaloIBaseAnimate& item, TkvDx8* dx8) -> std::unique_ptr<QDialog> {
                return make(static_cast<TItem&>(item), dx8);
            },
            [copyIn](QDialog& dialog, TTaloIBaseAnimate& item) {
                copyIn(static_cast<TDialog&>(dialog), static_cast<TItem&>(item));
            },
            [copyBack](QDialog& dialog, TTaloIBaseAnimate& item) {
                return copyBack(static_cast<TDialog&>(dialog), static_cast<TItem&>(item));
            }};
}

// The rows in the order they are tested; the first that fits opens its dialog.
std::span<const TItemDialogRow> ItemDialogRows();

// What the dispatcher needs of the main window; set by the main window while it exists.
struct TServices {
    // Switches the main window's editing (panels and their timers) on or off; while it is not
    // set, no dialog opens.
    std::function<void(bool on)> EnableEditing;
    // Runs a dialog modally; true when it ended with OK. Tests drive the dialog here.
    std::function<bool(QDialog& dialog)> RunModal;
};
TServices& Services();

// Where a window of outer size `frame` asked to stand at `at` stands inside `area`: moved left
// and up as far as needed to end inside it, and never past its top left corner.
QPoint InsideArea(QPoint at, QSize frame, QRect area);

// The part of the screen under `at` that windows may take (the screen without its panels);
// ScreenWidth × ScreenHeight without a screen.
QRect ScreenArea(QPoint at);

// Moves `form` to (x, y), or as near as it stays inside the screen area under that point, its
// window frame included. A frame the window manager adds after the form is shown places it
// again; once placed, the user may move it anywhere.
void PlaceDialog(QWidget& form, int x, int y);

// Opens the dialog of `item` at the screen point (x, y). Nothing happens without the editor's
// device holder, the main window's services or an item, or for an item no row takes. An OK that
// changed the item ends in the timeline's re-measuring, which marks the program modified.
// True when the item changed.
bool EditItemProperties(TTaloIBaseAnimate* item, int x, int y);

} // namespace TaloPropertys
