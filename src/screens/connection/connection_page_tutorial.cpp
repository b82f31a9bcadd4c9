// The running control tutorial: the lesson shown with its fades, the prompt's buttons, the
// anchor it spotlights, and the offer once per connection. The lessons and their rules are in
// control_tutorial.cpp.

#include "screens/connection/connection_page_state.h"

#include "platform/async/detached.h"
#include "platform/motion/reduced_motion.h"
#include "platform/services/platform_services.h"

#include <QDebug>
#include <QEasingCurve>
#include <QQuickWindow>
#include <QTimer>

namespace vesk {

namespace {

// Runs the control tutorial as one state, the current lesson in _lesson, which is empty while no
// tutorial is shown. The buttons go through switchLesson, which fades the old lesson out, lets
// goToLesson change the state and the panel around it, then fades the new one in. Coroutines carry
// the waits, so each checks after resuming that the page still exists before touching members. The
// spotlight anchor is recomputed from the lesson, the clock menu, the done flag and the selected
// section. _initTutorial has to run before the tutorial is shown or offered, because it creates
// the seen preference both use.
constexpr int fadeInMs = 270;
constexpr int fadeOutMs = 180;

bool motionReduced()
{
    return ReducedMotion::instance()->reduced();
}

} // namespace

void ConnectionPageState::_initTutorial()
{
    _tutorialSeen =
        GuidePreference::create(QString::fromLatin1(GuidePreference::controlTutorialSeen),
                                PlatformServices::preferenceStore());
    connect(&_tutorialFade, &AnimationValue::valueChanged, this,
            &ConnectionPageState::tutorialOpacityChanged);
    // A fade that stops short of 0 was cut off; its switch ends there.
    connect(_tutorialFade.animation(), &QAbstractAnimation::stateChanged, this,
            [this](QAbstractAnimation::State state) {
                if (state == QAbstractAnimation::Stopped && _fadeOutDone) {
                    // Take the completion out of the member before completing it, so code resumed
                    // by complete() finds the member empty and can store its own.
                    std::optional<SharedCompletion<bool>> done = std::move(_fadeOutDone);
                    _fadeOutDone.reset();
                    done->complete(_tutorialFade.value() <= 0);
                }
            });
    connect(this, &ConnectionPageState::cvLearnGuideChanged, this,
            &ConnectionPageState::tutorialChanged);
    connect(&_clockMenu, &ClockMenuController::openChanged, this,
            &ConnectionPageState::onClockMenuChanged);
}

// The demo and the lesson controls depend on the connection, so a change must be announced;
// repeated calls with the same state emit nothing.
void ConnectionPageState::_tutorialConnectionChanged()
{
    const bool connected = _viewModel && _viewModel->connected();
    if (connected != _tutorialConnected) {
        _tutorialConnected = connected;
        emit tutorialChanged();
    }
}

QString ConnectionPageState::tutorialAnchorName() const
{
    // The vesk:: prefix is needed: inside the class the plain name finds this member, not the free
    // function.
    return _tutorialAnchor ? vesk::tutorialAnchorName(*_tutorialAnchor) : QString();
}

QString ConnectionPageState::tutorialAnchorItem() const
{
    return _tutorialAnchor ? tutorialAnchorItemName(*_tutorialAnchor) : QString();
}

std::optional<ControlLesson> ConnectionPageState::dialogLesson() const
{
    if (_lesson == ControlLesson::intro || _lesson == ControlLesson::overview) {
        return _lesson;
    }
    return std::nullopt;
}

// True only for a lesson that is not a dialog, has an anchor and is not covered by an active CV
// guide.
bool ConnectionPageState::spotlightShown() const
{
    return _lesson && !dialogLesson() && _tutorialAnchor && !activeCvLearnGuide();
}

// Empty without a lesson. The nextLabel key is present even when the prompt sets no label; its
// value is then an invalid QVariant.
QVariantMap ConnectionPageState::lessonPromptMap() const
{
    if (!_lesson) {
        return {};
    }
    const LessonPrompt prompt = lessonPrompt(*_lesson);
    return {
        {QStringLiteral("key"), toString(*_lesson)},
        {QStringLiteral("title"), prompt.title},
        {QStringLiteral("message"), prompt.message},
        {QStringLiteral("anchored"), prompt.anchored},
        {QStringLiteral("hasBack"), prompt.hasBack},
        {QStringLiteral("isLast"), prompt.isLast},
        {QStringLiteral("actionDone"), prompt.actionDone},
        {QStringLiteral("logo"), prompt.logo},
        {QStringLiteral("nextLabel"), prompt.nextLabel ? QVariant(*prompt.nextLabel) : QVariant()},
    };
}

// The curve follows the fade's direction: a fade value of 0.5 gives 0.875 on the way in (OutCubic)
// and 0.125 on the way out (InCubic).
qreal ConnectionPageState::tutorialOpacity() const
{
    const QEasingCurve curve(_tutorialFade.direction() == AnimationValue::Direction::forward
                                 ? QEasingCurve::OutCubic
                                 : QEasingCurve::InCubic);
    return curve.valueForProgress(_tutorialFade.value());
}

// Returns -1 for no demo, which covers no lesson, no connection, an active CV guide, or a lesson
// without one.
int ConnectionPageState::tutorialDemo() const
{
    if (!_lesson || !_viewModel || !_viewModel->connected() || activeCvLearnGuide()) {
        return -1;
    }
    const std::optional<ModelTutorialDemo> demo = controlLessonInfo(*_lesson).demo;
    return demo ? static_cast<int>(*demo) : -1;
}

QVariantList ConnectionPageState::lessonControlList() const
{
    QVariantList controls;
    if (!_viewModel || !_viewModel->connected() || activeCvLearnGuide()) {
        return controls;
    }
    for (PanelControl control : lessonControls(_lesson)) {
        controls.push_back(static_cast<int>(control));
    }
    return controls;
}

// With no lesson up there is nothing to fade out, so the intro is set directly; a running tutorial
// switches back to it instead. Either way it is marked seen on being shown, so skipping it later
// still counts.
void ConnectionPageState::showTutorial()
{
    if (!_lesson) {
        _closeClockMenu();
        goToLesson(ControlLesson::intro);
        _fadeInTutorial();
    } else {
        _startSwitchLesson(ControlLesson::intro);
    }
    runDetached(_tutorialSeen->markSeen(true), QStringLiteral("Marking the tutorial seen"));
}

void ConnectionPageState::tutorialSkip()
{
    _startSwitchLesson(std::nullopt);
}

void ConnectionPageState::tutorialBack()
{
    if (_lesson) {
        if (const std::optional<ControlLesson> previous = previousControlLesson(*_lesson)) {
            _startSwitchLesson(previous);
        }
    }
}

// An empty result from nextControlLesson is passed on as it is, and switching to no lesson ends
// the tutorial.
void ConnectionPageState::tutorialNext()
{
    if (_lesson) {
        _startSwitchLesson(nextControlLesson(*_lesson));
    }
}

void ConnectionPageState::_startSwitchLesson(std::optional<ControlLesson> next)
{
    runDetached(switchLesson(next), QStringLiteral("Switching the tutorial lesson"));
}

void ConnectionPageState::_fadeInTutorial()
{
    if (motionReduced()) {
        _tutorialFade.jumpTo(1);
        return;
    }
    _tutorialFade.setDuration(fadeInMs);
    _tutorialFade.forward();
}

// Yields true only if the fade reached 0 and the page still exists. A later call that cuts this
// fade off makes it yield false, so of two quick switches only the later one goes on.
QCoro::Task<bool> ConnectionPageState::_fadeOutTutorial()
{
    QPointer<ConnectionPageState> self(this);
    // Cuts off a running fade: a switch waiting for it ends there.
    _tutorialFade.stop();
    SharedCompletion<bool> done;
    _fadeOutDone = done;
    _tutorialFade.setDuration(fadeOutMs);
    _tutorialFade.reverse();
    // The member is tested too, because the stateChanged handler may already have completed this
    // fade.
    if (!_tutorialFade.isAnimating() && _fadeOutDone) {
        // Already at 0: nothing to wait for.
        _fadeOutDone.reset();
        done.complete(_tutorialFade.value() <= 0);
    }
    const bool finished = co_await done;
    co_return self&& finished;
}

QCoro::Task<void> ConnectionPageState::switchLesson(std::optional<ControlLesson> next)
{
    QPointer<ConnectionPageState> self(this);
    if (next != _lesson) {
        if (!motionReduced()) {
            const bool faded = co_await _fadeOutTutorial();
            // Test self first: the page may have been destroyed during the fade.
            if (!self || !faded) {
                co_return;
            }
        }
        // The connection can drop during the fade; the switch then stops with _lesson unchanged.
        if (!_viewModel || !_viewModel->connected()) {
            co_return;
        }
        goToLesson(next);
        if (next) {
            _fadeInTutorial();
        }
    } else if (next && _tutorialFade.isAnimating() &&
               _tutorialFade.direction() == AnimationValue::Direction::reverse) {
        // The lesson asked for is the one now fading out, so bring it back rather than switch.
        _fadeInTutorial();
    }
}

// Sets _lesson before touching the clock menu, because onClockMenuChanged reads it. The anchor
// comes last, since it depends on the menu and section chosen here.
void ConnectionPageState::goToLesson(std::optional<ControlLesson> next)
{
    if (!next) {
        // Needed when reduced motion skipped the fade-out; the next tutorial then also starts from
        // 0.
        _tutorialFade.jumpTo(0);
    }
    const std::optional<ControlLesson> previous = _lesson;
    _lesson = next;
    _lessonDone = false;
    // The sync lessons show the menu tall enough for their card beside it.
    setClockMenuTall(next == ControlLesson::sync || next == ControlLesson::syncSource);
    emit tutorialChanged();
    emit updatePromptChanged();
    if (next == ControlLesson::syncSource) {
        if (!_clockMenuOpen()) {
            _openClockMenu();
        }
    } else if (previous == ControlLesson::sync || previous == ControlLesson::syncSource) {
        // Also runs when going back from syncSource to sync, so that lesson starts with the menu
        // closed and its action not yet done.
        _closeClockMenu();
    }
    if (next == ControlLesson::cvOverview) {
        showSettingsSection(SettingsSection::cv);
    } else if (next == ControlLesson::cvManual) {
        showSettingsSection(SettingsSection::cv, std::nullopt, 0);
    } else if (next == ControlLesson::apps) {
        showSettingsSection(SettingsSection::apps);
    }
    updateTutorialAnchor();
}

// Ignored unless the lesson is the current one. The anchor depends on the flag, so callers follow
// this with updateTutorialAnchor.
void ConnectionPageState::markLessonDone(ControlLesson lesson)
{
    if (_lesson == lesson && !_lessonDone) {
        _lessonDone = true;
        emit tutorialChanged();
    }
}

void ConnectionPageState::updateTutorialAnchor()
{
    const std::optional<TutorialAnchor> chosen =
        chooseTutorialAnchor(_lesson, _clockMenuOpen(), _lessonDone, _selectedSection);
    if (chosen != _tutorialAnchor) {
        _tutorialAnchor = chosen;
        emit tutorialChanged();
    }
}

void ConnectionPageState::onClockMenuChanged()
{
    if (_lesson != ControlLesson::sync && _lesson != ControlLesson::syncSource) {
        return;
    }
    QPointer<ConnectionPageState> self(this);
    _afterFrame([self] {
        // The lesson may have changed, or the page gone, while waiting for the frame.
        if (!self ||
            (self->_lesson != ControlLesson::sync && self->_lesson != ControlLesson::syncSource)) {
            return;
        }
        if (self->_clockMenuOpen()) {
            // Has no effect during syncSource, since markLessonDone compares against the current
            // lesson.
            self->markLessonDone(ControlLesson::sync);
        }
        self->updateTutorialAnchor();
    });
}

void ConnectionPageState::_afterFrame(std::function<void()> step)
{
    QQuickWindow* window = _settingsScroll ? _settingsScroll->window() : nullptr;
    // An unexposed window may never swap a frame, so the step runs from the event loop instead.
    if (!window || !window->isExposed()) {
        QTimer::singleShot(0, this, std::move(step));
        return;
    }
    // frameSwapped can be emitted on the render thread; the queued connection brings the step back
    // to this object's thread, and single-shot keeps it from running on each later frame.
    connect(window, &QQuickWindow::frameSwapped, this, std::move(step),
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    // An idle window draws nothing by itself, so ask for the frame being waited on.
    window->update();
}

void ConnectionPageState::offerTutorial()
{
    runDetached(offerTutorialTask(), QStringLiteral("Offering the tutorial"));
}

QCoro::Task<void> ConnectionPageState::offerTutorialTask()
{
    QPointer<ConnectionPageState> self(this);
    QPointer<ConnectionViewModel> viewModel = _viewModel;
    if (!viewModel || !viewModel->connected() || viewModel->hasUpdatePrompt()) {
        co_return;
    }
    const int64_t generation = viewModel->connectionGeneration();
    if (_tutorialOfferedFor == generation) {
        co_return;
    }
    try {
        co_await viewModel->awaitUpdateChecks();
    } catch (...) {
        // The offer is nobody's to fail: it simply does not happen.
        qWarning().noquote() << "Tutorial offer stopped:" << errorText(std::current_exception());
        co_return;
    }
    const auto sameConnection = [&] {
        return self && viewModel && self->_viewModel == viewModel &&
               viewModel->connectionGeneration() == generation && !viewModel->hasUpdatePrompt();
    };
    // sameConnection comes first because it proves the page is alive before a member is read. The
    // second test stops a parallel call that waited on the same update checks.
    if (!sameConnection() || _tutorialOfferedFor == generation) {
        co_return;
    }
    // Recorded before the next wait, so another call for this connection stops early even while
    // the preference is being read.
    _tutorialOfferedFor = generation;
    // The local copy keeps the preference alive through the read if the page is destroyed.
    const std::shared_ptr<GuidePreference> preference = _tutorialSeen;
    const bool seen = co_await preference->readSeen();
    // Everything is checked again, since a lesson, a CV guide or an update prompt may have
    // appeared during the read.
    if (seen || !sameConnection() || !viewModel->connected() || _lesson || activeCvLearnGuide()) {
        co_return;
    }
    showTutorial();
}

bool ConnectionPageState::_clockMenuOpen() const
{
    return _clockMenu.isOpen();
}

void ConnectionPageState::_openClockMenu()
{
    _clockMenu.openMenu();
}

void ConnectionPageState::_closeClockMenu()
{
    _clockMenu.closeMenu();
}

} // namespace vesk
