import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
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

    // Its own tool tip, in plain text: labels carry outside names (a preset's).
    ToolTip {
        id: tip
        objectName: "deleteIconTooltip"
        visible: hover.hovered && root.label.length > 0
        text: root.label
        delay: 500
        contentItem: Text {
            text: tip.text
            font: tip.font
            color: tip.Material.foreground
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }
}
