/*
 * Lets a picture item's picture file and frame file be chosen, along with whether a frame is used
 * at all. SetValues fills the two edit boxes, and BitBtnOpenClick sorts a chosen file into one of
 * them by its extension. BitBtnOkClick writes the no-frame value into the frame box when the check
 * box is cleared and then accepts, so the boxes and Ok hold the result when the dialog closes.
 */
#include "TaloPhotoPar.h"

#include "FileDialogs.h"
#include "Paths.h"
#include "TaloBaseInterface.h"
#include "TaloDialogForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

using TaloDialogForm::Placed;

TFormPhotoPar::TFormPhotoPar(QWidget* parent) : QDialog(parent) {
    setObjectName("FormPhotoPar");
    TaloDialogForm::SetUpToolDialog(*this, TaloPhotoParText::Caption, ClientWidth, ClientHeight);
    Label1 = Placed(new QLabel(QString::fromUtf8("照片文件："), this), "Label1", 8, 16);
    Label3 = Placed(new QLabel(QString::fromUtf8("边框底图："), this), "Label3", 8, 40);
    // The edit boxes start after the longer label, whatever the face's width, and keep their
    // right edge.
    const int editLeft =
        std::max({80, Label1->geometry().right() + 5, Label3->geometry().right() + 5});
    // For example, if Label3 ends at x 90, both boxes start at 95 and are 281 - 95 = 186 wide, so
    // their right edge stays at 281.
    EditPhoto = Placed(new QLineEdit(this), "EditPhoto", editLeft, 8, 281 - editLeft, 24);
    EditPicture = Placed(new QLineEdit(this), "EditPicture", editLeft, 32, 281 - editLeft, 24);
    CheckBoxWithForm = Placed(new QCheckBox(QString::fromUtf8("使用边框"), this),
                              "CheckBoxWithForm", 8, 64, 85, 17);
    CheckBoxWithForm->setLayoutDirection(Qt::RightToLeft); // the text on the left
    // The frame check box starts checked, so a plain OK keeps the frame box as it was.
    CheckBoxWithForm->setChecked(true);
    BitBtnOpen =
        Placed(new QPushButton(QString::fromUtf8("打开"), this), "BitBtnOpen", 112, 64, 57, 25);
    TaloDialogForm::MakeOkCancel(
        this, {"BitBtnCancel", 168, "BitBtnOk", 224, 64, 57, 25}, BitBtnCancel, BitBtnOk,
        [this] { BitBtnCancelClick(); }, [this] { BitBtnOkClick(); });
    connect(BitBtnOpen, &QPushButton::clicked, this, [this] { BitBtnOpenClick(); });
}

void TFormPhotoPar::SetValues(const std::string& pictureFile, const std::string& frameFile,
                              const std::string&) {
    TaloDialogForm::ShowFileName(*EditPhoto, pictureFile);
    TaloDialogForm::ShowFileName(*EditPicture, frameFile);
}

void TFormPhotoPar::BitBtnOpenClick() {
    TFileDialogSpec dialog;
    dialog.Filter = TaloPhotoParText::OpenFilter;
    if (!talo::ExecuteFileDialog(dialog)) return;
    // A name the project file cannot hold is told and not taken, as on a drop.
    if (KeepStorableFiles(dialog.FileName).empty()) return;
    // The extension is upper-cased, so .bmp, .Bmp and .BMP all match.
    const std::string extension = talo::AsciiUpper(talo::ExtractFileExt(dialog.FileName));
    // Only .BMP and .JPG files count as photos; a frame file goes into the frame box without a
    // decode check.
    const bool photo = extension == ".BMP" || extension == ".JPG";
    if (photo && TaloDialogForm::CanReadPicture(dialog.FileName))
        TaloDialogForm::ShowFileName(*EditPhoto, dialog.FileName);
    else if (extension == ".SFM" || extension == ".HFM")
        TaloDialogForm::ShowFileName(*EditPicture, dialog.FileName);
    else // another kind, or a photo that does not decode: nothing changes, and the user hears why
        TaloDialogForm::ReportUnreadablePicture(dialog.FileName);
}

void TFormPhotoPar::BitBtnOkClick() {
    Ok = true;
    // The no-frame value replaces the frame box's text before accept, so whoever reads the box
    // sees it.
    if (!CheckBoxWithForm->isChecked())
        EditPicture->setText(QString::fromUtf8(TaloPhotoParText::NoFrame));
    accept();
}

void TFormPhotoPar::BitBtnCancelClick() {
    Ok = false;
    reject();
}
