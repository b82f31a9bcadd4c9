pragma ComponentBehavior: Bound

import QtQuick
import Vesk

// One fingering of the chart: the four holes as small circles, closed as in the mask, over the
// note it plays.
Rectangle {
    id: root

    property int mask: 0
    property string label: ""

    radius: 10
    color: "transparent"
    border.width: 1
    border.color: Theme.outline
    Accessible.role: Accessible.StaticText

    Item {
        anchors.fill: parent
        anchors.margins: 6

        Column {
            id: column
            anchors.centerIn: parent
            spacing: 6
            scale: Math.min(1, parent.width / Math.max(1, width), parent.height / Math.max(1, height))

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 2

                Repeater {
                    model: 4

                    FluteHole {
                        required property int index
                        objectName: "flute-fingering-hole-" + index
                        width: 20
                        height: 20
                        hole: index
                        closed: (root.mask & (1 << index)) !== 0
                    }
                }
            }
            ThemeText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.label
                textStyle: Theme.bodyMedium
                Accessible.ignored: true
            }
        }
    }
}
