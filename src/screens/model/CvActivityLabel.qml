import QtQuick
import Vesk

// One slot of a CV badge: the event's label with an arrow pointing away from the jack, the
// arrow leading on the jack's right and trailing on its left, on a chip of the surface colour
// so that it reads over the model.
Item {
    id: cvRow

    required property int index
    property ActivityFadeSlots fade: null
    readonly property var slotData: fade && fade.slots[index] ? fade.slots[index] : ({})
    readonly property bool isCurrent: fade !== null && index === fade.current
    readonly property bool shown: !!slotData.label

    anchors.fill: parent
    opacity: isCurrent ? 1 : 0
    visible: opacity > 0 && shown
    objectName: isCurrent && shown ? slotData.key : ""
    Accessible.role: Accessible.StaticText
    Accessible.name: slotData.name ?? ""
    Behavior on opacity {
        NumberAnimation { duration: ReducedMotion.reduced ? 0 : 100 }
    }

    BadgeChip {
        x: cvRow.slotData.chipX ?? 0
        width: cvRow.slotData.chipWidth ?? 0
        height: parent.height

        Row {
            anchors.verticalCenter: parent.verticalCenter
            x: 4
            width: parent.width - 8
            layoutDirection: cvRow.slotData.left ? Qt.RightToLeft : Qt.LeftToRight
            spacing: 2

            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
                name: cvRow.slotData.left ? "arrow_back" : "arrow_forward"
                color: "#276150"
                Accessible.ignored: true
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - 22)
                text: cvRow.slotData.label ?? ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "#276150"
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: Font.DemiBold
                Accessible.ignored: true
            }
        }
    }
}
