import QtQuick
import QtQuick.Controls
import Vesk

// A filled button in the application's action style.
Button {
    id: control

    property real radius: ActionButtonStyle.radius

    leftPadding: ActionButtonStyle.horizontalPadding
    rightPadding: ActionButtonStyle.horizontalPadding
    topPadding: ActionButtonStyle.verticalPadding
    bottomPadding: ActionButtonStyle.verticalPadding
    // Same outer height as the style's text buttons, so a row of both lines up.
    topInset: 4
    bottomInset: 4
    font: Theme.labelLarge.font

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.enabled ? ActionButtonStyle.foreground
                               : Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.38)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
        elide: Text.ElideRight
    }

    background: Rectangle {
        objectName: "actionButtonBackground"
        implicitWidth: 64
        implicitHeight: 40
        radius: control.radius
        color: control.enabled ? ActionButtonStyle.background
                               : Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.08)

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: "white"
            opacity: control.enabled
                     ? ActionButtonStyle.overlayOpacity(control.down, control.hovered,
                                                        control.visualFocus)
                     : 0
        }
    }
}
