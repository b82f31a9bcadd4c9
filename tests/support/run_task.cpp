#include "support/run_task.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace vesk::test::detail {

bool spinOnce(ManualClock* clock, std::chrono::steady_clock::time_point deadline)
{
    auto* dispatcher = QThread::currentThread()->eventDispatcher();
    QCoreApplication::sendPostedEvents();
    if (dispatcher->processEvents(QEventLoop::AllEvents)) {
        return true;
    }
    if (clock != nullptr && clock->advanceToNextTimer()) {
        return true;
    }
    if (std::chrono::steady_clock::now() > deadline) {
        return false;
    }
    // Nothing to do on this thread: wait a little for other threads or real timers.
    QEventLoop loop;
    QTimer::singleShot(2, &loop, &QEventLoop::quit);
    loop.exec();
    return true;
}

} // namespace vesk::test::detail
