import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vesk

// How the module takes part in BLE MIDI: as a device others connect to, or as a host that scans
// and connects to one of the devices it found.
ColumnLayout {
    id: bleRoot

    required property BleMidiSettingsModel model

    spacing: 8

    SnapshotComboBox {
        objectName: "ble-midi-role"
        Layout.fillWidth: true
        model: ["Device", "Host"]
        snapshotIndex: bleRoot.model.roleIndex
        shownText: bleRoot.model.roleText
        enabled: bleRoot.model.interactive
        onPicked: index => bleRoot.model.chooseRole(index)
    }

    ColumnLayout {
        objectName: "ble-midi-host"
        Layout.fillWidth: true
        visible: bleRoot.model.central
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            ThemeText {
                objectName: "ble-midi-status"
                Layout.fillWidth: true
                text: bleRoot.model.statusLine
                textStyle: Theme.bodyLarge
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            PanelIconButton {
                objectName: bleRoot.model.actionKey
                iconName: bleRoot.model.actionIcon
                tint: bleRoot.model.actionRed ? Theme.deleteRed : "#183353"
                tooltip: bleRoot.model.actionTooltip
                enabled: bleRoot.model.interactive
                onClicked: bleRoot.model.runAction()
            }
        }

        ProgressBar {
            objectName: "ble-midi-progress"
            Layout.fillWidth: true
            visible: bleRoot.model.progressShown
            indeterminate: true
        }

        BleMidiResultList {
            objectName: "ble-midi-results"
            panelModel: bleRoot.model
            Layout.fillWidth: true
            Layout.preferredHeight: bleRoot.model.resultListHeight
            visible: count > 0
            // Disables every row's Connect button.
            enabled: bleRoot.model.interactive
            clip: true
            model: bleRoot.model.results
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            delegate: Item {
                id: result
                required property var modelData
                required property int index
                objectName: "ble-midi-result-" + index
                width: ListView.view.width
                height: 76
                ColumnLayout {
                    anchors.left: parent.left
                    anchors.right: connect.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    ThemeText {
                        Layout.fillWidth: true
                        text: result.modelData.name
                        textStyle: Theme.bodyLarge
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    ThemeText {
                        Layout.fillWidth: true
                        text: result.modelData.detail
                        textStyle: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                    }
                }
                ActionButton {
                    id: connect
                    objectName: "ble-midi-connect-" + result.index
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Connect"
                    onClicked: (result.ListView.view as BleMidiResultList).panelModel.connectResult(
                                   result.index)
                }
            }
        }
    }

    ThemeText {
        objectName: "ble-midi-error"
        Layout.fillWidth: true
        visible: text.length > 0
        text: bleRoot.model.errorLine
        color: Theme.errorText
        wrapMode: Text.Wrap
    }
}
