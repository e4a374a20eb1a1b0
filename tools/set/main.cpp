// The settings tool's main block: the application, the settings form, the message loop.
#include "QtTranslations.h"
#include "TaloParameter.h"
#include "TerminationSignals.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    talo::InstallChineseInterface(application);
    TFormParameter form;
    form.FormCreate();
    EndApplicationWithForm(application, form);
    // A termination signal ends the program as its close button does, nothing saved.
    talo::CloseOnTerminationSignals(form);
    form.show();
    return application.exec();
}
