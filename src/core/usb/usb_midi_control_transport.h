#pragma once
// The module over USB MIDI: the program's host carries control frames over the channel
// "qv_vesk/usb_control"; the backend calls it, and the transport holds the one USB control
// connection and watches it.

#include "core/ble/discovered_device.h"
#include "core/transport/control_transport.h"
#include "platform/async/clock.h"
#include "platform/async/shared_completion.h"
#include "platform/async/visibility_source.h"
#include "platform/channels/channel_messenger.h"
#include "platform/channels/method_channel.h"
#include "platform/channels/usb_control_channel.h"

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vesk {

// Stateless calls of the host's USB control channel. Channel errors pass on unchanged.
class UsbMidiControlBackend {
public:
    explicit UsbMidiControlBackend(std::shared_ptr<ChannelMessenger> messenger);

    // The one instance of the running program, on the in-process messenger.
    static std::shared_ptr<const UsbMidiControlBackend> shared();

    // Fails with a TypeError when an entry is not a map or its "id" or "name" is not text.
    QCoro::Task<std::vector<DiscoveredDevice>> devices() const;
    QCoro::Task<void> open(QString path) const;
    // Fails with "Empty response from USB" when the host answers nothing.
    QCoro::Task<QByteArray> exchange(QByteArray frame) const;
    QCoro::Task<bool> connected() const;
    QCoro::Task<void> close() const;

private:
    MethodChannel _channel;
};

inline constexpr int64_t usbPollVisibleMs = 500;
inline constexpr int64_t usbPollHiddenMs = 2000;

class UsbMidiControlTransport final : public ControlTransport {
    Q_OBJECT
public:
    // No I/O: the host opens the endpoints on open(). Without a visibility source the window
    // counts as shown.
    UsbMidiControlTransport(
        QString path, std::shared_ptr<Clock> clock, std::shared_ptr<VisibilitySource> visibility,
        std::shared_ptr<const UsbMidiControlBackend> backend = UsbMidiControlBackend::shared());
    // Gives the connection slot up if it still holds it.
    ~UsbMidiControlTransport() override;

    TransportKind kind() const override { return TransportKind::usbMidi; }
    QCoro::Task<void> open() override;
    QCoro::Task<QByteArray> request(QByteArray frame) override;
    QCoro::Task<void> close() override;

    const QString& path() const { return _path; }

    // The transport that owns the process's one USB control connection, or none.
    static const UsbMidiControlTransport* activeUsbTransport();

private:
    std::shared_ptr<UsbMidiControlTransport> self();
    void pollConnected(uint64_t generation);
    QCoro::Task<void> checkConnected(uint64_t generation);
    QCoro::Task<void> closeSequence();
    void cancelPoll();

    QString _path;
    std::shared_ptr<Clock> _clock;
    std::shared_ptr<VisibilitySource> _visibility;
    std::shared_ptr<const UsbMidiControlBackend> _backend;
    std::optional<Clock::TimerId> _pollTimer;
    std::optional<SharedCompletion<void>> _opening;
    std::optional<SharedCompletion<void>> _closing;
    uint64_t _generation = 0;
};

} // namespace vesk
