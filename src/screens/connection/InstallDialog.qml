import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vesk

// "Installing firmware" over everything while the module installs: one line and a bar that
// follow the view model. Back is refused meanwhile; the flow closes it when the install ends.
Item {
    id: root
    objectName: "install-dialog"

    required property ConnectionPageState pageState
    readonly property var install: pageState.installDialog
    readonly property real value: install.value ?? -1

    visible: install.shown === true

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
    }

    ColumnLayout {
        width: Math.min(420, root.width - 48)
        anchors.centerIn: parent
        spacing: 16

        ThemeText {
            objectName: "install-dialog-title"
            Layout.fillWidth: true
            text: "Installing firmware"
            textStyle: Theme.headlineSmall
            Accessible.role: Accessible.Heading
        }
        ThemeText {
            objectName: "install-dialog-text"
            Layout.fillWidth: true
            text: root.install.text ?? ""
            textStyle: Theme.bodyLarge
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        ProgressBar {
            objectName: "install-dialog-bar"
            Layout.fillWidth: true
            indeterminate: root.value < 0
            value: Math.max(root.value, 0)
        }
    }
}
