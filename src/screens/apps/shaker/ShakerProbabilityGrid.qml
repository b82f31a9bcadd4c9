pragma ComponentBehavior: Bound
import QtQuick
import Vesk

// The treemap of the eight outputs' trigger odds: each cell's area is its output's weight, the
// dividers between them reshape it by drag or by the accessibility actions, and a cell flashes
// when its gate opens on the module.
Item {
    id: probabilityGrid
    objectName: "shaker-grid"

    required property ShakerPageState pageState
    // Rebuilt with every change of the weights.
    readonly property var layoutData: probabilityGrid.pageState.grid(probabilityGrid.width, probabilityGrid.height,
                                                          probabilityGrid.pageState.revision)

    Repeater {
        model: 8

        Item {
            id: cell

            required property int index
            readonly property var area: probabilityGrid.layoutData.cells[index]
            // The divider of the node this cell hangs under.
            readonly property int parentNode: (8 + index) >> 1
            readonly property var parentDivider: probabilityGrid.layoutData.dividers[parentNode - 1]
            readonly property color colour: probabilityGrid.pageState.cellColor(index, attack,
                                                                     ReducedMotion.reduced)
            property real attack: 0

            objectName: "shaker-cv-" + (index + 1)
            x: area.x
            y: area.y
            width: area.width
            height: area.height
            visible: area.shown

            Accessible.role: Accessible.StaticText
            Accessible.name: "CV " + (index + 1) + " " + percent.text

            Rectangle {
                anchors.fill: parent
                color: cell.colour
            }

            Item {
                id: labelArea
                anchors.fill: parent
                anchors.margins: 5

                Column {
                    id: labels
                    anchors.centerIn: parent
                    scale: Math.min(1, labelArea.width / Math.max(1, implicitWidth),
                                    labelArea.height / Math.max(1, implicitHeight))

                    ThemeText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "CV " + (cell.index + 1)
                        textStyle: Theme.titleMedium
                        color: probabilityGrid.pageState.labelColor(cell.colour)
                        Accessible.ignored: true
                    }
                    ThemeText {
                        id: percent
                        objectName: "shaker-percent-" + (cell.index + 1)
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: probabilityGrid.pageState.percentText(cell.index, probabilityGrid.pageState.revision)
                        textStyle: Theme.bodyMedium
                        color: probabilityGrid.pageState.labelColor(cell.colour)
                        Accessible.ignored: true
                    }
                }
            }

            NumberAnimation {
                id: flash
                target: cell
                property: "attack"
                from: 1
                to: 0
                duration: 64
            }

            Connections {
                target: probabilityGrid.pageState
                function onHitsChanged() {
                    const mask = probabilityGrid.pageState.hitMask;
                    if (mask === 0) {
                        flash.stop();
                        cell.attack = 0;
                    } else if (mask & (1 << cell.index)) {
                        flash.restart();
                    }
                }
            }

            // Dragging a cell moves the divider it hangs under.
            MouseArea {
                property real last: 0
                readonly property bool sideBySide: cell.parentDivider.sideBySide
                anchors.fill: parent
                enabled: cell.parentDivider.shown && cell.parentDivider.extent > 0
                preventStealing: true
                onPressed: mouse => last = along(mouse)
                onPositionChanged: mouse => {
                    const now = along(mouse);
                    probabilityGrid.pageState.drag(cell.parentNode, now - last, cell.parentDivider.extent);
                    last = now;
                }

                function along(mouse) {
                    const p = mapToItem(probabilityGrid, mouse.x, mouse.y);
                    return sideBySide ? p.x : p.y;
                }
            }
        }
    }

    Repeater {
        model: 7

        Item {
            id: divider

            required property int index
            readonly property int node: index + 1
            readonly property var area: probabilityGrid.layoutData.dividers[index]
            readonly property bool sideBySide: area.sideBySide

            objectName: "shaker-split-" + node
            // A parent's divider lies over its children's, whose strips meet on its line.
            z: 8 - node
            x: area.x
            y: area.y
            width: area.width
            height: area.height
            visible: area.shown

            Accessible.role: Accessible.Slider
            Accessible.name: probabilityGrid.pageState.dividerLabel(sideBySide)
            Accessible.description: probabilityGrid.pageState.splitText(divider.node,
                                                              probabilityGrid.pageState.revision)
            Accessible.onIncreaseAction: probabilityGrid.pageState.increase(divider.node)
            Accessible.onDecreaseAction: probabilityGrid.pageState.decrease(divider.node)

            Rectangle {
                anchors.centerIn: parent
                width: divider.sideBySide ? 2 : parent.width
                height: divider.sideBySide ? parent.height : 2
                color: Theme.background
            }

            Rectangle {
                anchors.centerIn: parent
                width: divider.sideBySide ? 6 : 22
                height: divider.sideBySide ? 22 : 6
                radius: 3
                color: Qt.rgba(Theme.surface.r, Theme.surface.g, Theme.surface.b, 0.66)
                border.color: Theme.background
                border.width: 1
            }

            MouseArea {
                property real last: 0
                anchors.fill: parent
                // A divider without room to move ignores pointers.
                enabled: divider.area.shown && divider.area.extent > 0
                cursorShape: divider.sideBySide ? Qt.SplitHCursor : Qt.SplitVCursor
                preventStealing: true
                onPressed: mouse => last = along(mouse)
                onPositionChanged: mouse => {
                    const now = along(mouse);
                    probabilityGrid.pageState.drag(divider.node, now - last, divider.area.extent);
                    last = now;
                }

                function along(mouse) {
                    const p = mapToItem(probabilityGrid, mouse.x, mouse.y);
                    return divider.sideBySide ? p.x : p.y;
                }
            }
        }
    }
}
