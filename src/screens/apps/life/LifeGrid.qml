import QtQuick
import Vesk

// The 64 × 64 board in three layers under a zoomable, pannable view, painted with the brush by
// mouse, touch or stylus, and the piano beside it. Steps its animation only while cells move or
// the player plays.
Item {
    id: root
    objectName: "life-grid"

    required property QtObject player
    property int brush: 0
    property bool glow: false
    readonly property LifeGridModel model: gridModel

    signal edited()
    signal tuningEdited()

    LifeGridModel {
        id: gridModel
        player: root.player
        brush: root.brush
        viewSize: Qt.size(board.width, board.height)
        onEdited: root.edited()
        onTuningEdited: root.tuningEdited()
    }

    Item {
        id: board
        objectName: "life-board"
        width: Math.max(0, root.width - 6 - piano.width)
        height: root.height
        clip: true

        Item {
            id: content
            objectName: "life-board-content"
            width: board.width
            height: board.height
            transformOrigin: Item.TopLeft
            scale: gridModel.viewScale
            x: gridModel.viewX
            y: gridModel.viewY

            LifeGridLines {
                anchors.fill: parent
            }
            LifeCells {
                objectName: "life-cells"
                anchors.fill: parent
                model: gridModel
            }
            LifeCursor {
                objectName: "life-cursor"
                anchors.fill: parent
                model: gridModel
            }
            LifeBoardInput {
                id: input
                objectName: "life-board-input"
                anchors.fill: parent
                model: gridModel
                Accessible.role: Accessible.Canvas
                Accessible.name: "64 by 64 Life board"

                // Two fingers zoom and pan; never while a stroke paints.
                PinchHandler {
                    id: pinch
                    target: null
                    enabled: !gridModel.drawing
                    property real lastScale: 1
                    property point lastCentroid
                    onActiveChanged: {
                        lastScale = activeScale;
                        lastCentroid = board.mapFromItem(null, centroid.scenePosition);
                    }
                    onActiveScaleChanged: {
                        if (!active)
                            return;
                        const c = board.mapFromItem(null, centroid.scenePosition);
                        gridModel.zoomAt(activeScale / lastScale, c);
                        lastScale = activeScale;
                    }
                    onCentroidChanged: {
                        if (!active)
                            return;
                        const c = board.mapFromItem(null, centroid.scenePosition);
                        gridModel.panBy(c.x - lastCentroid.x, c.y - lastCentroid.y);
                        lastCentroid = c;
                    }
                }
            }
        }

        // Ctrl + wheel zooms about the pointer; the wheel alone pans a zoomed board.
        WheelHandler {
            enabled: !gridModel.drawing
            acceptedModifiers: Qt.KeyboardModifierMask
            onWheel: event => {
                const dy = event.angleDelta.y;
                if (event.modifiers & Qt.ControlModifier)
                    gridModel.zoomAt(Math.pow(2, dy / 480), point.position);
                else
                    gridModel.panBy(event.angleDelta.x / 4, dy / 4);
            }
        }
    }

    PortGlow {
        objectName: "life-grid-glow"
        anchors.fill: board
        enabled: false
        radius: 4
        visible: root.glow
    }

    LifePiano {
        id: piano
        x: board.width + 6
        height: root.height
        model: gridModel
    }

    FrameAnimation {
        running: gridModel.ticking
        onTriggered: gridModel.tick(frameTime * 1000)
    }
}
