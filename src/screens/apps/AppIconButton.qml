import QtQuick
import QtQuick.Controls
import Vesk

// A round icon button of the app pages, its label as tooltip and accessible name.
ToolButton {
    id: control

    required property string iconName
    property string label: ""
    property string tooltip: label
    property color tint: Theme.onSurface
    property real iconSize: 24

    // Keyboard focus comes by Tab only: a click or a focus hand-over leaves no highlight.
    focusPolicy: Qt.TabFocus
    Accessible.name: label

    InterfaceToolTip {
        hovered: control.hovered
        pressed: control.pressed
        text: control.tooltip
    }

    contentItem: Item {
        implicitWidth: control.iconSize
        implicitHeight: control.iconSize

        MaterialIcon {
            anchors.centerIn: parent
            width: control.iconSize
            height: control.iconSize
            name: control.iconName
            color: control.tint
            opacity: control.enabled ? 1 : 0.38
        }
    }
}
