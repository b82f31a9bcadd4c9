#pragma once
// The state behind the Flute page: the breath input into the voice, the holes, the status
// banner, the scale and the fingering chart, and the first-visit tutorial. Breath runs only
// while the window is shown, the tutorial is closed and the module is connected.

#include "apps/flute/flute_player.h"
#include "apps/flute/flute_voice.h"
#include "apps/inputs/instrument_inputs.h"
#include "platform/async/clock.h"
#include "platform/async/shared_completion.h"
#include "screens/apps/app_page_state.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class CvStreamSession;
class GuidePreference;
class VisibilitySource;

using BreathSampleSource = std::function<std::unique_ptr<InstrumentStream<BreathSample>>()>;

// The banner: none while the tutorial is open, the output's label while it is not live, else
// the text of the breath state (none for "ready" and "off").
QString fluteBannerText(FluteOutput output, bool tutorialOpen, const QString& breathState);
// "C3" for 48, "C♯4" for 61.
QString fluteNoteName(int note);
// "C3, closed holes 1, 2, 3, 4"; with no hole closed it ends in ", closed holes ".
QString fluteFingeringLabel(int mask, const QString& note);

class FlutePageState : public vesk::AppPageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the app navigator")
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY bannerChanged)
    Q_PROPERTY(QString breathState READ breathState NOTIFY bannerChanged)
    Q_PROPERTY(bool tutorialOpen READ tutorialOpen NOTIFY tutorialChanged)
    Q_PROPERTY(int generation READ generation NOTIFY generationChanged)
    Q_PROPERTY(int holes READ holes NOTIFY holesChanged)
    Q_PROPERTY(double level READ level NOTIFY levelChanged)
    Q_PROPERTY(int root READ root NOTIFY tuningChanged)
    Q_PROPERTY(int scaleIndex READ scaleIndex NOTIFY tuningChanged)
    Q_PROPERTY(int octave READ octave NOTIFY tuningChanged)
    Q_PROPERTY(QStringList rootNames READ rootNames CONSTANT)
    Q_PROPERTY(QStringList scaleLabels READ scaleLabels CONSTANT)
    Q_PROPERTY(QStringList octaveNames READ octaveNames CONSTANT)
    // Each: mask, label, accessibleName; made when the chart opens.
    Q_PROPERTY(QVariantList fingerings READ fingerings NOTIFY fingeringsChanged)
public:
    static constexpr int64_t watchdogPeriodMs = 200;
    static constexpr int64_t breathTimeoutMs = 1100;

    FlutePageState(std::shared_ptr<CvStreamSession> session, BreathSampleSource breathSamples,
                   std::shared_ptr<Clock> clock, std::shared_ptr<GuidePreference> guide,
                   VisibilitySource* visibility, QObject* parent = nullptr);
    ~FlutePageState() override;

    // Set-up: observes the visibility, then reads the guide flag and starts or opens the
    // tutorial.
    void start();
    void leaving() override;
    // Another session: the old player goes after the stop that precedes it.
    void setSession(std::shared_ptr<CvStreamSession> session);

    void startInput();
    void stopInput(bool notify = true, bool stopOutput = true);

    const std::shared_ptr<FlutePlayer>& player() const { return _player; }
    const std::shared_ptr<FluteVoice>& voice() const { return _voice; }
    bool listening() const { return _stream != nullptr; }
    bool watchdogRunning() const { return _watchdog.isActive(); }

    QString bannerText() const;
    QString breathState() const { return _breathState; }
    bool tutorialOpen() const { return _tutorialOpen; }
    int generation() const { return static_cast<int>(_generation); }
    int holes() const { return _voice->holes; }
    double level() const { return _voice->level(); }
    int root() const { return _voice->root; }
    int scaleIndex() const { return static_cast<int>(_voice->scale); }
    int octave() const { return _voice->octave; }
    static QStringList rootNames();
    static QStringList scaleLabels();
    static QStringList octaveNames();
    QVariantList fingerings() const { return _fingerings; }

    Q_INVOKABLE void openTutorial();
    Q_INVOKABLE void dismissTutorial();
    // The surface's new hole mask.
    Q_INVOKABLE void setHoles(int mask);
    // -1 keeps a field.
    Q_INVOKABLE void tune(int root, int scaleIndex, int octave);
    // Labels the sixteen fingerings with the present tuning.
    Q_INVOKABLE void openChart();

signals:
    void bannerChanged();
    void tutorialChanged();
    void generationChanged();
    void holesChanged();
    void levelChanged();
    void tuningChanged();
    void fingeringsChanged();

private:
    int64_t clockMs() const { return (_clock->nowMicros() - _createdUs) / 1000; }
    void createPlayer();
    void onOutputChanged();
    void onHiddenChanged(bool hidden);
    void listen(uint64_t generation);
    void releaseStream();
    void apply(const QString& state, double level = 0.0);
    void watchdogTick();
    void teardown();
    static QCoro::Task<void> readGuide(QPointer<FlutePageState> page,
                                       std::shared_ptr<GuidePreference> guide);
    static QCoro::Task<void> runStartInput(QPointer<FlutePageState> page, uint64_t generation,
                                           SharedCompletion<void> stopping);
    static QCoro::Task<void> awaitAll(std::vector<SharedCompletion<void>> waits,
                                      SharedCompletion<void> done);
    static QCoro::Task<void> disposeAfter(SharedCompletion<void> stopping,
                                          std::shared_ptr<FlutePlayer> player);

    std::shared_ptr<CvStreamSession> _session;
    BreathSampleSource _breathSamples;
    std::shared_ptr<Clock> _clock;
    std::shared_ptr<GuidePreference> _guide;
    QPointer<VisibilitySource> _visibility;
    // Shared with the player, which still reads it while its dispose runs.
    std::shared_ptr<FluteVoice> _voice = std::make_shared<FluteVoice>();
    std::shared_ptr<FlutePlayer> _player;
    QMetaObject::Connection _outputObserver;
    QMetaObject::Connection _visibilityObserver;
    int64_t _createdUs;
    std::unique_ptr<InstrumentStream<BreathSample>> _stream;
    InstrumentStream<BreathSample>::Subscription _breath;
    PeriodicTimer _watchdog;
    std::optional<int64_t> _lastSampleMs;
    uint64_t _generation = 0;
    SharedCompletion<void> _stopping = SharedCompletion<void>::completed();
    QVariantList _fingerings;
    QString _breathState = QStringLiteral("off");
    bool _foreground = false;
    bool _leaving = false;
    bool _guideLoading = true;
    bool _tutorialOpen = false;
    bool _started = false;
    bool _removed = false;
};

} // namespace vesk
