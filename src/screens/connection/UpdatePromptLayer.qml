import QtQuick
import QtQuick.Controls
import Vesk

// The update prompt over the whole page: the application or the firmware prompt in dialog
// form. Escape goes on to the page's back handler, which dismisses it as "Not now" does.
Item {
    id: layer
    objectName: "update-prompt-layer"

    required property ConnectionPageState pageState
    readonly property var prompt: pageState.updatePrompt

    visible: pageState.updatePromptShown

    GuidePrompt {
        id: dialog
        objectName: "update-prompt"
        anchors.fill: parent
        compact: false
        visible: layer.visible
        title: layer.prompt.title ?? ""
        content: bodyComponent

        actions: [
            Button {
                objectName: "update-prompt-dismiss"
                text: layer.prompt.dismissText ?? ""
                flat: true
                font: Theme.labelLarge.font
                onClicked: layer.pageState.dismissUpdatePrompt()
            },
            ActionButton {
                objectName: "update-prompt-action"
                text: layer.prompt.actionText ?? ""
                enabled: layer.prompt.actionEnabled === true
                onClicked: layer.pageState.runUpdatePromptAction()
            }
        ]
    }

    // The content's loader lies outside this scope: the text is bound onto it from here.
    Binding {
        target: dialog.contentItem
        property: "text"
        value: layer.prompt.text ?? ""
        when: dialog.contentItem !== null
    }

    Component {
        id: bodyComponent
        ThemeText {
            objectName: "update-prompt-text"
            textStyle: Theme.bodyMedium
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }
}
