#include "WindowWait.h"

#include "TestApp.h"
#include "TestWait.h"

#include <QApplication>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using namespace talo;

namespace {

bool ProgressShown() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QProgressDialog*>(widget) && widget->isVisible()) return true;
    return false;
}

// Work on another thread that ends only once the window's thread has handled what the work
// posted to it (and, when asked, seen the progress window): a wait that does not handle events
// never returns.
struct TWorkNeedingTheWindow {
    struct TSeen {
        std::atomic<bool> ByTheWindow = false, Progress = false, Finished = false;
    };
    std::shared_ptr<TSeen> Seen = std::make_shared<TSeen>();
    std::jthread Thread;

    void Start(bool wantsProgress) {
        Thread = std::jthread([seen = Seen, wantsProgress] {
            testwait::WaitUntil([&] {
                QMetaObject::invokeMethod(qApp, [seen] {
                    seen->ByTheWindow = true;
                    seen->Progress = seen->Progress || ProgressShown();
                });
                return seen->ByTheWindow && (!wantsProgress || seen->Progress);
            });
            seen->Finished = true;
        });
    }
};

} // namespace

// The window's thread handles posted events (repaints among them) and shows how far the work
// is while it waits, but runs no timer: the step that waits is not entered again.
TEST(WindowWait, TheWindowRedrawsAndShowsProgressWhileItsTimersWait) {
    testapp::EnsureApp();
    SetWindowRedrawsWhileWaiting(true);
    ASSERT_TRUE(WindowRedrawsWhileWaiting());
    bool timerRan = false;
    QTimer::singleShot(1, qApp, [&] { timerRan = true; });
    TWorkNeedingTheWindow work;
    work.Start(true);
    WaitForWork([&] { return bool(work.Seen->Finished); }, [] { return 0; }, 1);
    EXPECT_TRUE(work.Seen->ByTheWindow);
    EXPECT_TRUE(work.Seen->Progress);
    EXPECT_FALSE(timerRan);
    EXPECT_FALSE(ProgressShown()) << "the progress window outlived the wait";
    SetWindowRedrawsWhileWaiting(false);
    QCoreApplication::processEvents();
}

// Off the window's thread, or without the window's wait turned on, a wait only waits.
TEST(WindowWait, APlainWaitHandlesNoEvents) {
    testapp::EnsureApp();
    SetWindowRedrawsWhileWaiting(true);
    std::atomic<bool> offTheWindow = true;
    std::thread([&] { offTheWindow = !WindowRedrawsWhileWaiting(); }).join();
    EXPECT_TRUE(offTheWindow);
    SetWindowRedrawsWhileWaiting(false);
    bool handled = false;
    QMetaObject::invokeMethod(
        qApp, [&] { handled = true; }, Qt::QueuedConnection);
    std::atomic<bool> done = false;
    std::jthread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        done = true;
    });
    WaitForWork([&] { return bool(done); }, [] { return 0; }, 1);
    EXPECT_FALSE(handled);
    QCoreApplication::processEvents();
    EXPECT_TRUE(handled);
}

// Work run beside a window that redraws goes to a thread of its own; otherwise it runs here.
TEST(WindowWait, WorkRunsBesideTheWindowOnlyWhereTheWindowRedraws) {
    testapp::EnsureApp();
    for (const bool redraws : {true, false}) {
        SetWindowRedrawsWhileWaiting(redraws);
        std::thread::id ranOn;
        RunBesideTheWindow([&] { ranOn = std::this_thread::get_id(); });
        EXPECT_EQ(ranOn != std::this_thread::get_id(), redraws) << redraws;
    }
    SetWindowRedrawsWhileWaiting(false);
}
