/*
 * Builds the resource panel. A fixed table of skin pictures and plain panels becomes child
 * controls, and BuildPanes stretches the frame to the panel's size, paints it through the skin
 * and, the first time, makes six resource browsers (panes) inside PanelBase. Seven buttons along
 * the bottom either show one pane or pop up the help menu. The address bar shows the shown pane's
 * folder and opens a picker that changes its folder, mask and album setting. Pane i,
 * ResourcePanes() entry i and the i-th pane button belong together, so the three lists must keep
 * one order.
 */
#include "TaloFormResource.h"

#include "Paths.h"
#include "TaloAddressBar.h"
#include "TaloFormAddrBar.h"
#include "TaloFormColor.h"
#include "TaloFormPictures.h"
#include "TaloHelpPage.h"
#include "TaloImage.h"
#include "TaloPublic.h"
#include "TaloPublicResources.h"
#include "TaloResourceImage.h"

#include <QCheckBox>
#include <QMenu>
#include <QTimer>

#include <filesystem>

namespace {

// Joins the lines with "\r\n" between them and none after the last: {"a", "b"} gives "a\r\nb", and
// an empty list gives "". A separator is added only once the text is not empty, so leading empty
// lines vanish.
std::string Lines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines)
        text += (text.empty() ? "" : "\r\n") + std::string(line);
    return text;
}

// One designed control. FixedLayout creates them in table order and finds a Parent by its name
// among the controls made so far, so a parent's entry must come before its children's.
struct TControlSpec {
    const char* Name;
    const char* Parent; // nullptr: the form
    QRect Bounds;
    // True makes a TTaloImage whose picture is the FormResource skin file named after the control;
    // false makes a plain QWidget.
    bool Image;
    // Hidden controls still keep their pictures, which BuildPanes blends into the skin.
    bool Visible;
    // Tooltip text; an empty hint gives no tooltip.
    const char* Hint;
};

// The controls as designed; the frame pieces are hidden holders of skin pictures.
const TControlSpec Controls[] = {
    {"ImageFTop", nullptr, {45, 1, 233, 34}, true, false, ""},
    {"ImageFRight", nullptr, {298, 35, 29, 278}, true, false, ""},
    {"ImageFBottom", nullptr, {45, 313, 233, 63}, true, false, ""},
    {"ImageButton", nullptr, {16, 320, 216, 35}, true, false, ""},
    {"PanelBase", nullptr, {42, 96, 241, 145}, false, true, ""},
    {"ImageSourceForm", "PanelBase", {8, 16, 93, 85}, true, false, ""},
    {"ImageScrollButton", nullptr, {280, 56, 12, 42}, true, false, ""},
    {"ImageScroll", nullptr, {240, 56, 12, 42}, true, false, ""},
    {"ImageFLeft", nullptr, {0, 1, 20, 375}, true, false, ""},
    {"ImageFLeftTop", nullptr, {20, 1, 25, 34}, true, false, ""},
    {"ImageFLeftBottom", nullptr, {20, 313, 25, 63}, true, false, ""},
    {"ImageFRightTop", nullptr, {278, 1, 49, 34}, true, false, ""},
    {"ImageFRightBottom", nullptr, {278, 313, 49, 63}, true, false, ""},
    {"PanelButtons", nullptr, {22, 325, 204, 26}, false, true, ""},
    {"ImageVideo", "PanelButtons", {0, 0, 29, 26}, true, true, "视频"},
    {"ImageMusic", "PanelButtons", {29, 0, 29, 26}, true, true, "音乐"},
    {"ImagePhoto", "PanelButtons", {58, 0, 29, 26}, true, true, "照片"},
    {"ImageForm", "PanelButtons", {87, 0, 29, 26}, true, true, "边框"},
    {"ImageExchange", "PanelButtons", {116, 0, 29, 26}, true, true, "切换特技"},
    {"ImageAnimate", "PanelButtons", {145, 0, 29, 26}, true, true, "前景装饰"},
    {"ImageHelp", "PanelButtons", {174, 0, 30, 26}, true, true, "联机帮助"},
    {"PanelAddrBar", nullptr, {32, 7, 225, 23}, false, true, ""},
    {"ImageAddrLeft", "PanelAddrBar", {0, 0, 43, 23}, true, true, ""},
    {"ImageAddrCenter", "PanelAddrBar", {43, 0, 77, 23}, true, true, ""},
    {"ImageAddrRight", "PanelAddrBar", {176, 0, 43, 23}, true, true, ""},
    {"ImageAddrDir", "PanelAddrBar", {5, 1, 31, 21}, true, true, ""},
    {"ImageAddrExt", "PanelAddrBar", {185, 1, 31, 21}, true, true, ""},
    {"PanelRecycle", nullptr, {350, 322, 32, 33}, false, true, ""},
    {"ImageRecycle", "PanelRecycle", {0, 0, 32, 33}, true, true, "删除"},
    {"PanelCaption", nullptr, {232, 323, 114, 32}, false, true, ""},
    {"ImageCaption", "PanelCaption", {0, 0, 114, 32}, true, true, ""},
};

} // namespace

// The six panes in button order: button name, caption, folder, mask, filter lines and browse mode,
// then three flags. The exchange pane has no filter lines, and the frame and exchange folders are
// subfolders of their base directories.
std::array<TResourcePane, 6> ResourcePanes() {
    using namespace TaloPublic;
    return {{
        {"ImageVideo", "视频", VideoDirectory, ".mpg;.dat;.avi",
         Lines({"所有视频（*.mpg;*.mpeg;*.dat;*.avi）|.mpg;.mpeg;.dat;.avi",
                "*.mpg;*.mpeg视频文件|.mpg;.mpeg", "*.Dat视频文件|.Dat", "*.Avi视频文件|.avi"}),
         VideoBrowMode, false, false, true},
        {"ImageMusic", "音乐", MusicDir, ".mp3;.wav;.mpa;.wave;.vok",
         Lines({"所有音乐（*.mp3;*.mpa;*.wav;*.wave;*.vok）|.mp3;.mpa;.wav;.wave;.vok",
                "*.mp3音乐文件|.mp3", "*.mpa音乐文件|.mpa", "*.wav;*.wave音乐文件|.wav;.wave",
                "卡拉OK字幕文件（*.Vok）|.vok"}),
         MusicBrowMode, false, false, true},
        {"ImagePhoto", "照片", PhotoDir, ".bmp;.jpg",
         Lines({"所有图象（*.bmp;*.jpg）|.bmp;.jpg", "*.bmp图象文件|.bmp", "*.jpg图象文件|.jpg"}),
         PhotoBrowMode, true, false, true},
        {"ImageForm", "边框", FrameDirectory + "/婚庆边框", ".SFM;.HFM;.SO;.HO;.bmp",
         Lines({"所有边框镂空和底图|.Sfm;.Hfm;.So;.Ho;.bmp", "边框文件|.Sfm;.Hfm",
                "镂空文件|.So;.Ho", "底图文件|.bmp"}),
         FormBrowMode, false, true, true},
        {"ImageExchange", "切换特技", ExchangeDirectory + "/淡入淡出", ".Exc", "", ExchangeBrowMode,
         false, true, true},
        {"ImageAnimate", "前景装饰", AnimateDirectory, ".Ani;.Fni",
         "所有前景装饰（*.Ani;*.Fni）|.ani;.fni", AnimateBrowMode, false, false, true},
    }};
}

// 327 × 376 is the designed frame's outer size: ImageFRight ends at 298 + 29 = 327 and ImageFLeft
// at 1 + 375 = 376, so BuildPanes on an unresized panel keeps the designed places.
TFormResource::TFormResource(QWidget* parent) : QWidget(parent) {
    setObjectName("FormResource");
    resize(327, 376);
    FillWithFormColor(this);
    FixedLayout();
    // The picker, the folder scans and the about box are replaceable hooks. Each caller skips a
    // hook left empty, and an empty ExecutePicker counts as a cancelled picker.
    ExecutePicker = [](TFormAddrBar& picker) {
        picker.exec();
        return picker.Accepted();
    };
    ScanFrameFolder = TaloPublic::ScanFrameFolder;
    ScanExchangeFolder = TaloPublic::ScanExchangeFolder;
    ShowAbout = TaloPublic::ShowAbout;
}

// The timer stops first so no tick animates panes that are being freed; the panes are deleted
// here, before the skin.
TFormResource::~TFormResource() {
    TimerExchanging->stop();
    for (TTaloResourceImage*& pane : panes_) {
        delete pane;
        pane = nullptr;
    }
    current_ = nullptr;
    Skin.reset();
}

void TFormResource::FixedLayout() {
    for (const TControlSpec& spec : Controls) {
        QWidget* parent = spec.Parent ? findChild<QWidget*>(spec.Parent) : this;
        QWidget* control;
        if (spec.Image) {
            auto* image = new TTaloImage(parent);
            const std::string file =
                talo::FindExistingFile(TaloPublic::FormPictureFile("FormResource", spec.Name));
            // A control whose skin file is missing keeps an empty picture; RepeatHorizontally and
            // the scroll track test for that.
            if (!file.empty()) image->SetPicture(QImage(QString::fromStdString(file)));
            control = image;
        } else {
            control = new QWidget(parent);
        }
        control->setObjectName(spec.Name);
        control->setGeometry(spec.Bounds);
        control->setVisible(spec.Visible);
        control->setToolTip(QString::fromUtf8(spec.Hint));
    }
    // Fields are looked up by object name, so each name here must match a table entry.
    auto image = [this](const char* name) { return findChild<TTaloImage*>(name); };
    ImageFLeft = image("ImageFLeft"), ImageFLeftTop = image("ImageFLeftTop");
    ImageFLeftBottom = image("ImageFLeftBottom"), ImageFTop = image("ImageFTop");
    ImageFBottom = image("ImageFBottom"), ImageFRight = image("ImageFRight");
    ImageFRightTop = image("ImageFRightTop"), ImageFRightBottom = image("ImageFRightBottom");
    ImageButton = image("ImageButton");
    PanelButtons = findChild<QWidget*>("PanelButtons");
    PanelAddrBar = findChild<QWidget*>("PanelAddrBar");
    PanelBase = findChild<QWidget*>("PanelBase");
    PanelRecycle = findChild<QWidget*>("PanelRecycle");
    PanelCaption = findChild<QWidget*>("PanelCaption");
    ImageVideo = image("ImageVideo"), ImageMusic = image("ImageMusic");
    ImagePhoto = image("ImagePhoto"), ImageForm = image("ImageForm");
    ImageExchange = image("ImageExchange"), ImageAnimate = image("ImageAnimate");
    ImageHelp = image("ImageHelp");
    ImageAddrLeft = image("ImageAddrLeft"), ImageAddrCenter = image("ImageAddrCenter");
    ImageAddrRight = image("ImageAddrRight"), ImageAddrDir = image("ImageAddrDir");
    ImageAddrExt = image("ImageAddrExt");
    ImageSourceForm = image("ImageSourceForm");
    ImageScroll = image("ImageScroll"), ImageScrollButton = image("ImageScrollButton");
    ImageRecycle = image("ImageRecycle"), ImageCaption = image("ImageCaption");

    // All seven buttons share one handler, which tells them apart by the sender.
    for (TTaloImage* button :
         {ImageVideo, ImageMusic, ImagePhoto, ImageForm, ImageExchange, ImageAnimate, ImageHelp})
        button->OnClick = [this, button] { ImageVideoClick(button); };
    ImageAddrDir->OnClick = [this] { ImageAddrDirClick(); };
    ImageAddrExt->OnClick = [this] { ImageAddrExtClick(); };
    ImageCaption->OnClick = [this] { ImageCaptionClick(); };

    PopupMenuHelp = new QMenu(this);
    PopupMenuHelp->setObjectName("PopupMenuHelp");
    NHelp = PopupMenuHelp->addAction(QString::fromUtf8(TaloFormResourceText::HelpItem));
    NHelp->setObjectName("NHelp");
    NAbout = PopupMenuHelp->addAction(QString::fromUtf8(TaloFormResourceText::AboutItem));
    NAbout->setObjectName("NAbout");
    connect(NHelp, &QAction::triggered, this, [this] { NHelpClick(); });
    // The about item does what clicking the caption does.
    connect(NAbout, &QAction::triggered, this, [this] { ImageCaptionClick(); });

    // The timer is only set up here; BuildPanes and SetActive start it.
    TimerExchanging = new QTimer(this);
    TimerExchanging->setInterval(ExchangingInterval);
    connect(TimerExchanging, &QTimer::timeout, this, [this] { TimerExchangingTimer(); });
}

// Widens `image` to `width` (at least 1) and fills it with its current picture tiled across, at
// the picture's own height. Without a picture only the size changes.
void TFormResource::RepeatHorizontally(TTaloImage* image, int width) {
    width = std::max(1, width);
    const QImage designed = image->Picture();
    image->resize(width, image->height());
    if (designed.isNull()) return;
    image->SetPicture(TaloAddressBar::Repeated(designed, width, designed.height()));
}

// May run again on a resized panel: the skin and the panes are made only the first time, and
// everything else is placed again.
void TFormResource::BuildPanes() {
    const int w = width(), h = height();
    if (!Skin) Skin = std::make_unique<TTaloFormImage>(this, w, h, TaloPublic::BackFaceBmpFile);
    // Right pieces are pinned to the right edge: at width 327, ImageFRight goes to 327 − 29 = 298
    // and ImageFRightTop to 278.
    for (TTaloImage* piece : {ImageFRight, ImageFRightTop, ImageFRightBottom})
        piece->move(w - piece->width(), piece->y());
    // The top and bottom strips fill the gap between the corner pieces: 278 − (20 + 25) = 233 at
    // the designed width.
    const int gapLeft = ImageFLeftTop->x() + ImageFLeftTop->width();
    RepeatHorizontally(ImageFTop, ImageFRightTop->x() - gapLeft);
    RepeatHorizontally(ImageFBottom, ImageFRightBottom->x() - gapLeft);

    // The address bar spans the frame; its right piece and the mode button go to its end.
    const int barWidth =
        ImageFLeft->x() + ImageFLeft->width() + ImageFRight->x() - 2 * PanelAddrBar->x();
    // At the designed width the bar becomes 0 + 20 + 298 − 2 × 32 = 254 wide. Its right piece then
    // sits at 211, the mode button at 220, and the middle piece is tiled to 211 − 43 = 168.
    PanelAddrBar->resize(barWidth, PanelAddrBar->height());
    ImageAddrRight->move(barWidth - ImageAddrRight->width(), 0);
    ImageAddrExt->move(ImageAddrRight->x() + 9, ImageAddrExt->y());
    RepeatHorizontally(ImageAddrCenter, ImageAddrRight->x() - ImageAddrCenter->x());

    // PanelBase overlaps the frame's inner edges by 2 pixels: at the designed size left = 18 and
    // top = 33, and it is 282 × 282.
    const int left = ImageFLeft->x() + ImageFLeft->width() - 2;
    const int top = ImageFTop->y() + ImageFTop->height() - 2;
    PanelBase->setGeometry(left, top, ImageFRight->x() + 2 - left, ImageFBottom->y() + 2 - top);
    FillWithFormColor(PanelBase);
    // The scroll thumb goes to PanelBase's top right corner, and the track is centred under it.
    ImageScrollButton->move(PanelBase->x() + PanelBase->width() - ImageScrollButton->width(),
                            PanelBase->y());
    ImageScroll->move(ImageScrollButton->x() +
                          (ImageScrollButton->width() - ImageScroll->width()) / 2,
                      PanelBase->y());
    // Only the top 42 rows, the designed tile, are taken, so a track already stretched by an
    // earlier call is tiled again from that tile rather than from itself.
    if (!ImageScroll->Picture().isNull()) {
        const QImage designed = ImageScroll->Picture().copy(0, 0, ImageScroll->width(), 42);
        ImageScroll->resize(ImageScroll->width(), PanelBase->height());
        ImageScroll->SetPicture(
            TaloAddressBar::Repeated(designed, designed.width(), PanelBase->height()));
    }
    for (QWidget* panel : {PanelButtons, PanelAddrBar, PanelRecycle})
        FillWithFormColor(panel);
    // The recycle bin sits 6 pixels left of the bottom right corner piece. The caption is centred
    // between ImageButton's right edge and the bin: (272 + 232 − 114) / 2 = 195 at the designed
    // width.
    PanelRecycle->move(ImageFRightBottom->x() - 6, PanelRecycle->y());
    PanelCaption->move(
        (PanelRecycle->x() + ImageButton->x() + ImageButton->width() - PanelCaption->width()) / 2,
        PanelCaption->y());

    // Skin order: background, then the frame pieces blended, the buttons made, and the bar and
    // scroll pieces blended and copied back. The skin is then flushed before the recycle bin is
    // installed.
    Skin->SetSize(w, h);
    Skin->PaintBackground();
    for (TTaloImage* piece :
         {ImageFLeft, ImageFLeftTop, ImageFLeftBottom, ImageFRight, ImageFRightTop,
          ImageFRightBottom, ImageFTop, ImageFBottom, ImageButton})
        Skin->BlendImage(piece);
    for (TTaloImage* button :
         {ImageVideo, ImageMusic, ImagePhoto, ImageForm, ImageExchange, ImageAnimate, ImageHelp,
          ImageSourceForm, ImageAddrDir, ImageAddrExt, ImageRecycle})
        Skin->MakeButton(button);
    for (TTaloImage* piece : {ImageScrollButton, ImageScroll, ImageAddrLeft, ImageAddrCenter,
                              ImageAddrRight, ImageCaption})
        Skin->BlendAndCopyBack(piece);
    Skin->Flush();
    Skin->InstallRecycleBin(ImageRecycle);
    // The panels are raised so they stay above the painted skin.
    for (QWidget* panel : {PanelBase, PanelButtons, PanelAddrBar, PanelRecycle, PanelCaption})
        panel->raise();

    // The widened bare address picture is kept so each ShowAddress draws a folder onto a clean
    // copy instead of onto the last one.
    addressCopy_ = ImageAddrCenter->Picture();
    if (!panes_[0]) {
        // The cell strip is ImageSourceForm's whole picture, not only its shown cell.
        const std::string strip =
            talo::FindExistingFile(TaloPublic::FormPictureFile("FormResource", "ImageSourceForm"));
        const QImage cells = strip.empty() ? QImage() : QImage(QString::fromStdString(strip));
        const auto specs = ResourcePanes();
        for (size_t i = 0; i < specs.size(); ++i) {
            const TResourcePane& spec = specs[i];
            // All panes share the cell strip and the scroll track and thumb pictures; pane i takes
            // ResourcePanes() entry i.
            panes_[i] = new TTaloResourceImage(
                PanelBase, TaloPublic::BackFaceBmpFile, cells, ImageScroll->Picture(),
                ImageScrollButton->Picture(), spec.FolderNameOnly, spec.MultiSelect,
                spec.Thumbnails, spec.Sorted, spec.Folder, spec.Mask, spec.FilterLines);
        }
    }
    // The photo pane is the first one shown.
    ImageVideoClick(ImagePhoto);
    TimerExchanging->start();
}

// Finds the pane's index in panes_ and returns the button at that index; a pane not in panes_
// gives nullptr.
TTaloImage* TFormResource::ButtonOf(TTaloResourceImage* pane) const {
    TTaloImage* const buttons[] = {ImageVideo, ImageMusic,    ImagePhoto,
                                   ImageForm,  ImageExchange, ImageAnimate};
    for (size_t i = 0; i < panes_.size(); ++i)
        if (panes_[i] == pane) return buttons[i];
    return nullptr;
}

// The animation timer runs only while the panel is enabled.
void TFormResource::SetActive(bool enabled) {
    setEnabled(enabled);
    if (enabled)
        TimerExchanging->start();
    else
        TimerExchanging->stop();
}

// A sender that is neither ImageHelp nor one of the six pane buttons changes nothing.
void TFormResource::ImageVideoClick(TTaloImage* sender) {
    if (sender == ImageHelp) {
        // The help menu pops up; the pressed pane button stays.
        PopupMenuHelp->popup(ImageHelp->mapToGlobal(QPoint(0, ImageHelp->height())));
        return;
    }
    TTaloImage* const buttons[] = {ImageVideo, ImageMusic,    ImagePhoto,
                                   ImageForm,  ImageExchange, ImageAnimate};
    for (size_t i = 0; i < panes_.size(); ++i)
        if (buttons[i] == sender) {
            if (Skin) Skin->SetDown(sender, true);
            SelectPane(panes_[i]);
        }
}

// The old pane is hidden before the new one is shown. A null pane leaves none shown and an empty
// address.
void TFormResource::SelectPane(TTaloResourceImage* pane) {
    if (current_) current_->SetShowing(false);
    current_ = pane;
    if (current_) current_->SetShowing(true);
    ShowAddress();
}

// Nothing is drawn before BuildPanes has kept the bare picture.
void TFormResource::ShowAddress() {
    if (addressCopy_.isNull()) return;
    ImageAddrCenter->SetPicture(
        TaloAddressBar::AddressPicture(addressCopy_, current_ ? current_->GetDirectory() : ""));
}

// pickerOpen_ blocks a second picker while the first one's exec runs its own event loop. With no
// pane shown, nothing opens.
void TFormResource::ImageAddrDirClick() {
    if (!current_ || pickerOpen_) return;
    pickerOpen_ = true;
    TFormAddrBar picker;
    FillWithFormColor(&picker);
    picker.SetFilter(current_->FilterLines);
    // The picker opens just below the address bar's middle piece, as wide as that piece and at
    // least 120 high; with PanelBase at its designed 282 it is 232 high.
    const QPoint at = ImageAddrCenter->mapToGlobal(QPoint(0, PanelAddrBar->height()));
    picker.setGeometry(at.x(), at.y(), ImageAddrCenter->width(),
                       std::max(120, PanelBase->height() - 50));
    picker.SetAlbumMode(current_->FolderNameOnly);
    picker.CheckBoxSubject->setChecked(current_->AlbumFlag);
    picker.SetPath(current_->Folder);
    picker.SetFilter(current_->FilterLines);
    picker.SelectExtensions(current_->Mask);
    // The flag clears before the result is read, so a cancelled picker can be opened again.
    const bool accepted = ExecutePicker && ExecutePicker(picker);
    pickerOpen_ = false;
    if (!accepted) return;

    const std::string ext = picker.GetExtensions();
    const std::string folder = picker.GetFolder();
    const bool album = picker.CheckBoxSubject->isChecked();
    const bool isFrames = current_ == panes_[pnForm];
    const bool isExchanges = current_ == panes_[pnExchange];
    // Only the frame and exchange panes act on the album setting; any other pane just keeps
    // AlbumFlag.
    if (album) {
        // The same album chosen again is not scanned again.
        if (!(current_->AlbumFlag && folder == current_->Folder)) {
            if (isFrames) {
                if (ScanFrameFolder) ScanFrameFolder(folder);
                TaloPublic::AltFramesActive = true;
            } else if (isExchanges) {
                if (ScanExchangeFolder) ScanExchangeFolder(folder);
                TaloPublic::AltExchangesActive = true;
            }
        }
    } else if (isFrames) {
        // Leaving album mode turns the scanned frames off again; the next branch does the same for
        // exchanges.
        TaloPublic::AltFramesActive = false;
    } else if (isExchanges) {
        TaloPublic::AltExchangesActive = false;
    }
    current_->AlbumFlag = album;
    // Without chosen extensions the pane keeps its mask and changes only its folder.
    if (!ext.empty())
        current_->SetDirectoryAndMask(folder, ext);
    else
        current_->SetDirectory(folder);
    ShowAddress();
}

// Flips list mode to thumbnails; any other mode goes to list mode.
void TFormResource::ImageAddrExtClick() {
    if (!current_) return;
    current_->SetBrowseMode(current_->BrowseMode == TTaloResourceImage::ListMode
                                ? TTaloResourceImage::ThumbnailMode
                                : TTaloResourceImage::ListMode);
}

// Every pane's cells are animated on each tick, shown or not; panes not made yet are skipped.
void TFormResource::TimerExchangingTimer() {
    for (TTaloResourceImage* pane : panes_)
        if (pane) pane->AnimateCells();
}

void TFormResource::NHelpClick() {
    TaloPublic::OpenHelpPage(TaloPublic::WorkDirectory);
}

// With ShowAbout empty, nothing happens.
void TFormResource::ImageCaptionClick() {
    if (ShowAbout) ShowAbout();
}
