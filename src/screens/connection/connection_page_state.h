#pragma once
// The state of the connection page: whether the 3D model has loaded (the startup screen), the
// status messages and their snack bar, and the texts and actions of the app bar and the
// connection chooser, all built from the connection view model it observes.

#include "connection/data/support_site.h"
#include "connection/features/connection/view_models/connection_view_model.h"
#include "screens/connection/connection_status_messages.h"
#include "screens/connection/panel_control.h"
#include "screens/connection/status_snack_bar.h"

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class UrlOpener;

// What the 3D module view highlights while no module is connected, with its hint.
struct ControlHighlight {
    PanelControl control;
    QString hint;
    bool operator==(const ControlHighlight&) const = default;
};
std::optional<ControlHighlight> connectionHighlight(const std::optional<ConnectionMethod>& method);

class ConnectionPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vesk::ConnectionViewModel* viewModel READ viewModel WRITE setViewModel NOTIFY
                   viewModelChanged REQUIRED)
    Q_PROPERTY(vesk::StatusSnackBar* snackBar READ snackBar CONSTANT)
    Q_PROPERTY(bool startupDone READ startupDone NOTIFY startupChanged)
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY startupChanged)
    // App bar.
    Q_PROPERTY(QString badgeIcon READ badgeIcon NOTIFY textsChanged)
    Q_PROPERTY(QString badgeTooltip READ badgeTooltip NOTIFY textsChanged)
    Q_PROPERTY(QString badgeAccessibleName READ badgeAccessibleName NOTIFY textsChanged)
    // Chooser.
    Q_PROPERTY(QString detailsActionText READ detailsActionText NOTIFY textsChanged)
    Q_PROPERTY(bool detailsActionEnabled READ detailsActionEnabled NOTIFY textsChanged)
    Q_PROPERTY(QString noDeviceText READ noDeviceText NOTIFY textsChanged)
    Q_PROPERTY(QString deviceTitle READ deviceTitle NOTIFY textsChanged)
    Q_PROPERTY(QString connectText READ connectText NOTIFY textsChanged)
    // One entry per listed device, in the view model's order: deviceId, pageState, viewModel.
    Q_PROPERTY(QVariantList deviceRows READ deviceRows NOTIFY devicesChanged)
    // 3D module view: the highlighted PanelControl (-1 none) and its hint.
    Q_PROPERTY(int highlightControl READ highlightControl NOTIFY textsChanged)
    Q_PROPERTY(QString highlightHint READ highlightHint NOTIFY textsChanged)
public:
    // The chooser's three options. QML reaches enum values only by a capital first letter.
    enum class Option { Usb, Bluetooth, Demo };
    Q_ENUM(Option)

    explicit ConnectionPageState(QObject* parent = nullptr);
    ~ConnectionPageState() override;

    ConnectionViewModel* viewModel() const { return _viewModel; }
    void setViewModel(ConnectionViewModel* viewModel);
    // Where the footer's links open. A page made from QML starts with the registered opener and
    // the site of this run; none opens nothing.
    void setLinks(std::shared_ptr<UrlOpener> opener, SupportSite site);
    StatusSnackBar* snackBar() { return &_snackBar; }

    // --- Startup screen: the 3D view reports its load ---
    bool startupDone() const { return _startupDone; }
    bool loadFailed() const { return static_cast<bool>(_retryLoad); }
    Q_INVOKABLE void modelLoaded();
    void modelLoadFailed(std::function<void()> retry);
    // The same from QML: the retry is a function.
    Q_INVOKABLE void modelLoadFailed(const QJSValue& retry);
    // "Try again": forgets the failure, then runs the retry.
    Q_INVOKABLE void retryModelLoad();

    // --- Texts ---
    QString badgeIcon() const;
    QString badgeTooltip() const;
    QString badgeAccessibleName() const;
    QString detailsActionText() const;
    bool detailsActionEnabled() const;
    QString noDeviceText() const;
    QString deviceTitle() const;
    QString connectText() const;
    QVariantList deviceRows() const;

    // --- Actions ---
    // A method option selects its method (or collapses it when selected), and Bluetooth then
    // scans; the demo option connects the simulated module.
    Q_INVOKABLE void tapOption(vesk::ConnectionPageState::Option option);
    // Refresh, scan or stop scanning, by the selected method.
    Q_INVOKABLE void runDetailsAction();
    Q_INVOKABLE void connectDevice(const QString& deviceId);
    Q_INVOKABLE void disconnect();
    Q_INVOKABLE void openSupport();
    Q_INVOKABLE void openPrivacyPolicy();
    Q_INVOKABLE void showStatusSnackBar(const QString& text, bool aboveFooter = false,
                                        bool replaceCurrent = false);

    // --- Layout ---
    Q_INVOKABLE qreal brandWidth(qreal windowWidth, bool connected) const;
    Q_INVOKABLE bool brandCompact(qreal windowWidth, bool connected) const;
    Q_INVOKABLE bool appBarWide(qreal usableWidth, qreal textScale) const;
    Q_INVOKABLE bool bodyWide(qreal width, qreal height) const;
    Q_INVOKABLE QRectF stageRect(qreal width, qreal height, bool connected) const;
    Q_INVOKABLE QRectF contentRect(qreal width, qreal height, bool connected) const;
    // Object names of an option and its details: "connection-option-ConnectionMethod.usb".
    Q_INVOKABLE QString optionKey(vesk::ConnectionPageState::Option option) const;

    std::optional<ControlHighlight> highlight() const;
    int highlightControl() const;
    QString highlightHint() const;
    // A control was chosen on the 3D module (-1: back to the overview), told to the parts of
    // the page that open what it stands for.
    Q_INVOKABLE void inspectControl(int control);

signals:
    void viewModelChanged();
    void startupChanged();
    void textsChanged();
    void devicesChanged();
    void controlInspected(std::optional<vesk::PanelControl> control);

private:
    void _onConnectionChanged();
    static QCoro::Task<void> _select(QPointer<ConnectionPageState> page,
                                     QPointer<ConnectionViewModel> viewModel,
                                     std::optional<ConnectionMethod> method);

    QPointer<ConnectionViewModel> _viewModel;
    std::shared_ptr<UrlOpener> _urlOpener;
    SupportSite _site;
    QMetaObject::Connection _observer;
    StatusSnackBar _snackBar;
    ConnectionStatusMessages _statusMessages;
    bool _startupDone = false;
    std::function<void()> _retryLoad;
    QStringList _listedDevices;
};

} // namespace vesk
