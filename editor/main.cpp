// The editor's main block: the application, the main window and its start-up, the message loop.
#include "TaloBaseRun.h"
#include "TaloDisplay.h"
#include "TaloItemVideoReader.h"
#include "TaloRecorderLink.h"
#include "TaloVideoRecorderSource.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    InstallVideoRecorderSource();
    InstallItemVideoReader();
    TFormDisplay display;
    // The player plays the program panel's timeline, handed to it when the panel exists.
    display.Services.CreatePlayer = [](TkvDx8& device) -> std::unique_ptr<ITaloDemoer> {
        return std::make_unique<TTaloDemoer>(&device, nullptr, MediaLibraryRecorders());
    };
    display.FormCreate();
    if (display.TerminateRequested) return 1;
    display.show();
    return application.exec();
}
