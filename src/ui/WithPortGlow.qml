import QtQuick
import Vesk

// Its content with the port glow over it while `active` (a tutorial step points at it).
Item {
    id: root

    property bool active: false
    default property alias content: holder.data

    implicitWidth: holder.children.length > 0 ? holder.children[0].implicitWidth : 0
    implicitHeight: holder.children.length > 0 ? holder.children[0].implicitHeight : 0

    Item {
        id: holder
        anchors.fill: parent
    }

    PortGlow {
        objectName: "portGlow"
        anchors.fill: parent
        visible: root.active
        radius: 8
    }
}
