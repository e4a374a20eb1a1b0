// The editor's main block: the application, the main window and its start-up, the message loop.
#include "Leftovers.h"
#include "QtTranslations.h"
#include "TaloBaseRun.h"
#include "TaloDisplay.h"
#include "TaloItemVideoReader.h"
#include "TaloRecorderLink.h"
#include "TaloVideoRecorderSource.h"
#include "TerminationSignals.h"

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
    // A termination signal ends the editor as its close button does: a making run is stopped
    // (asked as there) and a modified program is asked about, never dropped without a word.
    talo::CloseOnTerminationSignals(display);
    display.show();
    return application.exec();
}
