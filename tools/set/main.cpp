// The settings tool's main block: the application, the settings form, the message loop.
#include "QtTranslations.h"
#include "TaloParameter.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    talo::InstallChineseInterface(application);
    TFormParameter form;
    form.FormCreate();
    // The form is a tool window, which does not count as the last window: end with it.
    QObject::connect(&form, &QDialog::finished, &application, &QApplication::quit);
    form.show();
    return application.exec();
}
