import QtQuick
import Vesk

// The guide's first lesson over the whole page, shown and hidden through the panel transition.
PanelTransition {
    id: root

    required property LifePageState pageState

    signal closed()

    child: pageState.introShown ? introComponent : null

    Component {
        id: introComponent

        // A plain holder: the prompt's own size would feed back into the transition's.
        Item {
            Component.onDestruction: root.closed()

            TutorialPrompt {
                objectName: "life-intro"
                anchors.fill: parent
                anchored: false
                title: root.pageState.lessonTitle
                message: root.pageState.lessonText
                hasNext: true
                nextLabel: "Start"
                onSkip: root.pageState.closeGuide()
                onNext: root.pageState.nextLesson()
            }
        }
    }
}
