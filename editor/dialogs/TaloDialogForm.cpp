#include "TaloDialogForm.h"

#include "SystemColors.h"
#include "TaloFormColor.h"
#include "TextLayer.h"

#include <QColorDialog>
#include <QDialog>
#include <QPalette>

namespace TaloDialogForm {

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

bool ChooseColor(QWidget* parent, uint32_t& colour) {
    const QColor chosen = QColorDialog::getColor(talo::ToQColor(colour), parent);
    if (!chosen.isValid()) return false;
    colour = uint32_t(chosen.red()) | uint32_t(chosen.green()) << 8 | uint32_t(chosen.blue()) << 16;
    return true;
}

} // namespace TaloDialogForm
