// TFormProgram: the program panel, the lower part of the main window. It frames the timeline in
// skin pictures, offers the program page (the timeline) and the photo page (the program's
// source pictures in a media browser, replaced by drops from the resource panel) behind two
// picture buttons, drives the timeline's 100 ms timer while editing is on, and saves and loads
// the project file for the main window.
#pragma once

#include "ITaloProgramPanel.h"
#include "TaloFormImage.h"
#include "TaloPRPhotoList.h"
#include "TaloProgramImage.h"
#include "TaloThumbnails.h"
#include "ZonGraphic.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QTimer;
class TTaloImage;
class TTaloProgramView;
class TTaloResourceImage;

namespace TaloFormProgramText {
inline constexpr const char* Caption = "Kavo节目设计";
inline constexpr const char* ProgramHint = "编辑节目";
inline constexpr const char* PhotoHint = "编辑照片";
inline constexpr const char* StateCaption = "状态提示";
inline constexpr const char* PhotoFilterLines =
    "所有图象（*.bmp;*.jpg）|.bmp;.jpg\r\n*.bmp图象文件|.bmp\r\n*.jpg图象文件|.jpg";
inline constexpr const char* PhotoMask = ".bmp;.jpg";
} // namespace TaloFormProgramText

// The photo page's status: "飞行图片：1张；横幅照片：3张；竖幅：2张".
std::string PhotoCountsText(const TPRPhotoList& list);

// Draws a picture file into the main window's preview picture (PreviewImage) over BackColor,
// fitted and centred, and shows it; the picture's size, or nothing when the picture loader
// cannot read the file (the preview then stays as it was). Without a preview picture it only
// reads the file.
std::optional<ZonGraphic::TPictureSize> ShowInPreview(const std::string& file);
// Draws a decoded picture into the main window's preview picture as ShowInPreview does.
void DrawInPreview(const talo::TBitmap& picture);

// Grows `picture` to `width` × `height`, repeating its designed picture as tiles from the top left.
QImage TileImage(const QImage& picture, int width, int height);

class TFormProgram : public QWidget, public ITaloProgramPanel {
public:
    static constexpr int ExchangingInterval = 100; // ms

    // Makes the controls at their designed places.
    explicit TFormProgram(QWidget* parent = nullptr);
    ~TFormProgram() override;

    // Fits the frame to the panel's size, paints the skin and, the first time, makes the
    // timeline in the frame. `preview` and `savePhotoItem` (both may be null) are the main
    // window's preview picture and its "保存照片位置" menu item, which edit a picture's window.
    void BuildPanels(TTaloImage* preview = nullptr, QAction* savePhotoItem = nullptr);

    // ITaloProgramPanel
    bool ShowProgramStrip() override;
    bool SaveProject(const std::string& file) override;
    bool LoadProject(const std::string& file, bool questions) override;
    void ClearProgram() override;
    void SetActive(bool active) override;

    // Page switch: `sender` is ImagePBProgram or ImagePBPhoto.
    void ImagePBProgramClick(TTaloImage* sender);
    void TimerExchangingTimer();
    bool PhotoPageShown() const;

    // Shows a picture file in the main window's preview once it is decoded beside the window
    // and then hands `shown` its size, (0, 0) when it cannot be read; a file asked for later
    // stops the decode of the one before, which is never shown.
    void PreviewPicture(const std::string& file,
                        std::function<void(ZonGraphic::TPictureSize)> shown);

    // ---- The photo page ----
    // Collects the program's pictures, shows their counts and, when they differ from the
    // shown ones, lists them in the photo browser, cell i for entry i.
    void RefreshPhotoPage();
    // The status shows the size and path of the clicked cell's picture.
    void PhotoClick();
    // The current cell's entry is replaced by the selected file (itself, after a double click).
    void PhotoDblClick();
    // A drag from another media browser whose first file is a picture may drop on a cell; that
    // cell becomes the current one.
    bool PhotoDragOver(QObject* source, const std::string& files, int x, int y);
    // The dragged pictures replace the entries from the current cell on, one cell each; those
    // the picture loader refuses too, and they are named in one message.
    void PhotoDragDrop(QObject* source, const std::string& files);
    // Shows a picture in the main preview and its size and path in the status; nothing when
    // the picture loader cannot read it (the status then shows 0/0).
    std::optional<ZonGraphic::TPictureSize> ShowPhotoStatus(const std::string& path);

    // Controls, by their names.
    TTaloImage *ImageFLeftTop = nullptr, *ImageFLeft = nullptr, *ImageFLeftBottom = nullptr;
    TTaloImage *ImageFTop = nullptr, *ImageFBottom = nullptr;
    TTaloImage *ImageFRightTop = nullptr, *ImageFRight = nullptr, *ImageFRightBottom = nullptr;
    TTaloImage* ImagePBBase = nullptr;
    QWidget *PanelBase = nullptr, *PanelPBBase = nullptr;
    TTaloImage *ImagePBProgram = nullptr, *ImagePBPhoto = nullptr;
    QWidget *PanelRBase = nullptr, *PanelRPhoto = nullptr, *Panel1 = nullptr,
            *PanelPRPhoto = nullptr;
    QLabel* LabelState = nullptr;
    QTimer* TimerExchanging = nullptr;
    // Templates of the photo browser: its cell frame strip and its scroll track and thumb.
    TTaloImage *ImageSourceForm = nullptr, *ImageScroll2 = nullptr, *ImageScrollButton2 = nullptr;

    std::unique_ptr<TTaloFormImage> Skin;
    std::unique_ptr<TTaloProgramImage> Timeline;
    TTaloProgramView* TimelineView = nullptr;
    TTaloResourceImage* PhotoBrowser = nullptr;
    std::unique_ptr<TPRPhotoList> SourceList;
    // The entries the photo browser shows.
    std::vector<std::string> ShownList;

private:
    void CreateControls();
    void LayoutFrame();
    void PaintSkin();
    void CreatePhotoBrowser();
    // The program page returns: the replacements made on the photo page reach the program.
    void ApplySourceList();

    // The preview's picture, decoded beside the window, and who waits for its size.
    TaloBrowser::TThumbnailMaker previews_{
        this, [this](int, talo::TBitmap picture) { PreviewDecoded(picture); }};
    std::function<void(ZonGraphic::TPictureSize)> previewShown_;
    void PreviewDecoded(const talo::TBitmap& picture);
};
