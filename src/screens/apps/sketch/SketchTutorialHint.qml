import QtQuick
import Vesk

// A Sketch lesson as a tutorial prompt: its texts and action come from the page state.
TutorialPrompt {
    id: root

    required property SketchPageState pageState

    title: pageState.lessonTitle
    message: pageState.lessonText
    hasBack: pageState.lessonHasBack
    hasNext: pageState.nextEnabled
    nextLabel: pageState.actionLabel
    actionDone: pageState.lessonComplete
    onSkip: pageState._finishTutorial()
    onBack: pageState._previousLesson()
    onNext: pageState._nextLesson()
}
