import QtQuick
import Vesk

// The page's snack bar: at the bottom edge, or floating above the footer when asked.
Item {
    id: root
    objectName: "statusSnackBar"

    required property StatusSnackBar snackBar
    property real footerClearance: 60

    readonly property bool floating: snackBar.aboveFooter

    anchors.left: parent.left
    anchors.right: parent.right
    anchors.bottom: parent.bottom
    anchors.leftMargin: floating ? 12 : 0
    anchors.rightMargin: floating ? 12 : 0
    anchors.bottomMargin: floating ? footerClearance : 0
    height: bar.height
    visible: snackBar.shown

    Rectangle {
        id: bar
        width: parent.width
        height: label.implicitHeight + 28
        radius: root.floating ? 4 : 0
        color: Theme.snackBarBackground

        ThemeText {
            id: label
            objectName: "statusSnackBarText"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            text: root.snackBar.text
            color: Theme.onSnackBar
            wrapMode: Text.Wrap
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
    }
}
