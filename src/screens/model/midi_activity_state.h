#pragma once
// Live MIDI and CV activity beside the jacks of the 3D model: where the port arrows and the CV
// event labels go, on chips that never overlap, and the state that polls the module's activity
// only while the badges can be seen.

#include "core/models/cv_assignment.h"
#include "platform/window/window_visibility.h"
#include "screens/connection/panel_control.h"
#include "screens/model/device_model_view_state.h"
#include "screens/model/panel_projection.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QQuickWindow;

namespace vesk {

// One place a port's arrows are drawn. The TRS port has two: in at MIDI In, out at MIDI Out.
struct MidiPortEntry {
    const char* name;
    int port;
    // None for the Bluetooth badge, which sits on the status light's projected centre.
    std::optional<PanelControl> control;
    bool showsInput;
    bool showsOutput;
};

inline constexpr std::array<MidiPortEntry, 4> midiPortEntries{{
    {"ble", 0, std::nullopt, true, false},
    {"usb", 1, PanelControl::usb, true, true},
    {"trs", 2, PanelControl::midiIn, true, false},
    {"trs", 2, PanelControl::midiOut, false, true},
}};

struct MidiPortBadge {
    QString name;
    // Keyed (name, "out") for the MIDI Out jack, (name, "port") otherwise.
    QString role;
    QRectF rect;
    bool left = false; // left of the jack: the input arrow points right
    bool inputActive = false;
    bool outputActive = false;
    bool operator==(const MidiPortBadge&) const = default;
};

struct CvBadge {
    int jack = 0; // 0-based
    QRectF rect;
    bool left = false;
    // Empty when the output is idle or reports no known event.
    QString label;
    // What is drawn of a labelled badge, within `rect`: its label and arrow on the surface
    // colour, on the jack's side of `rect`. Empty without a label.
    QRectF chip;
    bool operator==(const CvBadge&) const = default;
};

using ControlRects = std::function<std::optional<QRectF>(PanelControl)>;
// The drawn width of a CV badge's label.
using LabelWidth = std::function<qreal(const QString&)>;

// Around the label and its arrow.
inline constexpr qreal cvChipPadding = 4;
inline constexpr qreal cvArrowWidth = 20;
inline constexpr qreal cvArrowSpacing = 2;
// Between two chips that would otherwise touch.
inline constexpr qreal badgeGap = 2;

// The badge of one port entry beside rectangle `jack` (none: no badge), in a view of `size`.
std::optional<MidiPortBadge> midiPortBadge(const MidiPortEntry& entry, std::optional<QRectF> jack,
                                           int midiActivity, QSizeF size);
// The four port badges in entry order; a missing one is none.
std::array<std::optional<MidiPortBadge>, 4> midiPortBadges(int midiActivity,
                                                           const ControlRects& rects,
                                                           std::optional<QPointF> wireless,
                                                           QSizeF size);

// The event CV output `jack` + 1 produces in `cvActivity`, none beyond the known events.
std::optional<CvEvent> cvActivityEvent(std::uint32_t cvActivity, int jack);
// The badge text of an event; empty for `unassigned`.
QString cvActivityLabel(CvEvent event);
std::optional<CvBadge> cvBadge(int jack, std::optional<QRectF> rect, std::uint32_t cvActivity,
                               QSizeF size);
std::array<std::optional<CvBadge>, 8> cvBadges(std::uint32_t cvActivity, const ControlRects& rects,
                                               QSizeF size);
// Gives each labelled badge its chip, as wide as its arrow and label need (within its
// rectangle), and moves it down past every chip it would overlap: the port arrows keep their
// places by their jacks, the labels give way to them and to each other from the top down. A
// badge pushed past the bottom of a view `height` high is dropped.
void separateCvBadges(std::array<std::optional<CvBadge>, 8>& badges,
                      const std::array<std::optional<MidiPortBadge>, 4>& ports,
                      const LabelWidth& labelWidth, qreal height);
// The label's width in the badges' font.
qreal cvLabelWidth(const QString& label);

// Spoken names and keys.
QString midiArrowName(const QString& port, bool input);
QString midiArrowKey(const QString& port, bool input);
QString cvBadgeName(int jack, const QString& label);
QString cvBadgeKey(int jack, const QString& label);

// The monitor's two values as the badges' QML reads them, and polling that follows what is on
// screen: it runs while a projection is present, the window is shown and the page is not
// covered. The monitor is any object with the properties midiActivity and cvActivity (with
// their notify signals) and the methods startActivity and stopActivity.
class MidiActivityState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* monitor READ monitor WRITE setMonitor NOTIFY monitorChanged)
    // The view whose current projection places the badges.
    Q_PROPERTY(vesk::DeviceModelViewState* viewState READ viewState WRITE setViewState NOTIFY
                   viewStateChanged)
    Q_PROPERTY(bool projected READ projected NOTIFY projectionChanged)
    Q_PROPERTY(bool covered READ covered WRITE setCovered NOTIFY coveredChanged)
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool tickersEnabled READ tickersEnabled NOTIFY tickersEnabledChanged)
    // Four maps in entry order and eight in jack order; "present" is false for a missing badge.
    Q_PROPERTY(QVariantList portBadges READ portBadgeList NOTIFY portBadgesChanged)
    Q_PROPERTY(QVariantList cvBadges READ cvBadgeList NOTIFY cvBadgesChanged)

public:
    explicit MidiActivityState(QObject* parent = nullptr);
    // Releases.
    ~MidiActivityState() override;

    // Disposes now, for badges taken off screen before they are destroyed: stops polling when a
    // projection is present and follows nothing from then on.
    Q_INVOKABLE void release();

    QObject* monitor() const { return _monitor; }
    void setMonitor(QObject* monitor);
    DeviceModelViewState* viewState() const { return _viewState; }
    void setViewState(DeviceModelViewState* state);
    bool projected() const { return _projection != nullptr; }
    // A new projection, or none while the panel is not visible.
    void setProjection(std::shared_ptr<const PanelProjection> projection);
    bool covered() const { return _covered; }
    void setCovered(bool covered);
    QQuickWindow* window() const;
    void setWindow(QQuickWindow* window);
    bool tickersEnabled() const { return _tickersEnabled; }

    const std::array<std::optional<MidiPortBadge>, 4>& portBadges() const { return _portBadges; }
    const std::array<std::optional<CvBadge>, 8>& cvBadgesNow() const { return _cvBadges; }
    QVariantList portBadgeList() const;
    QVariantList cvBadgeList() const;

    bool startScheduled() const { return _scheduledMonitor != nullptr; }

signals:
    void monitorChanged();
    void viewStateChanged();
    void projectionChanged();
    void coveredChanged();
    void windowChanged();
    void tickersEnabledChanged();
    void portBadgesChanged();
    void cvBadgesChanged();

private slots:
    void rebuildPorts();
    void rebuildCv();

private:
    void followViewState();
    void dependenciesChanged();
    void inputsChanged(QObject* oldMonitor, bool oldProjected);
    void scheduleStart();
    void runScheduledStart();
    void watchMonitor();

    QPointer<QObject> _monitor;
    QMetaObject::Connection _midiChanged;
    QMetaObject::Connection _cvChanged;
    QPointer<DeviceModelViewState> _viewState;
    std::vector<QMetaObject::Connection> _viewConnections;
    std::shared_ptr<const PanelProjection> _projection;
    bool _covered = false;
    // As a QWindow: it may be asked for while the window is half destroyed.
    QPointer<QWindow> _window;
    WindowVisibility _visibility;
    bool _tickersEnabled = false;
    bool _released = false;
    QPointer<QObject> _scheduledMonitor;
    QMetaObject::Connection _scheduledFrame;
    std::array<std::optional<MidiPortBadge>, 4> _portBadges;
    std::array<std::optional<CvBadge>, 8> _cvBadges;
};

} // namespace vesk
