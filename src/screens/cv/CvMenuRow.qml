import QtQuick
import QtQuick.Controls
import Vesk

// One menu setting of the CV editor: the label at the start, the dropdown at the end (at most
// 236 wide) over {text, value, enabled} entries, showing the hint while it has no value.
MenuSettingRow {
    id: row

    required property string label
    required property string menuName
    required property var entries
    required property int currentIndex
    property string hint: ""
    property real popupHeight: 280

    signal chosen(int value)

    Item {
        implicitWidth: row.width
        implicitHeight: Math.max(labelText.implicitHeight, menu.implicitHeight)

        ThemeText {
            id: labelText
            anchors.left: parent.left
            anchors.right: menu.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            textStyle: Theme.bodyMedium
            elide: Text.ElideRight
        }

        ComboBox {
            id: menu
            objectName: row.menuName
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(236, implicitWidth, parent.width * 0.6)
            model: row.entries
            textRole: "text"
            valueRole: "value"
            currentIndex: row.currentIndex
            displayText: currentIndex < 0 ? row.hint : currentText
            implicitContentWidthPolicy: ComboBox.WidestTextWhenCompleted
            popup.height: Math.min(popup.contentItem.implicitHeight, row.popupHeight)
            // A press outside the list only closes it, on the drop-down too.
            PopupDismissal {
                popup: menu.popup
            }
            onActivated: index => row.chosen(valueAt(index))
            Accessible.name: row.label

            delegate: ItemDelegate {
                required property var modelData
                required property int index
                width: ListView.view ? ListView.view.width : implicitWidth
                text: modelData.text
                enabled: modelData.enabled
                highlighted: ListView.isCurrentItem
            }
        }
    }
}
