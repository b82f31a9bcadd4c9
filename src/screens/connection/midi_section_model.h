#pragma once
// The MIDI section's decisions: the input and output switches from the routing masks, the port
// choice of a USB device attached to the module, and the signal-flow summary.

#include "core/models/config_snapshot.h"
#include "core/models/device_info.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vesk {

class ConnectionViewModel;

// Names of the ports of the USB device attached to the module: a few known devices name
// theirs, any other reads "Port 1", "Port 2", ...
QString usbPortName(const UsbStatus& status, int64_t index);

struct MidiSignalFlow {
    QString inputs;  // "USB / TRS", or "None enabled"
    QString outputs; // likewise
    QStringList notes;
    bool operator==(const MidiSignalFlow&) const = default;
};
MidiSignalFlow midiSignalFlow(const ConfigSnapshot& config, const std::optional<UsbStatus>& usb);

// The subtitle of the USB MIDI output row when the port cannot send (not in the device role).
std::optional<QString> usbOutputBlockedText(const std::optional<UsbStatus>& usb);

class MidiSectionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the connection page state")
    Q_PROPERTY(bool writable READ writable NOTIFY changed)
    Q_PROPERTY(bool oldFirmware READ oldFirmware NOTIFY changed)
    Q_PROPERTY(bool signalFlowShown READ oldFirmwareInverse NOTIFY changed)
    // Rows of {label, key, bit, checked, enabled, subtitle}; outputs also carry shown.
    Q_PROPERTY(QVariantList inputRows READ inputRows NOTIFY changed)
    Q_PROPERTY(QVariantList outputRows READ outputRows NOTIFY changed)
    Q_PROPERTY(bool usbPortShown READ usbPortShown NOTIFY changed)
    Q_PROPERTY(QStringList usbPortNames READ usbPortNames NOTIFY changed)
    Q_PROPERTY(int usbPortIndex READ usbPortIndex NOTIFY changed)
    Q_PROPERTY(QString usbPortText READ usbPortText NOTIFY changed)
    Q_PROPERTY(bool usbPortEnabled READ idle NOTIFY changed)
    // The module's input mask, for the CV panel.
    Q_PROPERTY(int midiInputs READ midiInputs NOTIFY changed)
public:
    using QObject::QObject;

    void update(const ConnectionViewModel* viewModel);

    bool writable() const { return _shown.idle && _shown.schema >= 4; }
    bool oldFirmware() const { return _shown.schema < 4; }
    bool oldFirmwareInverse() const { return !oldFirmware(); }
    QVariantList inputRows() const;
    QVariantList outputRows() const;
    bool usbPortShown() const;
    QStringList usbPortNames() const;
    // -1 when the module reports a port outside the device's range.
    int usbPortIndex() const;
    QString usbPortText() const;
    bool idle() const { return _shown.idle; }
    int midiInputs() const { return int(_shown.inputs); }

    // Asks the module for the mask with `bit` set or cleared; Clock OUT stays as it is.
    Q_INVOKABLE void setInput(qint64 bit, bool on);
    Q_INVOKABLE void setOutput(qint64 bit, bool on);
    Q_INVOKABLE void chooseUsbPort(int index);
    // The dialog's texts, copied now: {inputs, outputs, notes}.
    Q_INVOKABLE QVariantMap signalFlow() const;

signals:
    void changed();

private:
    struct Shown {
        bool idle = false;
        int64_t schema = 0;
        int64_t inputs = 0;
        int64_t outputs = 0;
        std::optional<UsbStatus> usb;
        bool operator==(const Shown&) const = default;
    };
    QPointer<ConnectionViewModel> _viewModel;
    Shown _shown;
};

} // namespace vesk
