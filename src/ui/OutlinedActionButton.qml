import QtQuick
import QtQuick.Controls
import Vesk

// An outlined button of the theme: dark text on a rounded shape without a border line.
Button {
    id: control

    leftPadding: 14
    rightPadding: 14
    topPadding: 10
    bottomPadding: 10
    font: Theme.labelLarge.font

    contentItem: Text {
        text: control.text
        font: control.font
        color: Theme.outlinedButtonForeground
        opacity: control.enabled ? 1 : 0.38
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 40
        radius: Theme.outlinedButtonRadius
        color: Qt.rgba(Theme.outlinedButtonForeground.r, Theme.outlinedButtonForeground.g,
                       Theme.outlinedButtonForeground.b,
                       control.down ? 0.10 : control.hovered ? 0.08 : control.visualFocus ? 0.10 : 0)
    }
}
