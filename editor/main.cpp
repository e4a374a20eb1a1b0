// The editor's main block: the application, the main window and its start-up, the message loop.
#include "TaloDisplay.h"
#include "TaloItemVideoReader.h"
#include "TaloVideoRecorderSource.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    InstallVideoRecorderSource();
    InstallItemVideoReader();
    TFormDisplay display;
    display.FormCreate();
    if (display.TerminateRequested) return 1;
    display.show();
    return application.exec();
}
