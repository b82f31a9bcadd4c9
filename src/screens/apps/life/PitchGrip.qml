import QtQuick
import Vesk

// One bound handle over the piano: a drag of 8 pixels moves the bound one semitone, held at its
// limits; increase and decrease actions for assistive technology.
Item {
    id: root

    required property LifeGridModel model
    required property bool upper
    readonly property string text: upper ? model.upperGripText : model.lowerGripText

    height: Math.min(parent ? parent.height / 2 : 26, 26)
    Accessible.role: Accessible.Slider
    Accessible.name: text
    Accessible.description: model.gripValue(upper)
    Accessible.onIncreaseAction: root.model.gripStep(root.upper, 1)
    Accessible.onDecreaseAction: root.model.gripStep(root.upper, -1)

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.upper ? 0 : parent.height - height
        width: 30
        height: 4
        radius: 2
        color: "#183353"
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.SizeVerCursor
    }

    DragHandler {
        id: drag
        target: null
        xAxis.enabled: false
        property real lastY: 0
        onActiveChanged: {
            if (active) {
                lastY = centroid.scenePosition.y;
                root.model.gripBegin(root.upper);
            }
        }
        onCentroidChanged: {
            if (!active)
                return;
            const y = centroid.scenePosition.y;
            // Scene pixels to the piano's own.
            const factor = root.mapFromItem(null, 0, y).y - root.mapFromItem(null, 0, lastY).y;
            lastY = y;
            root.model.gripMove(root.upper, factor);
        }
    }

    InterfaceToolTip {
        hovered: hover.hovered
        pressed: drag.active
        text: root.text
    }
}
