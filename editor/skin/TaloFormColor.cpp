/*
 * Gives a widget the configured form colour as its Window background; turning on autofill makes Qt
 * paint it.
 */
#include "TaloFormColor.h"

#include "SystemColors.h"
#include "TaloPublic.h"

#include <QPalette>
#include <QWidget>

void FillWithFormColor(QWidget* widget) {
    QPalette colours = widget->palette();
    colours.setColor(QPalette::Window, talo::ToQColor(TaloPublic::FormColor));
    widget->setPalette(colours);
    widget->setAutoFillBackground(true);
}
