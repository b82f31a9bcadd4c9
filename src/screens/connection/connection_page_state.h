#pragma once
// The state of the connection page, all built from the connection view model it observes: the
// startup screen, the status messages and their snack bar, the app bar and the connection
// chooser, the management panel's sections, the dialogs and update flows, the CV screens' side
// and the running control tutorial. Each idea has its own connection_page_*.cpp.

#include "connection/update/support_site.h"
#include "connection/view_models/connection_view_model.h"
#include "screens/apps/app_drafts.h"
#include "screens/apps/app_navigator.h"
#include "screens/connection/ble_midi_settings_model.h"
#include "screens/connection/clock_menu_controller.h"
#include "screens/connection/clock_menu_model.h"
#include "screens/connection/connection_status_messages.h"
#include "screens/connection/control_tutorial.h"
#include "screens/connection/device_section_model.h"
#include "screens/connection/management_panel_model.h"
#include "screens/connection/midi_section_model.h"
#include "screens/connection/panel_control.h"
#include "screens/connection/presets_section_model.h"
#include "screens/connection/status_snack_bar.h"
#include "screens/connection/wifi_setup_dialog_state.h"
#include "screens/cv/cv_calibration_page_state.h"
#include "screens/cv/cv_learn_guide.h"
#include "screens/cv/cv_panel_link.h"
#include "ui/animation_value.h"
#include "ui/guide_preference.h"

#include <QJSValue>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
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
    // Opens app pages over this page; the root's stack view follows it.
    Q_PROPERTY(vesk::AppNavigator* appNavigator READ appNavigator CONSTANT)
    // --- CV outputs (screens/cv/connection_page_cv.cpp) ---
    // The CV panel's operations for the current connection; a new connection makes a new one.
    Q_PROPERTY(vesk::CvPanelLink* cvPanelLink READ cvPanelLink NOTIFY cvPanelChanged)
    // The configuration's MIDI input mask.
    Q_PROPERTY(int cvEnabledInputs READ cvEnabledInputs NOTIFY textsChanged)
    Q_PROPERTY(
        vesk::CvLearnGuide* activeCvLearnGuide READ activeCvLearnGuide NOTIFY cvLearnGuideChanged)
    Q_PROPERTY(bool cvLearnWriting READ cvLearnWriting NOTIFY cvLearnGuideChanged)
    // The outputs of the running learn: none in the confirm phase.
    Q_PROPERTY(QVariantList cvLearnOutputs READ cvLearnOutputs NOTIFY cvLearnGuideChanged)
    // The same for the 3D view, which tells "no learn" (null) from "any jack" (an empty list).
    Q_PROPERTY(QVariant cvLearnTargets READ cvLearnTargets NOTIFY cvLearnGuideChanged)
    // Moves each time the CV panel asks the 3D view for its overview.
    Q_PROPERTY(int cvOverviewRequest READ cvOverviewRequest NOTIFY cvOverviewRequested)
    Q_PROPERTY(
        vesk::CvCalibrationPageState* cvCalibration READ cvCalibration NOTIFY calibrationChanged)
    // The calibration page covers this page; the activity badges stop polling meanwhile.
    Q_PROPERTY(bool calibrationOpen READ calibrationOpen NOTIFY calibrationChanged)
    // Management panel: the shown section by name ("midi"), the block the last switch asked
    // for (empty for none), and the decisions of its parts.
    Q_PROPERTY(QString selectedSection READ selectedSectionName NOTIFY sectionChanged)
    Q_PROPERTY(QString pendingAnchor READ pendingAnchorName NOTIFY sectionChanged)
    // The navigation's buttons: name, label, key ("settings-presets") and selected.
    Q_PROPERTY(QVariantList settingsSections READ settingsSectionRows NOTIFY sectionChanged)
    // For the CV panel: the output a switch asked it to focus (-1 none), a count that moves with
    // every such request, and the output chosen in it (-1 none).
    Q_PROPERTY(int focusCvOutput READ focusCvOutputValue NOTIFY sectionChanged)
    Q_PROPERTY(int cvFocusCount READ cvFocusCount NOTIFY cvSelectionChanged)
    Q_PROPERTY(int selectedCvOutput READ selectedCvOutputValue NOTIFY cvSelectionChanged)
    Q_PROPERTY(bool deletingPreset READ deletingPreset NOTIFY deletingPresetChanged)
    // The app bar's clock and sync menu; tall while the tutorial's sync lessons show it.
    Q_PROPERTY(vesk::ClockMenuController* clockMenu READ clockMenu CONSTANT)
    Q_PROPERTY(vesk::ClockMenuModel* clockSync READ clockSync CONSTANT)
    Q_PROPERTY(vesk::PresetsSectionModel* presets READ presets CONSTANT)
    Q_PROPERTY(
        bool clockMenuTall READ clockMenuTall WRITE setClockMenuTall NOTIFY clockMenuTallChanged)
    Q_PROPERTY(vesk::ManagementPanelModel* managementPanel READ managementPanel CONSTANT)
    Q_PROPERTY(vesk::MidiSectionModel* midiSection READ midiSection CONSTANT)
    Q_PROPERTY(vesk::DeviceSectionModel* deviceSection READ deviceSection CONSTANT)
    Q_PROPERTY(vesk::BleMidiSettingsModel* bleMidiSettings READ bleMidiSettings CONSTANT)
    // The signal-flow dialog and the texts copied when it opened.
    Q_PROPERTY(bool signalFlowOpen READ signalFlowOpen NOTIFY signalFlowChanged)
    // The shared confirmation dialog: shown, title, message, cancelText, confirmText.
    Q_PROPERTY(QVariantMap confirmation READ confirmation NOTIFY confirmationChanged)
    Q_PROPERTY(bool releaseCheckBusy READ releaseCheckBusy NOTIFY flowsChanged)
    Q_PROPERTY(bool usbFirmwareBusy READ usbFirmwareBusy NOTIFY flowsChanged)
    // The Wi-Fi setup dialog while it is open, else null.
    Q_PROPERTY(
        vesk::WifiSetupDialogState* wifiSetupDialog READ wifiSetupDialog NOTIFY wifiSetupChanged)
    // The full-screen "Installing firmware" dialog: shown, text, value (0..1; -1 draws an
    // indeterminate bar).
    Q_PROPERTY(QVariantMap installDialog READ installDialog NOTIFY installDialogChanged)
    // The update prompt to show: shown, kind ("application" or "firmware"), title, text,
    // dismissText, actionText, actionEnabled.
    Q_PROPERTY(QVariantMap updatePrompt READ updatePrompt NOTIFY updatePromptChanged)
    Q_PROPERTY(bool updatePromptShown READ updatePromptShown NOTIFY updatePromptChanged)
    Q_PROPERTY(QVariantMap signalFlow READ signalFlow NOTIFY signalFlowChanged)
    // 3D module view: the highlighted PanelControl (-1 none) and its hint.
    Q_PROPERTY(int highlightControl READ highlightControl NOTIFY textsChanged)
    Q_PROPERTY(QString highlightHint READ highlightHint NOTIFY textsChanged)
    // --- Control tutorial (connection_page_tutorial.cpp) ---
    // The running lesson's index (-1 none), and whether its action is done.
    Q_PROPERTY(int lesson READ lessonIndex NOTIFY tutorialChanged)
    Q_PROPERTY(bool lessonDone READ lessonDone NOTIFY tutorialChanged)
    // The running lesson's prompt: title, message, anchored, hasBack, isLast, actionDone, logo,
    // nextLabel (undefined when not given).
    Q_PROPERTY(QVariantMap lessonPrompt READ lessonPromptMap NOTIFY tutorialChanged)
    // The intro and the overview show centred over a barrier; the others beside a spotlight.
    Q_PROPERTY(bool dialogLessonShown READ dialogLessonShown NOTIFY tutorialChanged)
    Q_PROPERTY(bool spotlightShown READ spotlightShown NOTIFY tutorialChanged)
    // The spotlighted anchor ("presetsButton") and the objectName of its item; empty for none.
    Q_PROPERTY(QString tutorialAnchor READ tutorialAnchorName NOTIFY tutorialChanged)
    Q_PROPERTY(QString tutorialAnchorItem READ tutorialAnchorItem NOTIFY tutorialChanged)
    // Both tutorial layers are drawn at this opacity.
    Q_PROPERTY(qreal tutorialOpacity READ tutorialOpacity NOTIFY tutorialOpacityChanged)
    // For the 3D module view: the lesson's demo (-1 none) and the PanelControls it marks.
    Q_PROPERTY(int tutorialDemo READ tutorialDemo NOTIFY tutorialChanged)
    Q_PROPERTY(QVariantList lessonControls READ lessonControlList NOTIFY tutorialChanged)
public:
    // The chooser's three options. QML reaches enum values only by a capital first letter.
    enum class Option { Usb, Bluetooth, Demo };
    Q_ENUM(Option)

    explicit ConnectionPageState(QObject* parent = nullptr);
    ~ConnectionPageState() override;

    // --- The page's frame (connection_page_state.cpp) ---
    ConnectionViewModel* viewModel() const { return _viewModel; }
    void setViewModel(ConnectionViewModel* viewModel);
    StatusSnackBar* snackBar() { return &_snackBar; }
    Q_INVOKABLE void showStatusSnackBar(const QString& text, bool aboveFooter = false,
                                        bool replaceCurrent = false);

    // Startup screen: the 3D view reports its load.
    bool startupDone() const { return _startupDone; }
    bool loadFailed() const { return static_cast<bool>(_retryLoad); }
    Q_INVOKABLE void modelLoaded();
    void modelLoadFailed(std::function<void()> retry);
    // The same from QML: the retry is a function.
    Q_INVOKABLE void modelLoadFailed(const QJSValue& retry);
    // "Try again": forgets the failure, then runs the retry.
    Q_INVOKABLE void retryModelLoad();

    // Layout.
    Q_INVOKABLE qreal brandWidth(qreal windowWidth, bool connected) const;
    Q_INVOKABLE bool brandCompact(qreal windowWidth, bool connected) const;
    Q_INVOKABLE bool appBarWide(qreal usableWidth, qreal textScale) const;
    Q_INVOKABLE bool bodyWide(qreal width, qreal height) const;
    Q_INVOKABLE QRectF stageRect(qreal width, qreal height, bool connected) const;
    Q_INVOKABLE QRectF contentRect(qreal width, qreal height, bool connected) const;

    // --- Chooser and app bar (connection_page_chooser.cpp) ---
    QString badgeIcon() const;
    QString badgeTooltip() const;
    QString badgeAccessibleName() const;
    QString detailsActionText() const;
    bool detailsActionEnabled() const;
    QString noDeviceText() const;
    QString deviceTitle() const;
    QString connectText() const;
    QVariantList deviceRows() const;
    // A method option selects its method (or collapses it when selected), and Bluetooth then
    // scans; the demo option connects the simulated module.
    Q_INVOKABLE void tapOption(vesk::ConnectionPageState::Option option);
    // Refresh, scan or stop scanning, by the selected method.
    Q_INVOKABLE void runDetailsAction();
    Q_INVOKABLE void connectDevice(const QString& deviceId);
    Q_INVOKABLE void disconnect();
    // Object names of an option and its details: "connection-option-ConnectionMethod.usb".
    Q_INVOKABLE QString optionKey(vesk::ConnectionPageState::Option option) const;
    std::optional<ControlHighlight> highlight() const;
    int highlightControl() const;
    QString highlightHint() const;

    // --- Links (connection_page_links.cpp) ---
    // Where the footer's links open. A page made from QML starts with the registered opener and
    // the site of this run; none opens nothing.
    void setLinks(std::shared_ptr<UrlOpener> opener, SupportSite site);
    Q_INVOKABLE void openSupport();
    Q_INVOKABLE void openPrivacyPolicy();
    // The update prompt's "Update": this platform's download page.
    Q_INVOKABLE void openDownloadPage();

    // --- Apps (connection_page_apps.cpp) ---
    AppNavigator* appNavigator() { return &_appNavigator; }
    AppDrafts& appDrafts() { return _appDrafts; }
    // Opens an app's page ("euclidean") with the connected module's session and the app's
    // draft; false without a connected module.
    Q_INVOKABLE bool openApp(const QString& name);

    // --- CV outputs (screens/cv/connection_page_cv.cpp) ---
    CvPanelLink* cvPanelLink() const { return _cvPanelLink; }
    int cvEnabledInputs() const;
    // The guide the CV panel reported, while connected and of the current connection; the one
    // question every part asks of a running CV learn.
    CvLearnGuide* activeCvLearnGuide() const;
    bool cvLearnWriting() const;
    QVariantList cvLearnOutputs() const;
    QVariant cvLearnTargets() const;
    int cvOverviewRequest() const { return _cvOverviewRequest; }
    CvCalibrationPageState* cvCalibration() const { return _cvCalibration; }
    bool calibrationOpen() const { return _cvCalibration != nullptr; }
    // A selection from outside the panel (a CV jack on the model, a settings link).
    Q_INVOKABLE void showCvOutput(int output);
    // The tutorial's inspectControl for a CV jack: nothing while a learn runs outside `pick`.
    Q_INVOKABLE void inspectCvJack(int output);
    // The calibration page over the connected session; false without one.
    Q_INVOKABLE bool openCvCalibration();
    Q_INVOKABLE void closeCvCalibration();
    // A back gesture refused by the page: true when it cancelled the CV learn.
    Q_INVOKABLE bool cancelCvLearnOnBack();
    // The panel's guide changed.
    void setCvLearnGuide(CvLearnGuide* guide);
    // The 3D view's close-up target; none without a view.
    void setZoomedOutputQuery(std::function<std::optional<int64_t>()> query);
    // The CV panel reports the output chosen in it (-1 none); the 3D view frames that jack.
    Q_INVOKABLE void selectCvOutput(int output);

    // --- Management panel (connection_page_sections.cpp) ---
    ManagementPanelModel* managementPanel() { return &_managementPanel; }
    MidiSectionModel* midiSection() { return &_midiSection; }
    DeviceSectionModel* deviceSection() { return &_deviceSection; }
    BleMidiSettingsModel* bleMidiSettings() { return &_bleMidiSettings; }
    SettingsSection selectedSection() const { return _selectedSection; }
    QString selectedSectionName() const { return settingsSectionName(_selectedSection); }
    const std::optional<SettingsAnchor>& pendingAnchor() const { return _pendingAnchor; }
    QString pendingAnchorName() const;
    QVariantList settingsSectionRows() const;
    const std::optional<int>& focusCvOutput() const { return _focusCvOutput; }
    int focusCvOutputValue() const { return _focusCvOutput.value_or(-1); }
    int cvFocusCount() const { return _cvFocusCount; }
    const std::optional<int64_t>& selectedCvOutput() const { return _selectedCvOutput; }
    int selectedCvOutputValue() const
    {
        return _selectedCvOutput ? static_cast<int>(*_selectedCvOutput) : -1;
    }
    const QMap<SettingsSection, qreal>& sectionOffsets() const { return _sectionOffsets; }
    bool deletingPreset() const { return _deletingPreset; }
    ClockMenuController* clockMenu() { return &_clockMenu; }
    ClockMenuModel* clockSync() { return &_clockSync; }
    PresetsSectionModel* presets() { return &_presets; }
    bool clockMenuTall() const { return _clockMenuTall; }
    void setClockMenuTall(bool tall);

    // Switches the section and, after the next frame, brings `anchor` into view or restores
    // the section's scroll offset; with a CV output the CV panel focuses it instead.
    void showSettingsSection(SettingsSection section,
                             std::optional<SettingsAnchor> anchor = std::nullopt,
                             std::optional<int> cvOutput = std::nullopt);
    // The QML form: names as in selectedSection, an empty anchor and a negative output for none.
    Q_INVOKABLE void showSettingsSection(const QString& section, const QString& anchor = {},
                                         int cvOutput = -1);
    // The settings list (a Flickable) the section switches scroll; null detaches it.
    Q_INVOKABLE void attachSettingsScroll(QQuickItem* flickable);
    // A control was chosen on the 3D module (-1: back to the overview), told to the parts of
    // the page that open what it stands for.
    Q_INVOKABLE void inspectControl(int control);
    Q_INVOKABLE void openSignalFlow();
    Q_INVOKABLE void closeSignalFlow();
    bool signalFlowOpen() const { return _signalFlowOpen; }
    QVariantMap signalFlow() const { return _signalFlow; }
    // "Save as preset": the presets section's save flow.
    Q_INVOKABLE void savePreset();

    // --- The Device section's flows ---
    // The Wi-Fi setup dialog (connection_page_wifi_setup.cpp).
    Q_INVOKABLE void wifi();
    WifiSetupDialogState* wifiSetupDialog() const { return _wifiDialog; }
    // The USB role change, confirmed first (connection_page_usb_role.cpp).
    Q_INVOKABLE void confirmUsbRole(qint64 role);
    // The manual release check (connection_page_update_prompt.cpp).
    Q_INVOKABLE void checkRelease();
    bool releaseCheckBusy() const { return _releaseCheckBusy; }

    // --- Firmware installs (connection_page_firmware.cpp) ---
    bool usbFirmwareBusy() const { return _usbFirmwareBusy; }
    QVariantMap installDialog() const;
    bool installDialogShown() const { return _installDialogOpen; }
    // The firmware prompt's action: the USB install over a USB connection, the Wi-Fi install
    // otherwise. A second USB install while one runs does nothing.
    void installFirmwareOverUsb();
    void installFirmwareOverWifi();

    // --- Update prompt (connection_page_update_prompt.cpp) ---
    QVariantMap updatePrompt() const;
    bool updatePromptShown() const
    {
        return updatePrompt().value(QStringLiteral("shown")).toBool();
    }
    // "Not now", "Disconnect" and back on a shown prompt: hides it, remembering the choice.
    Q_INVOKABLE void dismissUpdatePrompt();
    // The application prompt's "Update".
    Q_INVOKABLE void runUpdatePromptAction();

    // --- Dialogs and back (connection_page_dialogs.cpp) ---
    // The confirmation dialog: one at a time, answered by its buttons.
    QVariantMap confirmation() const;
    // Resolves the open dialog; a dialog whose session is no longer current answers false.
    Q_INVOKABLE void answerConfirmation(bool confirmed);
    // Shows the dialog while a session exists and waits for its answer; false without a
    // session, when the session changes meanwhile, or when another dialog replaces it.
    QCoro::Task<bool> confirm(QString title, QString message, QString confirmText,
                              QString cancelText = QStringLiteral("Not now"));
    // Escape and the mouse Back button; true when the page used the back itself.
    Q_INVOKABLE bool handleBack();

    // --- Control tutorial (connection_page_tutorial.cpp) ---
    // Starts at the intro and marks the tutorial seen; the "Tutorial" row.
    Q_INVOKABLE void showTutorial();
    // Starts the tutorial once per connection, unless seen or an update prompt is due.
    Q_INVOKABLE void offerTutorial();
    // The prompt's buttons.
    Q_INVOKABLE void tutorialSkip();
    Q_INVOKABLE void tutorialBack();
    Q_INVOKABLE void tutorialNext();
    // The clock and sync menu opened or closed.
    Q_INVOKABLE void onClockMenuChanged();
    const std::optional<ControlLesson>& lesson() const { return _lesson; }
    int lessonIndex() const { return _lesson ? static_cast<int>(*_lesson) : -1; }
    bool lessonDone() const { return _lessonDone; }
    const std::optional<TutorialAnchor>& tutorialAnchor() const { return _tutorialAnchor; }
    QString tutorialAnchorName() const;
    QString tutorialAnchorItem() const;
    // The running lesson when it is the intro or the overview.
    std::optional<ControlLesson> dialogLesson() const;
    bool dialogLessonShown() const { return dialogLesson().has_value(); }
    bool spotlightShown() const;
    LessonPrompt lessonPrompt(ControlLesson lesson) const
    {
        return vesk::lessonPrompt(lesson, _lessonDone);
    }
    QVariantMap lessonPromptMap() const;
    qreal tutorialOpacity() const;
    int tutorialDemo() const;
    QVariantList lessonControlList() const;
    AnimationValue& tutorialFade() { return _tutorialFade; }
    const std::shared_ptr<GuidePreference>& tutorialPreference() const { return _tutorialSeen; }
    // Switches at once, without fading.
    void goToLesson(std::optional<ControlLesson> next);
    // Fades out, switches and fades in; quietly ends when the fade is cut short.
    QCoro::Task<void> switchLesson(std::optional<ControlLesson> next);
    void markLessonDone(ControlLesson lesson);
    void updateTutorialAnchor();
    QCoro::Task<void> offerTutorialTask();

signals:
    void cvPanelChanged();
    void cvSelectionChanged();
    void cvLearnGuideChanged();
    void calibrationChanged();
    // Asks the 3D view to frame the jack of a CV output, and to turn back to its overview.
    void focusCvJack(int output);
    void cvOverviewRequested();

    void viewModelChanged();
    void sectionChanged();
    void deletingPresetChanged();
    void clockMenuTallChanged();
    void signalFlowChanged();
    void startupChanged();
    void textsChanged();
    void devicesChanged();
    void controlInspected(std::optional<vesk::PanelControl> control);
    void confirmationChanged();
    void flowsChanged();
    void wifiSetupChanged();
    void installDialogChanged();
    void updatePromptChanged();
    void tutorialChanged();
    void tutorialOpacityChanged();

private:
    struct Confirmation {
        QString title;
        QString message;
        QString confirmText;
        QString cancelText;
        std::weak_ptr<DeviceSession> session;
        SharedCompletion<bool> answer;
    };

    // --- The page's frame ---
    void _onConnectionChanged();

    // --- Chooser ---
    static QCoro::Task<void> _select(QPointer<ConnectionPageState> page,
                                     QPointer<ConnectionViewModel> viewModel,
                                     std::optional<ConnectionMethod> method);

    // --- Links ---
    // Opens the link; a failure shows `failureText`.
    bool _openLink(const QUrl& url, const QString& failureText);

    // --- CV outputs ---
    void _updateCvPanelLink();
    CvPanelOperations _cvPanelOperations();

    // --- Management panel ---
    void _updatePanel();
    // Back to the MIDI section at the top, with no scroll memory, anchor or CV focus.
    void _resetPanel();
    void _scrollStep(SettingsSection section, std::optional<SettingsAnchor> anchor, bool changed);
    // The settings a control of the 3D module stands for.
    void _showControlSettings(PanelControl control);

    // --- Dialogs: every flow notes the session it started with ---
    // True while `session` is the view model's current one.
    bool _sessionCurrent(const std::weak_ptr<DeviceSession>& session) const;
    // True while the page and the view model live and `session` is current: a flow goes on
    // after a wait only then.
    static bool _flowLive(const QPointer<ConnectionPageState>& page,
                          const QPointer<ConnectionViewModel>& viewModel,
                          const std::weak_ptr<DeviceSession>& session);
    void _closeStaleConfirmation();
    // Shows a flow's failure while its session is current.
    void _flowFailed(const std::weak_ptr<DeviceSession>& session, std::exception_ptr failure);
    // Run at every notification: a dialog of an ended session closes, the install dialog
    // follows the progress.
    void _updateFlowDialogs();

    // --- The Device section's flows ---
    static QCoro::Task<void> _checkRelease(QPointer<ConnectionPageState> page,
                                           QPointer<ConnectionViewModel> viewModel,
                                           std::weak_ptr<DeviceSession> session);
    static QCoro::Task<void> _confirmUsbRole(QPointer<ConnectionPageState> page,
                                             QPointer<ConnectionViewModel> viewModel,
                                             std::weak_ptr<DeviceSession> session, int64_t role);
    // Shows the Wi-Fi setup dialog while the session is current; true after a saved network,
    // told by the 4 s snack bar.
    static QCoro::Task<bool> _wifiSetup(QPointer<ConnectionPageState> page,
                                        QPointer<ConnectionViewModel> viewModel,
                                        std::weak_ptr<DeviceSession> session);
    static QCoro::Task<void> _wifiAction(QPointer<ConnectionPageState> page,
                                         QPointer<ConnectionViewModel> viewModel,
                                         std::weak_ptr<DeviceSession> session);
    void _dropWifiDialog(WifiSetupDialogState* dialog);

    // --- Firmware installs ---
    static QCoro::Task<void> _usbInstall(QPointer<ConnectionPageState> page,
                                         QPointer<ConnectionViewModel> viewModel,
                                         std::weak_ptr<DeviceSession> session);
    static QCoro::Task<void> _usbInstallSteps(QPointer<ConnectionPageState> page,
                                              QPointer<ConnectionViewModel> viewModel,
                                              std::weak_ptr<DeviceSession> session);
    static QCoro::Task<void> _wifiInstall(QPointer<ConnectionPageState> page,
                                          QPointer<ConnectionViewModel> viewModel,
                                          std::weak_ptr<DeviceSession> session);
    static QCoro::Task<void> _wifiInstallSteps(QPointer<ConnectionPageState> page,
                                               QPointer<ConnectionViewModel> viewModel,
                                               std::weak_ptr<DeviceSession> session);
    // Without an image it first asks; then shows the install dialog while the module installs.
    static QCoro::Task<void> _runInstallDialog(QPointer<ConnectionPageState> page,
                                               QPointer<ConnectionViewModel> viewModel,
                                               std::weak_ptr<DeviceSession> session,
                                               std::optional<QByteArray> image);

    // --- Control tutorial ---
    bool _lessonShown() const { return _lesson.has_value(); }
    void _initTutorial();
    // The demo and the marked controls are given only while connected.
    void _tutorialConnectionChanged();
    void _startSwitchLesson(std::optional<ControlLesson> next);
    void _fadeInTutorial();
    // Fades the tutorial out; true when the fade ran to its end.
    QCoro::Task<bool> _fadeOutTutorial();
    // Runs `step` once the current frame is drawn (at once without a window).
    void _afterFrame(std::function<void()> step);
    bool _clockMenuOpen() const;
    void _openClockMenu();
    void _closeClockMenu();

    // --- Data ---

    // Dialogs and the Device section's flows.
    std::optional<Confirmation> _confirmation;
    bool _releaseCheckBusy = false;
    QPointer<WifiSetupDialogState> _wifiDialog;
    std::weak_ptr<DeviceSession> _wifiDialogSession;
    bool _usbFirmwareBusy = false;
    bool _installDialogOpen = false;

    // Control tutorial.
    std::optional<ControlLesson> _lesson;
    bool _lessonDone = false;
    std::optional<TutorialAnchor> _tutorialAnchor;
    std::optional<int64_t> _tutorialOfferedFor;
    bool _tutorialConnected = false;
    std::shared_ptr<GuidePreference> _tutorialSeen;
    AnimationValue _tutorialFade{270};
    std::optional<SharedCompletion<bool>> _fadeOutDone;

    QPointer<ConnectionViewModel> _viewModel;
    std::shared_ptr<UrlOpener> _urlOpener;
    SupportSite _site;
    QMetaObject::Connection _observer;
    StatusSnackBar _snackBar;
    ConnectionStatusMessages _statusMessages;
    bool _startupDone = false;
    std::function<void()> _retryLoad;
    QStringList _listedDevices;
    AppDrafts _appDrafts;
    AppNavigator _appNavigator;

    // CV outputs.
    QPointer<CvPanelLink> _cvPanelLink;
    int64_t _cvPanelGeneration = -1;
    std::optional<int64_t> _selectedCvOutput;
    int _cvFocusCount = 0;
    QPointer<CvLearnGuide> _cvLearnGuide;
    int64_t _cvLearnGeneration = -1;
    std::function<std::optional<int64_t>()> _zoomedOutput;
    int _cvOverviewRequest = 0;
    QPointer<CvCalibrationPageState> _cvCalibration;

    // Management panel.
    ManagementPanelModel _managementPanel;
    MidiSectionModel _midiSection;
    DeviceSectionModel _deviceSection;
    BleMidiSettingsModel _bleMidiSettings;
    SettingsSection _selectedSection = SettingsSection::midi;
    std::optional<SettingsAnchor> _pendingAnchor;
    std::optional<int> _focusCvOutput;
    QMap<SettingsSection, qreal> _sectionOffsets;
    // Counts scroll requests so that a section's deferred scroll step yields to a newer one.
    quint64 _scrollRequest = 0;
    QPointer<QQuickItem> _settingsScroll;
    bool _deletingPreset = false;
    ClockMenuController _clockMenu;
    ClockMenuModel _clockSync;
    PresetsSectionModel _presets{this};
    bool _clockMenuTall = false;
    bool _signalFlowOpen = false;
    QVariantMap _signalFlow;
};

} // namespace vesk
