import QtQuick
import Vesk

// The Shaker's tutorial: a phone being shaken over a modal barrier; a tap on the barrier or
// Escape closes it. The phone stands still when motion is reduced.
FocusScope {
    id: tutorial
    objectName: "shaker-tutorial"

    property real motion: 0

    signal close()

    focus: true
    Component.onCompleted: forceActiveFocus()

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Escape) {
            event.accepted = true;
            tutorial.close();
        }
    }

    Rectangle {
        objectName: "shaker-tutorial-barrier"
        anchors.fill: parent
        color: OverlayStyle.modalBarrierColor

        Accessible.role: Accessible.Button
        Accessible.name: "Close"
        Accessible.onPressAction: tutorial.close()

        MouseArea {
            anchors.fill: parent
            // It takes the hover too: no tool tip of the page shows through it.
            hoverEnabled: true
            onClicked: tutorial.close()
        }
    }

    ShakingPhone {
        objectName: "shaker-tutorial-phone"
        anchors.centerIn: parent
        width: Math.min(224, tutorial.width)
        height: Math.min(144, tutorial.height)
        motion: ReducedMotion.reduced ? 0.125 : tutorial.motion

        Accessible.role: Accessible.Graphic
        Accessible.name: "Shake the phone from side to side"
    }

    NumberAnimation {
        target: tutorial
        property: "motion"
        from: 0
        to: 1
        duration: 880
        loops: Animation.Infinite
        running: !ReducedMotion.reduced && tutorial.visible
    }
}
