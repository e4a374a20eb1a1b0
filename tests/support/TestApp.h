// The one QApplication of a test program, made on first use (text drawing and widgets need it).
#pragma once

#include <QApplication>

namespace testapp {

inline QApplication& EnsureApp() {
    static int argc = 1;
    static char name[] = "talo-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    return app ? *app : *static_cast<QApplication*>(QApplication::instance());
}

} // namespace testapp
