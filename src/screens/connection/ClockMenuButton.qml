import QtQuick
import QtQuick.Controls
import Vesk

// The app bar's clock button: a clock icon and the source's label (short on a narrow bar); it
// toggles the clock and sync menu. Its object name is also the tutorial's sync button anchor.
Button {
    id: control
    objectName: "clock-menu"

    required property ClockMenuModel model
    required property ClockMenuController menu
    required property bool wide

    flat: true
    font: control.wide ? Theme.labelLarge.font : Theme.labelMedium.font
    leftPadding: control.wide ? 12 : 8
    rightPadding: control.wide ? 12 : 8
    text: control.wide ? control.model.wideLabel : control.model.narrowLabel
    Accessible.name: text
    onClicked: control.menu.toggle()

    Component.onCompleted: control.menu.button = control
    Component.onDestruction: {
        if (control.menu.button === control)
            control.menu.button = null;
    }

    contentItem: Row {
        spacing: control.wide ? 8 : 4

        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            name: "schedule"
            color: Theme.appBarForeground
            opacity: control.enabled ? 1 : 0.38
        }
        Text {
            objectName: "clock-menu-label"
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: Theme.appBarForeground
            opacity: control.enabled ? 1 : 0.38
            textFormat: Text.PlainText
        }
    }
}
