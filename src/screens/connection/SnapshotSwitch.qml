import QtQuick
import QtQuick.Controls

// A switch that shows the value it is given and only asks for a change; the next snapshot
// decides. Pointer input never reaches the handle, whose drag would set `checked` itself.
Switch {
    id: control

    property bool value: false
    signal toggleRequested(bool on)

    checkable: false
    checked: value
    // Keyboard presses arrive here; with checkable false they change nothing.
    onClicked: {
        checked = Qt.binding(() => control.value);
        control.toggleRequested(!control.value);
    }

    MouseArea {
        objectName: control.objectName + "-input"
        anchors.fill: parent
        enabled: control.enabled
        preventStealing: true
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            control.checked = Qt.binding(() => control.value);
            control.toggleRequested(!control.value);
        }
    }
}
