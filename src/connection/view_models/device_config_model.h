#pragma once
// The module's configuration for the management panel: the values of the connected module's
// configuration as properties, notified per group, and the writers that change them on the
// module through the connection view model's guarded runner.

#include "core/models/config_snapshot.h"
#include "core/models/device_info.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>

namespace vesk {

class ConnectionViewModel;

// Owned by its connection view model, for the view model's whole lifetime.
class DeviceConfigModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the connection view model")
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)
    Q_PROPERTY(qint64 midiInputs READ midiInputs NOTIFY routingChanged)
    Q_PROPERTY(qint64 clockSource READ clockSource NOTIFY routingChanged)
    Q_PROPERTY(qint64 outputs READ outputs NOTIFY routingChanged)
    Q_PROPERTY(bool midiClockOut READ midiClockOut NOTIFY routingChanged)
    Q_PROPERTY(qint64 clockRatio READ clockRatio NOTIFY clockChanged)
    Q_PROPERTY(qint64 internalBpm READ internalBpm NOTIFY clockChanged)
    Q_PROPERTY(bool linkSnap READ linkSnap NOTIFY clockChanged)
    Q_PROPERTY(qint64 bleBufferMs READ bleBufferMs NOTIFY bleBufferMsChanged)
    Q_PROPERTY(qint64 usbRole READ usbRole NOTIFY usbRoleChanged)
public:
    explicit DeviceConfigModel(ConnectionViewModel* owner);

    // Shows `config` (none while not connected) and notifies the groups whose values moved.
    void show(const std::optional<ConfigSnapshot>& config);

    bool available() const { return _config.has_value(); }
    qint64 midiInputs() const { return shown().midiInputs; }
    qint64 clockSource() const { return shown().clockSource; }
    qint64 outputs() const { return shown().outputs; }
    bool midiClockOut() const { return shown().midiClockOut; }
    qint64 clockRatio() const { return shown().clockRatio; }
    qint64 internalBpm() const { return shown().internalBpm; }
    bool linkSnap() const { return shown().linkSnap; }
    qint64 bleBufferMs() const { return shown().bleBufferMs; }
    qint64 usbRole() const { return shown().usbRole; }

    // Guarded writes on the module; each does nothing while another operation runs. An
    // undefined routing argument keeps the module's value.
    Q_INVOKABLE void setMidiRouting(const QVariant& inputs, const QVariant& clockSource,
                                    const QVariant& outputs, const QVariant& midiClockOut);
    Q_INVOKABLE void setBleBufferMs(qint64 milliseconds);
    Q_INVOKABLE void setClockRatio(qint64 ratio);
    Q_INVOKABLE void setLinkSnap(bool snap);
    Q_INVOKABLE void setInternalBpm(qint64 bpm);
    Q_INVOKABLE void setUsbRole(qint64 role);

signals:
    void availableChanged();
    void routingChanged();
    void clockChanged();
    void bleBufferMsChanged();
    void usbRoleChanged();

private:
    // The values shown while not connected are the defaults of a configuration.
    const ConfigSnapshot& shown() const;

    QPointer<ConnectionViewModel> _owner;
    std::optional<ConfigSnapshot> _config;
};

} // namespace vesk
