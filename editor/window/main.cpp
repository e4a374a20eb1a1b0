// The editor's main block: the application, the main window and its start-up, the message loop.
#include "Leftovers.h"
#include "QtTranslations.h"
#include "TaloBaseRun.h"
#include "TaloDisplay.h"
#include "TaloItemVideoReader.h"
#include "TaloRecorderLink.h"
#include "TaloVideoRecorderSource.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // What ended runs left behind (a killed making run's pictures, its partial movie) goes
    // before this run makes anything.
    talo::RemoveLeftovers();
    talo::InstallChineseInterface(application);
    InstallVideoRecorderSource();
    InstallItemVideoReader();
    TFormDisplay display;
    display.Services.CreatePlayer = [](TkvDx8& device,
                                       ITaloPlayProgram* program) -> std::unique_ptr<ITaloDemoer> {
        return std::make_unique<TTaloDemoer>(&device, program, MediaLibraryRecorders());
    };
    display.FormCreate();
    if (display.TerminateRequested) return 1;
    display.show();
    return application.exec();
}
