import QtQuick
import QtQuick.Controls
import Vesk

// The page's shared confirmation: a title, an optional message, a cancel and a confirm button.
// Back does not close it; a change of the connection does.
Item {
    id: layer
    objectName: "confirmation-dialog"

    required property ConnectionPageState pageState
    readonly property var confirmation: pageState.confirmation

    visible: confirmation.shown === true

    GuidePrompt {
        id: dialog
        objectName: "confirmation-prompt"
        anchors.fill: parent
        compact: false
        visible: layer.visible
        title: layer.confirmation.title ?? ""
        content: (layer.confirmation.message ?? "").length > 0 ? messageComponent : null

        actions: [
            Button {
                objectName: "confirmation-cancel"
                text: layer.confirmation.cancelText ?? ""
                flat: true
                font: Theme.labelLarge.font
                onClicked: layer.pageState.answerConfirmation(false)
            },
            ActionButton {
                objectName: "confirmation-confirm"
                text: layer.confirmation.confirmText ?? ""
                onClicked: layer.pageState.answerConfirmation(true)
            }
        ]
    }

    Binding {
        target: dialog.contentItem
        property: "text"
        value: layer.confirmation.message ?? ""
        when: dialog.contentItem !== null
    }

    Component {
        id: messageComponent
        ThemeText {
            objectName: "confirmation-message"
            textStyle: Theme.bodyMedium
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }
}
