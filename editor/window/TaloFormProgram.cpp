#include "TaloFormProgram.h"

#include "Paths.h"
#include "SystemColors.h"
#include "TaloDisplay.h"
#include "TaloFormColor.h"
#include "TaloFormPictures.h"
#include "TaloImage.h"
#include "TaloProgramView.h"
#include "TaloProjectFile.h"
#include "TaloPublic.h"
#include "TextLayer.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {

// The controls as designed on the 563 × 371 form.
struct TImageSpec {
    const char* Name;
    const char* Parent; // nullptr: the form
    QRect Bounds;
    bool Visible;
    const char* Hint;
};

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
    {"ImagePBProgram", "PanelPBBase", {0, 0, 30, 26}, true, TaloFormProgramText::ProgramHint},
    {"ImagePBPhoto", "PanelPBBase", {0, 26, 30, 26}, true, TaloFormProgramText::PhotoHint},
};

} // namespace

ZonGraphic::TPictureSize PreviewPicture(const std::string& file) {
    TTaloImage* preview = PreviewImage;
    if (!preview || file.empty() || talo::FindExistingFile(file).empty()) return {};
    talo::TBitmap picture;
    ZonGraphic::TPictureSize size;
    if (!ZonGraphic::LoadPictureFile(picture, file, size) || picture.Empty()) return {};
    talo::TBitmap shown(std::max(1, preview->width()), std::max(1, preview->height()));
    shown.Fill(talo::ColorToRGB(TaloPublic::BackColor));
    const ZonFiles::TRect fitted = ZonGraphic::FitRect({0, 0, shown.Width(), shown.Height()},
                                                       {0, 0, picture.Width(), picture.Height()});
    talo::StretchDraw(shown, QRect(fitted.Left, fitted.Top, fitted.Width(), fitted.Height()),
                      picture, QRect(0, 0, picture.Width(), picture.Height()));
    preview->SetPicture(shown.ToImage());
    preview->show();
    return size;
}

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
}

TFormProgram::~TFormProgram() {
    TimerExchanging->stop();
    // The timeline's widgets go before the timeline whose items they show.
    delete TimelineView;
    TimelineView = nullptr;
    Timeline.reset();
    Skin.reset();
}

void TFormProgram::CreateControls() {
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
        if (!file.empty()) image->SetPicture(QImage(QString::fromStdString(file)));
        image->setGeometry(spec.Bounds);
        image->setVisible(spec.Visible);
        image->setToolTip(QString::fromUtf8(spec.Hint));
    }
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
    ImagePBProgram = image("ImagePBProgram");
    ImagePBPhoto = image("ImagePBPhoto");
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
    const int middle = ImageFRightTop->x() - ImageFTop->x();
    for (TTaloImage* piece : {ImageFTop, ImageFBottom}) {
        const QImage designed = piece->Picture().copy(0, 0, 229, piece->height());
        stretch(piece, designed, middle, piece->height());
    }
    for (TTaloImage* piece : {ImageFLeft, ImageFRight}) {
        const QImage designed = piece->Picture().copy(0, 0, piece->width(), 123);
        stretch(piece, designed, piece->width(), ImageFLeftBottom->y() - piece->y());
    }

    const int left = ImageFLeft->x() + ImageFLeft->width() - 4;
    const int top = ImageFTop->y() + ImageFTop->height() - 3;
    PanelBase->setGeometry(left, top, ImageFRight->x() + 1 - left, ImageFBottom->y() + 4 - top);
    FillWithFormColor(PanelBase);

    PanelRBase->setGeometry(PanelBase->geometry());
    FillWithFormColor(PanelRBase);
    PanelRPhoto->setGeometry(0, 0, PanelRBase->width(), PanelRBase->height());
    Panel1->setGeometry(0, PanelRPhoto->height() - 25, PanelRPhoto->width(), 25);
    PanelPRPhoto->setGeometry(0, 0, PanelRPhoto->width() - 2, PanelRPhoto->height() - 25);
}

void TFormProgram::PaintSkin() {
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
    Skin->Flush();
    PanelBase->raise();
    PanelPBBase->raise();
    if (PhotoPageShown()) PanelRBase->raise();
}

void TFormProgram::BuildPanels(TTaloImage* preview, QAction* savePhotoItem) {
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
    Skin->SetDown(PhotoPageShown() ? ImagePBPhoto : ImagePBProgram, true);
    TimerExchanging->start();
}

bool TFormProgram::PhotoPageShown() const {
    return !PanelRBase->isHidden();
}

void TFormProgram::ImagePBProgramClick(TTaloImage* sender) {
    if (Skin) Skin->SetDown(sender, true);
    if (sender == ImagePBPhoto) {
        PanelRBase->raise();
        PanelRBase->show();
    } else {
        PanelRBase->hide();
    }
}

void TFormProgram::TimerExchangingTimer() {
    if (Timeline) Timeline->AnimateTransitions();
}

bool TFormProgram::ShowProgramStrip() {
    ImagePBProgramClick(ImagePBProgram);
    return Timeline && Timeline->IsModified();
}

bool TFormProgram::SaveProject(const std::string& file) {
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
    if (Timeline) Timeline->SetSelected(nullptr);
}
