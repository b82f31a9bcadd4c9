import QtQuick
import Vesk

// A dialog card over a scrim inside the page: a title, its content and a row of actions.
Item {
    id: root

    property string title: ""
    default property alias content: body.data
    property alias actions: actionRow.children
    property real contentWidth: 310

    signal dismissed()

    visible: false
    z: 30

    Rectangle {
        anchors.fill: parent
        color: OverlayStyle.modalScrimColor
        MouseArea {
            anchors.fill: parent
            // It takes the hover too: no tool tip of the page shows through it.
            hoverEnabled: true
            onClicked: root.dismissed()
        }
    }

    Rectangle {
        id: card
        objectName: root.objectName + "-card"
        anchors.centerIn: parent
        width: Math.min(root.contentWidth + 48, root.width - 24)
        height: column.implicitHeight + 48
        radius: 16
        color: Theme.dialogSurface

        // Presses inside the card stay there.
        MouseArea {
            anchors.fill: parent
        }

        Column {
            id: column
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 16

            ThemeText {
                width: parent.width
                text: root.title
                textStyle: Theme.titleLarge
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Item {
                id: body
                width: parent.width
                implicitHeight: childrenRect.height
                height: implicitHeight
            }
            Row {
                id: actionRow
                anchors.right: parent.right
                spacing: 8
            }
        }
    }
}
