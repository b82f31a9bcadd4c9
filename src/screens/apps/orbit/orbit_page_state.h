#pragma once
// The state behind the Orbit page: the motion samples through the attitude into the player,
// the watchdog that notices missing motion, the throttled rotation the sphere draws, the gate of
// the pressing pointers, the reset of the reference pose and the one-time guide. Playing follows
// the window's visibility; the QML page only lays these out.

#include "apps/inputs/instrument_inputs.h"
#include "apps/orbit/orbit_motion.h"
#include "apps/orbit/orbit_player.h"
#include "platform/async/clock.h"
#include "platform/async/shared_completion.h"
#include "screens/apps/app_page_state.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QVector4D>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace vesk {

class CvStreamSession;
class GuidePreference;
class VisibilitySource;

using OrbitSampleSource = std::function<std::unique_ptr<InstrumentStream<OrbitSample>>()>;

inline constexpr const char* orbitMotionUnavailableText = "Motion unavailable";
inline constexpr const char* orbitGuideText =
    "Rotate your phone to control a planet! CV 1/2 follows the X axis, CV 3/4 follows Y, and "
    "CV 5/6 follows Z. Press and hold to send a Gate on CV 7/8.";

// The status line: the output's trouble first, then missing motion, else nothing.
QString orbitStatusText(OrbitOutput output, bool motionUnavailable);

class OrbitPageState : public vesk::AppPageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the app navigator")
    Q_PROPERTY(QVector4D display READ displayVector NOTIFY displayChanged)
    Q_PROPERTY(bool live READ live NOTIFY motionChanged)
    Q_PROPERTY(bool motionUnavailable READ motionUnavailable NOTIFY motionChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    Q_PROPERTY(bool guideOpen READ guideOpen NOTIFY guideChanged)
    Q_PROPERTY(QString guideText READ guideText CONSTANT)
public:
    static constexpr int64_t watchdogPeriodUs = 250'000;
    static constexpr int64_t displayIntervalUs = 32'000;

    OrbitPageState(std::shared_ptr<CvStreamSession> session, OrbitSampleSource samples,
                   std::shared_ptr<Clock> clock, std::shared_ptr<GuidePreference> guide,
                   VisibilitySource* visibility, QObject* parent = nullptr);
    ~OrbitPageState() override;

    // Observes the visibility, listens when shown and opens the guide on the first visit.
    void start();
    void leaving() override;
    // Another session: a new player after the old one's disposal.
    void setSession(std::shared_ptr<CvStreamSession> session);

    const std::shared_ptr<OrbitPlayer>& player() const { return _player; }
    const OrbitRotation& display() const { return _display; }
    QVector4D displayVector() const;
    bool live() const { return _motionLive; }
    bool motionUnavailable() const { return _motionUnavailable; }
    bool listening() const { return _motion != nullptr; }
    bool guideOpen() const { return _guideOpen; }
    static QString guideText() { return QString::fromLatin1(orbitGuideText); }
    QString statusText() const;
    const std::set<int>& pointers() const { return _pointers; }

    // Pointer events of the gate surface; `buttons` as the platform reports them (1 for the
    // primary button or a touch contact). Whether the press was taken.
    bool press(int pointer, int buttons);
    void release(int pointer);
    void releaseAll();

    // One frame of the display ticker, while motion is live.
    Q_INVOKABLE void frame();
    Q_INVOKABLE void resetPose();
    Q_INVOKABLE void openGuide();
    Q_INVOKABLE void closeGuide();

signals:
    void displayChanged();
    void motionChanged();
    void statusChanged();
    void guideChanged();
    // A press restarts the ripple; a stop of the output ends it.
    void hitWaveStarted();
    void hitWaveStopped();

private:
    void createPlayer();
    void startMotion();
    void stopMotion();
    void motionLost();
    void stopOutput();
    void startOutput();
    void sample(const OrbitSample& sample);
    void watchdogTick();
    void setDisplay(const OrbitRotation& rotation);
    void onHiddenChanged(bool hidden);
    void teardown();
    static QCoro::Task<void> runStart(QPointer<OrbitPageState> page,
                                      std::shared_ptr<OrbitPlayer> player,
                                      std::optional<SharedCompletion<void>> stopped);
    static QCoro::Task<void> readGuide(QPointer<OrbitPageState> page,
                                       std::shared_ptr<GuidePreference> guide);

    std::shared_ptr<CvStreamSession> _session;
    OrbitSampleSource _samples;
    std::shared_ptr<Clock> _clock;
    std::shared_ptr<GuidePreference> _guidePreference;
    QPointer<VisibilitySource> _visibility;
    std::shared_ptr<OrbitPlayer> _player;
    QMetaObject::Connection _outputObserver;
    QMetaObject::Connection _visibilityObserver;
    OrbitAttitude _attitude;
    OrbitRotation _display = OrbitRotation::identity();
    std::set<int> _pointers;
    std::unique_ptr<InstrumentStream<OrbitSample>> _motion;
    InstrumentStream<OrbitSample>::Subscription _subscription;
    // Events of a cancelled subscription still in flight are dropped by it.
    uint64_t _motionGeneration = 0;
    PeriodicTimer _watchdog;
    int _watchdogTicks = 0;
    std::optional<SharedCompletion<void>> _stopFuture;
    int64_t _tickerStartUs = 0;
    int64_t _lastDisplayUs = 0;
    bool _sampleSeen = false;
    bool _guideOpen = false;
    bool _motionLive = false;
    bool _motionUnavailable = false;
    bool _leaving = false;
    bool _started = false;
};

} // namespace vesk
