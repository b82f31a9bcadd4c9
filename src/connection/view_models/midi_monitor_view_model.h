#pragma once
// Keeps the module's MIDI port activity and CV output activity current by reading them every
// 50 ms while monitoring is started and the application is in the foreground.

#include "core/device_session/device_session.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>

namespace vesk {

inline constexpr int64_t kActivityPollMs = 50;

// Owned by std::shared_ptr (its polls keep it alive across their reads); one per connection.
class MidiMonitorViewModel : public QObject,
                             public std::enable_shared_from_this<MidiMonitorViewModel> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the connection view model")
    Q_PROPERTY(int midiActivity READ midiActivity NOTIFY midiActivityChanged)
    Q_PROPERTY(int cvActivity READ cvActivity NOTIFY cvActivityChanged)
public:
    explicit MidiMonitorViewModel(std::shared_ptr<DeviceSession> session);
    ~MidiMonitorViewModel() override;

    // MIDI activity mask 0..63: bit 2p input, bit 2p + 1 output, port p BLE 0, USB 1, TRS 2.
    int midiActivity() const { return int(_midiActivity); }
    // Eight 4-bit fields: the CvEvent output i + 1 is producing, 0 when idle.
    int cvActivity() const { return int(_cvActivity); }

    bool running() const { return _running; }
    bool active() const { return _active; }
    bool disposed() const { return _disposed; }
    int64_t generation() const { return _generation; }

    // Starts polling under a new generation and completes after the first poll.
    QCoro::Task<void> start();
    void stop();
    // The same two operations for screens, which do not wait for the first poll.
    Q_INVOKABLE void startActivity();
    Q_INVOKABLE void stopActivity() { stop(); }
    void setActive(bool active);
    void dispose();

signals:
    void midiActivityChanged();
    void cvActivityChanged();

private:
    QCoro::Task<void> _poll(int64_t generation);
    void _schedule(int64_t generation);
    void _cancelNextPoll();
    void _setMidi(int64_t value);
    void _setCv(int64_t value);

    std::shared_ptr<DeviceSession> _session;
    int64_t _midiActivity = 0;
    int64_t _cvActivity = 0;
    int64_t _generation = 0;
    bool _running = false;
    bool _active = true;
    bool _disposed = false;
    std::optional<Clock::TimerId> _nextPoll;
};

} // namespace vesk
