// TFormPhotoPar "照片属性": which picture file and which frame a picture item uses. "打开" puts a
// chosen picture into the picture field and a chosen frame file into the frame field; OK with
// "使用边框" cleared asks for no frame.
#pragma once

#include "TaloBaseInterfacePhoto.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace TaloPhotoParText {
inline constexpr const char* Caption = "照片属性";
inline constexpr const char* NoFrame = TTaloIPhoto::NoFrameField;
inline constexpr const char* OpenFilter =
    "所有照片和边框文件|*.Bmp;*.jpg;*.Hfm;*.Sfm|所有照片文件|*.Bmp;*.Jpg|所有边框文件|*.Hfm;*.Sfm|"
    "Bmp照片文件|*.Bmp|Jpg照片文件|*.Jpg|横幅边框文件|*.Hfm|竖幅边框文件|*.Sfm";
} // namespace TaloPhotoParText

class TFormPhotoPar : public QDialog {
public:
    static constexpr int ClientWidth = 286, ClientHeight = 95;

    explicit TFormPhotoPar(QWidget* parent = nullptr);

    // The mask file is not shown; it stays the item's unless the frame field changes.
    void SetValues(const std::string& pictureFile, const std::string& frameFile,
                   const std::string& maskFile);

    void BitBtnOpenClick();
    void BitBtnOkClick();
    void BitBtnCancelClick();

    bool Ok = false;
    QLabel *Label1, *Label3;
    QLineEdit *EditPhoto, *EditPicture;
    QCheckBox* CheckBoxWithForm;
    QPushButton *BitBtnOpen, *BitBtnCancel, *BitBtnOk;
};
