/*
 * Shows the preset files of one folder as animated thumbnails in a fixed-size dialog, with a tool
 * strip at the bottom that holds Cancel, OK and an address bar, and returns the one file chosen.
 * The constructor first builds every widget in FixedLayout, then installs the default
 * folder-picker runner, and last calls FormCreate. FormCreate stretches the designed bar and
 * scroll pictures, builds the list on the preset folder and starts the timer whose ticks animate
 * the cells. The folder button runs a TFormAddrBar over the address bar; once accepted, the list
 * moves to the new folder and the address picture is redrawn from addressCopy_. OK keeps the first
 * selected file only if it exists, and Pick wraps one whole modal run.
 */
#include "TaloFlyBmpExcPar.h"

#include "Paths.h"
#include "TaloAddressBar.h"
#include "TaloDialogForm.h"
#include "TaloFormAddrBar.h"
#include "TaloFormColor.h"
#include "TaloFormPictures.h"
#include "TaloImage.h"
#include "TaloMediaKind.h"
#include "TaloPropertys.h"
#include "TaloPublic.h"
#include "TaloResourceImage.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <filesystem>

using TaloDialogForm::Placed;

namespace {

// The tool strip takes the bottom ToolHeight pixels and PanelBase the rest, 420 - 35 = 385 high.
constexpr int ClientWidth = 500, ClientHeight = 420;
constexpr int ToolHeight = 35;

// The pictures of the form, made by the program folder's generator.
QImage FormPicture(const char* control) {
    const std::string file =
        talo::FindExistingFile(TaloPublic::FormPictureFile("FormExchangeResource", control));
    // When no file is found the result is a null QImage, so the control is left blank and nothing
    // fails.
    return file.empty() ? QImage() : QImage(QString::fromStdString(file));
}

// The same name serves as the control's object name and as the key of its picture.
TTaloImage* PictureControl(QWidget* parent, const char* name, int left, int top, int width,
                           int height) {
    auto* image = Placed(new TTaloImage(parent), name, left, top, width, height);
    image->SetPicture(FormPicture(name));
    return image;
}

bool FileExists(const std::string& path) {
    std::error_code error;
    // Empty paths and anything that is not a regular file give false, and the error_code overload
    // keeps filesystem errors from throwing.
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

} // namespace

TFormExchangeResource::TFormExchangeResource(QWidget* parent) : QDialog(parent) {
    setObjectName("FormExchangeResource");
    TaloDialogForm::SetUpToolDialog(*this, TaloFlyBmpExcParText::Caption, ClientWidth,
                                    ClientHeight);
    // FixedLayout must run first because FormCreate resizes and moves the widgets it creates.
    FixedLayout();
    // Default modal run of the folder picker; a replacement can answer it without showing a
    // window.
    ExecutePicker = [](TFormAddrBar& picker) {
        picker.exec();
        return picker.Accepted();
    };
    FormCreate();
}

TFormExchangeResource::~TFormExchangeResource() {
    // The timer is stopped before List is deleted, so no tick reaches AnimateCells on a freed
    // list.
    TimerExchanging->stop();
    delete List;
    List = nullptr;
}

void TFormExchangeResource::FixedLayout() {
    PanelBase =
        Placed(new QWidget(this), "PanelBase", 0, 0, ClientWidth, ClientHeight - ToolHeight);
    // Holders of the pictures the list takes; never shown.
    ImageSourceForm = PictureControl(PanelBase, "ImageSourceForm", 8, 16, 93, 85);
    ImageScroll = PictureControl(PanelBase, "ImageScroll", 240, 56, 12, 42);
    ImageScrollButton = PictureControl(PanelBase, "ImageScrollButton", 280, 56, 12, 42);
    // These controls only carry pictures into the list, which FormCreate reads back from them.
    for (TTaloImage* holder : {ImageSourceForm, ImageScroll, ImageScrollButton})
        holder->hide();

    PanelTool = Placed(new QWidget(this), "PanelTool", 0, ClientHeight - ToolHeight, ClientWidth,
                       ToolHeight);
    TaloDialogForm::MakeOkCancel(
        PanelTool, {"BitBtnCancel", 8, "BitBtnOk", 417, 5, 75, 25}, BitBtnCancel, BitBtnOk,
        [this] { BitBtnCancelClick(); }, [this] { BitBtnOkClick(); });

    // The width 318 is a starting value; FormCreate recomputes it from the button positions.
    PanelAddrBar = Placed(new QWidget(PanelTool), "PanelAddrBar", 91, 6, 318, 23);
    ImageAddrLeft = PictureControl(PanelAddrBar, "ImageAddrLeft", 0, 0, 43, 23);
    ImageAddrCenter = PictureControl(PanelAddrBar, "ImageAddrCenter", 43, 0, 77, 23);
    ImageAddrRight = PictureControl(PanelAddrBar, "ImageAddrRight", 136, 0, 7, 23);
    ImageAddrDir = PictureControl(PanelAddrBar, "ImageAddrDir", 5, 1, 31, 21);
    ImageAddrDir->setToolTip(QString::fromUtf8("选择文件夹"));
    ImageAddrDir->OnClick = [this] { ImageAddrDirClick(); };

    TimerExchanging = new QTimer(this);
    TimerExchanging->setObjectName("TimerExchanging");
    TimerExchanging->setInterval(ExchangingInterval);
    // Each timeout advances the thumbnails' strips by one frame, ExchangingInterval apart.
    connect(TimerExchanging, &QTimer::timeout, this, [this] { TimerExchangingTimer(); });
}

void TFormExchangeResource::FormCreate() {
    // The buttons are placed first because the bar's width is derived from where they stand.
    PanelToolResize();
    // The bar between the two buttons, with the same gap on both sides.
    PanelAddrBar->resize(
        BitBtnOk->x() + BitBtnCancel->x() + BitBtnCancel->width() - 2 * PanelAddrBar->x(), 23);
    const int barWidth = PanelAddrBar->width();
    ImageAddrRight->move(barWidth - ImageAddrRight->width(), 0);
    // The centre fills the gap up to the right cap; the max keeps its width at least 1 if the bar
    // is too narrow.
    const int centreWidth = std::max(1, ImageAddrRight->x() - ImageAddrCenter->x());
    // The designed tile is copied before the resize, so Repeated tiles the original art and not a
    // stretched image.
    const QImage designed = ImageAddrCenter->Picture().copy(0, 0, ImageAddrCenter->width(), 23);
    ImageAddrCenter->resize(centreWidth, 23);
    ImageAddrCenter->SetPicture(TaloAddressBar::Repeated(designed, centreWidth, 23));
    // The folder button overlaps the centre, so it is raised to stay clickable over the new centre
    // picture.
    ImageAddrDir->raise();

    const int panelHeight = PanelBase->height();
    ImageScrollButton->move(PanelBase->width() - ImageScrollButton->width(), 0);
    // The track is centred horizontally under the scroll button.
    ImageScroll->move(
        ImageScrollButton->x() + (ImageScrollButton->width() - ImageScroll->width()) / 2, 0);
    // One 42-high tile of the track is repeated down the full panel height.
    const QImage track = ImageScroll->Picture().copy(0, 0, ImageScroll->width(), 42);
    ImageScroll->resize(ImageScroll->width(), panelHeight);
    ImageScroll->SetPicture(TaloAddressBar::Repeated(track, track.width(), panelHeight));

    // addressCopy_ keeps the empty tiled centre, so each ShowAddress draws the path on a fresh
    // background instead of over the previous address.
    addressCopy_ = ImageAddrCenter->Picture();
    FillWithFormColor(PanelTool);
    FillWithFormColor(PanelAddrBar);
    FillWithFormColor(PanelBase);

    using namespace TaloFlyBmpExcParText;
    const std::string folder = TaloPublic::ExchangeDirectory + PresetFolder;
    List = new TTaloResourceImage(PanelBase, TaloPublic::BackFaceBmpFile,
                                  FormPicture("ImageSourceForm"), ImageScroll->Picture(),
                                  ImageScrollButton->Picture(),
                                  /*folderNameOnly=*/true, /*multiSelect=*/false,
                                  /*thumbnails=*/true, /*sorted=*/true, folder, PresetMask, "");
    // The list is pointed at the folder explicitly after construction, and ShowAddress then reads
    // that directory back for the bar.
    List->SetDirectory(folder);
    List->SetShowing(true);
    ShowAddress();
    TimerExchanging->start();
}

void TFormExchangeResource::PanelToolResize() {
    // OK's right margin mirrors Cancel's left margin.
    BitBtnOk->move(PanelTool->width() - BitBtnOk->width() - BitBtnCancel->x(), BitBtnOk->y());
}

void TFormExchangeResource::ShowAddress() {
    // Before FormCreate has saved the background, or without a list, there is nothing to draw on.
    if (addressCopy_.isNull() || !List) return;
    ImageAddrCenter->SetPicture(TaloAddressBar::AddressPicture(addressCopy_, List->GetDirectory()));
}

void TFormExchangeResource::TimerExchangingTimer() {
    if (List) List->AnimateCells();
}

void TFormExchangeResource::ImageAddrDirClick() {
    // pickerOpen_ blocks a second picker while the nested modal loop is running.
    if (!List || pickerOpen_) return;
    pickerOpen_ = true;
    TFormAddrBar picker;
    FillWithFormColor(&picker);
    const QPoint at = ImageAddrCenter->mapToGlobal(QPoint(0, 0));
    const int height = PanelBase->height() - 50;
    // The picker's bottom edge sits on the address bar's top; it is as wide as the centre and 50
    // pixels shorter than the list panel.
    picker.setGeometry(at.x(), at.y() - height, ImageAddrCenter->width(), height);
    picker.SetFilter(List->FilterLines);
    picker.SetAlbumMode(List->FolderNameOnly);
    picker.SetPath(List->Folder);
    picker.SetFilter(List->FilterLines);
    picker.SelectExtensions(List->Mask);
    picker.CheckBoxSubject->hide();
    // With no runner set, the run counts as cancelled.
    const bool accepted = ExecutePicker && ExecutePicker(picker);
    pickerOpen_ = false;
    if (!accepted) return;
    const std::string extensions = picker.GetExtensions();
    // An empty extension list keeps the list's current mask and changes only the folder.
    if (!extensions.empty())
        List->SetDirectoryAndMask(picker.GetFolder(), extensions);
    else
        List->SetDirectory(picker.GetFolder());
    ShowAddress();
}

void TFormExchangeResource::BitBtnOkClick() {
    // Only the first line of the selection is taken; with no list the name is empty, which
    // FileExists rejects.
    FileName = List ? talo::FirstLine(List->GetSelectedFiles()) : std::string();
    Ok = FileExists(FileName);
    // A missing file closes the dialog as Rejected, so Ok and the dialog result always agree.
    done(Ok ? Accepted : Rejected);
}

void TFormExchangeResource::BitBtnCancelClick() {
    Ok = false;
    reject();
}

bool TFormExchangeResource::Pick(QWidget* parent, QPoint at, std::string& file) {
    TFormExchangeResource picker(parent);
    TaloPropertys::PlaceDialog(picker, at.x(), at.y());
    picker.exec();
    // Pick reads Ok rather than exec's return value, so a missing file counts as no choice.
    if (!picker.Ok) return false;
    file = picker.FileName;
    return true;
}
