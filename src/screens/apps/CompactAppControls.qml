import QtQuick

// A page toolbar in the compact button style (CompactButton, CompactIconButton), padded by its
// insets.
Item {
    id: root

    default property alias content: holder.data
    property real padding: 0
    property real leftPadding: padding
    property real rightPadding: padding
    property real topPadding: padding
    property real bottomPadding: padding

    readonly property Item child: holder.children.length > 0 ? holder.children[0] : null

    implicitWidth: (child ? child.implicitWidth : 0) + leftPadding + rightPadding
    implicitHeight: (child ? child.implicitHeight : 0) + topPadding + bottomPadding

    Item {
        id: holder
        anchors.fill: parent
        anchors.leftMargin: root.leftPadding
        anchors.rightMargin: root.rightPadding
        anchors.topMargin: root.topPadding
        anchors.bottomMargin: root.bottomPadding
    }
}
