import QtQuick
import QtQuick.Controls
import Vesk

// A flat text button with a leading Material icon.
Button {
    id: control

    required property string iconName
    property color tint: Theme.primary

    flat: true
    font: Theme.labelLarge.font
    Accessible.name: text

    contentItem: Row {
        spacing: 8

        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            name: control.iconName
            color: control.tint
            opacity: control.enabled ? 1 : 0.38
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: control.tint
            opacity: control.enabled ? 1 : 0.38
            textFormat: Text.PlainText
        }
    }
}
