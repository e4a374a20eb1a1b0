/*
 * Builds and runs the about box. The constructor lays out every control, keeps the loaded title
 * picture in Original and shows a copy in Picture, then starts a timer. Each tick of that timer
 * sweeps a colour mask across Picture column by column and passes the slogan characters' colours
 * one step along. SetNotice splits the notice into labels inside PanelSale and starts the scroll
 * timer only when they overflow. Clicks are caught by an event filter: releases on most controls
 * open the web site, and the OK panel closes the box.
 */
#include "TaloAbout.h"

#include "DocumentOpener.h"
#include "Log.h"
#include "SystemColors.h"
#include "TaloCaptions.h"
#include "TaloFormPictures.h"
#include "TaloPublic.h"
#include "TextLayer.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

namespace {

// The texts of the box. The web address is the project's; the contact line names no person.
const char* const kCaption = "关于 Talo";
const char* const kSlogan1 = "留住精彩瞬间回忆";
const char* const kSlogan2 = "照片音乐合成影视";
const char* const kNotice = "{Talo 把照片、视频、音乐和卡拉OK歌词}"
                            "{制作成音乐电视，写成VCD、SVCD、DVD或AVI。}"
                            "{本软件按原样提供，欢迎自由使用和传播。}"
                            "{问题和建议请到项目网站留言。}";
const char* const kWebLine = "项目网站：https://talo.example.org";
const char* const kWebAddress = "https://talo.example.org";
const char* const kContactLine = "联系：talo@example.org";
const char* const kVersionLine = "Talo 5.0 版";

constexpr uint32_t kCancelColour = 0x8E8104; // 0x00BBGGRR
constexpr uint32_t kLime = 0x00FF00;

// The box's fonts: the form font, 16-pixel "宋体", underlined for the web line, and the
// slogans' 29-pixel bold "隶书" (pixel sizes of the character, GDI heights below 0).
QFont FormFont(bool underline = false) {
    talo::TFontSpec spec = talo::TFontSpec::FromHeight(QString::fromUtf8("宋体"), -16);
    spec.Underline = underline;
    return talo::TTextFont(spec).Font();
}

QFont SloganFont() {
    talo::TFontSpec spec = talo::TFontSpec::FromHeight(QString::fromUtf8("隶书"), -29);
    spec.Bold = true;
    return talo::TTextFont(spec).Font();
}

} // namespace

namespace TaloAbout {

// Takes the text by value because each found line, with everything up to its closing brace, is
// erased from the front; "{ab}{cd}" gives "ab" then "cd". The loop stops at "{}" (close is open +
// 1) or when a '}' comes before the next '{'.
std::vector<std::string> SplitNoticeLines(std::string text) {
    std::vector<std::string> lines;
    while (true) {
        const size_t open = text.find('{');
        const size_t close = text.find('}');
        if (open == std::string::npos || close == std::string::npos || close < open + 2) break;
        lines.push_back(text.substr(open + 1, close - open - 1));
        text.erase(0, close + 1);
    }
    return lines;
}

uint32_t SweepMaskColor(int count) {
    static const uint32_t masks[8] = {0xFFFFFF, 0x888888, 0xFFFF00, 0xFF00FF,
                                      0x00FFFF, 0xFF0000, 0x00FF00, 0x0000FF};
    // Folding the remainder back into 0..7 keeps negative counts in range: -1 gives (-1 + 8) % 8 =
    // 7, the last mask.
    return masks[((count % 8) + 8) % 8];
}

uint32_t RandomSloganColor() {
    // Every case keeps one channel at full and puts b into another: case 0 gives full green with b
    // as blue, case 1 full red with b as blue, and any other value full red with b as green, all
    // in the 0x00BBGGRR layout.
    const int k = TaloPublic::Random(3);
    const uint32_t b = uint32_t(TaloPublic::Random(256));
    switch (k) {
    case 0:
        return b << 16 | 0x00FF00;
    case 1:
        return b << 16 | 0x0000FF;
    default:
        return b << 8 | 0x0000FF;
    }
}

} // namespace TaloAbout

TFormAbout::TFormAbout(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(QString::fromUtf8(kCaption));
    setFixedSize(436, 348);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::black);
    colours.setColor(QPalette::WindowText, talo::ToQColor(kLime));
    setPalette(colours);
    setAutoFillBackground(true);
    setFont(FormFont());
    // The default pump lets the box repaint and take clicks during a sweep; Timer1Timer's Busy
    // flag keeps the ticks it lets through from starting a second sweep.
    PumpMessages = [] { QCoreApplication::processEvents(); };

    auto* bevel = new QFrame(this);
    bevel->setFrameStyle(QFrame::Box | QFrame::Raised);
    bevel->setGeometry(rect());

    ImageCaption = new QLabel(this);
    ImageCaption->move(48, 16);
    // Converted to three bytes a pixel, red first, because Timer1Timer addresses each pixel at
    // column * 3 in both images; Picture starts as a shared copy that Qt detaches on its first
    // scanLine write, so Original stays unmasked.
    Original =
        QImage(QString::fromStdString(TaloPublic::FormPictureFile("FormAbout", "ImageCaption")))
            .convertToFormat(QImage::Format_RGB888);
    if (Original.isNull()) talo::LogLine("the about box's title picture is missing");
    Picture = Original;
    ShowPicture();
    // Without the picture the label still gets a fixed area, so that area still takes the clicks
    // that open the web site.
    ImageCaption->resize(Original.isNull() ? QSize(342, 100) : Original.size());

    LabelC1 = new QLabel(QString::fromUtf8(kSlogan1), this);
    LabelC1->move(48, 120);
    LabelC2 = new QLabel(QString::fromUtf8(kSlogan2), this);
    LabelC2->move(144, 152);
    // The slogan labels stay hidden and only their one-character copies are shown, so each
    // character can carry its own colour.
    for (QLabel* slogan : {LabelC1, LabelC2}) {
        slogan->setFont(SloganFont());
        slogan->hide();
        BuildSloganCharacters(slogan);
    }
    // Each of the up to sixteen characters starts with its own random colour, which Timer1Timer
    // then moves along.
    for (QLabel* label : CharLabels)
        SetLabelColour(label, TaloAbout::RandomSloganColor());

    PanelSale = new QFrame(this);
    PanelSale->setGeometry(32, 200, 369, 72);
    LabelHttp = new QLabel(QString::fromUtf8(kWebLine), this);
    LabelHttp->move(32, 272);
    LabelHttp->setCursor(Qt::PointingHandCursor);
    LabelHttp->setFont(FormFont(true));
    LabelEmail = new QLabel(QString::fromUtf8(kContactLine), this);
    LabelEmail->move(32, 296);
    Label1 = new QLabel(QString::fromUtf8(kVersionLine), this);
    Label1->move(32, 320);
    for (QLabel* label : {LabelHttp, LabelEmail, Label1})
        label->adjustSize();

    // OK is a label drawn as a raised panel, not a button; its clicks reach it only through
    // eventFilter.
    PanelCancel = new QLabel(QString::fromUtf8(TaloCaptions::Ok), this);
    PanelCancel->setGeometry(328, 296, 89, 33);
    PanelCancel->setAlignment(Qt::AlignCenter);
    PanelCancel->setAutoFillBackground(true);
    QPalette cancel = PanelCancel->palette();
    cancel.setColor(QPalette::Window, talo::ToQColor(kCancelColour));
    PanelCancel->setPalette(cancel);
    PanelCancel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    PanelCancel->setLineWidth(2);
    PanelCancel->installEventFilter(this);

    // The web site opens from nearly everywhere in the box.
    for (QWidget* w : {static_cast<QWidget*>(ImageCaption), static_cast<QWidget*>(PanelSale),
                       static_cast<QWidget*>(LabelHttp), static_cast<QWidget*>(LabelEmail),
                       static_cast<QWidget*>(LabelC1), static_cast<QWidget*>(LabelC2)})
        w->installEventFilter(this);

    // Timer1 starts at one tick a second and Timer1Timer shortens the interval by 1 ms a tick down
    // to FastestSweep, so the sweeps speed up the longer the box is open.
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1->start();
    // Timer2 is left stopped here; SetNotice starts it only when the notice overflows PanelSale.
    Timer2 = new QTimer(this);
    Timer2->setInterval(100);
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
    SetNotice(kNotice);

    // Centres the box on the primary screen; with no screen it stays where Qt places it.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

TFormAbout::~TFormAbout() {
    // Ends a sweep that is still processing messages.
    StopFlag = true;
}

// Places one label per character from the slogan's left edge, each right after the previous one's
// adjusted width, at most eight a slogan; CharLabels ends up in reading order, first slogan then
// second, which is the order the colours travel.
void TFormAbout::BuildSloganCharacters(QLabel* slogan) {
    const QString text = slogan->text();
    int left = slogan->x();
    for (int i = 0; i < 8 && i < text.size(); ++i) {
        auto* label = new QLabel(text.mid(i, 1), this);
        label->setFont(slogan->font());
        label->adjustSize();
        label->move(left, slogan->y());
        label->show();
        label->installEventFilter(this);
        left += label->width();
        CharLabels.push_back(label);
    }
}

void TFormAbout::SetNotice(const std::string& notice) {
    // Deletes the labels of an earlier notice first, so a second call replaces the lines instead
    // of stacking them.
    qDeleteAll(NoticeLabels);
    NoticeLabels.clear();
    const std::vector<std::string> lines = TaloAbout::SplitNoticeLines(notice);
    for (size_t i = 0; i < lines.size(); ++i) {
        auto* label = new QLabel(QString::fromStdString(lines[i]), PanelSale);
        label->setFont(PanelSale->font());
        label->adjustSize();
        label->move(0, int(i) * LinePitch);
        label->show();
        NoticeLabels.push_back(label);
    }
    // Scrolling restarts from the top; with PanelSale 72 pixels high and LinePitch 24, three lines
    // fit, and the four-line kNotice gives 72 / 24 = 3 < 4, so the timer runs.
    ScrollOffset = 0;
    // Scrolls only when the lines do not fit.
    if (PanelSale->height() / LinePitch < int(NoticeLabels.size()))
        Timer2->start();
    else
        Timer2->stop();
}

void TFormAbout::ShowPicture() {
    if (!Picture.isNull()) ImageCaption->setPixmap(QPixmap::fromImage(Picture));
}

void TFormAbout::SetLabelColour(QLabel* label, uint32_t colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, talo::ToQColor(colour));
    label->setPalette(p);
}

// Reads a label's text colour back in the 0x00BBGGRR layout the constants use, so a colour can be
// handed from one character to the next.
uint32_t TFormAbout::LabelColour(const QLabel* label) {
    const QColor c = label->palette().color(QPalette::WindowText);
    return uint32_t(c.blue()) << 16 | uint32_t(c.green()) << 8 | uint32_t(c.red());
}

void TFormAbout::Timer1Timer() {
    // A tick that arrives while a sweep is pumping messages returns at once instead of sweeping
    // the same columns.
    if (Busy) return;
    Busy = true;
    const int width = Picture.width();
    // An unfinished sweep resumes at SweepColumn; only a sweep starting at column 0 advances
    // SweepCount and picks the next mask, so a resumed sweep keeps its colour. With no picture the
    // width is 0 and no column is drawn.
    if (SweepColumn >= width) SweepColumn = 0;
    if (SweepColumn == 0) {
        ++SweepCount;
        MaskColor = TaloAbout::SweepMaskColor(SweepCount);
    }
    // The mask is 0x00BBGGRR while the image bytes run red, green, blue, so the low byte masks
    // red: mask 0x00FFFF (count 4) keeps red and green and turns the swept columns yellow.
    const uint8_t maskR = MaskColor & 0xFF, maskG = (MaskColor >> 8) & 0xFF,
                  maskB = (MaskColor >> 16) & 0xFF;
    StopFlag = false;
    int column = SweepColumn;
    for (; column < width; ++column) {
        for (int y = 0; y < Picture.height(); ++y) {
            const uchar* from = Original.constScanLine(y) + column * 3;
            uchar* to = Picture.scanLine(y) + column * 3;
            to[0] = from[0] & maskR;
            to[1] = from[1] & maskG;
            to[2] = from[2] & maskB;
        }
        if (StopFlag) break; // this column is done again by the next tick
        // Each finished column is shown and messages pumped, so the mask visibly walks across the
        // picture.
        ShowPicture();
        if (PumpMessages) PumpMessages();
    }
    // Records where the loop stopped: the width after a full sweep, which the next tick resets to
    // 0, or the column that was broken off.
    SweepColumn = column;
    ShowPicture();
    // Walking from the end down to index 1, each character takes its predecessor's colour before
    // that one changes, so the colours shift one place along both slogans and the first character
    // gets a new one.
    for (size_t k = CharLabels.size(); k-- > 1;)
        SetLabelColour(CharLabels[k], LabelColour(CharLabels[k - 1]));
    if (!CharLabels.empty()) SetLabelColour(CharLabels[0], TaloAbout::RandomSloganColor());
    if (Timer1->interval() > FastestSweep) Timer1->setInterval(Timer1->interval() - 1);
    Busy = false;
}

void TFormAbout::Timer2Timer() {
    const int count = int(NoticeLabels.size());
    if (count < 3) return;
    ++ScrollOffset;
    // Moves the lines up one pixel a tick; once the offset passes the whole block (96 for four
    // lines) it jumps to minus the panel height, -72, so the first line comes back in from below
    // the panel's bottom edge.
    if (ScrollOffset > count * LinePitch) ScrollOffset = -PanelSale->height();
    for (int i = 0; i < count; ++i)
        NoticeLabels[i]->move(0, i * LinePitch - ScrollOffset);
    PanelSale->repaint();
}

void TFormAbout::LabelHttpClick() {
    talo::OpenDocument(kWebAddress);
}

void TFormAbout::PanelCancelMouseDown() {
    StopFlag = true;
    // The panel sinks while pressed, and the press already sets StopFlag, ending a running sweep
    // before the release arrives.
    PanelCancel->setFrameShadow(QFrame::Sunken);
}

void TFormAbout::PanelCancelMouseUp() {
    PanelCancel->setFrameShadow(QFrame::Raised);
}

void TFormAbout::PanelCancelClick() {
    StopFlag = true;
    accept();
}

// A click is taken where it lands: a label would otherwise pass it on to the box, whose own
// click opens the web site, so OK would open it and a bound line open it twice.
bool TFormAbout::eventFilter(QObject* watched, QEvent* event) {
    // The release on OK is always consumed, but it closes the box only when it lands inside the
    // panel, so pressing and sliding off does nothing.
    if (watched == PanelCancel) {
        if (event->type() == QEvent::MouseButtonPress) PanelCancelMouseDown();
        if (event->type() == QEvent::MouseButtonRelease) {
            PanelCancelMouseUp();
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (PanelCancel->rect().contains(mouse->position().toPoint())) PanelCancelClick();
            return true;
        }
        return false;
    }
    // Every other watched widget (the picture, the notice panel, the web, contact and slogan lines
    // and each slogan character) opens the web site on a release and consumes it.
    if (event->type() == QEvent::MouseButtonRelease) {
        LabelHttpClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Releases on the bare box also open the site; the releases eventFilter consumes never reach here.
void TFormAbout::mouseReleaseEvent(QMouseEvent* event) {
    LabelHttpClick();
    QDialog::mouseReleaseEvent(event);
}

namespace TaloPublic {

TFormAbout* FormAbout = nullptr;

void ShowAbout() {
    // The box lives on the stack for the modal exec, and FormAbout points to it only for that
    // span.
    TFormAbout box;
    FormAbout = &box;
    box.exec();
    FormAbout = nullptr;
}

} // namespace TaloPublic
