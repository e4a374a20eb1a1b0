// The karaoke timing tool's main block: the application, the main window, the message loop.
#include "QtTranslations.h"
#include "TaloOPENFILS.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    talo::InstallChineseInterface(application);
    TFormOpenFiles form;
    // Centred on the screen.
    if (const QScreen* screen = application.primaryScreen())
        form.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, form.size(),
                                             screen->availableGeometry()));
    form.EndOnTerminationSignals();
    form.show();
    return application.exec();
}
