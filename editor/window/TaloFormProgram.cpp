/*
 * A program panel: a skinned frame of picture pieces around a timeline view, plus a hidden photo
 * page listing the photos the timeline uses, where a photo can be replaced by double-click or by a
 * drop from another resource browser. The constructor makes the controls from a table, but the
 * timeline, its view and the photo browser exist only after BuildPanels has laid out the frame and
 * painted the skin. Showing the photo page collects the timeline's photos into SourceList, and
 * going back writes the changed entries into the timeline. The preview helpers draw a decoded
 * picture, fitted, into the published PreviewImage.
 */
#include "TaloFormProgram.h"

#include "Paths.h"
#include "SystemColors.h"
#include "TaloDisplay.h"
#include "TaloFormColor.h"
#include "TaloFormPictures.h"
#include "TaloImage.h"
#include "TaloMediaKind.h"
#include "TaloMixer.h"
#include "TaloProgramView.h"
#include "TaloProjectFile.h"
#include "TaloPublic.h"
#include "TaloResourceImage.h"
#include "TextLayer.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// The controls as designed on the 563 × 371 form.
struct TImageSpec {
    // The object name given to the image; the picture file is looked up by it, and CreateControls
    // finds the image again by it.
    const char* Name;
    // The parent is found by object name among the form's children, so that panel must exist
    // before the table is walked.
    const char* Parent; // nullptr: the form
    QRect Bounds;
    bool Visible;
    const char* Hint;
};

// Only the two page buttons start visible. LayoutFrame relies on the designed sizes here: the top
// and bottom pieces are 229 wide and the side pieces 123 high.
const TImageSpec Images[] = {
    {"ImageFLeftTop", nullptr, {1, 1, 56, 17}, false, ""},
    {"ImageFLeft", nullptr, {1, 18, 56, 123}, false, ""},
    {"ImageFLeftBottom", nullptr, {1, 141, 56, 40}, false, ""},
    {"ImageFTop", nullptr, {57, 1, 229, 17}, false, ""},
    {"ImageFBottom", nullptr, {57, 141, 229, 40}, false, ""},
    {"ImageFRightTop", nullptr, {286, 1, 38, 17}, false, ""},
    {"ImageFRight", nullptr, {296, 18, 28, 123}, false, ""},
    {"ImageFRightBottom", nullptr, {286, 141, 38, 40}, false, ""},
    {"ImagePBBase", nullptr, {8, 16, 41, 62}, false, ""},
    {"ImageSourceForm", nullptr, {64, 24, 93, 85}, false, ""},
    {"ImageScroll2", nullptr, {258, 74, 12, 42}, false, ""},
    {"ImageScrollButton2", nullptr, {274, 74, 12, 42}, false, ""},
    {"ImagePBProgram", "PanelPBBase", {0, 0, 30, 26}, true, TaloFormProgramText::ProgramHint},
    {"ImagePBPhoto", "PanelPBBase", {0, 26, 30, 26}, true, TaloFormProgramText::PhotoHint},
};

// True only for a non-empty path whose media kind is a picture and which FindExistingFile locates.
bool IsPictureFile(const std::string& path) {
    return !path.empty() && talo::MediaKindOf(path) == talo::mkPicture &&
           !talo::FindExistingFile(path).empty();
}

} // namespace

// For counts 3, 5 and 2 this gives "飞行图片：3张；横幅照片：5张；竖幅：2张".
std::string PhotoCountsText(const TPRPhotoList& list) {
    return "飞行图片：" + std::to_string(list.FlyingCount) + "张；" + "横幅照片：" +
           std::to_string(list.LandscapeCount) + "张；竖幅：" + std::to_string(list.PortraitCount) +
           "张";
}

// nullopt when the name is empty, the file is not found or decoding fails. The size is still
// returned when there is no preview image to draw into.
std::optional<ZonGraphic::TPictureSize> ShowInPreview(const std::string& file) {
    if (file.empty() || talo::FindExistingFile(file).empty()) return std::nullopt;
    talo::TBitmap picture;
    if (!TFormMixer::DecodeBesideTheWindow(file, picture)) return std::nullopt;
    DrawInPreview(picture);
    return ZonGraphic::TPictureSize{picture.Width(), picture.Height()};
}

// Does nothing without the published preview image or with an empty picture. Otherwise it fills a
// preview-sized bitmap with the background colour and stretches the picture into the rectangle
// FitRect gives inside it.
void DrawInPreview(const talo::TBitmap& picture) {
    TTaloImage* preview = PreviewImage;
    if (!preview || picture.Empty()) return;
    // A preview not yet laid out may be 0 wide; the 1-pixel minimum keeps the bitmap valid.
    talo::TBitmap shown(std::max(1, preview->width()), std::max(1, preview->height()));
    shown.Fill(talo::ColorToRGB(TaloPublic::BackColor));
    const ZonFiles::TRect fitted = ZonGraphic::FitRect({0, 0, shown.Width(), shown.Height()},
                                                       {0, 0, picture.Width(), picture.Height()});
    talo::StretchDraw(shown, QRect(fitted.Left, fitted.Top, fitted.Width(), fitted.Height()),
                      picture, QRect(0, 0, picture.Width(), picture.Height()));
    preview->SetPicture(shown.ToImage());
    preview->show();
}

// Returns the picture unchanged when it is null or the size is not positive. Copies are laid from
// the top left and the last row and column are clipped: a 229-wide picture over 500 pixels lands
// at x = 0, 229 and 458, and the third copy shows 42 columns.
QImage TileImage(const QImage& picture, int width, int height) {
    if (picture.isNull() || width <= 0 || height <= 0) return picture;
    QImage tiled(width, height, picture.format());
    QPainter painter(&tiled);
    for (int y = 0; y < height; y += picture.height())
        for (int x = 0; x < width; x += picture.width())
            painter.drawImage(x, y, picture);
    return tiled;
}

TFormProgram::TFormProgram(QWidget* parent) : QWidget(parent) {
    setObjectName("FormProgram");
    setWindowTitle(QString::fromUtf8(TaloFormProgramText::Caption));
    resize(563, 371);
    setFont(
        talo::TTextFont(talo::TFontSpec::FromHeight(QStringLiteral("MS Sans Serif"), -13)).Font());
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, Qt::green);
    setPalette(colours);
    FillWithFormColor(this);
    CreateControls();
    // Made here so the photo handlers can dereference it before BuildPanels runs.
    SourceList = std::make_unique<TPRPhotoList>();
    // The picture at its own size, as a step that composes it reads it.
    previews_.Decoder = [](const TaloBrowser::TThumbnailJob& job, std::stop_token) {
        talo::TBitmap picture;
        ZonGraphic::TPictureSize size;
        // A failed load yields an empty bitmap, which the preview draw then ignores.
        if (!ZonGraphic::LoadPictureFile(picture, job.Path, size)) picture.Release();
        return picture;
    };
}

TFormProgram::~TFormProgram() {
    // Stopped first so no transition tick arrives while the timeline is torn down.
    TimerExchanging->stop();
    // The timeline's widgets go before the timeline whose items they show.
    delete TimelineView;
    TimelineView = nullptr;
    Timeline.reset();
    delete PhotoBrowser;
    PhotoBrowser = nullptr;
    Skin.reset();
}

void TFormProgram::CreateControls() {
    // The panels are made before the table loop because the table's buttons look up PanelPBBase by
    // name.
    PanelBase = new QWidget(this);
    PanelBase->setObjectName("PanelBase");
    PanelBase->setGeometry(80, 48, 161, 97);
    PanelPBBase = new QWidget(this);
    PanelPBBase->setObjectName("PanelPBBase");
    PanelPBBase->setGeometry(14, 21, 30, 52);

    for (const TImageSpec& spec : Images) {
        QWidget* parent = spec.Parent ? findChild<QWidget*>(spec.Parent) : this;
        auto* image = new TTaloImage(parent);
        image->setObjectName(spec.Name);
        const std::string file =
            talo::FindExistingFile(TaloPublic::FormPictureFile("FormProgram", spec.Name));
        // The picture is the form's file for this piece's name, and only when that file is found.
        if (!file.empty()) image->SetPicture(QImage(QString::fromStdString(file)));
        image->setGeometry(spec.Bounds);
        image->setVisible(spec.Visible);
        image->setToolTip(QString::fromUtf8(spec.Hint));
    }
    // Looked up by object name, so each name must match a table entry or the pointer stays null.
    auto image = [this](const char* name) { return findChild<TTaloImage*>(name); };
    ImageFLeftTop = image("ImageFLeftTop");
    ImageFLeft = image("ImageFLeft");
    ImageFLeftBottom = image("ImageFLeftBottom");
    ImageFTop = image("ImageFTop");
    ImageFBottom = image("ImageFBottom");
    ImageFRightTop = image("ImageFRightTop");
    ImageFRight = image("ImageFRight");
    ImageFRightBottom = image("ImageFRightBottom");
    ImagePBBase = image("ImagePBBase");
    ImageSourceForm = image("ImageSourceForm");
    ImageScroll2 = image("ImageScroll2");
    ImageScrollButton2 = image("ImageScrollButton2");
    ImagePBProgram = image("ImagePBProgram");
    ImagePBPhoto = image("ImagePBPhoto");
    // Both buttons share one handler, which tells the pages apart by sender.
    ImagePBProgram->OnClick = [this] { ImagePBProgramClick(ImagePBProgram); };
    ImagePBPhoto->OnClick = [this] { ImagePBProgramClick(ImagePBPhoto); };

    // The photo page: a status bar under the area of the photo list.
    PanelRBase = new QWidget(this);
    PanelRBase->setObjectName("PanelRBase");
    PanelRBase->setGeometry(8, 176, 545, 185);
    PanelRBase->hide();
    PanelRPhoto = new QWidget(PanelRBase);
    PanelRPhoto->setObjectName("PanelRPhoto");
    auto lowered = [](QWidget* parent, const char* name) {
        auto* frame = new QFrame(parent);
        frame->setObjectName(name);
        frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        return frame;
    };
    Panel1 = lowered(PanelRPhoto, "Panel1");
    PanelPRPhoto = lowered(PanelRPhoto, "PanelPRPhoto");
    LabelState = new QLabel(QString::fromUtf8(TaloFormProgramText::StateCaption), Panel1);
    LabelState->setObjectName("LabelState");
    LabelState->setGeometry(4, 4, 325, 16);

    // Not started here; BuildPanels and SetActive start it.
    TimerExchanging = new QTimer(this);
    TimerExchanging->setInterval(ExchangingInterval);
    connect(TimerExchanging, &QTimer::timeout, this, [this] { TimerExchangingTimer(); });
}

void TFormProgram::LayoutFrame() {
    const int w = width(), h = height();
    // Corner pieces to the edges; the middle pieces repeat their picture across the gaps.
    ImageFRightTop->move(w - ImageFRightTop->width(), ImageFRightTop->y());
    ImageFRight->move(w - ImageFRight->width(), ImageFRight->y());
    ImageFRightBottom->move(w - ImageFRightBottom->width(), h - ImageFRightBottom->height());
    ImageFLeftBottom->move(ImageFLeftBottom->x(), h - ImageFLeftBottom->height());
    ImageFBottom->move(ImageFBottom->x(), h - ImageFBottom->height());
    auto stretch = [](TTaloImage* piece, const QImage& designed, int width, int height) {
        width = std::max(1, width);
        height = std::max(1, height);
        piece->resize(width, height);
        piece->SetPicture(TileImage(designed, width, height));
    };
    // With the form 563 wide the right-top corner moves to 525, so the top and bottom pieces span
    // 525 − 57 = 468 pixels.
    const int middle = ImageFRightTop->x() - ImageFTop->x();
    for (TTaloImage* piece : {ImageFTop, ImageFBottom}) {
        // Once laid out, the picture is already tiled; its first 229 columns are still the
        // designed piece, so a later layout tiles the original and not a stretched copy.
        const QImage designed = piece->Picture().copy(0, 0, 229, piece->height());
        stretch(piece, designed, middle, piece->height());
    }
    for (TTaloImage* piece : {ImageFLeft, ImageFRight}) {
        const QImage designed = piece->Picture().copy(0, 0, piece->width(), 123);
        // Reaches down to the bottom-left corner, which was moved to the form's foot above.
        stretch(piece, designed, piece->width(), ImageFLeftBottom->y() - piece->y());
    }

    // The timeline area overlaps the frame by 4 pixels left and bottom, 3 at the top and 1 at the
    // right. With the designed pieces, left = 1 + 56 − 4 = 53 and top = 1 + 17 − 3 = 15.
    const int left = ImageFLeft->x() + ImageFLeft->width() - 4;
    const int top = ImageFTop->y() + ImageFTop->height() - 3;
    PanelBase->setGeometry(left, top, ImageFRight->x() + 1 - left, ImageFBottom->y() + 4 - top);
    FillWithFormColor(PanelBase);

    // The photo page covers exactly the timeline's area.
    PanelRBase->setGeometry(PanelBase->geometry());
    FillWithFormColor(PanelRBase);
    PanelRPhoto->setGeometry(0, 0, PanelRBase->width(), PanelRBase->height());
    // A 25-pixel status strip along the foot; the list area fills the rest, 2 pixels narrower.
    Panel1->setGeometry(0, PanelRPhoto->height() - 25, PanelRPhoto->width(), 25);
    PanelPRPhoto->setGeometry(0, 0, PanelRPhoto->width() - 2, PanelRPhoto->height() - 25);

    // The photo browser's scroll pictures at the page's top right, the track as high as the page.
    const QPoint pageTopRight = PanelPRPhoto->mapTo(this, QPoint(PanelPRPhoto->width(), 0));
    ImageScroll2->move(pageTopRight.x() - ImageScroll2->width(), pageTopRight.y());
    ImageScrollButton2->move(ImageScroll2->pos());
    // 42 is the designed track height, copied for the same reason as the frame pieces.
    const QImage designed = ImageScroll2->Picture().copy(0, 0, ImageScroll2->width(), 42);
    const int pageHeight = std::max(1, PanelPRPhoto->height());
    ImageScroll2->resize(ImageScroll2->width(), pageHeight);
    ImageScroll2->SetPicture(TileImage(designed, ImageScroll2->width(), pageHeight));
}

void TFormProgram::PaintSkin() {
    // Made once, from the first call's size; later calls only resize it.
    if (!Skin)
        Skin =
            std::make_unique<TTaloFormImage>(this, width(), height(), TaloPublic::BackFaceBmpFile);
    Skin->SetSize(width(), height());
    Skin->PaintBackground();
    for (TTaloImage* piece : {ImageFLeftTop, ImageFLeft, ImageFLeftBottom, ImageFTop, ImageFBottom,
                              ImageFRightTop, ImageFRight, ImageFRightBottom, ImagePBBase})
        Skin->BlendImage(piece);
    Skin->MakeButton(ImagePBProgram);
    Skin->MakeButton(ImagePBPhoto);
    for (TTaloImage* piece : {ImageScroll2, ImageScrollButton2})
        Skin->BlendAndCopyBack(piece);
    Skin->Flush();
    // Raised after painting so the panels stay above the painted pieces; the photo page only when
    // it is the page shown.
    PanelBase->raise();
    PanelPBBase->raise();
    if (PhotoPageShown()) PanelRBase->raise();
}

void TFormProgram::BuildPanels(TTaloImage* preview, QAction* savePhotoItem) {
    // Can run again: the first call makes the timeline at the timeline area's size, and later
    // calls only refit the view, so the timeline keeps the size it was made with.
    LayoutFrame();
    PaintSkin();
    if (!Timeline) {
        Timeline = std::make_unique<TTaloProgramImage>(PanelBase->width(), PanelBase->height());
        TTimelinePictures pictures = TTimelinePictures::Drawn();
        pictures.BackgroundFile = TaloPublic::BackFaceBmpFile;
        TimelineView = new TTaloProgramView(*Timeline, PanelBase, pictures);
        TimelineView->BindPreview(preview, savePhotoItem);
        TimelineView->show();
    } else {
        TimelineView->setGeometry(0, 0, PanelBase->width(), PanelBase->height());
    }
    if (!PhotoBrowser) CreatePhotoBrowser();
    // The pressed button matches the page being shown.
    Skin->SetDown(PhotoPageShown() ? ImagePBPhoto : ImagePBProgram, true);
    TimerExchanging->start();
}

void TFormProgram::CreatePhotoBrowser() {
    // The cell strip is ImageSourceForm's whole picture (four cells), as the file holds it.
    PhotoBrowser = new TTaloResourceImage(
        PanelPRPhoto, TaloPublic::BackFaceBmpFile, ImageSourceForm->Picture(),
        ImageScroll2->Picture(), ImageScrollButton2->Picture(), true, false,
        TaloPublic::PhotoBrowMode, false, "", TaloFormProgramText::PhotoMask,
        TaloFormProgramText::PhotoFilterLines);
    PhotoBrowser->setObjectName("PhotoBrowser");
    PhotoBrowser->SetShowing(true);
    PhotoBrowser->OnClick = [this] { PhotoClick(); };
    PhotoBrowser->OnDblClick = [this] { PhotoDblClick(); };
    // A finished preview also updates the status line, as a click does.
    PhotoBrowser->OnPreviewed = [this] { PhotoClick(); };
    // Drags are judged by PhotoDragOver and drops handled by PhotoDragDrop.
    PhotoBrowser->SetDropEvents(
        [this](QObject* source, const std::string& files, int x, int y) {
            return PhotoDragOver(source, files, x, y);
        },
        [this](QObject* source, const std::string& files) { PhotoDragDrop(source, files); });
}

bool TFormProgram::PhotoPageShown() const {
    // Reads the page's own hidden flag rather than its visibility, so the answer holds even while
    // the whole form is hidden.
    return !PanelRBase->isHidden();
}

// The photo button always refreshes the page. The program button acts only when the photo page was
// shown, so pressing it on the program page applies nothing.
void TFormProgram::ImagePBProgramClick(TTaloImage* sender) {
    if (Skin) Skin->SetDown(sender, true);
    if (sender == ImagePBPhoto) {
        PanelRBase->raise();
        PanelRBase->show();
        RefreshPhotoPage();
    } else if (PhotoPageShown()) {
        PanelRBase->hide();
        ApplySourceList();
    }
}

void TFormProgram::ApplySourceList() {
    if (!Timeline) return;
    // Nothing is applied before the timeline exists.
    Timeline->ApplyPhotos(SourceList.get());
    // Applied once: a later return to the program page (before playing or saving) must not
    // write the same replacements again and mark a saved program modified.
    for (TPRPhoto& entry : SourceList->Entries)
        entry.Changed = 0;
}

void TFormProgram::PreviewPicture(const std::string& file,
                                  std::function<void(ZonGraphic::TPictureSize)> shown) {
    // Pending decodes are dropped, so only the latest request reaches the preview and its
    // callback.
    previews_.DropAll();
    previewShown_ = std::move(shown);
    if (!PreviewImage || file.empty() || talo::FindExistingFile(file).empty()) {
        // With no preview image or a missing file the outcome is given at once: nothing is drawn
        // and the callback gets an empty bitmap's size.
        PreviewDecoded({});
        return;
    }
    previews_.Request(0, {file, "", {}});
}

void TFormProgram::PreviewDecoded(const talo::TBitmap& picture) {
    DrawInPreview(picture);
    // The callback is cleared before it runs, so it runs at most once even if it asks for another
    // preview.
    if (auto shown = std::exchange(previewShown_, nullptr))
        shown({picture.Width(), picture.Height()});
}

// ---- The photo page ----

void TFormProgram::RefreshPhotoPage() {
    // Nothing happens until BuildPanels has made the timeline.
    if (!Timeline) return;
    Timeline->CollectPhotos(SourceList.get());
    LabelState->setText(QString::fromStdString(PhotoCountsText(*SourceList)));
    std::vector<std::string> paths = SourceList->Paths();
    // The browser is refilled only when the list changed, so coming back to an unchanged page
    // keeps the browser's state.
    if (PhotoBrowser && paths != ShownList) {
        PhotoBrowser->SetFileEntries(paths);
        ShownList = std::move(paths);
    }
}

std::optional<ZonGraphic::TPictureSize> TFormProgram::ShowPhotoStatus(const std::string& path) {
    const std::optional<ZonGraphic::TPictureSize> read = ShowInPreview(path);
    const ZonGraphic::TPictureSize size = read.value_or(ZonGraphic::TPictureSize{});
    // For a 640 × 480 picture the label reads "640/480" followed by the path; an unreadable file
    // shows "0/0".
    LabelState->setText(QString::fromStdString(std::to_string(size.Width) + "/" +
                                               std::to_string(size.Height) + " " + path));
    return read;
}

void TFormProgram::PhotoClick() {
    if (!PhotoBrowser) return;
    const std::string first = talo::FirstLine(PhotoBrowser->GetSelectedFiles());
    // Only when the first selected file is the one the browser last previewed, so the size shown
    // belongs to that file.
    if (first.empty() || first != PhotoBrowser->LastPreviewed) return;
    const ZonGraphic::TPictureSize size = PhotoBrowser->PreviewSize;
    LabelState->setText(QString::fromStdString(std::to_string(size.Width) + "/" +
                                               std::to_string(size.Height) + " " + first));
}

void TFormProgram::PhotoDblClick() {
    if (!PhotoBrowser) return;
    const int cell = PhotoBrowser->CurrentEntry();
    const std::string file = talo::FirstLine(PhotoBrowser->GetSelectedFiles());
    // The current cell must exist in SourceList and the selected file must be an existing picture;
    // the cell then gets that file and its size, 0 × 0 when it cannot be read.
    if (!SourceList->Get(cell) || !IsPictureFile(file)) return;
    const ZonGraphic::TPictureSize size =
        ShowPhotoStatus(file).value_or(ZonGraphic::TPictureSize{});
    SourceList->Replace(cell, file, size.Width, size.Height);
}

bool TFormProgram::PhotoDragOver(QObject* source, const std::string& files, int x, int y) {
    // Accepts only drags from another resource browser, not from this one, whose first file is a
    // picture and which are over an existing cell; that cell becomes current so the drop starts
    // there.
    if (!PhotoBrowser || source == PhotoBrowser || !dynamic_cast<TTaloResourceImage*>(source))
        return false;
    if (talo::MediaKindOf(talo::FirstLine(files)) != talo::mkPicture) return false;
    const int cell = PhotoBrowser->EntryAt(x, y);
    if (!SourceList->Get(cell)) return false;
    PhotoBrowser->SetCurrentEntry(cell);
    return true;
}

void TFormProgram::PhotoDragDrop(QObject* source, const std::string& files) {
    if (!PhotoBrowser || source == PhotoBrowser || !dynamic_cast<TTaloResourceImage*>(source))
        return;
    int cell = PhotoBrowser->CurrentEntry();
    if (!SourceList->Get(cell)) return;
    std::string rest = files;
    std::vector<std::string> refused;
    // Dropped files fill consecutive cells from the current one: with six cells, three files
    // dropped on cell 4 fill cells 4 and 5, and the third is left over.
    for (; cell < SourceList->Count() && !rest.empty(); ++cell) {
        const std::string file = talo::PopLine(rest);
        if (file.empty() || talo::FindExistingFile(file).empty()) break;
        // A name the project file cannot hold is told and stops the drop, as a missing file.
        if (KeepStorableFiles(file).empty()) break;
        // A file that is not a picture still uses up its cell.
        if (talo::MediaKindOf(file) != talo::mkPicture) continue; // its cell stays as it is
        PhotoBrowser->ReplaceFile(cell, file, 0, 0);
        // Keeps ShownList matching the browser, so RefreshPhotoPage does not reload an unchanged
        // list.
        if (size_t(cell) < ShownList.size()) ShownList[size_t(cell)] = file;
        const std::optional<ZonGraphic::TPictureSize> read = ShowPhotoStatus(file);
        // An unreadable picture still replaces its cell, at 0 × 0, and is reported together with
        // the others once the loop ends.
        if (!read) refused.push_back(file);
        const ZonGraphic::TPictureSize size = read.value_or(ZonGraphic::TPictureSize{});
        SourceList->Replace(cell, file, size.Width, size.Height);
    }
    ReportUnreadablePictures(refused);
}

void TFormProgram::TimerExchangingTimer() {
    if (Timeline) Timeline->AnimateTransitions();
}

bool TFormProgram::ShowProgramStrip() {
    // Switching to the program page applies the photo changes first, so the answer includes them;
    // false without a timeline.
    ImagePBProgramClick(ImagePBProgram);
    return Timeline && Timeline->IsModified();
}

bool TFormProgram::SaveProject(const std::string& file) {
    // False when there is no timeline yet.
    return Timeline && TaloProject::SaveProject(*Timeline, file);
}

bool TFormProgram::LoadProject(const std::string& file, bool questions) {
    return Timeline && TaloProject::LoadProject(*Timeline, file, questions);
}

void TFormProgram::ClearProgram() {
    if (Timeline) Timeline->Clear();
}

void TFormProgram::SetActive(bool active) {
    setEnabled(active);
    // While the panel is off nothing moves and no pending deletion is carried out.
    if (active)
        TimerExchanging->start();
    else
        TimerExchanging->stop();
    // The timeline's selection is cleared on activation as well as on deactivation.
    if (Timeline) Timeline->SetSelected(nullptr);
}
