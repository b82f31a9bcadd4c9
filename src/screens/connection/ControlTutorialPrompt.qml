import QtQuick
import Vesk

// The running lesson's prompt, bound to the page state; its buttons drive the tutorial.
TutorialPrompt {
    id: prompt

    required property ConnectionPageState pageState
    readonly property var lesson: pageState.lessonPrompt

    title: lesson.title ?? ""
    message: lesson.message ?? ""
    anchored: lesson.anchored === true
    hasBack: lesson.hasBack === true
    hasNext: true
    actionDone: lesson.actionDone === true
    isLast: lesson.isLast === true
    nextLabel: lesson.nextLabel
    highlight: highlighter
    messageStyle: ControlTutorialText.messageStyle
    titleTrailing: lesson.logo === true ? logo : null

    onSkip: pageState.tutorialSkip()
    onBack: pageState.tutorialBack()
    onNext: pageState.tutorialNext()

    TextHighlighter {
        id: highlighter
        textFormat: ControlTutorialText.textFormat
        function styled(text: string): string {
            return ControlTutorialText.styled(text);
        }
    }

    Component {
        id: logo
        ControlTutorialLogo {}
    }
}
