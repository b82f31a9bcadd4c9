import QtQuick
import QtQuick.Controls
import Vesk

// One tutorial step: "Skip", "Back" when there is a way back, and the main action whose label
// follows the step's flags. Skip and Escape emit `skip`.
GuidePrompt {
    id: root

    property string message: ""
    // Whether there is a way back: shows "Back", which emits `back`.
    property bool hasBack: false
    // Whether the main action can be taken now: enables the main button, which emits `next`.
    property bool hasNext: false
    property bool anchored: false
    property bool actionDone: false
    property bool isLast: false
    // A fixed main label, overriding the rules; undefined when not given.
    property var nextLabel: undefined
    // Styles the title and the message; null when nothing is highlighted.
    property TextHighlighter highlight: null
    property var messageStyle: Theme.bodyMedium

    readonly property string mainLabel: GuidePrompts.mainLabel(anchored, actionDone, isLast,
                                                               nextLabel)

    signal skip()
    signal back()
    signal next()

    titleSpan: highlight ? highlight.styled(title) : undefined
    titleSpanFormat: highlight ? highlight.textFormat : Text.StyledText
    compact: anchored
    dismissible: true
    onDismiss: skip()
    actions: hasBack ? [skipButton, backButton, mainButton] : [skipButton, mainButton]

    content: Component {
        ThemeText {
            objectName: "tutorialPromptMessage"
            wrapMode: Text.Wrap
        }
    }

    // Plain text unless highlighted, so a message cannot bring in markup of its own.
    Binding {
        target: root.contentItem
        property: "textFormat"
        value: root.highlight ? root.highlight.textFormat : Text.PlainText
        when: root.contentItem !== null
    }
    Binding {
        target: root.contentItem
        property: "text"
        value: root.highlight ? root.highlight.styled(root.message) : root.message
        when: root.contentItem !== null
    }
    Binding {
        target: root.contentItem
        property: "textStyle"
        value: root.messageStyle
        when: root.contentItem !== null
    }

    Button {
        id: skipButton
        objectName: "tutorialSkip"
        visible: parent !== root
        text: "Skip"
        flat: true
        font: Theme.labelLarge.font
        onClicked: root.skip()
    }

    Button {
        id: backButton
        objectName: "tutorialBack"
        visible: parent !== root && root.hasBack
        text: "Back"
        flat: true
        font: Theme.labelLarge.font
        onClicked: root.back()
    }

    TutorialActionButton {
        id: mainButton
        objectName: "tutorialNext"
        visible: parent !== root
        label: root.mainLabel
        actionable: root.hasNext
        onClicked: root.next()
    }
}
