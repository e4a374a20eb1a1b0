// The look the small item dialogs share: a tool window of a fixed client size in the form
// colour, with blue "宋体" text of 16 pixels, and controls placed at their designed bounds.
#pragma once

#include "TaloCaptions.h"
#include "ZonGraphic.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>

class QDialog;
class QLineEdit;
class QPushButton;
class QWidget;
namespace ZonFiles {
struct TFontRecord;
}

namespace TaloDialogForm {

// The pictures a text style can fill its characters with.
inline constexpr const char* TextPictureFilter =
    "所有图象文件|*.Bmp;*.Jpg;*.Jpeg;*.Gif|Bmp文件|*.Bmp|Jpg文件|*.Jpg;*.Jpeg|Gif文件|*.Gif";

// What the user is told when a picture they chose cannot be read; the file's name follows.
inline constexpr const char* UnreadablePicture = TaloCaptions::UnreadablePicture;

// Whether `file` is a picture that ZonGraphic::LoadPictureFile reads in `build`: an existing
// file of a kind it takes that decodes to a picture, at the size `wanted` when one is given (a
// texture's picture is read as the texture reads it, at the smallest scale covering the frame),
// decoded beside the window.
bool CanReadPicture(const std::string& file,
                    ZonGraphic::TPictureBuild build = ZonGraphic::TPictureBuild::Editor,
                    ZonGraphic::TPictureSize wanted = {});
// Tells the user that the picture they chose cannot be read, naming the file.
void ReportUnreadablePicture(const std::string& file);

// A file field shows its name as the browser does (a raw GBK name decoded) and gives back the
// name's own bytes while the user leaves it as shown; a typed name is taken as typed.
void ShowFileName(QLineEdit& field, const std::string& file);
std::string FileNameIn(const QLineEdit& field);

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

// Where a dialog's Cancel and OK buttons stand: side by side on one row, of one size.
struct TOkCancelRow {
    const char* CancelName;
    int CancelLeft;
    const char* OkName;
    int OkLeft;
    int Top, Width, Height;
};

// Makes the Cancel and then the OK button in `parent` (Cancel first, so it comes first in the
// tab order) with the shared captions, at their places on `row`; OK is the default button.
// A click on either calls its handler.
void MakeOkCancel(QWidget* parent, const TOkCancelRow& row, QPushButton*& cancel, QPushButton*& ok,
                  std::function<void()> onCancel, std::function<void()> onOk);

} // namespace TaloDialogForm
