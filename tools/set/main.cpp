// The settings tool's main block: the application, the settings form, the message loop.
#include "QtTranslations.h"
#include "TaloParameter.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    talo::InstallChineseInterface(application);
    TFormParameter form;
    form.FormCreate();
    EndApplicationWithForm(application, form);
    form.show();
    return application.exec();
}
