#pragma once
// The BLE MIDI block of the Device section and its role panel for QML: the latency choice, the
// role list, the host's status line with its one action, and the module's scan results, all
// from the connection's BleMidiSetup, which it observes.

#include "connection/view_models/ble_midi_setup.h"
#include "screens/connection/device_section_model.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace vesk {

class ConnectionViewModel;

// "Normal" (75 ms) and "Low latency" (0 ms), and the module's own value when it is neither.
std::vector<ChoiceEntry> bleLatencyEntries(int64_t bleBufferMs);
// The host's status line, by phase.
QString bleMidiStatusLine(const BleMidiState& state);
// "002A · -61 dBm".
QString bleMidiResultDetail(const BleMidiScanEntry& entry);

// The one button beside the status line.
struct BleMidiAction {
    enum class Kind { cancel, disconnect, scan };
    Kind kind;
    QString key;
    QString icon;
    QString tooltip;
    bool red;
    bool operator==(const BleMidiAction&) const = default;
};
BleMidiAction bleMidiAction(BleMidiPhase phase);

class BleMidiSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the connection page state")
    // The block.
    Q_PROPERTY(bool blockShown READ blockShown NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool onlySendsShown READ onlySendsShown NOTIFY changed)
    Q_PROPERTY(bool latencyShown READ latencyShown NOTIFY changed)
    Q_PROPERTY(QStringList latencyLabels READ latencyLabels NOTIFY changed)
    Q_PROPERTY(int latencyIndex READ latencyIndex NOTIFY changed)
    Q_PROPERTY(QString latencyText READ latencyText NOTIFY changed)
    Q_PROPERTY(bool latencyEnabled READ idle NOTIFY changed)
    // The panel, shown once the module's BLE MIDI state is known.
    Q_PROPERTY(bool panelShown READ panelShown NOTIFY changed)
    Q_PROPERTY(bool interactive READ interactive NOTIFY changed)
    Q_PROPERTY(int roleIndex READ roleIndex NOTIFY changed)
    Q_PROPERTY(QString roleText READ roleText NOTIFY changed)
    Q_PROPERTY(bool central READ central NOTIFY changed)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
    Q_PROPERTY(QString actionKey READ actionKey NOTIFY changed)
    Q_PROPERTY(QString actionIcon READ actionIcon NOTIFY changed)
    Q_PROPERTY(QString actionTooltip READ actionTooltip NOTIFY changed)
    Q_PROPERTY(bool actionRed READ actionRed NOTIFY changed)
    Q_PROPERTY(bool progressShown READ progressShown NOTIFY changed)
    Q_PROPERTY(QString errorLine READ errorLine NOTIFY changed)
    // One entry per result: {name, detail}; replaced only when the results change, so rows
    // keep their identity through an unchanged poll.
    Q_PROPERTY(QVariantList results READ results NOTIFY resultsChanged)
    Q_PROPERTY(qreal resultListHeight READ resultListHeight NOTIFY resultsChanged)
public:
    using QObject::QObject;

    // Follows the connection's setup, the configuration and whether operations may start.
    void update(const ConnectionViewModel* viewModel);

    bool blockShown() const { return panelShown() || latencyShown(); }
    QString title() const;
    bool onlySendsShown() const;
    bool latencyShown() const;
    QStringList latencyLabels() const;
    int latencyIndex() const;
    QString latencyText() const;
    bool idle() const { return _shown.idle; }

    bool panelShown() const { return _shown.state.has_value(); }
    bool interactive() const;
    int roleIndex() const;
    QString roleText() const;
    bool central() const;
    QString statusLine() const;
    QString actionKey() const { return action().key; }
    QString actionIcon() const { return action().icon; }
    QString actionTooltip() const { return action().tooltip; }
    bool actionRed() const { return action().red; }
    bool progressShown() const;
    QString errorLine() const;
    QVariantList results() const;
    qreal resultListHeight() const;

    Q_INVOKABLE void chooseLatency(int index);
    Q_INVOKABLE void chooseRole(int index);
    // Cancel, disconnect or scan, by the phase.
    Q_INVOKABLE void runAction();
    Q_INVOKABLE void connectResult(int index);

signals:
    void changed();
    void resultsChanged();

private:
    void _refresh();
    BleMidiAction action() const;
    void _run(QCoro::Task<void> task, const QString& what);

    struct Shown {
        bool idle = false;
        bool enabled = false; // idle and no firmware update in progress
        int64_t schema = 0;
        int64_t midiInputs = 0;
        int64_t outputs = 0;
        int64_t clockSource = 0;
        int64_t bleBufferMs = 0;
        std::optional<BleMidiState> state;
        bool running = false;
        std::optional<QString> error;
        bool operator==(const Shown&) const = default;
    };
    QPointer<ConnectionViewModel> _viewModel;
    std::shared_ptr<BleMidiSetup> _setup;
    QMetaObject::Connection _setupChanged;
    Shown _shown;
    std::vector<BleMidiScanEntry> _results;
};

} // namespace vesk
