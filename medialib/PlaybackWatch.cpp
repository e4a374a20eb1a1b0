/*
 * Serves one blocking run. Pass is called on each step: it sends progress to the caller's object
 * at most once a second, processes pending Qt events on the GUI thread and reads the caller's
 * command. Idle takes its place while paused, and Finished and NoLength send the last value. Send
 * delivers each event synchronously, in the object's own thread.
 */
#include "PlaybackWatch.h"

#include "HelpConventions.h"
#include "HelpProgressEvent.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <thread>

namespace TaloHelp {
namespace {

constexpr auto kProgressEvery = std::chrono::seconds(1);
constexpr auto kPausedWait = std::chrono::milliseconds(10);

bool OnGuiThread() {
    QCoreApplication* application = QCoreApplication::instance();
    // Without a QCoreApplication there is no GUI thread, so no events are processed.
    return application && QThread::currentThread() == application->thread();
}

} // namespace

// nextProgress_ starts at now, so the first Pass sends progress at once.
TPlaybackWatch::TPlaybackWatch(int32_t* command, void* window, int32_t message, int64_t durationMs)
    : command_(command), window_(static_cast<QObject*>(window)), message_(message),
      durationMs_(durationMs), nextProgress_(std::chrono::steady_clock::now()) {}

void TPlaybackWatch::Send(int percent) {
    if (!window_) return;
    THelpProgressEvent event(message_, percent, 100);
    if (window_->thread() == QThread::currentThread()) {
        QCoreApplication::sendEvent(window_, &event);
        return;
    }
    // A window of another thread handles it there while this one waits, as a sent message is.
    QMetaObject::invokeMethod(
        window_,
        [this, percent] {
            // The event is built again in the window's thread. Capturing this is fine because the
            // blocking call waits until the lambda has run.
            THelpProgressEvent there(message_, percent, 100);
            QCoreApplication::sendEvent(window_, &there);
        },
        Qt::BlockingQueuedConnection);
}

TWatchCommand TPlaybackWatch::Pass(int64_t positionMs) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= nextProgress_) {
        nextProgress_ = now + kProgressEvery;
        const int64_t clamped = std::clamp<int64_t>(positionMs, 0, durationMs_);
        // For example, 30,000 of 120,000 ms sends 25. A duration of 0 sends -1.
        Send(durationMs_ > 0 ? int(clamped * 100 / durationMs_) : -1);
    }
    if (OnGuiThread()) QCoreApplication::processEvents();
    // A null command variable always plays. Any value other than 1 or 2 also plays.
    const int32_t command = command_ ? LoadCaller(command_) : 0;
    if (command == 2) return TWatchCommand::Stop;
    return command == 1 ? TWatchCommand::Pause : TWatchCommand::Play;
}

void TPlaybackWatch::Idle() {
    std::this_thread::sleep_for(kPausedWait);
    if (OnGuiThread()) QCoreApplication::processEvents();
}

void TPlaybackWatch::Finished() {
    Send(100);
}

void TPlaybackWatch::NoLength() {
    Send(-1);
}

} // namespace TaloHelp
