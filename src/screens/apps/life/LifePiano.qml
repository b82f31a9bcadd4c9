pragma ComponentBehavior: Bound

import QtQuick
import Vesk

// The tuning's pitches as keys beside the board rows, following the board's zoom and pan, the
// sounding notes lit in their track colours; two grips drag the pitch bounds.
Rectangle {
    id: root
    objectName: "life-piano"

    required property LifeGridModel model

    width: 53
    color: "#F7F8FA"
    clip: true
    Accessible.role: Accessible.Grouping
    Accessible.name: "Piano"

    FontMetrics {
        id: metrics
        font: Theme.labelSmall.font
    }

    Repeater {
        model: root.model.pianoKeys

        Rectangle {
            id: key
            required property var modelData
            required property int index
            readonly property bool showName: height >= metrics.height
            objectName: "life-key-" + index
            x: modelData.black ? 10 : 0
            y: modelData.y
            width: root.width - x
            height: modelData.height
            color: modelData.black ? "#27313C" : "white"
            border.width: 0.5
            border.color: "#AEB9C6"
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.label
            Accessible.selectable: true
            Accessible.selected: modelData.sounding

            Row {
                x: 0.5
                y: 0.5
                width: parent.width - 1
                height: parent.height - 1
                Repeater {
                    model: key.modelData.colors
                    Rectangle {
                        required property color modelData
                        width: (key.width - 1) / Math.max(1, key.modelData.colors.length)
                        height: key.height - 1
                        color: modelData
                    }
                }
            }

            ThemeText {
                x: 4
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 6
                visible: key.showName
                text: key.modelData.name
                textStyle: Theme.labelSmall
                color: key.modelData.dark ? "#18222E" : "white"
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }

            HoverHandler {
                id: keyHover
                enabled: key.modelData.hasCents || !key.showName
            }
            InterfaceToolTip {
                hovered: keyHover.hovered
                text: key.modelData.tooltip
            }
        }
    }

    PitchGrip {
        objectName: "life-grip-upper"
        model: root.model
        upper: true
        y: 0
        width: root.width
    }
    PitchGrip {
        objectName: "life-grip-lower"
        model: root.model
        upper: false
        y: root.height - height
        width: root.width
    }
}
