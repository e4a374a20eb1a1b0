// The one QApplication that widget tests need, made on first use (offscreen in CI).
#pragma once

#include <QApplication>

namespace testapp {

inline QApplication& EnsureApplication() {
    static int argc = 1;
    static char name[] = "talo-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
            return existing;
        return new QApplication(argc, argv);
    }();
    return *application;
}

// As the first member of a fixture, makes the application before any widget member.
struct TWithApplication {
    TWithApplication() { EnsureApplication(); }
};

} // namespace testapp
