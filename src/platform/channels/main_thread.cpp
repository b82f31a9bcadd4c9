/*
 * Queues work on the application object, even when called from the main thread, so it never runs
 * inside the caller.
 */
#include "platform/channels/main_thread.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace vesk {

void postToMainThread(std::function<void()> work)
{
    if (auto* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
    }
}

} // namespace vesk
