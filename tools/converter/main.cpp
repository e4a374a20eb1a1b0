// The audio extraction tool's main block: the application, the main window, the message loop.
#include "QtTranslations.h"
#include "TaloExcFiles.h"
#include "TerminationSignals.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    talo::InstallChineseInterface(application);
    TFormExcFiles form;
    form.FormCreate();
    // Centred on the screen.
    if (const QScreen* screen = application.primaryScreen())
        form.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, form.size(),
                                             screen->availableGeometry()));
    // A termination signal ends the program as its close button does, the current job cancelled.
    talo::CloseOnTerminationSignals(form);
    form.show();
    return application.exec();
}
