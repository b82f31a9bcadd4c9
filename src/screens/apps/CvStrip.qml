import QtQuick
import Vesk

// The CV output legend: CV 1 to CV 8 top to bottom, each with its track-colour chip and its
// role in the Pitch/Gate pairs.
Column {
    id: root
    objectName: "cvStrip"
    width: 66

    Repeater {
        model: 8

        Item {
            id: row
            required property int index
            readonly property int output: index + 1
            objectName: "cvStrip-" + output
            width: parent ? parent.width : 0
            height: parent ? parent.height / 8 : 0

            Row {
                id: content
                spacing: 5
                anchors.verticalCenter: parent.verticalCenter
                // Shrinks to fit, never grows.
                scale: Math.min(1, row.width / Math.max(1, implicitWidth),
                                row.height / Math.max(1, implicitHeight))
                transformOrigin: Item.Left

                Rectangle {
                    objectName: "cvStripChip-" + row.output
                    width: 20
                    height: 20
                    radius: 4
                    color: TrackColors.output(row.output)
                    Accessible.role: Accessible.StaticText
                    Accessible.name: "CV " + row.output

                    ThemeText {
                        anchors.centerIn: parent
                        text: row.output
                        textStyle: Theme.labelSmall
                        color: TrackColors.outputText(row.output)
                        Accessible.ignored: true
                    }
                }

                ThemeText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.output % 2 === 1 ? "Pitch" : "Gate"
                    textStyle: Theme.labelSmall
                }
            }
        }
    }
}
