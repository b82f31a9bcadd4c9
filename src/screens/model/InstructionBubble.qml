import QtQuick
import Vesk

// The instruction beside a hinted control: its text on the page colour, at most
// `maximumWidth` wide.
Rectangle {
    id: bubble

    property string text
    property real maximumWidth: 230

    implicitWidth: instruction.implicitWidth + 8
    implicitHeight: instruction.implicitHeight + 8
    color: Qt.rgba(Theme.background.r, Theme.background.g, Theme.background.b, 0.94)
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    ThemeText {
        id: instruction
        x: 4
        y: 4
        width: Math.min(implicitWidth, bubble.maximumWidth - 8)
        wrapMode: Text.WordWrap
        text: bubble.text
        textStyle: Theme.bodyMedium
        color: "#17689A"
    }
}
