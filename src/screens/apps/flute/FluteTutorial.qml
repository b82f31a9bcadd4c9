import QtQuick
import Vesk

// The Flute's three-page tutorial: the guide card, then the phone held sideways, then the
// phone blown at, whose air moves on that page unless motion is reduced. Paging past the last
// page closes it.
TutorialPagerOverlay {
    id: tutorial
    objectName: "flute-tutorial"

    property real air: 0.25
    readonly property bool blowing: page === 2 && !ReducedMotion.reduced

    anchors.fill: parent
    title: "Flute"
    body: "Blow into the microphone to play the flute.\n\nCV 1/2 output pitch.\nCV 3/4 output breath.\n"
          + "CV 5–8 each output a gate while the corresponding finger hole is held."
    onShowPage: index => {
        if (index >= 3) {
            tutorial.close();
        } else {
            tutorial.page = index;
        }
    }
    onBlowingChanged: if (!blowing) air = 0.25

    NumberAnimation {
        target: tutorial
        property: "air"
        from: 0
        to: 1
        duration: 1100
        loops: Animation.Infinite
        running: tutorial.blowing
    }

    // Drawn here rather than through the pager's loader, so that it follows the page and the
    // air.
    FluteArtwork {
        objectName: "flute-tutorial-art-" + tutorial.page
        anchors.centerIn: parent
        width: Math.min(320, tutorial.width - 48)
        height: width * 156 / 320
        visible: tutorial.page > 0
        blowing: tutorial.page === 2
        air: tutorial.air

        Accessible.role: Accessible.Graphic
        Accessible.name: tutorial.page === 1
            ? "Hold the phone horizontally with the front camera on the right."
            : "Blow toward the microphone on the left edge of the phone."

        // Taps on the artwork stay here instead of paging.
        MouseArea {
            anchors.fill: parent
        }
    }
}
