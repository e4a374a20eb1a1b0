/*
 * Helpers the small item dialogs share: file fields that keep a name's raw bytes beside its
 * decoded display text, the tool-window look, a picture check run through
 * talo::RunBesideTheWindow, the colour and font dialogs mapped to and from the stored records, and
 * the placed Cancel/OK pair. ShowFileName and FileNameIn work as a pair over one dynamic property
 * on the field, so a name read back keeps its own bytes only when it was first shown through
 * ShowFileName.
 */
#include "TaloDialogForm.h"

#include "Prompt.h"
#include "SystemColors.h"
#include "TaloCaptions.h"
#include "TaloFormColor.h"
#include "TextCodec.h"
#include "TextLayer.h"
#include "WindowWait.h"
#include "ZonFiles.h"

#include <QColorDialog>
#include <QDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QPushButton>

#include <QPalette>
#include <algorithm>
#include <utility>

namespace TaloDialogForm {

namespace {
// The field's own bytes, kept beside the text it shows.
constexpr const char* FileBytesProperty = "taloFileBytes";
} // namespace

void ShowFileName(QLineEdit& field, const std::string& file) {
    // The raw bytes are stored beside the text because the text shown is DisplayText's decoding of
    // them, which FileNameIn compares against later.
    field.setProperty(FileBytesProperty, QByteArray::fromStdString(file));
    field.setText(QString::fromStdString(talo::DisplayText(file)));
}

std::string FileNameIn(const QLineEdit& field) {
    const std::string file = field.property(FileBytesProperty).toByteArray().toStdString();
    const QString text = field.text();
    // The stored bytes count only while the text still equals their display form; any edit makes
    // the typed text, as UTF-8, the result. A field never passed through ShowFileName has empty
    // stored bytes.
    return text == QString::fromStdString(talo::DisplayText(file)) ? file : text.toStdString();
}

void SetUpToolDialog(QDialog& form, const char* caption, int clientWidth, int clientHeight) {
    form.setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    form.setWindowTitle(QString::fromUtf8(caption));
    form.setFont(
        talo::TTextFont(talo::TFontSpec::FromHeight(QString::fromUtf8("宋体"), -16)).Font());
    QPalette colours = form.palette();
    colours.setColor(QPalette::WindowText, Qt::blue);
    colours.setColor(QPalette::Text, Qt::blue);
    colours.setColor(QPalette::ButtonText, Qt::blue);
    form.setPalette(colours);
    FillWithFormColor(&form);
    form.setFixedSize(clientWidth, clientHeight);
}

bool CanReadPicture(const std::string& file, ZonGraphic::TPictureBuild build,
                    ZonGraphic::TPictureSize wanted) {
    bool readable = false;
    talo::RunBesideTheWindow([&] {
        // The bitmap is made at the wanted size before loading, and a load that succeeds but
        // leaves it empty still counts as unreadable.
        talo::TBitmap picture(wanted.Width, wanted.Height);
        ZonGraphic::TPictureSize size;
        readable = ZonGraphic::LoadPictureFile(picture, file, size, build) && !picture.Empty();
    });
    return readable;
}

void ReportUnreadablePicture(const std::string& file) {
    talo::ShowMessage(UnreadablePicture + file, "", talo::TPromptIcon::Warning);
}

bool ChooseColor(QWidget* parent, uint32_t& colour) {
    const QColor chosen = QColorDialog::getColor(talo::ToQColor(colour), parent);
    if (!chosen.isValid()) return false;
    // Packed as 0x00BBGGRR: red 0x12, green 0x34 and blue 0x56 give 0x00563412.
    colour = uint32_t(chosen.red()) | uint32_t(chosen.green()) << 8 | uint32_t(chosen.blue()) << 16;
    return true;
}

bool ChooseFont(QWidget* parent, ZonFiles::TFontRecord& font) {
    // The starting size is kept at 1 point or more, so a stored size of 0 or less opens the dialog
    // at 1.
    QFont shown(QString::fromStdString(font.Name), std::max<int>(font.Size, 1));
    // The dialog lists installed families: it starts at the one the stored face name stands
    // for here, and that name stays when the user keeps the family.
    const QString standIn = talo::InstalledFamily(QString::fromStdString(font.Name));
    shown.setFamily(standIn);
    shown.setBold(font.Bold), shown.setItalic(font.Italic);
    shown.setUnderline(font.Underline), shown.setStrikeOut(font.StrikeOut);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, shown, parent);
    if (!ok) return false;
    if (chosen.family() != standIn) font.Name = chosen.family().toStdString();
    // pointSize() is -1 for a font sized in pixels, so only a positive point size replaces the
    // stored one, cast to the record's 16 bits.
    if (chosen.pointSize() > 0) font.Size = int16_t(chosen.pointSize());
    font.Bold = chosen.bold(), font.Italic = chosen.italic();
    font.Underline = chosen.underline(), font.StrikeOut = chosen.strikeOut();
    return true;
}

void MakeOkCancel(QWidget* parent, const TOkCancelRow& row, QPushButton*& cancel, QPushButton*& ok,
                  std::function<void()> onCancel, std::function<void()> onOk) {
    cancel = Placed(new QPushButton(QString::fromUtf8(TaloCaptions::Cancel), parent),
                    row.CancelName, row.CancelLeft, row.Top, row.Width, row.Height);
    ok = Placed(new QPushButton(QString::fromUtf8(TaloCaptions::Ok), parent), row.OkName,
                row.OkLeft, row.Top, row.Width, row.Height);
    ok->setDefault(true);
    // Each button is its connection's context, so the handler is dropped together with its button.
    QObject::connect(cancel, &QPushButton::clicked, cancel, std::move(onCancel));
    QObject::connect(ok, &QPushButton::clicked, ok, std::move(onOk));
}

} // namespace TaloDialogForm
