// TFormResource: the resource panel at the top right of the main window, the editor's source of
// material. Six panes of media browsers (video, music, photos, frames, transitions,
// decorations) behind picture buttons, an address bar that shows the pane's folder and opens
// the folder and file-type picker, a list/thumbnail button, the recycle bin for timeline items,
// a help button and a caption that opens the about box.
#pragma once

#include "TaloFormImage.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>

class QMenu;
class QAction;
class QTimer;
class TFormAddrBar;
class TTaloImage;
class TTaloResourceImage;

namespace TaloFormResourceText {
inline constexpr const char* HelpItem = "启动《Kavo2002》帮助";
inline constexpr const char* AboutItem = "关于";
} // namespace TaloFormResourceText

// One pane as the panel makes it.
struct TResourcePane {
    const char* Button;
    const char* Hint;
    std::string Folder;
    std::string Mask;
    std::string FilterLines; // joined by CR LF
    bool Thumbnails;
    bool MultiSelect;
    bool FolderNameOnly;
    bool Sorted;
};
// The six panes from the current settings, in the order video, music, photos, frames,
// transitions, decorations.
std::array<TResourcePane, 6> ResourcePanes();

class TFormResource : public QWidget {
public:
    static constexpr int ExchangingInterval = 100; // ms
    enum TPane { pnVideo, pnMusic, pnPhoto, pnForm, pnExchange, pnAnimate };

    explicit TFormResource(QWidget* parent = nullptr);
    ~TFormResource() override;

    // Fits the chrome to the size, paints the skin, makes the six panes, selects the photos.
    void BuildPanes();
    void SetActive(bool enabled);

    void ImageVideoClick(TTaloImage* sender);
    void ImageAddrDirClick();
    void ImageAddrExtClick();
    void TimerExchangingTimer();
    void NHelpClick();
    void ImageCaptionClick();
    void SelectPane(TTaloResourceImage* pane);
    void ShowAddress();
    TTaloResourceImage* CurrentPane() const { return current_; }
    TTaloResourceImage* Pane(TPane pane) const { return panes_[pane]; }

    // Links the tests replace: the modal run of the picker (true when accepted), the folder
    // scans of the automatic choices and the about box.
    std::function<bool(TFormAddrBar&)> ExecutePicker;
    std::function<void(const std::string&)> ScanFrameFolder, ScanExchangeFolder;
    std::function<void()> ShowAbout;

    TTaloImage *ImageFLeft = nullptr, *ImageFLeftTop = nullptr, *ImageFLeftBottom = nullptr,
               *ImageFTop = nullptr, *ImageFBottom = nullptr, *ImageFRight = nullptr,
               *ImageFRightTop = nullptr, *ImageFRightBottom = nullptr, *ImageButton = nullptr;
    QWidget *PanelButtons = nullptr, *PanelAddrBar = nullptr, *PanelBase = nullptr,
            *PanelRecycle = nullptr, *PanelCaption = nullptr;
    TTaloImage *ImageVideo = nullptr, *ImageMusic = nullptr, *ImagePhoto = nullptr,
               *ImageForm = nullptr, *ImageExchange = nullptr, *ImageAnimate = nullptr,
               *ImageHelp = nullptr;
    TTaloImage *ImageAddrLeft = nullptr, *ImageAddrCenter = nullptr, *ImageAddrRight = nullptr,
               *ImageAddrDir = nullptr, *ImageAddrExt = nullptr;
    TTaloImage *ImageSourceForm = nullptr, *ImageScroll = nullptr, *ImageScrollButton = nullptr;
    TTaloImage *ImageRecycle = nullptr, *ImageCaption = nullptr;
    QTimer* TimerExchanging = nullptr;
    QMenu* PopupMenuHelp = nullptr;
    QAction *NHelp = nullptr, *NAbout = nullptr;
    std::unique_ptr<TTaloFormImage> Skin;

private:
    void FixedLayout();
    void RepeatHorizontally(TTaloImage* image, int width);
    TTaloImage* ButtonOf(TTaloResourceImage* pane) const;

    QImage addressCopy_;
    std::array<TTaloResourceImage*, 6> panes_{};
    TTaloResourceImage* current_ = nullptr;
    bool pickerOpen_ = false;
};
