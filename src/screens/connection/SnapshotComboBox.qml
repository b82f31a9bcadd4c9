pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Vesk

// A drop-down that shows the snapshot's entry (or `shownText` when the value is in no entry,
// index -1) and only reports a pick; the next snapshot decides what it shows. Its list lives in
// the window's overlay and takes the interface's scale itself.
ComboBox {
    id: control

    property int snapshotIndex: -1
    property string shownText: ""
    signal picked(int index)

    readonly property real interfaceScale: {
        let factor = 1;
        for (let item = control; item; item = item.parent)
            factor *= item.scale;
        return factor;
    }

    currentIndex: snapshotIndex
    displayText: shownText
    font: Theme.bodyMedium.font
    // The index a pick moved to: the control sets `currentIndex` before it reports `activated`
    // with it, and the handler below has put the snapshot's index back by then.
    property int movedTo: -1

    // A new list moves an index of -1 to the first entry; the snapshot's index stands. This
    // only puts the snapshot back: picks are reported from `activated` alone.
    onCurrentIndexChanged: {
        if (currentIndex !== snapshotIndex) {
            movedTo = currentIndex;
            forgetMove.restart();
            currentIndex = Qt.binding(() => control.snapshotIndex);
        }
    }
    // A move that no `activated` follows in the same turn is not a pick.
    Timer {
        id: forgetMove
        interval: 0
        onTriggered: control.movedTo = -1
    }
    onActivated: index => {
        const chosen = movedTo >= 0 ? movedTo : index;
        movedTo = -1;
        currentIndex = Qt.binding(() => control.snapshotIndex);
        control.picked(chosen);
    }

    // Drawn as an icon: the style's image indicator left its textures behind on the software
    // scene graph.
    indicator: MaterialIcon {
        x: control.width - width - 12
        y: (control.height - height) / 2
        width: 24
        height: 24
        name: "expand_more"
        color: Theme.onSurfaceVariant
        opacity: control.enabled ? 1 : 0.38
    }

    // Plain, with no ripple: the style's field and ripple go through layers that the software
    // scene graph drew at the window's corner.
    background: Rectangle {
        implicitWidth: 120
        implicitHeight: 48
        radius: 4
        color: Theme.dialogSurface
        border.color: control.visualFocus ? Theme.primary : Theme.outline
        opacity: control.enabled ? 1 : 0.6
    }

    // Rows without the style's menu items, whose indicator images stayed in the pixmap cache
    // after the window went.
    delegate: ItemDelegate {
        id: row
        required property var modelData
        required property int index
        // The snapshot's entry carries a check mark, as a desktop list marks its current item.
        readonly property bool current: row.index === control.snapshotIndex
        width: ListView.view ? ListView.view.width : implicitWidth
        text: row.modelData
        font: Theme.bodyMedium.font
        leftPadding: 40
        // The style's list follows the highlighted entry as its current one.
        highlighted: row.ListView.isCurrentItem
        Accessible.checkable: true
        Accessible.checked: row.current

        MaterialIcon {
            objectName: "snapshot-current-mark"
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            visible: row.current
            name: "check"
            color: Theme.primary
        }
    }

    // Plain: the style's list background goes through a layer effect that the software scene
    // graph drew away from the list.
    popup.background: Rectangle {
        color: Theme.dialogSurface
        border.color: Theme.outline
        radius: 4
    }
    popup.scale: interfaceScale
    popup.transformOrigin: Popup.TopLeft
    // A press outside the list only closes it, on the drop-down too: nothing under it reacts.
    PopupDismissal {
        popup: control.popup
    }
}
