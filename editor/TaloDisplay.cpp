/*
 * Builds the editor's main window as a frameless widget with bold 16-pixel green text on a filled
 * black background, sized to the primary screen, and stores itself in the global FormDisplay.
 */
#include "TaloDisplay.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>

TFormDisplay* FormDisplay = nullptr;

TFormDisplay::TFormDisplay(QWidget* parent) : QWidget(parent) {
    setObjectName("FormDisplay");
    setWindowTitle("Talo5");
    setWindowFlags(Qt::FramelessWindowHint);
    QFont font = this->font();
    font.setBold(true);
    font.setPixelSize(16);
    setFont(font);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, Qt::green);
    colours.setColor(QPalette::Window, Qt::black);
    setPalette(colours);
    setAutoFillBackground(true);
    // Top left corner, the screen's width and its height minus one.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->geometry();
        setGeometry(0, 0, area.width(), area.height() - 1);
    }
    // FormDisplay stays null until the first window is constructed; a later construction
    // overwrites it.
    FormDisplay = this;
}
