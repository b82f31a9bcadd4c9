/*
 * Feeds a stream of shake strengths to a player, passes on the player's hits, and offers the
 * grid's geometry, texts and edits of the split weights. start() opens the stream unless the page
 * is hidden; after that visibility opens and closes it, and a set _shakes means the page is
 * listening. leaving() ends this for good, while the player is disposed only in teardown() or when
 * the session changes. Weight changes made here raise _revision before weightsChanged goes out.
 */
#include "screens/apps/shaker/shaker_page_state.h"

#include "core/models/cv_stream.h"
#include "platform/async/detached.h"
#include "platform/async/visibility_source.h"
#include "screens/apps/track_colors.h"
#include "ui/guide_preference.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QVariantList>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

bool validNode(int node)
{
    return node >= 1 && node <= 7;
}

QVariantMap rectMap(const QRectF& r, bool shown)
{
    return {{QStringLiteral("x"), r.x()},
            {QStringLiteral("y"), r.y()},
            {QStringLiteral("width"), r.width()},
            {QStringLiteral("height"), r.height()},
            {QStringLiteral("shown"), shown}};
}

} // namespace

QString shakerPercentText(double weight)
{
    return QString::number(weight * 100.0, 'f', 1) + QLatin1Char('%');
}

QString shakerSplitText(double split)
{
    return QString::number(split * 100.0, 'f', 1) + QStringLiteral(" percent");
}

// Blends the track colour towards white by up to 0.82, or 0.28 when reduced, along a curve that
// starts slowly. At full attack a channel of 0.5 becomes 0.5 + 0.5 · 0.82 = 0.91; at zero the
// colour is unchanged.
QColor shakerCellColor(int output, double attack, bool reduced)
{
    static const QEasingCurve easeIn = [] {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(1.0, 1.0), QPointF(1.0, 1.0));
        return curve;
    }();
    const double f =
        (reduced ? 0.28 : 0.82) * easeIn.valueForProgress(std::clamp(attack, 0.0, 1.0));
    const QColor base = trackColor(output);
    return QColor::fromRgbF(float(base.redF() + (1.0 - base.redF()) * f),
                            float(base.greenF() + (1.0 - base.greenF()) * f),
                            float(base.blueF() + (1.0 - base.blueF()) * f), 1.0f);
}

// Black on luminance L has a contrast of (L + 0.05) / 0.05 and white 1.05 / (L + 0.05). The two
// meet near 0.179, which the threshold rounds.
QColor shakerLabelColor(const QColor& background)
{
    return relativeLuminance(background) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
}

ShakerPageState::ShakerPageState(std::shared_ptr<CvStreamSession> session,
                                 std::shared_ptr<ShakerWeights> weights,
                                 ShakeStrengthSource strengths, std::shared_ptr<Clock> clock,
                                 std::shared_ptr<GuidePreference> tutorial,
                                 VisibilitySource* visibility, std::unique_ptr<ShakerRandom> random,
                                 QObject* parent)
    : AppPageState(parent), _session(std::move(session)), _weights(std::move(weights)),
      _strengths(std::move(strengths)), _clock(std::move(clock)),
      _tutorialSeen(std::move(tutorial)), _visibility(visibility), _random(std::move(random))
{
    // Must precede createPlayer(), which hands the weights on; the methods below dereference
    // _weights without a check.
    if (!_weights) {
        _weights = std::make_shared<ShakerWeights>();
    }
    createPlayer();
}

ShakerPageState::~ShakerPageState()
{
    teardown();
}

void ShakerPageState::createPlayer()
{
    // The callback holds the page weakly, so a hit arriving after the page's destruction is
    // dropped.
    QPointer<ShakerPageState> self(this);
    _player = ShakerPlayer::create(
        _session,
        [self](int mask) {
            if (self) {
                self->onHit(mask);
            }
        },
        _weights, _clock, std::move(_random));
}

// Masks 5, 5, 0, 5 give {5, 1}, {5, 2}, {0, 0}, {5, 1}: a zero mask also restarts the count.
void ShakerPageState::onHit(int mask)
{
    // A counter, so that the same mask twice flashes twice.
    _hits = mask != 0 ? std::pair{mask, _hits.second + 1} : std::pair{0, 0};
    emit hitsChanged();
}

void ShakerPageState::start()
{
    if (_started || _leaving) {
        return;
    }
    _started = true;
    if (_visibility) {
        _visibilityObserver = connect(_visibility.data(), &VisibilitySource::hiddenChanged, this,
                                      &ShakerPageState::onHiddenChanged);
    }
    // The visibility at start stands for the unknown first state.
    if (!_visibility || !_visibility->isHidden()) {
        startShakes();
    }
    runDetached(readTutorial(this, _tutorialSeen),
                QStringLiteral("Reading the Shaker tutorial flag"));
}

QCoro::Task<void> ShakerPageState::readTutorial(QPointer<ShakerPageState> page,
                                                std::shared_ptr<GuidePreference> tutorial)
{
    if (!tutorial) {
        co_return;
    }
    const bool seen = co_await tutorial->readSeen();
    // Leaving during the read keeps the guide from opening. The QPointer is tested first because
    // the page may be gone by then.
    if (!page || page->_leaving || seen) {
        co_return;
    }
    page->openTutorial();
}

void ShakerPageState::leaving()
{
    if (_leaving) {
        return;
    }
    // Set before stopping and never cleared, so neither a visibility change nor setInputs() can
    // start the player again.
    _leaving = true;
    stopShakes();
}

void ShakerPageState::teardown()
{
    QObject::disconnect(_visibilityObserver);
    _leaving = true;
    cancelShakes();
    if (_player) {
        _player->dispose();
    }
}

void ShakerPageState::setInputs(std::shared_ptr<CvStreamSession> session,
                                std::shared_ptr<ShakerWeights> weights)
{
    if (_leaving) {
        return;
    }
    // The weights are swapped first, because createPlayer() below passes on whatever _weights
    // holds. A null argument keeps the present ones.
    if (weights && weights != _weights) {
        _weights = std::move(weights);
        ++_revision;
        emit weightsChanged();
    }
    if (session == _session) {
        _player->setWeights(_weights);
    } else {
        _player->dispose();
        _hits = {0, 0};
        emit hitsChanged();
        _session = std::move(session);
        createPlayer();
    }
    // The listening survives a change of session, since its callbacks look up _player at each
    // event. A new player therefore has to be started here and given the last strength, without
    // waiting for the next event.
    if (!_shakes) {
        _player->stop();
    } else {
        _player->start();
        _player->setStrength(_lastStrength);
    }
}

void ShakerPageState::onHiddenChanged(bool hidden)
{
    if (_leaving) {
        return;
    }
    if (hidden) {
        stopShakes();
    } else {
        startShakes();
    }
}

void ShakerPageState::startShakes()
{
    if (_leaving || _shakes || !_strengths) {
        return;
    }
    _player->start();
    _shakes = _strengths();
    if (!_shakes) {
        return;
    }
    // Marks this listening. cancelShakes() raises the number too, so a late event from an ended
    // listening fails current(): if the first has 1, ending it makes 2 and the next gets 3.
    const uint64_t generation = ++_shakeGeneration;
    QPointer<ShakerPageState> self(this);
    const auto current = [self, generation] {
        return self && self->_shakes && self->_shakeGeneration == generation;
    };
    _subscription = _shakes->listen({
        [self, current](const double& v) {
            if (current()) {
                self->_lastStrength = v;
                self->_player->setStrength(v);
            }
        },
        // A failing or closed source stops the player; the subscription stays.
        [self, current](std::exception_ptr) {
            if (current()) {
                self->_player->stop();
            }
        },
        [self, current] {
            if (current()) {
                self->_player->stop();
            }
        },
    });
}

void ShakerPageState::cancelShakes()
{
    if (!_shakes) {
        return;
    }
    ++_shakeGeneration;
    // Stream events arrive inside the listening's own signal, so it goes a turn later.
    struct Ended {
        InstrumentStream<double>::Subscription subscription;
        std::unique_ptr<InstrumentStream<double>> stream;
    };
    // Moving _shakes out leaves it null, so startShakes() can open a new stream while the old one
    // still waits for release. The context is the application and not the page, because teardown()
    // runs in the destructor and a call queued on the page would be dropped with it. Without an
    // application the pair is freed on return.
    auto ended = std::make_shared<Ended>(Ended{std::move(_subscription), std::move(_shakes)});
    if (auto* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app, [ended]() mutable { ended.reset(); }, Qt::QueuedConnection);
    }
}

void ShakerPageState::stopShakes()
{
    cancelShakes();
    // Otherwise setInputs() could hand the player a strength from before the pause once listening
    // resumes.
    _lastStrength = 0.0;
    _player->stop();
}

QVariantMap ShakerPageState::grid(double width, double height, int) const
{
    const ShakerGridLayout layout = shakerGridLayout(*_weights, QSizeF(width, height));
    QVariantList cells;
    for (const ShakerGridCell& cell : layout.cells) {
        cells.append(rectMap(cell.rect, cell.shown));
    }
    QVariantList dividers;
    // The list is shifted by one against the node numbers: entry 0 describes node 1 and entry 6
    // node 7.
    for (int k = 1; k <= 7; ++k) {
        const ShakerGridDivider& d = layout.dividers[size_t(k)];
        QVariantMap m = rectMap(d.rect, d.shown);
        m.insert(QStringLiteral("sideBySide"), d.sideBySide);
        m.insert(QStringLiteral("extent"), d.extent);
        dividers.append(m);
    }
    return {{QStringLiteral("cells"), cells}, {QStringLiteral("dividers"), dividers}};
}

QString ShakerPageState::percentText(int output, int) const
{
    if (output < 0 || output > 7) {
        return {};
    }
    return shakerPercentText(_weights->weights()[size_t(output)]);
}

QColor ShakerPageState::cellColor(int output, double attack, bool reduced)
{
    return shakerCellColor(output, attack, reduced);
}

QColor ShakerPageState::labelColor(const QColor& background)
{
    return shakerLabelColor(background);
}

QString ShakerPageState::dividerLabel(bool sideBySide)
{
    return sideBySide ? QStringLiteral("Resize left and right blocks")
                      : QStringLiteral("Resize top and bottom blocks");
}

QString ShakerPageState::splitText(int node, int) const
{
    if (!validNode(node)) {
        return {};
    }
    const auto [low, high] = _weights->bounds(node);
    return shakerSplitText(std::clamp(_weights->split(node), low, high));
}

QString ShakerPageState::increasedText(int node) const
{
    if (!validNode(node)) {
        return {};
    }
    const auto [low, high] = _weights->bounds(node);
    return shakerSplitText(std::clamp(_weights->split(node) + shakerKeyStep, low, high));
}

QString ShakerPageState::decreasedText(int node) const
{
    if (!validNode(node)) {
        return {};
    }
    const auto [low, high] = _weights->bounds(node);
    return shakerSplitText(std::clamp(_weights->split(node) - shakerKeyStep, low, high));
}

bool ShakerPageState::canIncrease(int node) const
{
    // validNode() comes first so that an id outside 1 to 7 never reaches the weights.
    return validNode(node) && _weights->split(node) < _weights->bounds(node).second;
}

bool ShakerPageState::canDecrease(int node) const
{
    return validNode(node) && _weights->split(node) > _weights->bounds(node).first;
}

void ShakerPageState::increase(int node)
{
    if (canIncrease(node)) {
        nudge(node, shakerKeyStep);
    }
}

void ShakerPageState::decrease(int node)
{
    if (canDecrease(node)) {
        nudge(node, -shakerKeyStep);
    }
}

void ShakerPageState::drag(int node, double delta, double extent)
{
    // A zero extent would turn the split into NaN.
    if (!(extent > 0) || !std::isfinite(extent) || !std::isfinite(delta)) {
        return;
    }
    // Pixels become a share of the parent's length: 40 pixels over an extent of 400 ask for a
    // change of 0.1.
    nudge(node, delta / extent);
}

// Keys and drags both end here, and the revision and signal follow only when setSplit() returns
// true. The player is not told, as it was given this same shared weights object.
void ShakerPageState::nudge(int node, double delta)
{
    if (validNode(node) && _weights->setSplit(node, _weights->split(node) + delta)) {
        ++_revision;
        emit weightsChanged();
    }
}

void ShakerPageState::openTutorial()
{
    if (_tutorialVisible) {
        return;
    }
    _tutorialVisible = true;
    emit tutorialChanged();
    // Stored on opening, not on closing, so a guide opened by hand counts as seen too, however
    // soon it is closed.
    if (_tutorialSeen) {
        runDetached(_tutorialSeen->markSeen(true),
                    QStringLiteral("Storing the Shaker tutorial flag"));
    }
}

void ShakerPageState::closeTutorial()
{
    if (_tutorialVisible) {
        _tutorialVisible = false;
        emit tutorialChanged();
    }
}

} // namespace vesk
