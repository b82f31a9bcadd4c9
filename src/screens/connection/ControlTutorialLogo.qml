import QtQuick
import Vesk

// The module's word mark after the intro's title, in a 66 × 28 box. Read as "Vesk".
Item {
    id: root

    implicitWidth: 66
    implicitHeight: 28
    clip: true
    Accessible.role: Accessible.Graphic
    Accessible.name: "Vesk"

    Text {
        objectName: "control-tutorial-logo"
        anchors.fill: parent
        text: "VESK"
        font.family: Theme.fontFamily
        font.weight: Font.DemiBold
        font.pixelSize: 24
        font.letterSpacing: 2
        fontSizeMode: Text.Fit
        minimumPixelSize: 10
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: Theme.appBarForeground
        textFormat: Text.PlainText
        Accessible.ignored: true
    }
}
