#pragma once
// The page's snack bar: shows one message for 3 s (or the duration its owner sets), the next
// one after it; a message that replaces the current one or floats above the footer hides the
// current one first.

#include "platform/async/clock.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <memory>
#include <optional>

namespace vesk {

inline constexpr int64_t kSnackBarMs = 3000;

class StatusSnackBar : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the connection page")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool aboveFooter READ aboveFooter NOTIFY changed)
public:
    explicit StatusSnackBar(QObject* parent = nullptr);
    ~StatusSnackBar() override;

    // No clock: nothing is shown (the page is not wired yet).
    void setClock(std::shared_ptr<Clock> clock);
    // How long each message stays; later messages only.
    void setDurationMs(int64_t ms) { _durationMs = ms; }

    // Shows the message after the current event-loop turn; a given duration holds for this
    // message alone.
    void show(const QString& text, bool aboveFooter = false, bool replaceCurrent = false,
              std::optional<int64_t> durationMs = std::nullopt);
    Q_INVOKABLE void hideCurrent();

    bool shown() const { return _current.has_value(); }
    QString text() const { return _current ? _current->text : QString(); }
    bool aboveFooter() const { return _current && _current->aboveFooter; }
    size_t queued() const { return _queue.size(); }

signals:
    void changed();

private:
    struct Entry {
        QString text;
        bool aboveFooter = false;
        std::optional<int64_t> durationMs;
    };
    void present(Entry entry, bool hideFirst);
    void showNext();
    void cancelTimer();

    std::shared_ptr<Clock> _clock;
    std::optional<Entry> _current;
    std::deque<Entry> _queue;
    std::optional<Clock::TimerId> _timer;
    int64_t _durationMs = kSnackBarMs;
};

} // namespace vesk
