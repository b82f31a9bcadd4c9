#pragma once
// The state behind the Theremin page: the depth frames through the tracker and the pitch into
// the player, the XY pad, the status line, the settings and the first-visit tutorial. Playing
// follows the window's visibility; the QML page only lays these out.

#include "apps/inputs/instrument_inputs.h"
#include "apps/theremin/theremin_player.h"
#include "apps/theremin/theremin_tracking.h"
#include "platform/async/clock.h"
#include "platform/async/shared_completion.h"
#include "screens/apps/app_page_state.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class CvStreamSession;
class GuidePreference;
class VisibilitySource;

using DepthFrameSource = std::function<std::unique_ptr<InstrumentStream<ThereminDepthFrame>>()>;

inline constexpr const char* thereminPermissionText = "Allow camera access in Settings";
inline constexpr const char* thereminUnavailableText = "Front depth camera unavailable";
inline constexpr const char* thereminInterruptedText = "Depth capture interrupted";

// The status line: the output's trouble wins over the camera's text.
QString thereminStatusText(ThereminOutput output, const std::optional<QString>& status);
// The camera text of a depth source's error event.
QString thereminErrorText(const std::exception_ptr& error);
// The pad position of a local point, each axis 0 … 1 with y rising upward; none for a pad
// without extent.
std::optional<QPointF> thereminPadPosition(QPointF local, QSizeF size);

class ThereminPageState : public vesk::AppPageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the app navigator")
    Q_PROPERTY(QPointF pad READ pad NOTIFY padChanged)
    Q_PROPERTY(int note READ note NOTIFY pitchChanged)
    Q_PROPERTY(QString noteLabel READ noteLabel NOTIFY pitchChanged)
    Q_PROPERTY(int degree READ degree NOTIFY pitchChanged)
    Q_PROPERTY(double progress READ progress NOTIFY pitchChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    Q_PROPERTY(bool tutorialVisible READ tutorialVisible NOTIFY tutorialChanged)
    Q_PROPERTY(double smoothing READ smoothing WRITE setSmoothing NOTIFY smoothingChanged)
    Q_PROPERTY(QString smoothingText READ smoothingText NOTIFY smoothingChanged)
    Q_PROPERTY(int root READ root NOTIFY tuningChanged)
    Q_PROPERTY(int scaleIndex READ scaleIndex NOTIFY tuningChanged)
    Q_PROPERTY(int octaves READ octaves NOTIFY tuningChanged)
    Q_PROPERTY(QString rootName READ rootName NOTIFY tuningChanged)
    Q_PROPERTY(QString scaleLabel READ scaleLabel NOTIFY tuningChanged)
    Q_PROPERTY(QStringList rootNames READ rootNames CONSTANT)
    Q_PROPERTY(QStringList scaleLabels READ scaleLabels CONSTANT)
public:
    static constexpr double startSmoothing = 0.35;

    ThereminPageState(std::shared_ptr<CvStreamSession> session, DepthFrameSource depthFrames,
                      std::shared_ptr<Clock> clock, std::shared_ptr<GuidePreference> tutorial,
                      VisibilitySource* visibility, QObject* parent = nullptr);
    ~ThereminPageState() override;

    // Observes the visibility, plays when shown and opens the tutorial on the first visit.
    void start();
    void leaving() override;
    // Another session: a new player after the old one's disposal.
    void setSession(std::shared_ptr<CvStreamSession> session);

    const std::shared_ptr<ThereminPlayer>& player() const { return _player; }
    bool active() const { return _active; }
    bool depthListening() const { return _depth != nullptr; }
    const ThereminPitch& pitch() const { return _input->pitch; }

    QPointF pad() const { return _input->pad; }
    int note() const { return _note; }
    QString noteLabel() const { return thereminNoteLabel(_note); }
    int degree() const { return _zone.first; }
    double progress() const { return _zone.second; }
    QString statusText() const;
    bool tutorialVisible() const { return _tutorialVisible; }
    double smoothing() const { return _smoothing; }
    void setSmoothing(double smoothing);
    QString smoothingText() const;
    int root() const { return _input->pitch.root(); }
    int scaleIndex() const { return static_cast<int>(_input->pitch.scale()); }
    int octaves() const { return _input->pitch.octaves(); }
    QString rootName() const;
    QString scaleLabel() const { return thereminScaleLabel(_input->pitch.scale()); }
    static QStringList rootNames();
    static QStringList scaleLabels();

    // Pointer events of the pad, in its local coordinates; `buttons` as the platform reports
    // them (1 for the primary button or a touch contact).
    bool padPressed(int pointer, int buttons, QPointF local, QSizeF size);
    void padMoved(int pointer, QPointF local, QSizeF size);
    void padReleased(int pointer);
    std::optional<int> activePointer() const { return _activePointer; }

    Q_INVOKABLE void openTutorial();
    Q_INVOKABLE void closeTutorial();
    // -1 keeps the current value.
    Q_INVOKABLE void tune(int root, int scaleIndex, int octaves);
    Q_INVOKABLE static QString smoothingAnnouncement(double value);

signals:
    void padChanged();
    void pitchChanged();
    void statusChanged();
    void tutorialChanged();
    void smoothingChanged();
    void tuningChanged();

private:
    struct Input {
        QPointF pad;
        ThereminPitch pitch;
    };

    void createPlayer();
    void startPlaying();
    void stopPlaying();
    void startDepth();
    void stopDepth(std::optional<QString> message = std::nullopt);
    void frameStep(const ThereminDepthFrame& frame);
    void pitchStep(bool tuningChanged);
    void onOutputChanged();
    void onHiddenChanged(bool hidden);
    void setPosition(QPointF local, QSizeF size);
    void teardown();
    static QCoro::Task<void> runStart(QPointer<ThereminPageState> page,
                                      std::shared_ptr<ThereminPlayer> player,
                                      std::optional<SharedCompletion<void>> stopped);
    static QCoro::Task<void> readTutorial(QPointer<ThereminPageState> page,
                                          std::shared_ptr<GuidePreference> tutorial);

    std::shared_ptr<CvStreamSession> _session;
    DepthFrameSource _depthFrames;
    std::shared_ptr<Clock> _clock;
    std::shared_ptr<GuidePreference> _tutorial;
    QPointer<VisibilitySource> _visibility;
    // Shared with the player's frame builder, which may outlive the page while it disposes.
    std::shared_ptr<Input> _input;
    std::shared_ptr<ThereminPlayer> _player;
    QMetaObject::Connection _outputObserver;
    QMetaObject::Connection _visibilityObserver;
    ThereminDepthTracker _tracker;
    double _smoothing = startSmoothing;
    int _note = 0;
    std::pair<int, double> _zone{0, 0.0};
    std::optional<QString> _status;
    std::unique_ptr<InstrumentStream<ThereminDepthFrame>> _depth;
    InstrumentStream<ThereminDepthFrame>::Subscription _subscription;
    // Events of a cancelled subscription still in flight are dropped by it.
    uint64_t _depthGeneration = 0;
    std::optional<int> _activePointer;
    std::optional<SharedCompletion<void>> _playerStopped;
    bool _active = false;
    bool _closing = false;
    bool _started = false;
    bool _tutorialVisible = false;
};

} // namespace vesk
