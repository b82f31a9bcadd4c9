#pragma once
// The clock and sync menu's decisions: the app bar button's label, the clock sources a schema
// offers, the tempo, Ableton Link and clock output rows, all from the snapshot, and the writes
// its controls ask for.

#include "connection/repositories/device_snapshot.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

namespace vesk {

class ConnectionViewModel;

// The name of a clock source in the menu and in preset tiles ("TRS MIDI"); empty for a value
// the module does not define.
QString clockSourceName(int64_t source);
QString clockButtonLabel(const ConfigSnapshot& config, const std::optional<LinkStatus>& link,
                         bool wide);
QString linkStatusText(const std::optional<LinkStatus>& link);
// The sources the drop-down lists for a configuration schema, in its order.
std::vector<int64_t> offeredClockSources(int64_t schema);
// "/4" for -4, "x2" for 2.
QString clockRatioLabel(int64_t ratio);
const std::vector<int64_t>& offeredClockRatios();
bool linkMidiClockSupported(int64_t schema, const QString& firmwareVersion);
QString midiClockOutSubtitle(int64_t clockSource, bool linkMidiClock);

class ClockMenuModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the connection page state")
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    Q_PROPERTY(QString wideLabel READ wideLabel NOTIFY changed)
    Q_PROPERTY(QString narrowLabel READ narrowLabel NOTIFY changed)
    Q_PROPERTY(bool writable READ writable NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QStringList sourceNames READ sourceNames NOTIFY changed)
    Q_PROPERTY(int sourceIndex READ sourceIndex NOTIFY changed)
    Q_PROPERTY(QString sourceText READ sourceText NOTIFY changed)
    Q_PROPERTY(bool internal READ internal NOTIFY changed)
    Q_PROPERTY(int bpm READ bpm NOTIFY changed)
    Q_PROPERTY(bool link READ link NOTIFY changed)
    Q_PROPERTY(QString linkText READ linkText NOTIFY changed)
    Q_PROPERTY(bool linkSnapShown READ linkSnapShown NOTIFY changed)
    Q_PROPERTY(bool linkSnap READ linkSnap NOTIFY changed)
    Q_PROPERTY(bool clockOut READ clockOut NOTIFY changed)
    Q_PROPERTY(bool ratioShown READ ratioShown NOTIFY changed)
    Q_PROPERTY(QStringList ratioLabels READ ratioLabels CONSTANT)
    // -1 with ratioHint showing a ratio that is not offered.
    Q_PROPERTY(int ratioIndex READ ratioIndex NOTIFY changed)
    Q_PROPERTY(QString ratioHint READ ratioHint NOTIFY changed)
    Q_PROPERTY(bool midiClockOut READ midiClockOut NOTIFY changed)
    Q_PROPERTY(QString midiClockOutSubtitle READ midiClockOutSubtitleText NOTIFY changed)
    Q_PROPERTY(bool midiClockOutEnabled READ midiClockOutEnabled NOTIFY changed)
public:
    using QObject::QObject;

    void update(const ConnectionViewModel* viewModel);
    // What update() shows of a view model: its snapshot (none when not connected), whether it
    // is busy and whether a Wi-Fi join is pending.
    void show(const std::optional<DeviceSnapshot>& snapshot, bool busy, bool joinPending);
    // The page's Wi-Fi setup, for "Wi-Fi Settings".
    void setWifiAction(std::function<void()> wifi) { _wifi = std::move(wifi); }

    bool connected() const { return _shown.snapshot.has_value(); }
    QString wideLabel() const;
    QString narrowLabel() const;
    bool writable() const;
    bool busy() const { return _shown.busy; }
    QStringList sourceNames() const;
    int sourceIndex() const;
    QString sourceText() const;
    bool internal() const { return source() == 5; }
    int bpm() const;
    bool link() const { return source() == 4; }
    QString linkText() const;
    bool linkSnapShown() const { return schema() >= 9; }
    bool linkSnap() const { return _shown.snapshot && _shown.snapshot->config.linkSnap; }
    bool clockOut() const;
    bool ratioShown() const { return schema() >= 8; }
    QStringList ratioLabels() const;
    int ratioIndex() const;
    QString ratioHint() const;
    bool midiClockOut() const { return _shown.snapshot && _shown.snapshot->config.midiClockOut; }
    QString midiClockOutSubtitleText() const;
    bool midiClockOutEnabled() const;

    Q_INVOKABLE void chooseSource(int index);
    Q_INVOKABLE void setInternalBpm(int bpm);
    Q_INVOKABLE void refreshLinkStatus();
    Q_INVOKABLE void openWifiSettings();
    Q_INVOKABLE void setLinkSnap(bool on);
    Q_INVOKABLE void setClockOut(bool on);
    Q_INVOKABLE void chooseRatio(int index);
    Q_INVOKABLE void setMidiClockOut(bool on);

signals:
    void changed();

private:
    // What the menu reads of a snapshot; the rest of it changes nothing here.
    struct Menu {
        QString firmwareVersion;
        ConfigSnapshot config;
        std::optional<LinkStatus> linkStatus;
        bool operator==(const Menu&) const = default;
    };
    struct Shown {
        std::optional<Menu> snapshot;
        bool busy = false;
        bool joinPending = false;
        bool operator==(const Shown&) const = default;
    };
    int64_t schema() const { return _shown.snapshot ? _shown.snapshot->config.schemaVersion : 0; }
    int64_t source() const { return _shown.snapshot ? _shown.snapshot->config.clockSource : -1; }

    QPointer<ConnectionViewModel> _viewModel;
    std::function<void()> _wifi;
    Shown _shown;
};

} // namespace vesk
