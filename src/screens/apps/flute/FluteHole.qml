import QtQuick
import Vesk

// One finger hole in its track colour: filled while closed, a light tint over `openBase` while
// open, with its number in the middle. Without a corner radius it is a circle.
Rectangle {
    id: root

    property int hole: 0
    property bool closed: false
    property real cornerRadius: -1
    property color openBase: Theme.dialogSurface
    readonly property color trackColor: TrackColors.track(hole)

    radius: cornerRadius >= 0 ? cornerRadius : Math.min(width, height) / 2
    color: closed ? trackColor : TrackColors.blend(trackColor, 0.16, openBase)
    border.width: 2
    border.color: trackColor

    ThemeText {
        anchors.fill: parent
        anchors.margins: 2
        text: String(root.hole + 1)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.weight: 600
        font.pixelSize: root.cornerRadius >= 0 ? 28 : 13
        fontSizeMode: Text.Fit
        minimumPixelSize: 4
        color: root.closed && root.hole >= 2 ? "white" : "#183353"
        Accessible.ignored: true
    }
}
