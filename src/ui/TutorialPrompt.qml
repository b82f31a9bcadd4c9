import QtQuick
import QtQuick.Controls
import Vesk

// One tutorial step: "Skip", "Back" when there is a way back, and the main action whose label
// follows the step's flags.
GuidePrompt {
    id: root

    property string message: ""
    property var skipAction: null
    property var backAction: null
    property var nextAction: null
    property bool anchored: false
    property bool actionDone: false
    property bool isLast: false
    // A fixed main label, overriding the rules; undefined when not given.
    property var nextLabel: undefined
    // Function from text to styled text; null when nothing is highlighted.
    property var highlight: null
    property var messageStyle: Theme.bodyMedium

    readonly property string mainLabel: GuidePrompts.mainLabel(anchored, actionDone, isLast,
                                                               nextLabel)
    readonly property bool hasBack: backAction !== null && backAction !== undefined

    titleSpan: highlight ? highlight(title) : undefined
    compact: anchored
    dismissAction: skipAction
    actions: hasBack ? [skipButton, backButton, mainButton] : [skipButton, mainButton]

    content: Component {
        ThemeText {
            objectName: "tutorialPromptMessage"
            text: root.highlight ? root.highlight(root.message) : root.message
            textFormat: root.highlight ? Text.StyledText : Text.PlainText
            wrapMode: Text.Wrap
            textStyle: root.messageStyle
        }
    }

    Button {
        id: skipButton
        objectName: "tutorialSkip"
        visible: parent !== root
        text: "Skip"
        flat: true
        font: Theme.labelLarge.font
        onClicked: root.skipAction()
    }

    Button {
        id: backButton
        objectName: "tutorialBack"
        visible: parent !== root && root.hasBack
        text: "Back"
        flat: true
        font: Theme.labelLarge.font
        onClicked: root.backAction()
    }

    TutorialActionButton {
        id: mainButton
        objectName: "tutorialNext"
        visible: parent !== root
        label: root.mainLabel
        pressAction: root.nextAction
    }
}
