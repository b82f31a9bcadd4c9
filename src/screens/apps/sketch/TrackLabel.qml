import QtQuick
import Vesk

// The chip of CV output `output` (1 to 8) in its track colour.
Rectangle {
    id: root

    required property int output

    radius: 4
    color: TrackColors.output(output)
    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 4

    Text {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, Math.max(0, root.width - 12))
        text: "CV " + root.output
        font.family: Theme.fontFamily
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: TrackColors.outputText(root.output)
        wrapMode: Text.Wrap
        maximumLineCount: 2
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
    }
}
