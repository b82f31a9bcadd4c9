pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Vesk

// One settings row: the label taking the free width, then a text button with the current value
// and an expand-more icon that opens (or closes) the options menu.
MenuSettingRow {
    id: row

    required property string label
    required property string value
    required property var options

    signal chosen(int index)

    Item {
        implicitWidth: row.width
        implicitHeight: Math.max(labelText.implicitHeight, button.implicitHeight)

        ThemeText {
            id: labelText
            anchors.left: parent.left
            anchors.right: button.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            textStyle: Theme.bodyMedium
            elide: Text.ElideRight
        }

        Button {
            id: button
            objectName: row.objectName + "-button"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            flat: true
            contentItem: Row {
                spacing: 4
                ThemeText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.value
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
            Accessible.name: row.label + " " + row.value
            onClicked: menu.visible ? menu.close() : menu.open()

            // A press outside it only closes it: the dialog under it never sees it.
            PopupDismissal {
                popup: menu
            }
            Menu {
                id: menu
                objectName: row.objectName + "-menu"
                y: button.height

                Repeater {
                    model: row.options
                    MenuItem {
                        required property int index
                        required property string modelData
                        text: modelData
                        onTriggered: row.chosen(index)
                    }
                }
            }
        }
    }
}
