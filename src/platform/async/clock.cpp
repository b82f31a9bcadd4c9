#include "platform/async/clock.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace vesk {

RealClock::RealClock() : _owner(std::make_unique<QObject>())
{
    _elapsed.start();
}

RealClock::~RealClock() = default;

int64_t RealClock::nowMicros() const
{
    return _elapsed.nsecsElapsed() / 1000;
}

int64_t RealClock::epochMillis() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

Clock::TimerId RealClock::startTimer(int64_t delayMs, std::function<void()> callback)
{
    const TimerId id = _nextId++;
    auto* timer = new QTimer(_owner.get());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, _owner.get(),
                     [this, id, timer, cb = std::move(callback)]() {
                         _timers.erase(id);
                         timer->deleteLater();
                         cb();
                     });
    _timers.emplace(id, timer);
    timer->start(static_cast<int>(std::clamp<int64_t>(delayMs, 0, INT32_MAX)));
    return id;
}

void RealClock::cancelTimer(TimerId id)
{
    auto it = _timers.find(id);
    if (it == _timers.end()) {
        return;
    }
    it->second->stop();
    it->second->deleteLater();
    _timers.erase(it);
}

} // namespace vesk
