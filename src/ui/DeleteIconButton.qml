import QtQuick
import QtQuick.Controls
import Vesk

// The delete button of tiles and rows: the outline delete icon in the delete red. The label is
// its tooltip and accessible name; unless actionable it is disabled and keeps its tooltip.
Item {
    id: root

    property string label: ""
    // Whether the owner handles `pressed`; the button is disabled otherwise.
    property bool actionable: false

    signal pressed()

    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    ToolButton {
        id: button
        objectName: "deleteIconButton"
        anchors.fill: parent
        enabled: root.actionable
        onClicked: root.pressed()
        Accessible.name: root.label

        contentItem: Item {
            implicitWidth: 24
            implicitHeight: 24

            MaterialIcon {
                objectName: "deleteIcon"
                anchors.centerIn: parent
                width: 24
                height: 24
                name: "delete_outline"
                color: Theme.deleteRed
                opacity: button.enabled ? 1 : 0.38
            }
        }
    }

    // Hover is watched here so that the tooltip also shows over a disabled button.
    HoverHandler {
        id: hover
    }

    // In plain text: labels carry outside names (a preset's).
    PlainToolTip {
        objectName: "deleteIconTooltip"
        hovered: hover.hovered
        pressed: button.pressed
        text: root.label
    }
}
