import QtQuick
import Vesk

// One slot of a MIDI port badge: the input arrow, pointing at the jack, over the output arrow,
// pointing away from it, on a chip of the surface colour.
Item {
    id: arrows

    required property int index
    property ActivityFadeSlots fade: null
    readonly property var slotData: fade && fade.slots[index] ? fade.slots[index] : ({})
    readonly property bool isCurrent: fade !== null && index === fade.current

    width: 32
    height: column.height
    opacity: isCurrent ? 1 : 0
    visible: opacity > 0
    Behavior on opacity {
        NumberAnimation { duration: ReducedMotion.reduced ? 0 : 100 }
    }

    BadgeChip {
        anchors.fill: parent
        visible: !!arrows.slotData.input || !!arrows.slotData.output
    }

    Column {
        id: column
        spacing: 3

        Item {
            visible: !!arrows.slotData.input
            width: 32
            height: 28
            MaterialIcon {
                objectName: arrows.isCurrent && arrows.slotData.input ? arrows.slotData.inputKey
                                                                      : ""
                anchors.centerIn: parent
                width: 28
                height: 28
                name: arrows.slotData.left ? "arrow_forward" : "arrow_back"
                color: Theme.primary
                Accessible.role: Accessible.Indicator
                Accessible.name: arrows.slotData.inputName ?? ""
            }
        }
        Item {
            visible: !!arrows.slotData.output
            width: 32
            height: 28
            MaterialIcon {
                objectName: arrows.isCurrent && arrows.slotData.output ? arrows.slotData.outputKey
                                                                       : ""
                anchors.centerIn: parent
                width: 28
                height: 28
                name: arrows.slotData.left ? "arrow_back" : "arrow_forward"
                color: "#276150"
                Accessible.role: Accessible.Indicator
                Accessible.name: arrows.slotData.outputName ?? ""
            }
        }
    }
}
