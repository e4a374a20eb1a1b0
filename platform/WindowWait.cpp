#include "WindowWait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace talo {
namespace {

std::atomic<bool> redraws = false;

// A wait shorter than this shows no progress window.
constexpr int QuietMilliseconds = 300;

bool OnTheWindowThread() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

bool WindowRedrawsWhileWaiting() {
    return redraws && OnTheWindowThread();
}

void SetWindowRedrawsWhileWaiting(bool on) {
    redraws = on;
}

void WaitForWork(const std::function<bool()>& done, const std::function<int()>& progress,
                 int total) {
    if (done()) return;
    if (!WindowRedrawsWhileWaiting()) {
        while (!done())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    // Only what the window needs to redraw and answer runs meanwhile: posted events (repaints
    // among them) and the window system's messages. The user's input and the timers (the idle
    // pass, the player) wait, so nothing the waiting step is in the middle of runs again.
    QEventLoop loop;
    QElapsedTimer waited;
    waited.start();
    std::unique_ptr<QProgressDialog> shown;
    auto look = [&] {
        if (done()) {
            loop.quit();
            return;
        }
        if (!shown && waited.elapsed() >= QuietMilliseconds) {
            // Not modal: a modal dialog handles the user's input while it moves its bar.
            shown = std::make_unique<QProgressDialog>();
            shown->setCancelButton(nullptr);
            shown->setRange(0, total);
            shown->setMinimumDuration(0);
            shown->show();
        }
        if (shown) shown->setValue(progress());
    };
    std::jthread ticker([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            QMetaObject::invokeMethod(&loop, look, Qt::QueuedConnection);
        }
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers);
    ticker.request_stop();
    ticker.join();
    QCoreApplication::removePostedEvents(&loop); // looks posted after the end
}

void RunBesideTheWindow(const std::function<void()>& work) {
    if (!WindowRedrawsWhileWaiting()) {
        work();
        return;
    }
    std::atomic<bool> done = false;
    std::jthread worker([&] {
        work();
        done = true;
    });
    WaitForWork([&] { return bool(done); }, [&] { return done ? 1 : 0; }, 1);
}

} // namespace talo
