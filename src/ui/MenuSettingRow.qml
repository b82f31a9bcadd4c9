import QtQuick
import QtQuick.Layouts
import Vesk

// The row of one menu setting (a label and a menu): start-aligned, vertically centred, at
// least 48 high and as wide as its parent allows.
Item {
    id: root

    default property alias content: holder.data

    implicitWidth: holder.implicitWidth
    implicitHeight: Math.max(Theme.menuButtonMinimumHeight, holder.implicitHeight)
    width: parent ? parent.width : implicitWidth
    Layout.fillWidth: true
    Layout.minimumHeight: Theme.menuButtonMinimumHeight

    Item {
        id: holder
        objectName: "menuSettingRowContent"
        implicitWidth: children.length > 0 ? children[0].implicitWidth : 0
        implicitHeight: children.length > 0 ? children[0].implicitHeight : 0
        width: Math.min(implicitWidth, root.width)
        height: implicitHeight
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
    }
}
