pragma ComponentBehavior: Bound

import QtQuick
import Vesk

// A picker of tempi 20 to 300 and "BPM". It reports a turn once, when the movement ends, and
// only when it lands on another tempo; without `editable` it takes no input. A new `bpm` moves
// it only while the user is not turning it.
Row {
    id: root
    objectName: "tempo-wheel"

    property int bpm: 120
    property bool editable: false
    signal changeRequested(int bpm)

    readonly property int itemHeight: 24
    readonly property alias view: wheel

    spacing: 4

    function _follow() {
        if (wheel.moving || wheel.dragging || wheel.flicking)
            return;
        const target = Math.max(0, Math.min(wheel.count - 1, root.bpm - 20));
        if (wheel.currentIndex !== target) {
            wheel.currentIndex = target;
            wheel.positionViewAtIndex(target, ListView.Center);
        }
    }
    onBpmChanged: _follow()
    onEditableChanged: _follow()

    ListView {
        id: wheel
        objectName: "tempo-wheel-view"
        width: 60
        height: 56
        clip: true
        model: 281
        interactive: root.editable
        enabled: root.editable
        snapMode: ListView.SnapToItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        preferredHighlightBegin: (height - root.itemHeight) / 2
        preferredHighlightEnd: (height + root.itemHeight) / 2
        highlightMoveDuration: 0
        boundsBehavior: Flickable.StopAtBounds
        Accessible.role: Accessible.SpinBox
        Accessible.name: "Tempo"

        // The selection band: the centred item is the chosen one.
        Rectangle {
            parent: wheel
            z: -1
            y: wheel.preferredHighlightBegin
            width: wheel.width
            height: root.itemHeight
            color: Theme.primary
            opacity: 0.12
            radius: 6
        }

        delegate: Text {
            id: number
            required property int index
            width: wheel.width
            height: root.itemHeight
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: number.index + 20
            font: Theme.titleMedium.font
            color: number.ListView.isCurrentItem ? Theme.onSurface : Theme.onSurfaceVariant
            opacity: number.ListView.isCurrentItem ? 1 : 0.6
        }

        onMovementEnded: {
            if (root.editable && currentIndex + 20 !== root.bpm)
                root.changeRequested(currentIndex + 20);
        }
        // Set once here: a binding would move the wheel under the user's hand.
        Component.onCompleted: {
            currentIndex = Math.max(0, Math.min(count - 1, root.bpm - 20));
            positionViewAtIndex(currentIndex, ListView.Center);
        }
    }

    ThemeText {
        anchors.verticalCenter: wheel.verticalCenter
        text: "BPM"
        textStyle: Theme.bodyMedium
    }
}
