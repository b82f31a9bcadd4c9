pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Vesk

// A labelled drop-down of the Scale dialog: the label over a button with the chosen option,
// which opens the list of options. `value` is the chosen index.
Column {
    id: root

    property string label: ""
    property var options: []
    property int value: 0
    property string key: ""
    readonly property string valueText: value >= 0 && value < options.length ? options[value] : ""

    signal chosen(int index)

    spacing: 8
    rightPadding: 20
    bottomPadding: 8

    ThemeText {
        text: root.label
        textStyle: Theme.bodyMedium
    }
    Button {
        id: button
        objectName: "flute-scale-" + root.key
        width: 132
        flat: true
        contentItem: Row {
            spacing: 4

            ThemeText {
                objectName: "flute-scale-" + root.key + "-value"
                anchors.verticalCenter: parent.verticalCenter
                text: root.valueText
                textStyle: Theme.labelLarge
                color: Theme.primary
            }
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                name: "expand_more"
                color: Theme.primary
            }
        }
        background: Rectangle {
            implicitHeight: 40
            radius: 8
            color: "transparent"
            border.width: 1
            border.color: Theme.outline
        }
        Accessible.name: root.label + " " + root.valueText
        onClicked: menu.visible ? menu.close() : menu.open()

        // A press outside it only closes it: the dialog under it never sees it.
        PopupDismissal {
            popup: menu
        }
        Menu {
            id: menu
            objectName: "flute-scale-" + root.key + "-menu"
            y: button.height

            Repeater {
                model: root.options

                MenuItem {
                    required property int index
                    required property string modelData
                    objectName: "flute-scale-" + root.key + "-option-" + index
                    text: modelData
                    // Plain rows: no check mark and no submenu arrow.
                    indicator: null
                    arrow: null
                    onTriggered: root.chosen(index)
                }
            }
        }
    }
}
