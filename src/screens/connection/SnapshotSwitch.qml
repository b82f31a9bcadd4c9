import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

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

    // The style's handle is drawn through a layer effect that some renderers leave out, which
    // showed a bare track; this one is plain and sits where the snapshot's value puts it.
    indicator: Item {
        objectName: control.objectName + "-indicator"
        implicitWidth: 38
        implicitHeight: 32
        x: control.text ? (control.mirrored ? control.width - width - control.rightPadding
                                            : control.leftPadding)
                        : control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2

        Rectangle {
            width: parent.width
            height: 14
            radius: height / 2
            y: (parent.height - height) / 2
            color: !control.enabled ? control.Material.switchDisabledTrackColor
                                    : control.checked ? control.Material.switchCheckedTrackColor
                                                      : control.Material.switchUncheckedTrackColor
        }

        Rectangle {
            objectName: control.objectName + "-handle"
            width: 20
            height: 20
            radius: width / 2
            y: (parent.height - height) / 2
            x: control.checked !== control.mirrored ? parent.width - width : 0
            color: !control.enabled ? control.Material.switchDisabledHandleColor
                                    : control.checked ? control.Material.switchCheckedHandleColor
                                                      : control.Material.switchUncheckedHandleColor
            border.width: 1
            border.color: Qt.rgba(0, 0, 0, 0.2)
        }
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
