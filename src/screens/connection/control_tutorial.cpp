/*
 * Keeps the tutorial's lesson table and derives from it what the screen shows. A lesson's enum
 * value is its row number, so reading a lesson is an array lookup and stepping back or forward is
 * adding or taking one, checked in controlLessonAt. From the current lesson come the prompt, the
 * view to spotlight and the panel controls to mark. Lesson texts reach QML through a singleton,
 * which splits them at keywords and returns them as rich text. Nothing here remembers which lesson
 * is running; callers pass it in.
 */
#include "screens/connection/control_tutorial.h"

#include "ui/theme.h"

#include <QFontDatabase>
#include <QJSEngine>
#include <QRegularExpression>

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

// Indexed by TutorialAnchor, so the order must follow that enum. The same holds for
// anchorItemNames below: a new anchor needs an entry in both arrays and in tutorialAnchors.
constexpr std::array<const char*, 6> anchorNames{"panel",         "syncButton", "syncMenu",
                                                 "presetsButton", "settings",   "save"};
constexpr std::array<const char*, 6> anchorItemNames{
    "modelStage", "clock-menu", "syncMenu", "settings-presets", "page-scroll", "save-as-preset"};

const QRegularExpression& tutorialKeywords()
{
    // Compiled once, on first use. The word boundaries keep longer words plain: "controller" does
    // not match Control, and "devices" does not match Device. Case is ignored, so the "sync" in
    // "Internal sync" is marked too.
    static const QRegularExpression pattern(
        QStringLiteral("\\b(?:Ableton Link|BLE MIDI|TRS MIDI|Bluetooth|MIDI|CV|Control|HID|USB|"
                       "Host|Device|Vesk|Func|Sync|Presets|Apps)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

QString escaped(const QString& text)
{
    // Escaping has to come before the line breaks are replaced; the other way round the inserted
    // break tags would be escaped and show up as text.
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
    // The lookup has no range check. Rows must stand in enum order, and an index from outside has
    // to pass through controlLessonAt first.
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
    // The one bounds check that stepping relies on. With 18 lessons, index 17 gives apps, while 18
    // and -1 give none.
    if (index < 0 || index >= controlLessonCount) {
        return std::nullopt;
    }
    return static_cast<ControlLesson>(index);
}

std::optional<ControlLesson> nextControlLesson(ControlLesson lesson)
{
    // After apps this asks for index 18 and gets none, which lessonPrompt reads as the last
    // lesson.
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
    // Lessons with a demo are settled here, aboutUsb among them, so the switch below only decides
    // for lessons without one. Giving a lesson a demo in the table therefore overrides its case in
    // the switch.
    if (hasDemo(*lesson)) {
        return TutorialAnchor::panel;
    }
    switch (*lesson) {
    case ControlLesson::panel:
        return TutorialAnchor::panel;
    // The two sync lessons differ only while the clock menu is closed: sync then points at the
    // panel, syncSource at the button.
    case ControlLesson::sync:
        return clockMenuOpen ? TutorialAnchor::syncMenu : TutorialAnchor::panel;
    case ControlLesson::syncSource:
        return clockMenuOpen ? TutorialAnchor::syncMenu : TutorialAnchor::syncButton;
    case ControlLesson::presets:
        // Moves on to the settings list only when the action is done and the Presets section is
        // showing. If the user switches to another section afterwards, the spotlight returns to
        // the presets button.
        return lessonDone && section == SettingsSection::presets ? TutorialAnchor::settings
                                                                 : TutorialAnchor::presetsButton;
    case ControlLesson::cvOverview:
    case ControlLesson::cvManual:
    case ControlLesson::apps:
        return TutorialAnchor::settings;
    case ControlLesson::save:
        return TutorialAnchor::save;
    // Reached by intro and overview, the same two lessons that lessonPrompt leaves unanchored;
    // keep both places in step.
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

// Joining the spans in order gives back the input exactly. "USB Host drives" becomes "USB"
// (keyword), " " (plain), "Host" (keyword) and " drives" (plain).
std::vector<TutorialTextSpan> controlTutorialText(const QString& text)
{
    std::vector<TutorialTextSpan> spans;
    qsizetype at = 0;
    QRegularExpressionMatchIterator matches = tutorialKeywords().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // Skips the empty stretch before a keyword that opens the text.
        if (match.capturedStart() > at) {
            spans.push_back({text.mid(at, match.capturedStart() - at), false});
        }
        spans.push_back({match.captured(), true});
        at = match.capturedEnd();
    }
    // Adds the rest after the last keyword. An empty text still yields one empty plain span, so
    // callers get at least one element, while a text ending in a keyword gets no empty tail.
    if (at < text.size() || spans.empty()) {
        spans.push_back({text.mid(at), false});
    }
    return spans;
}

QString controlTutorialRichText(const QString& text)
{
    // The family sits in single quotes because the whole style goes into a double-quoted attribute
    // below.
    const QString keywordStyle =
        QStringLiteral("font-family:'%1'; font-weight:500; font-style:italic;")
            .arg(faceOr(QStringLiteral("%1 Medium").arg(QLatin1String(Theme::brandFamily))));
    QString rich;
    for (const TutorialTextSpan& span : controlTutorialText(text)) {
        if (span.keyword) {
            // Both values go into one arg call, which fills the places in a single pass. With
            // chained calls, a "%1" or "%2" inside an inserted value could be taken for a place to
            // fill.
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
    // False for intro alone, as isLast is true for apps alone; both follow from the table's ends,
    // so reordering lessons needs no change here.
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
    // Created on the first call and shared by later ones. The constructor is private, so QML has
    // to obtain the object here, and C++ ownership stops the engine from deleting an object that
    // the static pointer still refers to.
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
    // Read before the font is replaced, since the new QFont starts with a default size. This
    // counts on the theme sizing its body font in pixels: pixelSize() is -1 for a font sized in
    // points.
    const int size = style.font.pixelSize();
    style.font = QFont(faceOr(QStringLiteral("%1 Light").arg(QLatin1String(Theme::brandFamily))));
    style.font.setPixelSize(size);
    // Matters most when faceOr falls back to the theme's family, whose name does not carry the
    // light weight.
    style.font.setWeight(QFont::Light);
    style.font.setCapitalization(QFont::MixedCase);
    return style;
}

} // namespace vesk
