// The look the small item dialogs share: a tool window of a fixed client size in the form
// colour, with blue "宋体" text of 16 pixels, and controls placed at their designed bounds.
#pragma once

#include <QString>

#include <cstdint>

class QDialog;
class QWidget;
namespace ZonFiles {
struct TFontRecord;
}

namespace TaloDialogForm {

void SetUpToolDialog(QDialog& form, const char* caption, int clientWidth, int clientHeight);

// The colour dialog over `parent`, starting at `colour` (0x00BBGGRR); true with the chosen
// colour in `colour`.
bool ChooseColor(QWidget* parent, uint32_t& colour);

// The font dialog over `parent`, starting at the installed family that draws the stored face;
// true with the chosen face, size and styles in `font` (the stored face name stays when the
// user keeps its family; the colour is not the dialog's).
bool ChooseFont(QWidget* parent, ZonFiles::TFontRecord& font);

// Names `control`, places it at (left, top) with the given size, or its own size when 0.
template <class T>
T* Placed(T* control, const char* name, int left, int top, int width = 0, int height = 0) {
    control->setObjectName(QString::fromUtf8(name));
    if (width > 0 && height > 0)
        control->setGeometry(left, top, width, height);
    else {
        control->adjustSize();
        control->move(left, top);
    }
    return control;
}

} // namespace TaloDialogForm
