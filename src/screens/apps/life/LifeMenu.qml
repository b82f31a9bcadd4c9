pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Vesk

// A menu drawn inside the page (so it takes the interface's scale): a list of items under the
// button that opened it, closed by a choice, Escape or a press anywhere else (which goes no
// further). While open it holds the keys; closed, they go back to the page.
FocusScope {
    id: root

    property var items: []
    // The checked item, or −1 for a plain list.
    property int checkedIndex: -1
    property real itemHeight: 40
    property real menuWidth: 140
    readonly property bool opened: visible
    // Where the keys were before it opened; they go back there when it closes.
    property Item keysBefore: null

    signal chosen(int index)

    visible: false
    z: 20
    Keys.onEscapePressed: root.close()

    // Opens under `button`, kept inside the page.
    function openUnder(button: Item, alignRight: bool) {
        const p = button.mapToItem(root, 0, button.height);
        const left = alignRight ? p.x + button.width - card.width : p.x;
        card.x = Math.max(4, Math.min(left, root.width - card.width - 4));
        card.y = Math.max(4, Math.min(p.y, root.height - card.height - 4));
        keysBefore = Window.activeFocusItem;
        visible = true;
        forceActiveFocus();
    }
    function close() {
        visible = false;
        // Hidden, it would still hold the keys for its scope.
        focus = false;
        if (keysBefore)
            keysBefore.forceActiveFocus();
        keysBefore = null;
    }

    MouseArea {
        anchors.fill: parent
        // No tool tip of the page shows while it is open.
        hoverEnabled: true
        onPressed: root.close()
    }

    Rectangle {
        id: card
        width: root.menuWidth
        height: column.implicitHeight + 8
        radius: 4
        color: Theme.dialogSurface
        border.width: 1
        border.color: Theme.cardBorderColor

        Column {
            id: column
            y: 4
            width: parent.width

            Repeater {
                model: root.items

                ItemDelegate {
                    id: entry
                    required property int index
                    required property string modelData
                    objectName: root.objectName + "-item-" + index
                    width: column.width
                    height: root.itemHeight
                    text: modelData
                    font: Theme.labelLarge.font
                    leftPadding: root.checkedIndex >= 0 ? 44 : 16
                    Accessible.checkable: root.checkedIndex >= 0
                    Accessible.checked: root.checkedIndex === index
                    onClicked: {
                        root.close();
                        root.chosen(entry.index);
                    }

                    MaterialIcon {
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        visible: root.checkedIndex === entry.index
                        name: "check_box"
                        color: Theme.primary
                    }
                }
            }
        }
    }
}
