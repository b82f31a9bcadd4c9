pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vesk

// "Save as preset": the name field with the proposed name selected, its check, and the save
// with its failure. A tap outside does not close it; Escape does, unless a save is running.
FocusScope {
    id: host
    objectName: "save-preset-dialog"

    required property SavePresetDialogModel model
    // What the field holds now.
    property string typed: ""

    visible: model.open
    focus: visible

    Keys.onEscapePressed: event => {
        event.accepted = true;
        host.model.cancel();
    }

    GuidePrompt {
        id: dialog
        objectName: "save-preset-prompt"
        anchors.fill: parent
        compact: false
        visible: host.visible
        title: "Save as preset"
        content: bodyComponent

        actions: [
            Button {
                objectName: "save-preset-cancel"
                text: "Cancel"
                flat: true
                font: Theme.labelLarge.font
                enabled: !host.model.saving
                onClicked: host.model.cancel()
            },
            ActionButton {
                objectName: "save-preset-save"
                text: host.model.saving ? "Saving…" : "Save preset"
                enabled: !host.model.saving
                onClicked: host.model.submit(host.typed)
            }
        ]
    }

    Component {
        id: bodyComponent

        ColumnLayout {
            spacing: 12

            ThemeText {
                Layout.fillWidth: true
                Layout.preferredWidth: 360
                text: "Save the current MIDI, Sync, and CV settings."
                textStyle: Theme.bodyMedium
                wrapMode: Text.Wrap
            }
            ThemeText {
                Layout.topMargin: 4
                text: "Preset name"
                textStyle: Theme.labelMedium
                color: Theme.onSurfaceVariant
            }
            TextField {
                id: field
                objectName: "save-preset-name"
                Layout.fillWidth: true
                font: Theme.bodyLarge.font
                enabled: !host.model.saving
                Accessible.name: "Preset name"
                onAccepted: host.model.submit(text)
                onTextChanged: host.typed = text

                // Filled anew at every opening, with all of it selected so typing replaces it.
                function fill() {
                    text = host.model.initialName;
                    selectAll();
                    forceActiveFocus();
                }
                Component.onCompleted: fill()
                Connections {
                    target: host.model
                    function onOpenChanged() {
                        if (host.model.open)
                            field.fill();
                    }
                }
            }
            ThemeText {
                objectName: "save-preset-name-error"
                Layout.fillWidth: true
                visible: host.model.nameError.length > 0
                text: host.model.nameError
                textStyle: Theme.bodySmall
                color: Theme.errorText
            }
            ThemeText {
                objectName: "save-preset-error"
                Layout.fillWidth: true
                visible: host.model.errorText.length > 0
                text: host.model.errorText
                textStyle: Theme.bodyMedium
                color: Theme.errorText
                wrapMode: Text.Wrap
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
        }
    }
}
