#include "TerminationSignals.h"

#include "Log.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace talo {
namespace {

constexpr std::array<int, 3> Signals = {SIGTERM, SIGINT, SIGHUP};

// Written by the handler, read on the Qt thread. Made once and kept for the process's life, so a
// signal arriving while a window is being swapped never writes to a closed descriptor.
int signalPipe[2] = {-1, -1};
// Windows the signals close (on the Qt thread only).
int watchingWindows = 0;

void NoteSignal(int signal) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a request to close: this one may be dropped.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

bool OpenSignalPipe() {
    if (signalPipe[0] >= 0) return true;
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) return true;
    LogLine("termination signals: no pipe, the signals keep their default handling");
    signalPipe[0] = signalPipe[1] = -1;
    return false;
}

void SetHandlers(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : Signals)
        ::sigaction(signal, &action, nullptr);
}

// The signal numbers waiting in the pipe, read to its end.
std::string DrainSignals() {
    std::string names;
    unsigned char bytes[64];
    ssize_t got = 0;
    while ((got = ::read(signalPipe[0], bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < got; ++i)
            names += (names.empty() ? "" : ", ") + std::to_string(bytes[i]);
    return names;
}

// Dialogs open over the program are dismissed, so the loops they run end and the window's own
// close can go ahead.
void DismissDialogs(const QWidget& window) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog != &window && dialog->isVisible()) dialog->reject();
    }
}

} // namespace

void CloseOnTerminationSignals(QWidget& window, std::function<void()> beforeClose) {
    if (!OpenSignalPipe()) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window,
                     [&window, beforeClose = std::move(beforeClose)] {
                         LogLine("ending on signal " + DrainSignals());
                         if (beforeClose) beforeClose();
                         DismissDialogs(window);
                         // Once the dialogs' loops have ended.
                         QMetaObject::invokeMethod(
                             &window, [&window] { window.close(); }, Qt::QueuedConnection);
                     });
    QObject::connect(notifier, &QObject::destroyed, [] {
        if (--watchingWindows == 0) SetHandlers(SIG_DFL);
    });
    if (watchingWindows++ == 0) SetHandlers(NoteSignal);
}

} // namespace talo
