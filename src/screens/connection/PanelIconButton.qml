import QtQuick
import QtQuick.Controls
import Vesk

// An icon button of the settings sections, in one colour, with its tool tip.
ToolButton {
    id: control

    property string iconName: ""
    property color tint: Theme.onSurface
    property string tooltip: ""

    Accessible.name: tooltip

    InterfaceToolTip {
        hovered: control.hovered
        pressed: control.pressed
        text: control.tooltip
    }

    contentItem: Item {
        implicitWidth: 24
        implicitHeight: 24
        MaterialIcon {
            anchors.centerIn: parent
            width: 24
            height: 24
            name: control.iconName
            color: control.tint
            opacity: control.enabled ? 1 : 0.38
        }
    }
}
