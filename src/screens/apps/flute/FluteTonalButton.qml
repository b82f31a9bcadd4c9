import QtQuick
import QtQuick.Controls
import Vesk

// A round tonal icon button of the Flute page; its icon is the child it is given, its label
// the tooltip and accessible name.
AbstractButton {
    id: control

    property string label: ""
    default property alias iconContent: holder.data

    implicitWidth: 44
    implicitHeight: 44
    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.Button
    Accessible.name: label

    background: Rectangle {
        radius: width / 2
        color: TrackColors.blend(Theme.primary, control.pressed ? 0.28 : control.hovered ? 0.2 : 0.14,
                                 Theme.dialogSurface)
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    InterfaceToolTip {
        hovered: control.hovered
        pressed: control.pressed
        text: control.label
    }
}
