// TFormPictureEditer ("编辑图片"): the modal picture editor that the media browser opens with the
// right mouse button on a picture. The user rotates, mirrors or crops (with a rubber band on the
// shown picture) with one level of undo; OK saves the result as a BMP beside the file. The form
// shows a TPictureEdit and hands it the user's actions.
#pragma once

#include "TaloPictureEdit.h"

#include <QDialog>
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QFrame;
class QPushButton;

namespace TaloPictureEditerText {
inline constexpr const char* Caption = "编辑图片";
inline constexpr const char* AskSaveText = "更该过的图片还没有存盘，现在要保存吗？";
inline constexpr const char* SaveFilter = "Bitmaps (*.bmp)|*.bmp";
inline constexpr const char* OpenFilter =
    "Pictures (*.bmp;*.jpg;*.jpeg;*.gif)|*.bmp;*.jpg;*.jpeg;*.gif";
inline constexpr const char* SaveFailed = "图片没有存盘：";
} // namespace TaloPictureEditerText

// The control the picture is shown on: it paints the shown image and the rubber band, and hands
// the left button's presses, moves and releases to the form.
class TPictureEditerImage : public QWidget {
public:
    explicit TPictureEditerImage(QWidget* parent) : QWidget(parent) {}
    QImage Shown;
    std::optional<QRect> Band; // the crop selection, drawn inverted and dashed
    std::function<void(int x, int y)> OnMouseDown, OnMouseMove, OnMouseUp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class TFormPictureEditer : public QDialog {
public:
    explicit TFormPictureEditer(QWidget* parent = nullptr);

    // A missing or undecodable file is told to the user ("不能读取图象文件：" and the name) and
    // changes nothing; else the picture is shown and can be transformed, with nothing to undo or
    // save yet. True when the picture was loaded.
    bool LoadPicture(const std::string& file);
    // The five transform buttons: rotate clockwise, counter-clockwise, 180 degrees, mirror
    // left-right, flip top-bottom.
    void BitBtn90Click(QPushButton* sender);
    void BitBtnUnDoClick();
    // Saves an edited picture under the loaded name and closes accepted; an unedited one is
    // not written.
    void BitBtnOkClick();
    void BitBtnCancelClick();
    void BitBtnSaveClick();
    void BitBtnSaveAsClick();
    void BitBtnOpenClick();
    // True to go on: nothing unsaved, or the user saved it or let it go.
    bool AskSave();
    // Writes the working picture for `name`; false (with a message) when it could not.
    bool SaveFile(const std::string& name);
    void ShowPicture();

    // The crop selection, in ImageEditer's pixels.
    void ImageEditerMouseDown(int x, int y);
    void ImageEditerMouseMove(int x, int y);
    void ImageEditerMouseUp(int x, int y);

    bool Modified() const { return Edit.Modified; }
    bool Accepted = false;
    const std::string& LastSavedFile() const { return Edit.LastSavedFile; }

    QFrame* PanelEditBase = nullptr;
    TPictureEditerImage* ImageEditer = nullptr;
    QPushButton *BitBtn90 = nullptr, *BitBtn090 = nullptr, *BitBtn180 = nullptr,
                *BitBtnLeftRight = nullptr, *BitBtnUpDown = nullptr, *BitBtnUnDo = nullptr,
                *BitBtnCancel = nullptr, *BitBtnOk = nullptr, *BitBtnOpen = nullptr,
                *BitBtnSaveAs = nullptr, *BitBtnSave = nullptr, *BitBtn1 = nullptr,
                *BitBtn2 = nullptr;

    TaloPictureEdit::TPictureEdit Edit;
    // Where the working picture is shown inside ImageEditer.
    ZonFiles::TRect DisplayRect;

private:
    void CreateControls();
    void SetTransformsEnabled(bool enabled);
    void SetSaveEnabled(bool enabled);
    QPoint InsideDisplay(int x, int y) const;

    bool selecting_ = false;
    QPoint selectFrom_, selectTo_;
};

// Opens the editor modally on a picture file (not when it cannot be read, which is told); the
// file it saved when the user changed the picture and closed with OK, else "".
std::string EditPictureFile(const std::string& file);
