/*
 * Queues messages and shows one at a time: show() defers to present(), which appends the entry and
 * calls showNext() if none is current, and the timer's hideCurrent() moves on to the next. Without
 * a clock, present() drops the message.
 */
#include "screens/connection/status_snack_bar.h"

#include <QPointer>
#include <QTimer>

namespace vesk {

StatusSnackBar::StatusSnackBar(QObject* parent) : QObject(parent) {}

StatusSnackBar::~StatusSnackBar()
{
    cancelTimer();
}

void StatusSnackBar::setClock(std::shared_ptr<Clock> clock)
{
    // The timer id belongs to the old clock, so it is cancelled there before the swap.
    cancelTimer();
    _clock = std::move(clock);
}

void StatusSnackBar::show(const QString& text, bool aboveFooter, bool replaceCurrent,
                          std::optional<int64_t> durationMs)
{
    // After the current turn, so a message raised while the page rebuilds lands on the new page;
    // gone with the page, it shows nothing.
    QPointer<StatusSnackBar> guard(this);
    QTimer::singleShot(0, this, [guard, text, aboveFooter, replaceCurrent, durationMs] {
        if (guard) {
            guard->present(Entry{text, aboveFooter, durationMs}, aboveFooter || replaceCurrent);
        }
    });
}

void StatusSnackBar::present(Entry entry, bool hideFirst)
{
    if (!_clock) {
        return;
    }
    // Only the current message is dropped, not the waiting ones: with A shown and B queued, a
    // replacing C gives B, then C.
    if (hideFirst) {
        cancelTimer();
        _current.reset();
    }
    _queue.push_back(std::move(entry));
    if (!_current) {
        showNext();
    }
}

void StatusSnackBar::hideCurrent()
{
    cancelTimer();
    _current.reset();
    showNext();
}

void StatusSnackBar::showNext()
{
    if (_queue.empty()) {
        emit changed();
        return;
    }
    _current = std::move(_queue.front());
    _queue.pop_front();
    QPointer<StatusSnackBar> guard(this);
    _timer = _clock->startTimer(_current->durationMs.value_or(_durationMs), [guard] {
        if (guard) {
            // This timer has fired, so its id is forgotten before hideCurrent() would cancel it.
            guard->_timer.reset();
            guard->hideCurrent();
        }
    });
    emit changed();
}

void StatusSnackBar::cancelTimer()
{
    if (_timer && _clock) {
        _clock->cancelTimer(*_timer);
    }
    _timer.reset();
}

} // namespace vesk
