#include "screens/connection/control_tutorial.h"

#include "platform/async/detached.h"
#include "platform/motion/reduced_motion.h"
#include "platform/services/platform_services.h"
#include "screens/connection/connection_page_state.h"
#include "ui/theme.h"

#include <QEasingCurve>
#include <QFontDatabase>
#include <QJSEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTimer>

namespace vesk {

namespace {

using Demo = ModelTutorialDemo;

// Titles and texts as the lessons show them, trailing spaces and line breaks included.
constexpr std::array<ControlLessonInfo, controlLessonCount> lessons{{
    {"intro", u"Get to know your", u"Explore the Control and see where to save a setup.",
     std::nullopt},
    {"overview", u"What is it?",
     u"Vesk is a compact, powerful routing station for MIDI, Ableton Link, Gamepad and CV.\n",
     std::nullopt},
    {"discovery", u"How to connect?",
     u"A light that cycles through colors means the module is waiting for Control to discover "
     u"it.",
     Demo::discovery},
    {"usbControl", u"Control over USB",
     u"Orange means Control is connected to the module over USB.", Demo::usbControl},
    {"bleControl", u"Control over Bluetooth",
     u"Blue means Control is connected to the module over Bluetooth.", Demo::bleControl},
    {"usbHost", u"USB Host",
     u"Yellow pulse means Vesk is acting as a USB Host, powering an external device.",
     Demo::usbHost},
    {"usbDevice", u"USB Device", u"Cyan pulse means Vesk is driven as a USB Device.",
     Demo::usbDevice},
    {"aboutUsb", u"About USB",
     u"Vesk\u2019s USB port supports two roles.\nUSB Host drives external devices like a "
     u"Launchpad or keyboard.\nUSB Device connects Vesk to a phone or tablet.",
     Demo::usbPort},
    {"funcStart", u"About Func Button",
     u"Hold Func for 2 seconds, then release to start BLE MIDI discovery.\nWith Internal sync "
     u"selected, a short press starts or stops the clock.",
     Demo::funcStart},
    {"funcStop", u"Stop BLE MIDI discovery",
     u"Hold Func for 2 seconds again, then release to exit discovery.", Demo::funcStop},
    {"panel", u"About MIDI I/O",
     u"MIDI IN is capable with both TRS A/B Types.\nMIDI OUT is TRS Type A only.", std::nullopt},
    {"sync", u"About Sync",
     u"Sync In is for analog clock input.\nSync Out is for sending clock to external devices.\n",
     std::nullopt},
    {"syncSource", u"One Sync at a time", u"Pick one source for Clock and Start/Stop. \n",
     std::nullopt},
    {"cvOverview", u"About CV",
     u"Assign one event to each CV output. \nLearn makes it easy to assign an event from your "
     u"controller.",
     std::nullopt},
    {"cvManual", u"About CV",
     u"You can also assign CV events manually.\nOpen an output and pick the event you want.",
     std::nullopt},
    {"presets", u"Find your presets", u"Open Presets to browse factory and saved setups.",
     std::nullopt},
    {"save", u"Keep your setup", u"MIDI, CV, and Sync settings are saved in the Presets.\n",
     std::nullopt},
    {"apps", u"About Apps",
     u"Tired of assigning CV outputs one by one? \nUse Apps to drive the CV outputs directly.",
     std::nullopt},
}};

constexpr std::array<const char*, 6> anchorNames{"panel",         "syncButton", "syncMenu",
                                                 "presetsButton", "settings",   "save"};
constexpr std::array<const char*, 6> anchorItemNames{
    "modelStage", "clock-menu", "syncMenu", "settings-presets", "page-scroll", "save-as-preset"};

const QRegularExpression& tutorialKeywords()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\b(?:Ableton Link|BLE MIDI|TRS MIDI|Bluetooth|MIDI|CV|Control|HID|USB|"
                       "Host|Device|Vesk|Func|Sync|Presets|Apps)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

QString escaped(const QString& text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

// The packed faces name their weight in the family ("Jost Medium"); without the font packed
// the theme's family stands in.
QString faceOr(const QString& face)
{
    return QFontDatabase::hasFamily(face) ? face : Theme::instance()->fontFamily();
}

} // namespace

const ControlLessonInfo& controlLessonInfo(ControlLesson lesson)
{
    return lessons[static_cast<size_t>(lesson)];
}

QString toString(ControlLesson lesson)
{
    return QStringLiteral("ControlLesson.") + QLatin1String(controlLessonInfo(lesson).name);
}

QString controlLessonTitle(ControlLesson lesson)
{
    return QString::fromUtf16(controlLessonInfo(lesson).title);
}

QString controlLessonText(ControlLesson lesson)
{
    return QString::fromUtf16(controlLessonInfo(lesson).text);
}

std::optional<ControlLesson> controlLessonAt(int index)
{
    if (index < 0 || index >= controlLessonCount) {
        return std::nullopt;
    }
    return static_cast<ControlLesson>(index);
}

std::optional<ControlLesson> nextControlLesson(ControlLesson lesson)
{
    return controlLessonAt(static_cast<int>(lesson) + 1);
}

std::optional<ControlLesson> previousControlLesson(ControlLesson lesson)
{
    return controlLessonAt(static_cast<int>(lesson) - 1);
}

QString tutorialAnchorName(TutorialAnchor anchor)
{
    return QString::fromLatin1(anchorNames[static_cast<size_t>(anchor)]);
}

QString tutorialAnchorItemName(TutorialAnchor anchor)
{
    return QString::fromLatin1(anchorItemNames[static_cast<size_t>(anchor)]);
}

std::optional<TutorialAnchor> chooseTutorialAnchor(std::optional<ControlLesson> lesson,
                                                   bool clockMenuOpen, bool lessonDone,
                                                   SettingsSection section)
{
    if (!lesson) {
        return std::nullopt;
    }
    if (hasDemo(*lesson)) {
        return TutorialAnchor::panel;
    }
    switch (*lesson) {
    case ControlLesson::panel:
        return TutorialAnchor::panel;
    case ControlLesson::sync:
        return clockMenuOpen ? TutorialAnchor::syncMenu : TutorialAnchor::panel;
    case ControlLesson::syncSource:
        return clockMenuOpen ? TutorialAnchor::syncMenu : TutorialAnchor::syncButton;
    case ControlLesson::presets:
        return lessonDone && section == SettingsSection::presets ? TutorialAnchor::settings
                                                                 : TutorialAnchor::presetsButton;
    case ControlLesson::cvOverview:
    case ControlLesson::cvManual:
    case ControlLesson::apps:
        return TutorialAnchor::settings;
    case ControlLesson::save:
        return TutorialAnchor::save;
    default:
        return std::nullopt;
    }
}

std::vector<PanelControl> lessonControls(std::optional<ControlLesson> lesson)
{
    if (!lesson) {
        return {};
    }
    switch (*lesson) {
    case ControlLesson::panel:
        return {PanelControl::midiIn, PanelControl::midiOut};
    case ControlLesson::cvOverview:
        return {PanelControl::port1, PanelControl::port2};
    case ControlLesson::cvManual:
        return {PanelControl::port1};
    case ControlLesson::sync:
        return {PanelControl::syncIn, PanelControl::syncOut};
    default:
        return {};
    }
}

std::vector<TutorialTextSpan> controlTutorialText(const QString& text)
{
    std::vector<TutorialTextSpan> spans;
    qsizetype at = 0;
    QRegularExpressionMatchIterator matches = tutorialKeywords().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.capturedStart() > at) {
            spans.push_back({text.mid(at, match.capturedStart() - at), false});
        }
        spans.push_back({match.captured(), true});
        at = match.capturedEnd();
    }
    if (at < text.size() || spans.empty()) {
        spans.push_back({text.mid(at), false});
    }
    return spans;
}

QString controlTutorialRichText(const QString& text)
{
    const QString keywordStyle =
        QStringLiteral("font-family:'%1'; font-weight:500; font-style:italic;")
            .arg(faceOr(QStringLiteral("%1 Medium").arg(QLatin1String(Theme::brandFamily))));
    QString rich;
    for (const TutorialTextSpan& span : controlTutorialText(text)) {
        if (span.keyword) {
            rich += QStringLiteral("<span style=\"%1\">%2</span>")
                        .arg(keywordStyle, escaped(span.text));
        } else {
            rich += escaped(span.text);
        }
    }
    return rich;
}

LessonPrompt lessonPrompt(ControlLesson lesson, bool lessonDone)
{
    LessonPrompt prompt;
    prompt.title = controlLessonTitle(lesson);
    prompt.message = controlLessonText(lesson);
    prompt.anchored = lesson != ControlLesson::intro && lesson != ControlLesson::overview;
    prompt.hasBack = previousControlLesson(lesson).has_value();
    prompt.isLast = !nextControlLesson(lesson).has_value();
    prompt.actionDone = lessonDone;
    prompt.logo = lesson == ControlLesson::intro;
    if (lesson == ControlLesson::overview) {
        prompt.nextLabel = QStringLiteral("Next");
    }
    return prompt;
}

ControlTutorialText* ControlTutorialText::create(QQmlEngine*, QJSEngine*)
{
    static ControlTutorialText* const text = new ControlTutorialText();
    QJSEngine::setObjectOwnership(text, QJSEngine::CppOwnership);
    return text;
}

int ControlTutorialText::textFormat()
{
    return Qt::RichText;
}

TextStyle ControlTutorialText::messageStyle()
{
    TextStyle style = Theme::instance()->bodyMedium();
    const int size = style.font.pixelSize();
    style.font = QFont(faceOr(QStringLiteral("%1 Light").arg(QLatin1String(Theme::brandFamily))));
    style.font.setPixelSize(size);
    style.font.setWeight(QFont::Light);
    style.font.setCapitalization(QFont::MixedCase);
    return style;
}

// --- The running tutorial, part of the connection page's state ---

namespace {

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

bool ConnectionPageState::spotlightShown() const
{
    return _lesson && !dialogLesson() && _tutorialAnchor && !activeCvLearnGuide();
}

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

qreal ConnectionPageState::tutorialOpacity() const
{
    const QEasingCurve curve(_tutorialFade.direction() == AnimationValue::Direction::forward
                                 ? QEasingCurve::OutCubic
                                 : QEasingCurve::InCubic);
    return curve.valueForProgress(_tutorialFade.value());
}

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

QCoro::Task<bool> ConnectionPageState::_fadeOutTutorial()
{
    QPointer<ConnectionPageState> self(this);
    // Cuts off a running fade: a switch waiting for it ends there.
    _tutorialFade.stop();
    SharedCompletion<bool> done;
    _fadeOutDone = done;
    _tutorialFade.setDuration(fadeOutMs);
    _tutorialFade.reverse();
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
            if (!self || !faded) {
                co_return;
            }
        }
        if (!_viewModel || !_viewModel->connected()) {
            co_return;
        }
        goToLesson(next);
        if (next) {
            _fadeInTutorial();
        }
    } else if (next && _tutorialFade.isAnimating() &&
               _tutorialFade.direction() == AnimationValue::Direction::reverse) {
        _fadeInTutorial();
    }
}

void ConnectionPageState::goToLesson(std::optional<ControlLesson> next)
{
    if (!next) {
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
        if (!self ||
            (self->_lesson != ControlLesson::sync && self->_lesson != ControlLesson::syncSource)) {
            return;
        }
        if (self->_clockMenuOpen()) {
            self->markLessonDone(ControlLesson::sync);
        }
        self->updateTutorialAnchor();
    });
}

void ConnectionPageState::_afterFrame(std::function<void()> step)
{
    QQuickWindow* window = _settingsScroll ? _settingsScroll->window() : nullptr;
    if (!window || !window->isExposed()) {
        QTimer::singleShot(0, this, std::move(step));
        return;
    }
    connect(window, &QQuickWindow::frameSwapped, this, std::move(step),
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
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
    if (!sameConnection() || _tutorialOfferedFor == generation) {
        co_return;
    }
    _tutorialOfferedFor = generation;
    const std::shared_ptr<GuidePreference> preference = _tutorialSeen;
    const bool seen = co_await preference->readSeen();
    if (seen || !sameConnection() || !viewModel->connected() || _lesson || activeCvLearnGuide()) {
        co_return;
    }
    showTutorial();
}

void ConnectionPageState::inspectControl(int index)
{
    const std::optional<PanelControl> control = panelControlAt(index);
    emit controlInspected(control);
    CvLearnGuide* guide = activeCvLearnGuide();
    if (guide && guide->phase() != CvLearnPhase::pick) {
        return;
    }
    if (_lesson && hasDemo(*_lesson) && !guide) {
        if (control == PanelControl::func &&
            (_lesson == ControlLesson::funcStart || _lesson == ControlLesson::funcStop)) {
            _startSwitchLesson(nextControlLesson(*_lesson));
        }
        return;
    }
    if (control == PanelControl::midiIn || control == PanelControl::midiOut) {
        markLessonDone(ControlLesson::panel);
    }
    if (control && *control >= PanelControl::port1 && *control <= PanelControl::port8) {
        showSettingsSection(SettingsSection::cv, std::nullopt,
                            static_cast<int>(*control) - static_cast<int>(PanelControl::port1));
        return;
    }
    if (guide) {
        return;
    }
    if (!control) {
        if (_pendingAnchor) {
            _pendingAnchor.reset();
            emit sectionChanged();
        }
        return;
    }
    switch (*control) {
    case PanelControl::syncIn:
    case PanelControl::syncOut:
        if (_viewModel && _viewModel->connected()) {
            _openClockMenu();
        }
        break;
    case PanelControl::usb:
        showSettingsSection(SettingsSection::device, SettingsAnchor::usbRole);
        break;
    case PanelControl::func:
        showSettingsSection(SettingsSection::device, SettingsAnchor::deviceInfo);
        break;
    case PanelControl::wifi: {
        // An absent configuration counts as schema 0.
        int64_t schema = 0;
        if (_viewModel && _viewModel->snapshot()) {
            schema = _viewModel->snapshot()->config.schemaVersion;
        }
        showSettingsSection(SettingsSection::device,
                            schema >= 7 ? SettingsAnchor::wifi : SettingsAnchor::deviceInfo);
        break;
    }
    case PanelControl::midiIn:
        showSettingsSection(SettingsSection::midi, SettingsAnchor::midiInputs);
        break;
    case PanelControl::midiOut:
        showSettingsSection(SettingsSection::midi, SettingsAnchor::midiOutputs);
        break;
    default:
        break;
    }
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
