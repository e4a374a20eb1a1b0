/*
 * Keeps the pids of started programs in one list and collects them with non-blocking waitpid. One
 * application timer, made on first need, repeats the collection every 500 ms and stops once the
 * list is empty.
 */
#include "DetachedPrograms.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#include <sys/wait.h>

#include <cerrno>
#include <vector>

namespace talo {
namespace {

constexpr int kReapIntervalMs = 500;

std::vector<pid_t>& Tracked() {
    static std::vector<pid_t> pids;
    return pids;
}

// One timer on the application, running while programs are tracked.
void ScheduleReaping() {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    // The timer is a child of the application and is deleted with it; the destroyed handler clears
    // the pointer so that a later application gets a new timer.
    static QTimer* timer = nullptr;
    if (!timer) {
        timer = new QTimer(application);
        timer->setInterval(kReapIntervalMs);
        QObject::connect(timer, &QTimer::timeout, application, [] {
            ReapDetached();
            if (Tracked().empty()) timer->stop();
        });
        QObject::connect(application, &QObject::destroyed, [] { timer = nullptr; });
    }
    if (!timer->isActive()) timer->start();
}

} // namespace

bool StartDetached(const std::string& path) {
    qint64 pid = 0;
    if (!QProcess::startDetached(QString::fromStdString(path), {}, QString(), &pid)) return false;
    // Only a positive pid is tracked; a start that reports none still counts as started.
    if (pid > 0) {
        Tracked().push_back(pid_t(pid));
        ScheduleReaping();
    }
    return true;
}

void ReapDetached() {
    std::vector<pid_t>& pids = Tracked();
    std::erase_if(pids, [](pid_t pid) {
        const pid_t result = ::waitpid(pid, nullptr, WNOHANG);
        // Ended and collected, or not a child of this process (init adopted it).
        return result == pid || (result < 0 && errno == ECHILD);
    });
}

size_t DetachedTracked() {
    return Tracked().size();
}

} // namespace talo
