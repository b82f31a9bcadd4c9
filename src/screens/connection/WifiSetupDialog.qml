pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vesk

// "Set up Wi-Fi" as a card over the page: the networks the module finds, or a network typed
// by hand, and its password. Everything it decides is its controller's.
FocusScope {
    id: root
    objectName: "wifi-setup-dialog"

    required property WifiSetupDialogState dialog

    focus: true
    Component.onCompleted: forceActiveFocus()

    Connections {
        target: root.dialog
        function onFocusCleared() {
            root.forceActiveFocus();
        }
        function onPasswordFocusRequested() {
            passwordFocusLater.restart();
        }
    }
    // After the rebuild that shows the field.
    Timer {
        id: passwordFocusLater
        interval: 0
        onTriggered: passwordField.forceActiveFocus()
    }

    Rectangle {
        anchors.fill: parent
        color: OverlayStyle.modalBarrierColor
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
    }

    Rectangle {
        id: card
        objectName: "wifi-setup-card"
        width: Math.min(380 + 48, root.width - 48)
        height: Math.min(content.implicitHeight + 48, root.height - 48)
        anchors.centerIn: parent
        radius: 28
        color: Theme.dialogSurface

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        Flickable {
            id: scroller
            anchors.fill: parent
            anchors.margins: 24
            contentWidth: width
            contentHeight: content.implicitHeight
            clip: contentHeight > height
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds

            ColumnLayout {
                id: content
                width: scroller.width
                spacing: 12

                ThemeText {
                    objectName: "wifi-setup-title"
                    Layout.fillWidth: true
                    text: "Set up Wi-Fi"
                    textStyle: Theme.headlineSmall
                    Accessible.role: Accessible.Heading
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8

                    ThemeText {
                        Layout.fillWidth: true
                        text: "Nearby 2.4 GHz networks"
                        textStyle: Theme.titleSmall
                        elide: Text.ElideRight
                    }
                    PanelIconButton {
                        objectName: "wifi-rescan"
                        iconName: "refresh"
                        tooltip: "Rescan Wi-Fi"
                        enabled: root.dialog.rescanEnabled
                        onClicked: root.dialog.scan()
                    }
                }

                ProgressBar {
                    objectName: "wifi-scan-progress"
                    Layout.fillWidth: true
                    visible: root.dialog.scanning
                    indeterminate: true
                }
                ThemeText {
                    objectName: "wifi-scan-status"
                    Layout.fillWidth: true
                    visible: root.dialog.scanning || root.dialog.emptyShown
                    text: root.dialog.scanning ? "Scanning…"
                                               : "No networks found. Rescan or enter one manually."
                    textStyle: Theme.bodyMedium
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                }

                ListView {
                    id: list
                    objectName: "wifi-networks"
                    Layout.fillWidth: true
                    Layout.preferredHeight: root.dialog.listHeight
                    visible: root.dialog.listShown
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    interactive: contentHeight > height
                    model: root.dialog.networks
                    ScrollBar.vertical: ScrollBar {
                        policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn
                                                                 : ScrollBar.AlwaysOff
                    }

                    delegate: Rectangle {
                        id: row
                        required property var modelData
                        required property int index
                        objectName: "wifi-network-" + index
                        width: list.width
                        height: 72
                        radius: 12
                        color: modelData.selected
                               ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.12)
                               : "transparent"
                        Accessible.role: Accessible.ListItem
                        Accessible.name: modelData.ssid
                        Accessible.selected: modelData.selected

                        MouseArea {
                            anchors.fill: parent
                            enabled: root.dialog.rowsEnabled
                            onClicked: root.dialog.pick(row.index)
                        }

                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.rightMargin: 12
                            spacing: 16
                            opacity: root.dialog.rowsEnabled ? 1 : 0.6

                            MaterialIcon {
                                Layout.preferredWidth: 24
                                Layout.preferredHeight: 24
                                name: row.modelData.secured ? "lock" : "wifi"
                                color: Theme.onSurfaceVariant
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2

                                ThemeText {
                                    objectName: "wifi-network-name"
                                    Layout.fillWidth: true
                                    text: row.modelData.ssid
                                    textFormat: Text.PlainText
                                    textStyle: Theme.bodyLarge
                                    elide: Text.ElideRight
                                }
                                ThemeText {
                                    Layout.fillWidth: true
                                    text: row.modelData.detail
                                    textFormat: Text.PlainText
                                    textStyle: Theme.bodyMedium
                                    color: Theme.onSurfaceVariant
                                    elide: Text.ElideRight
                                }
                            }
                        }
                    }
                }

                Button {
                    objectName: "wifi-manual-toggle"
                    visible: root.dialog.manualToggleShown
                    enabled: !root.dialog.saving
                    flat: true
                    text: root.dialog.manualToggleText
                    font: Theme.labelLarge.font
                    onClicked: root.dialog.toggleManual()
                }

                FloatingLabelField {
                    objectName: "wifi-ssid"
                    Layout.fillWidth: true
                    visible: root.dialog.manual
                    enabled: !root.dialog.saving
                    label: "Network name (SSID)"
                    inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                    text: root.dialog.ssid
                    onTextEdited: root.dialog.ssid = text
                }
                ThemeText {
                    objectName: "wifi-ssid-error"
                    Layout.fillWidth: true
                    visible: root.dialog.manual && text.length > 0
                    text: root.dialog.ssidError
                    textStyle: Theme.bodySmall
                    color: Theme.errorText
                    wrapMode: Text.Wrap
                }

                FloatingLabelField {
                    id: passwordField
                    objectName: "wifi-password"
                    Layout.fillWidth: true
                    visible: root.dialog.passwordShown
                    enabled: !root.dialog.saving
                    label: "Wi-Fi password"
                    echoMode: TextInput.Password
                    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                                      | Qt.ImhNoAutoUppercase | Qt.ImhHiddenText
                    text: root.dialog.password
                    onTextEdited: root.dialog.password = text
                    onAccepted: root.dialog.submit()
                }
                ThemeText {
                    objectName: "wifi-password-note"
                    Layout.fillWidth: true
                    visible: root.dialog.passwordShown
                             && (root.dialog.passwordError.length > 0
                                 || root.dialog.passwordNote.length > 0)
                    text: root.dialog.passwordError.length > 0 ? root.dialog.passwordError
                                                                : root.dialog.passwordNote
                    textStyle: Theme.bodySmall
                    color: root.dialog.passwordError.length > 0 ? Theme.errorText
                                                                : Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                }

                ThemeText {
                    objectName: "wifi-error"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: root.dialog.errorText
                    textFormat: Text.PlainText
                    textStyle: Theme.bodyMedium
                    color: Theme.errorText
                    wrapMode: Text.Wrap
                }

                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    spacing: 8

                    Button {
                        objectName: "wifi-cancel"
                        flat: true
                        text: "Cancel"
                        font: Theme.labelLarge.font
                        enabled: !root.dialog.saving
                        onClicked: root.dialog.cancel()
                    }
                    ActionButton {
                        objectName: "wifi-save"
                        text: root.dialog.saveText
                        enabled: root.dialog.saveEnabled
                        onClicked: root.dialog.submit()
                    }
                }
            }
        }
    }
}
