// Termination signals close the program's window on its own thread, as its close button does.
#include "TerminationSignals.h"

#include "TestApp.h"
#include "TestWait.h"

#include <QCloseEvent>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// A main window that notes its close events, and may refuse them as a question's Cancel does.
class TNotingWindow : public QWidget {
public:
    explicit TNotingWindow(std::vector<std::string>& events) : events_(events) {}
    bool Refuse = false;

protected:
    void closeEvent(QCloseEvent* event) override {
        events_.push_back("close");
        Refuse ? event->ignore() : event->accept();
    }

private:
    std::vector<std::string>& events_;
};

bool ProcessEventsUntil(const std::function<bool()>& done) {
    return testwait::WaitUntil([&] {
        QCoreApplication::processEvents();
        return done();
    });
}

void (*HandlerOf(int signal))(int) {
    struct sigaction action {};
    ::sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

class TerminationSignals : public ::testing::TestWithParam<int>, public testapp::TWithApp {};

TEST_P(TerminationSignals, CloseTheWindowOnItsThreadAfterWhatMustEndFirst) {
    std::vector<std::string> events;
    TNotingWindow window(events);
    window.show();
    talo::CloseOnTerminationSignals(window, [&] { events.push_back("before"); });
    ASSERT_EQ(::raise(GetParam()), 0);
    // The handler only noted it: nothing is closed inside a signal handler.
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(ProcessEventsUntil([&] { return !window.isVisible(); }));
    EXPECT_EQ(events, (std::vector<std::string>{"before", "close"}));
}

INSTANTIATE_TEST_SUITE_P(EachSignal, TerminationSignals,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP));

TEST(TerminationSignal, DismissesADialogOpenOverTheWindowAndThenClosesIt) {
    testapp::EnsureApp();
    std::vector<std::string> events;
    TNotingWindow window(events);
    window.show();
    talo::CloseOnTerminationSignals(window);
    QDialog dialog(&window);
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(ProcessEventsUntil([&] { return !window.isVisible(); }));
    EXPECT_EQ(events, (std::vector<std::string>{"close"}));
}

TEST(TerminationSignal, ARefusedCloseKeepsTheWindowAndAGoneWindowGivesTheSignalsBack) {
    testapp::EnsureApp();
    std::vector<std::string> events;
    auto window = std::make_unique<TNotingWindow>(events);
    window->Refuse = true; // the user kept unsaved work open
    window->show();
    talo::CloseOnTerminationSignals(*window);
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_TRUE(ProcessEventsUntil([&] { return !events.empty(); }));
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(HandlerOf(SIGTERM), SIG_DFL);
    window.reset();
    // With no window to close, a signal ends the process as it does by default.
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        EXPECT_EQ(HandlerOf(signal), SIG_DFL) << signal;
}

} // namespace
