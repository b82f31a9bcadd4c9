import QtQuick
import Vesk

// The Theremin's three-page tutorial: the guide card, then the artwork with the arrow and with
// the hands, whose motion runs on the artwork pages unless motion is reduced. Paging past the
// last page closes it.
TutorialPagerOverlay {
    id: tutorial
    objectName: "theremin-tutorial"

    property real motion: 0.28
    readonly property bool moving: (page === 1 || page === 2) && !ReducedMotion.reduced

    anchors.fill: parent
    title: "Theremin"
    body: "Play the theremin by raising or lowering your left hand.\n\n"
          + "X controls CV 1/2. Y controls CV 3/4.\n"
          + "CV 5–8 output four consecutive notes in the selected scale.\n\n"
          + "Double-tap the left side to open settings."
    onShowPage: index => {
        if (index >= 3) {
            tutorial.close();
        } else {
            tutorial.page = index;
        }
    }
    onMovingChanged: if (!moving) motion = 0.28

    NumberAnimation {
        target: tutorial
        property: "motion"
        from: 0
        to: 1
        duration: 2400
        loops: Animation.Infinite
        running: tutorial.moving
    }

    // Drawn here rather than through the pager's loader, so that it follows the page and the
    // motion.
    ThereminArtwork {
        objectName: "theremin-tutorial-art-" + tutorial.page
        anchors.centerIn: parent
        width: Math.min(300, tutorial.width - 48)
        height: width * 170 / 300
        visible: tutorial.page > 0
        hands: tutorial.page === 2
        motion: tutorial.motion

        Accessible.role: Accessible.Graphic
        Accessible.name: tutorial.page === 1
            ? "Hold the phone horizontally with the front camera on the left."
            : "Raise or lower your left hand above the camera. Move your right index finger on the screen to control X and Y."

        // Taps on the artwork stay here instead of paging.
        MouseArea {
            anchors.fill: parent
        }
    }
}
