/*
 * Runs work on a dedicated thread by posting it to a QObject that lives there, whose event loop
 * takes the items in order. Both ways of dispatching wrap the work in guarded, so an exception
 * ends in the log and dispatchAndWait returns normally even if its work threw.
 */
#include "host/serial_queue.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QtDebug>

#include <exception>

namespace vesk::host {

namespace {

// Work that nobody awaits must not take the thread down with it.
std::function<void()> guarded(QString label, std::function<void()> work)
{
    return [label = std::move(label), work = std::move(work)] {
        try {
            work();
        } catch (const std::exception& error) {
            qWarning().noquote() << label << "work failed:" << error.what();
        } catch (...) {
            qWarning().noquote() << label << "work failed";
        }
    };
}

} // namespace

SerialQueue::SerialQueue(const QString& label)
    : _label(label), _thread(std::make_unique<QThread>()), _worker(std::make_unique<QObject>())
{
    _thread->setObjectName(label);
    _worker->moveToThread(_thread.get());
    _thread->start();
}

SerialQueue::~SerialQueue()
{
    QThread* thread = _thread.get();
    // Posted as one more item behind the waiting work; a direct quit() could end the event loop
    // before that work had run.
    QMetaObject::invokeMethod(
        _worker.get(), [thread] { thread->quit(); }, Qt::QueuedConnection);
    _thread->wait();
}

void SerialQueue::dispatch(std::function<void()> work)
{
    QMetaObject::invokeMethod(_worker.get(), guarded(_label, std::move(work)),
                              Qt::QueuedConnection);
}

void SerialQueue::dispatchAndWait(std::function<void()> work)
{
    // A blocking call to the queue's own thread would deadlock, so the work runs at once, ahead of
    // items already queued.
    if (isCurrent()) {
        guarded(_label, std::move(work))();
        return;
    }
    QMetaObject::invokeMethod(_worker.get(), guarded(_label, std::move(work)),
                              Qt::BlockingQueuedConnection);
}

bool SerialQueue::isCurrent() const
{
    return QThread::currentThread() == _thread.get();
}

} // namespace vesk::host
