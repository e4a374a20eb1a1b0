// The editor's main block: the application, the main window, the message loop.
#include "TaloDisplay.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    TFormDisplay display;
    display.show();
    int result = application.exec();
    FormDisplay = nullptr;
    return result;
}
