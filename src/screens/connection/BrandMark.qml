import QtQuick
import Vesk

// The brand in the app bar, drawn as a word mark in the brand font. Read as "Vesk Control".
Item {
    id: root

    Accessible.role: Accessible.Graphic
    Accessible.name: "Vesk Control"

    Text {
        anchors.fill: parent
        text: "QV VESK"
        font.family: Theme.fontFamily
        font.weight: Font.DemiBold
        font.pixelSize: 26
        font.letterSpacing: 2
        fontSizeMode: Text.Fit
        minimumPixelSize: 10
        horizontalAlignment: root.width < 154 ? Text.AlignHCenter : Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        color: Theme.appBarForeground
        textFormat: Text.PlainText
    }
}
