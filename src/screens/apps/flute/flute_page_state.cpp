/*
 * Feeds breath samples, hole masks and tuning into a flute voice and combines output and breath
 * state into one banner text. start() reads the tutorial flag first, and input waits until that is
 * done and no tutorial is open. Starting and stopping both raise a generation counter, which makes
 * callbacks and waiting starts from an earlier run drop out. Stops are chained through _stopping,
 * which new starts and the player's disposal await, so a start does not overtake a stop. After
 * leaving() or teardown() input no longer starts.
 */
#include "screens/apps/flute/flute_page_state.h"

#include "core/models/cv_stream.h"
#include "platform/async/detached.h"
#include "platform/async/visibility_source.h"
#include "ui/guide_preference.h"

#include <QCoreApplication>
#include <QVariantMap>

#include <array>

namespace vesk {

namespace {

// Indexed by pitch class with C at 0. The names are read with fromUtf8, so the literals must be
// encoded as UTF-8.
const std::array<const char*, 12> noteNames = {"C", "C\u266F", "D", "D\u266F", "E", "F", "F\u266F",
                                               "G", "G\u266F", "A", "A\u266F", "B"};
// Bounds the unchecked cast to FluteScale in tune() and scaleLabels(), so it must agree with that
// enum's values.
constexpr int scaleCount = 6;
constexpr int octaveCount = 6;

bool outputTrouble(FluteOutput output)
{
    return output == FluteOutput::disconnected || output == FluteOutput::unsupported ||
           output == FluteOutput::busy || output == FluteOutput::failed;
}

} // namespace

// The order sets the priority: an open tutorial hides everything, then an output that is not live
// wins over the breath state. A busy output with a denied microphone therefore shows the output's
// label. States without an entry, such as "ready" and "off", give an empty text.
QString fluteBannerText(FluteOutput output, bool tutorialOpen, const QString& breathState)
{
    if (tutorialOpen) {
        return {};
    }
    if (output != FluteOutput::live) {
        return fluteOutputLabel(output);
    }
    static const std::pair<const char*, const char*> texts[] = {
        {"permission", "Waiting for microphone\u2026"},
        {"calibrating", "Calibrating microphone \u00B7 keep quiet"},
        {"denied", "Microphone permission denied \u00B7 enable in Settings"},
        {"interrupted", "Audio interrupted"},
        {"timeout", "Microphone timed out"},
        {"unavailable", "Built-in microphone unavailable"},
    };
    for (const auto& [state, text] : texts) {
        if (breathState == QLatin1String(state)) {
            return QString::fromUtf8(text);
        }
    }
    return {};
}

QString fluteNoteName(int note)
{
    const int pitchClass = ((note % 12) + 12) % 12;
    const int octave = (note - pitchClass) / 12 - 1;
    return QString::fromUtf8(noteNames[static_cast<size_t>(pitchClass)]) + QString::number(octave);
}

QString fluteFingeringLabel(int mask, const QString& note)
{
    // Bit 0 is hole 1, so mask 5 lists holes 1 and 3.
    QStringList closed;
    for (int i = 0; i < 4; ++i) {
        if ((mask & (1 << i)) != 0) {
            closed.append(QString::number(i + 1));
        }
    }
    return note + QStringLiteral(", closed holes ") + closed.join(QStringLiteral(", "));
}

// Members are initialised in declaration order, so _clock must be declared before _createdUs and
// _watchdog, which both use it.
FlutePageState::FlutePageState(std::shared_ptr<CvStreamSession> session,
                               BreathSampleSource breathSamples, std::shared_ptr<Clock> clock,
                               std::shared_ptr<GuidePreference> guide, VisibilitySource* visibility,
                               QObject* parent)
    : AppPageState(parent), _session(std::move(session)), _breathSamples(std::move(breathSamples)),
      _clock(std::move(clock)), _guide(std::move(guide)), _visibility(visibility),
      _createdUs(_clock->nowMicros()), _watchdog(_clock)
{
    connect(_voice.get(), &FluteVoice::levelChanged, this, &FlutePageState::levelChanged);
    createPlayer();
}

FlutePageState::~FlutePageState()
{
    teardown();
}

void FlutePageState::start()
{
    if (_started || _removed) {
        return;
    }
    _started = true;
    if (_visibility) {
        _visibilityObserver = connect(_visibility.data(), &VisibilitySource::hiddenChanged, this,
                                      &FlutePageState::onHiddenChanged);
    }
    // The visibility at start stands for the unknown first state.
    _foreground = !_visibility || !_visibility->isHidden();
    runDetached(readGuide(this, _guide), QStringLiteral("Reading the Flute tutorial flag"));
}

// Static and holding a QPointer, because the page may be destroyed while the flag is being read;
// it is checked again after the wait. Without a guide the flag counts as unseen and the tutorial
// opens.
QCoro::Task<void> FlutePageState::readGuide(QPointer<FlutePageState> page,
                                            std::shared_ptr<GuidePreference> guide)
{
    const bool seen = guide ? co_await guide->readSeen() : false;
    if (!page || page->_leaving || page->_removed) {
        co_return;
    }
    // Must be cleared before startInput(), since runStartInput gives up while the flag is still
    // loading.
    page->_guideLoading = false;
    if (seen) {
        page->startInput();
    } else {
        page->openTutorial();
    }
}

void FlutePageState::leaving()
{
    // Set before stopping, so that a handler of the signals stopInput emits cannot start the input
    // again.
    _leaving = true;
    stopInput();
}

void FlutePageState::teardown()
{
    _removed = true;
    // Both observers go first, so the stop below cannot call back into this page through them.
    QObject::disconnect(_visibilityObserver);
    QObject::disconnect(_outputObserver);
    stopInput(false);
    // The voice goes with the player, once its dispose has finished.
    runDetached(disposeAfter(_stopping, std::move(_player)),
                QStringLiteral("Disposing the Flute player"));
}

QCoro::Task<void> FlutePageState::disposeAfter(SharedCompletion<void> stopping,
                                               std::shared_ptr<FlutePlayer> player)
{
    try {
        co_await stopping;
    } catch (...) {
        // A failed stop leaves nothing to wait for.
    }
    if (player) {
        co_await player->dispose();
    }
}

void FlutePageState::createPlayer()
{
    _player = FlutePlayer::create(_session, _voice, _clock);
    _outputObserver =
        connect(_player.get(), &FlutePlayer::outputChanged, this, &FlutePageState::onOutputChanged);
}

void FlutePageState::setSession(std::shared_ptr<CvStreamSession> session)
{
    if (_leaving || _removed) {
        return;
    }
    // Has to run while _player is still the old player, as that is the one to stop. The new
    // player's start then waits on the same _stopping as the old one's disposal.
    stopInput();
    QObject::disconnect(_outputObserver);
    runDetached(disposeAfter(_stopping, std::move(_player)),
                QStringLiteral("Disposing the Flute player"));
    _session = std::move(session);
    createPlayer();
    emit bannerChanged();
    startInput();
}

void FlutePageState::onHiddenChanged(bool hidden)
{
    const bool foreground = !hidden;
    if (foreground == _foreground) {
        return;
    }
    _foreground = foreground;
    if (foreground) {
        startInput();
    } else {
        stopInput();
    }
}

void FlutePageState::onOutputChanged()
{
    // The banner keeps the output's label: the player is not stopped.
    if (outputTrouble(_player->output())) {
        stopInput(true, false);
    }
    emit bannerChanged();
}

void FlutePageState::startInput()
{
    if (_stream || _leaving || _removed) {
        return;
    }
    // When several starts wait at once, the last one goes on: if the first holds 5 and the second
    // 6, the first sees the mismatch and returns.
    const uint64_t generation = ++_generation;
    emit generationChanged();
    runDetached(runStartInput(this, generation, _stopping),
                QStringLiteral("Starting the Flute's breath input"));
}

QCoro::Task<void> FlutePageState::runStartInput(QPointer<FlutePageState> page, uint64_t generation,
                                                SharedCompletion<void> stopping)
{
    try {
        co_await stopping;
    } catch (...) {
        // A failed stop still leaves the input free to start.
    }
    // Each condition is tested after the wait, because the page may have been hidden, closed or
    // restarted meanwhile.
    if (!page || page->_removed || page->_generation != generation || !page->_foreground ||
        page->_guideLoading || page->_tutorialOpen || page->_stream) {
        co_return;
    }
    if (page->_player->output() == FluteOutput::disconnected) {
        co_return;
    }
    // Set before listening, so that a state the stream delivers replaces this one and not the
    // other way round.
    page->apply(QStringLiteral("permission"));
    page->listen(generation);
    QPointer<FlutePageState> self = page;
    page->_watchdog.start(watchdogPeriodMs * 1000, [self] {
        if (self) {
            self->watchdogTick();
        }
    });
    // The local copy keeps the player alive across the wait, even if the page swaps its session or
    // is destroyed.
    const std::shared_ptr<FlutePlayer> player = page->_player;
    co_await player->start();
}

void FlutePageState::listen(uint64_t generation)
{
    if (!_breathSamples) {
        return;
    }
    _stream = _breathSamples();
    if (!_stream) {
        return;
    }
    QPointer<FlutePageState> self(this);
    // An event that arrives after a stop or restart carries an old generation and is ignored.
    const auto current = [self, generation] { return self && self->_generation == generation; };
    _breath = _stream->listen({
        [self, current](const BreathSample& sample) {
            if (current()) {
                // Until the first sample there is no timestamp, so waiting for the microphone
                // permission cannot run into the watchdog's timeout.
                self->_lastSampleMs = self->clockMs();
                self->apply(sample.state, sample.level);
            }
        },
        [self, current](std::exception_ptr) {
            if (current()) {
                self->apply(QStringLiteral("unavailable"));
            }
        },
        [self, current] {
            if (current()) {
                self->apply(QStringLiteral("unavailable"));
            }
        },
    });
}

void FlutePageState::releaseStream()
{
    if (!_stream) {
        return;
    }
    // Stream events arrive inside the listening's own signal, so it goes a turn later.
    struct Ended {
        InstrumentStream<BreathSample>::Subscription subscription;
        std::unique_ptr<InstrumentStream<BreathSample>> stream;
    };
    // The moves leave _stream null at once, so a new listening can begin before the old one is
    // destroyed.
    auto ended = std::make_shared<Ended>(Ended{std::move(_breath), std::move(_stream)});
    // The application is the receiver, not this page, so the release still happens if the page is
    // destroyed first. Without an application both objects go when this function returns.
    if (auto* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app, [ended]() mutable { ended.reset(); }, Qt::QueuedConnection);
    }
}

void FlutePageState::apply(const QString& state, double level)
{
    if (state != _breathState) {
        _breathState = state;
        emit bannerChanged();
    }
    // Runs for each sample, not just on a new state. A level that comes with any state but "ready"
    // is silenced, so calibrating at 0.4 still gives 0.
    _voice->setLevel(state == QLatin1String("ready") ? level : 0.0);
}

void FlutePageState::watchdogTick()
{
    // Limited to the two states in which samples are expected, so a "denied" or "interrupted"
    // banner is not overwritten. The generation stays the same, so a later sample restores its own
    // state.
    if (_lastSampleMs && clockMs() - *_lastSampleMs > breathTimeoutMs &&
        (_breathState == QLatin1String("ready") || _breathState == QLatin1String("calibrating"))) {
        apply(QStringLiteral("timeout"));
    }
}

void FlutePageState::stopInput(bool notify, bool stopOutput)
{
    // Raised first, so that whatever the steps below set off already counts as belonging to an old
    // run.
    ++_generation;
    _watchdog.cancel();
    releaseStream();
    _lastSampleMs.reset();
    _voice->setLevel(0);
    // Read before the reset, so that holesChanged is emitted just when holes were really closed.
    const bool holesWere = _voice->holes != 0;
    _voice->holes = 0;
    _breathState = QStringLiteral("off");
    if (notify) {
        emit generationChanged();
        if (holesWere) {
            emit holesChanged();
        }
        emit bannerChanged();
    }
    // Includes the previous _stopping, so the new completion covers the earlier stops as well as
    // this one.
    std::vector<SharedCompletion<void>> waits{_stopping};
    if (stopOutput && _player) {
        waits.push_back(_player->stop());
    }
    SharedCompletion<void> done;
    _stopping = done;
    runDetached(awaitAll(std::move(waits), done), QStringLiteral("Stopping the Flute"));
}

QCoro::Task<void> FlutePageState::awaitAll(std::vector<SharedCompletion<void>> waits,
                                           SharedCompletion<void> done)
{
    for (const SharedCompletion<void>& wait : waits) {
        try {
            co_await wait;
        } catch (...) {
            // Each stop is waited for, whatever the one before it did.
        }
    }
    // Reached even when a stop threw; otherwise later starts and the player's disposal would wait
    // forever.
    done.complete();
}

QString FlutePageState::bannerText() const
{
    return fluteBannerText(_player ? _player->output() : FluteOutput::stopped, _tutorialOpen,
                           _breathState);
}

void FlutePageState::openTutorial()
{
    if (_tutorialOpen || _removed) {
        return;
    }
    _tutorialOpen = true;
    emit tutorialChanged();
    emit bannerChanged();
    // A start that is still waiting has no stream yet; the open tutorial makes it return by
    // itself.
    if (_stream) {
        stopInput();
    }
    if (_guide) {
        // Stored on opening, not on dismissal, so leaving the page with the tutorial open counts
        // as having seen it.
        runDetached(_guide->markSeen(true), QStringLiteral("Storing the Flute tutorial flag"));
    }
}

void FlutePageState::dismissTutorial()
{
    if (!_tutorialOpen) {
        return;
    }
    // Cleared before startInput(), as runStartInput refuses to go on while the tutorial is open.
    _tutorialOpen = false;
    emit tutorialChanged();
    emit bannerChanged();
    startInput();
}

void FlutePageState::setHoles(int mask)
{
    // Keeps the four hole bits: 21 becomes 5.
    mask &= 15;
    if (mask == _voice->holes) {
        return;
    }
    _voice->holes = mask;
    emit holesChanged();
    _player->inputChanged();
}

// An out-of-range value leaves its setting unchanged, so tune(-1, 2, -1) changes the scale alone.
// The signal and the player's notice follow in either case.
void FlutePageState::tune(int root, int scaleIndex, int octave)
{
    if (root >= 0 && root < 12) {
        _voice->root = root;
    }
    if (scaleIndex >= 0 && scaleIndex < scaleCount) {
        _voice->scale = static_cast<FluteScale>(scaleIndex);
    }
    if (octave >= 0 && octave < octaveCount) {
        _voice->octave = octave;
    }
    emit tuningChanged();
    _player->inputChanged();
}

// Builds a snapshot for the tuning of the moment; tune() does not refresh it, so the chart has to
// be opened again to show new labels.
void FlutePageState::openChart()
{
    QVariantList tiles;
    for (const int mask : fluteFingerings) {
        const QString label = fluteNoteName(_voice->noteFor(mask));
        tiles.append(QVariantMap{
            {QStringLiteral("mask"), mask},
            {QStringLiteral("label"), label},
            {QStringLiteral("accessibleName"), fluteFingeringLabel(mask, label)},
        });
    }
    _fingerings = tiles;
    emit fingeringsChanged();
}

// A name's position in the list is the root value that tune() expects.
QStringList FlutePageState::rootNames()
{
    QStringList names;
    for (const char* name : noteNames) {
        names.append(QString::fromUtf8(name));
    }
    return names;
}

// Listed in enum order, so the position can be passed to tune() as the scale index.
QStringList FlutePageState::scaleLabels()
{
    QStringList labels;
    for (int i = 0; i < scaleCount; ++i) {
        labels.append(fluteScaleLabel(static_cast<FluteScale>(i)));
    }
    return labels;
}

QStringList FlutePageState::octaveNames()
{
    QStringList names;
    for (int i = 0; i < octaveCount; ++i) {
        names.append(QString::number(i));
    }
    return names;
}

} // namespace vesk
