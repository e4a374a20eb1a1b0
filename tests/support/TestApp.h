// The one QApplication of a test program, made on first use: text drawing and widgets need it
// (offscreen under ctest). It lives until the program ends, so no widget outlives it; while a
// test holds an application of its own, that one is used.
#pragma once

#include <QApplication>

namespace testapp {

inline QApplication& EnsureApp() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    static int argc = 1;
    static char name[] = "talo-tests";
    static char* argv[] = {name, nullptr};
    return *new QApplication(argc, argv);
}

// As the first base or member of a fixture, makes the application before any widget member.
struct TWithApp {
    TWithApp() { EnsureApp(); }
};

} // namespace testapp
