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
            Qt.callLater(() => control.movedTo = -1);
            currentIndex = Qt.binding(() => control.snapshotIndex);
        }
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

    // Plain: the style's list background goes through a layer effect that the software scene
    // graph drew away from the list.
    popup.background: Rectangle {
        color: Theme.dialogSurface
        border.color: Theme.outline
        radius: 4
    }
    popup.scale: interfaceScale
    popup.transformOrigin: Popup.TopLeft
}
