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

    visible: model.open
    focus: visible

    Keys.onEscapePressed: event => {
        event.accepted = true;
        host.model.cancel();
    }

    // Filled anew at every opening, with all of it selected so typing replaces it.
    function fill() {
        field.text = host.model.initialName;
        field.selectAll();
        field.forceActiveFocus();
    }
    Component.onCompleted: {
        if (visible)
            fill();
    }
    // Once shown: an item that is not visible yet takes no focus.
    onVisibleChanged: {
        if (visible)
            fill();
    }

    // The page below can neither be seen clearly nor reached; a tap here does nothing.
    Rectangle {
        anchors.fill: parent
        color: OverlayStyle.modalBarrierColor

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: wheel => wheel.accepted = true
        }
    }

    Rectangle {
        id: card
        objectName: "save-preset-card"
        width: Math.min(column.implicitWidth + 48, host.width - 48)
        height: Math.min(column.implicitHeight + 48, host.height - 48)
        x: (host.width - width) / 2
        y: (host.height - height) / 2
        radius: 28
        color: Theme.dialogSurface
        clip: true

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        ColumnLayout {
            id: column
            x: 24
            y: 24
            width: card.width - 48
            spacing: 12

            ThemeText {
                Layout.fillWidth: true
                text: "Save as preset"
                textStyle: Theme.titleLarge
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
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
            Row {
                Layout.alignment: Qt.AlignRight
                Layout.topMargin: 8
                spacing: 8

                Button {
                    objectName: "save-preset-cancel"
                    text: "Cancel"
                    flat: true
                    font: Theme.labelLarge.font
                    enabled: !host.model.saving
                    onClicked: host.model.cancel()
                }
                ActionButton {
                    objectName: "save-preset-save"
                    text: host.model.saving ? "Saving…" : "Save preset"
                    enabled: !host.model.saving
                    onClicked: host.model.submit(field.text)
                }
            }
        }
    }
}
