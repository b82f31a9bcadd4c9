import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vesk

// The output voltage range of one CV assignment: a two-handle slider from -5 V to +5 V between
// Min and Max buttons that turn into fields for typed entry.
Item {
    id: root

    // A new key (another event) closes an open field.
    property string key: ""
    property bool wholeVolts: false
    property int rangeMax: 50
    property int rangeMin: -50
    readonly property alias rangeState: rangeState

    signal edited(int max, int min)

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    VoltageRangeEditorState {
        id: rangeState
        wholeVolts: root.wholeVolts
        enabled: root.enabled
        key: root.key
        rangeMax: root.rangeMax
        rangeMin: root.rangeMin
        onEdited: (max, min) => root.edited(max, min)
    }

    // Qt Quick keeps focus on a field when the user taps elsewhere; taking it here commits.
    TapHandler {
        onTapped: root.forceActiveFocus()
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        spacing: 0

        ThemeText {
            text: "Voltage range"
            textStyle: Theme.bodyMedium
            Layout.fillWidth: true
            elide: Text.ElideRight
        }

        RangeSlider {
            id: slider
            objectName: "cv-voltage-slider"
            Layout.fillWidth: true
            from: -50
            to: 50
            stepSize: rangeState.stepSize
            snapMode: RangeSlider.SnapAlways
            enabled: root.enabled
            first.value: rangeState.min
            second.value: rangeState.max
            first.onMoved: rangeState.sliderMoved(first.value, second.value)
            second.onMoved: rangeState.sliderMoved(first.value, second.value)
            first.onPressedChanged: rangeState.setDragging(first.pressed || second.pressed)
            second.onPressedChanged: rangeState.setDragging(first.pressed || second.pressed)
            Accessible.name: "Voltage range"
            Accessible.description: rangeState.minValueText + ", " + rangeState.maxValueText
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            VoltageBoundSide {
                side: "min"
                rangeState: rangeState
                Layout.alignment: Qt.AlignLeft | Qt.AlignTop
            }
            Item {
                Layout.fillWidth: true
            }
            VoltageBoundSide {
                side: "max"
                rangeState: rangeState
                Layout.alignment: Qt.AlignRight | Qt.AlignTop
            }
        }
    }
}
