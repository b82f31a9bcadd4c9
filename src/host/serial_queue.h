#pragma once
// A serial work queue on a thread of its own, named after its label (a channel's name): work runs
// one item at a time, in the order it was queued.

#include <QString>

#include <functional>
#include <memory>

class QObject;
class QThread;

namespace vesk::host {

class SerialQueue {
public:
    explicit SerialQueue(const QString& label);
    // Runs everything already queued, then stops the thread.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void dispatch(std::function<void()> work);
    // Queues the work and waits until it (and everything queued before it) has run.
    void dispatchAndWait(std::function<void()> work);
    bool isCurrent() const;

private:
    QString _label;
    std::unique_ptr<QThread> _thread;
    std::unique_ptr<QObject> _worker;
};

} // namespace vesk::host
