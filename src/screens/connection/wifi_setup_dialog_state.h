#pragma once
// The Wi-Fi setup dialog's controller: the networks the module finds, the pick or the manual
// entry, the checks against the limits of the module's Wi-Fi stack and the save through the
// connection view model. The password lives here only while the dialog is open.

#include "core/models/wifi_scan.h"
#include "platform/async/shared_completion.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <optional>
#include <vector>

namespace vesk {

class ConnectionViewModel;

inline constexpr qreal kWifiRowHeight = 72;

// Lengths count UTF-8 bytes. A name is 1 to 32 bytes without NUL.
bool wifiSsidValid(const QString& ssid);
// 8 to 63 bytes without NUL, or 64 hexadecimal digits; empty only for a manual entry.
bool wifiPasswordValid(const QString& password, bool manual);
// One to three rows of 72; longer lists scroll.
qreal wifiListHeight(int count);
// One row per (SSID, secured) pair, at its strongest signal, in the order first seen.
std::vector<WifiNetwork> collapseWifiNetworks(const std::vector<WifiNetwork>& networks);
// "Secured · -42 dBm", "Open network · -65 dBm".
QString wifiNetworkDetail(const WifiNetwork& network);

class WifiSetupDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the connection page")
    // One entry per row: ssid, detail, secured, selected.
    Q_PROPERTY(QVariantList networks READ networkRows NOTIFY changed)
    Q_PROPERTY(qreal listHeight READ listHeight NOTIFY changed)
    Q_PROPERTY(bool listShown READ listShown NOTIFY changed)
    Q_PROPERTY(bool rowsEnabled READ rowsEnabled NOTIFY changed)
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool manual READ manual NOTIFY changed)
    Q_PROPERTY(bool scanUnsupported READ scanUnsupported NOTIFY changed)
    Q_PROPERTY(bool rescanEnabled READ rescanEnabled NOTIFY changed)
    Q_PROPERTY(bool emptyShown READ emptyShown NOTIFY changed)
    Q_PROPERTY(bool manualToggleShown READ manualToggleShown NOTIFY changed)
    Q_PROPERTY(QString manualToggleText READ manualToggleText NOTIFY changed)
    Q_PROPERTY(bool passwordShown READ passwordShown NOTIFY changed)
    Q_PROPERTY(QString passwordNote READ passwordNote NOTIFY changed)
    Q_PROPERTY(QString ssid READ ssid WRITE setSsid NOTIFY changed)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(QString ssidError READ ssidError NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString saveText READ saveText NOTIFY changed)
    Q_PROPERTY(bool saveEnabled READ saveEnabled NOTIFY changed)
public:
    explicit WifiSetupDialogState(ConnectionViewModel* viewModel, QObject* parent = nullptr);
    ~WifiSetupDialogState() override;

    // Completes once with true after a successful save, false when closed otherwise.
    const SharedCompletion<bool>& result() const { return _result; }
    bool isOpen() const { return !_result.isCompleted(); }
    // Ends the dialog: forgets the password and answers `saved`.
    void close(bool saved);

    Q_INVOKABLE void scan();
    Q_INVOKABLE void pick(int index);
    Q_INVOKABLE void toggleManual();
    Q_INVOKABLE void submit();
    Q_INVOKABLE void cancel();
    // Back: refused while saving, otherwise "Cancel". True when the dialog used it.
    Q_INVOKABLE bool back();

    const std::vector<WifiNetwork>& networks() const { return _networks; }
    const std::optional<WifiNetwork>& selected() const { return _selected; }
    QVariantList networkRows() const;
    qreal listHeight() const { return wifiListHeight(static_cast<int>(_networks.size())); }
    bool listShown() const { return !_manual && !_networks.empty(); }
    bool rowsEnabled() const { return !_saving && !_scanning; }
    bool scanning() const { return _scanning; }
    bool saving() const { return _saving; }
    bool manual() const { return _manual; }
    bool scanUnsupported() const { return _scanUnsupported; }
    bool rescanEnabled() const { return !_scanning && !_saving && !_scanUnsupported; }
    bool emptyShown() const { return !_scanning && _networks.empty() && _errorText.isEmpty(); }
    bool manualToggleShown() const { return !_scanUnsupported && !_scanning; }
    QString manualToggleText() const;
    bool passwordShown() const;
    QString passwordNote() const;
    QString ssid() const { return _ssid; }
    void setSsid(const QString& ssid);
    QString password() const { return _password; }
    void setPassword(const QString& password);
    QString ssidError() const { return _ssidError; }
    QString passwordError() const { return _passwordError; }
    QString errorText() const { return _errorText; }
    QString saveText() const;
    bool saveEnabled() const { return (_manual || _selected) && !_saving && !_scanning; }

signals:
    void changed();
    // The view drops the keyboard focus, or gives it to the password field.
    void focusCleared();
    void passwordFocusRequested();
    void closed();

private:
    static QCoro::Task<void> _scan(QPointer<WifiSetupDialogState> self,
                                   QPointer<ConnectionViewModel> viewModel);
    static QCoro::Task<void> _save(QPointer<WifiSetupDialogState> self,
                                   QPointer<ConnectionViewModel> viewModel, QString ssid,
                                   QString password);
    // Still open and not destroyed.
    static bool _alive(const QPointer<WifiSetupDialogState>& self)
    {
        return self && self->isOpen();
    }

    QPointer<ConnectionViewModel> _viewModel;
    SharedCompletion<bool> _result;
    std::vector<WifiNetwork> _networks;
    std::optional<WifiNetwork> _selected;
    QString _ssid;
    QString _password;
    QString _ssidError;
    QString _passwordError;
    QString _errorText;
    bool _manual = false;
    bool _scanUnsupported = false;
    bool _scanning = false;
    bool _saving = false;
};

} // namespace vesk
