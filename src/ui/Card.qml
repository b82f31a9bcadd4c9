import QtQuick
import Vesk

// A card of the theme: rounded, lightly raised, with a fine light edge and room below it.
Item {
    id: root

    default property alias content: body.data
    property real padding: 16

    implicitWidth: body.implicitWidth + 2 * padding
    implicitHeight: body.implicitHeight + 2 * padding + Theme.cardBottomMargin

    Item {
        id: frame
        anchors.fill: parent
        anchors.bottomMargin: Theme.cardBottomMargin

        // Elevation 3: two soft layers of the shadow colour under the card.
        Rectangle {
            anchors.fill: parent
            anchors.topMargin: 1
            anchors.bottomMargin: -3
            radius: Theme.cardRadius + 1
            color: Theme.cardShadowColor
            opacity: 0.35
        }
        Rectangle {
            anchors.fill: parent
            anchors.bottomMargin: -1.5
            radius: Theme.cardRadius
            color: Theme.cardShadowColor
            opacity: 0.6
        }

        Rectangle {
            objectName: "cardSurface"
            anchors.fill: parent
            radius: Theme.cardRadius
            color: Theme.cardColor
            border.color: Theme.cardBorderColor
            border.width: Theme.cardBorderWidth
        }

        Item {
            id: body
            anchors.fill: parent
            anchors.margins: root.padding
            implicitWidth: children.length > 0 ? children[0].implicitWidth : 0
            implicitHeight: children.length > 0 ? children[0].implicitHeight : 0
        }
    }
}
