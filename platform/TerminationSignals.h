// Ending a program when the system asks it to (SIGTERM at a logout or from `kill`, SIGINT from a
// terminal's Ctrl+C, SIGHUP when the terminal goes): the program's main window is closed on the
// Qt thread as its close button closes it, so runs, playback and recordings end as they do there
// and unsaved work is asked about as it is there.
#pragma once

#include <functional>

class QWidget;

namespace talo {

// From now until `window` is destroyed, a termination signal closes `window` after `beforeClose`
// (what must end before any question is asked, e.g. a recording) and after dismissing the
// dialogs open over it, as Escape would. The signal handler only writes to a pipe, the one thing
// a signal handler may safely do; the window's thread reads it. Once `window` is gone the signals
// end the process again as they do by default.
void CloseOnTerminationSignals(QWidget& window, std::function<void()> beforeClose = {});

} // namespace talo
