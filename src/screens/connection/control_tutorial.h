#pragma once
// The control tutorial's lessons and their rules: the lesson table, which view each lesson
// spotlights, the controls it asks the 3D module view to mark, the prompt it shows, and the
// keyword highlighting of its texts. The running tutorial lives in ConnectionPageState.

#include "screens/connection/management_panel_model.h"
#include "screens/connection/panel_control.h"
#include "ui/model_tutorial_demo.h"
#include "ui/text_style.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace vesk {

enum class ControlLesson {
    intro,
    overview,
    discovery,
    usbControl,
    bleControl,
    usbHost,
    usbDevice,
    aboutUsb,
    funcStart,
    funcStop,
    panel,
    sync,
    syncSource,
    cvOverview,
    cvManual,
    presets,
    save,
    apps,
};
inline constexpr int controlLessonCount = 18;

struct ControlLessonInfo {
    const char* name;
    const char16_t* title;
    const char16_t* text;
    std::optional<ModelTutorialDemo> demo;
};
const ControlLessonInfo& controlLessonInfo(ControlLesson lesson);

// "ControlLesson.intro".
QString toString(ControlLesson lesson);
QString controlLessonTitle(ControlLesson lesson);
QString controlLessonText(ControlLesson lesson);
std::optional<ControlLesson> controlLessonAt(int index);
std::optional<ControlLesson> nextControlLesson(ControlLesson lesson);
std::optional<ControlLesson> previousControlLesson(ControlLesson lesson);
// The lessons acted out on the model (discovery ... funcStop).
inline bool hasDemo(ControlLesson lesson)
{
    return controlLessonInfo(lesson).demo.has_value();
}

// The views a lesson can spotlight.
enum class TutorialAnchor { panel, syncButton, syncMenu, presetsButton, settings, save };
inline constexpr std::array<TutorialAnchor, 6> tutorialAnchors{
    TutorialAnchor::panel,         TutorialAnchor::syncButton, TutorialAnchor::syncMenu,
    TutorialAnchor::presetsButton, TutorialAnchor::settings,   TutorialAnchor::save};
// "presetsButton".
QString tutorialAnchorName(TutorialAnchor anchor);
// The objectName of the page item the anchor spotlights ("settings-presets").
QString tutorialAnchorItemName(TutorialAnchor anchor);

// The anchor the running lesson needs, from the clock menu's state, whether the lesson's action
// is done, and the shown settings section.
std::optional<TutorialAnchor> chooseTutorialAnchor(std::optional<ControlLesson> lesson,
                                                   bool clockMenuOpen, bool lessonDone,
                                                   SettingsSection section);

// The controls the 3D module view marks during a lesson (none, one or two).
std::vector<PanelControl> lessonControls(std::optional<ControlLesson> lesson);

// The texts split into keyword matches and the stretches between them, in order.
struct TutorialTextSpan {
    QString text;
    bool keyword = false;
    bool operator==(const TutorialTextSpan&) const = default;
};
std::vector<TutorialTextSpan> controlTutorialText(const QString& text);
// The same as rich text: every span escaped, line breaks kept, keywords in Jost 500 italic.
QString controlTutorialRichText(const QString& text);

// What the prompt of a lesson shows.
struct LessonPrompt {
    QString title;
    QString message;
    bool anchored = false;
    bool hasBack = false;
    bool isLast = false;
    bool actionDone = false;
    // The word mark after the title.
    bool logo = false;
    std::optional<QString> nextLabel;
    bool operator==(const LessonPrompt&) const = default;
};
LessonPrompt lessonPrompt(ControlLesson lesson, bool lessonDone);

// The tutorial's text styling for QML: the highlighter and the message style.
class ControlTutorialText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The format the highlighted texts are in (rich text: styled text has no font weights).
    Q_PROPERTY(int textFormat READ textFormat CONSTANT)
    Q_PROPERTY(vesk::TextStyle messageStyle READ messageStyle CONSTANT)

public:
    static ControlTutorialText* create(QQmlEngine*, QJSEngine*);

    static int textFormat();
    // The theme's body style at weight 300.
    static TextStyle messageStyle();
    Q_INVOKABLE static QString styled(const QString& text) { return controlTutorialRichText(text); }

private:
    ControlTutorialText() = default;
};

} // namespace vesk
