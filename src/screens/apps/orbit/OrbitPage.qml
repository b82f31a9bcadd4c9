import QtQuick
import Vesk

// The Orbit app: the sphere of the device's rotation with its three CV rings, a press anywhere
// for the gate, the press ripple, the Reset button, the status line and the one-time guide.
// Everything it shows comes from its state.
FocusScope {
    id: orbitPage
    objectName: "orbitPage"

    required property OrbitPageState pageState
    // Around the sphere. The desktop has no safe-area paddings; the bar and the status line
    // stand in for the top one, so that the rings stay clear of both, and the bottom mirrors it.
    readonly property real horizontalInset: 8
    readonly property real verticalInset: layout.barHeight + 8 + statusLine.font.pixelSize * 1.4
    property real hitWave: 1

    focus: true

    AppLayout {
        id: layout
        anchors.fill: parent
        focus: !orbitPage.pageState.guideOpen
        title: "Orbit"
        centerTitle: true
        transparentBar: true
        tutorialKey: "orbit-tutorial-help"
        onBack: orbitPage.pageState.back()
        onTutorialRequested: orbitPage.pageState.openGuide()

        // The body reaches up behind the transparent bar.
        Item {
            id: stage
            x: 0
            y: -layout.barHeight
            width: parent.width
            height: parent.height + layout.barHeight

            OrbitHitWavePainter {
                objectName: "orbit-hit-wave"
                anchors.fill: parent
                progress: orbitPage.hitWave
                horizontalInset: orbitPage.horizontalInset
                verticalInset: orbitPage.verticalInset
                color: Theme.primary
                reduced: ReducedMotion.reduced
                Accessible.ignored: true
            }

            OrbitGateSurface {
                objectName: "orbit-gate-surface"
                anchors.fill: parent
                pageState: orbitPage.pageState

                OrbitSpherePainter {
                    objectName: "orbit-sphere"
                    anchors.fill: parent
                    anchors.leftMargin: orbitPage.horizontalInset
                    anchors.rightMargin: orbitPage.horizontalInset
                    anchors.topMargin: orbitPage.verticalInset
                    anchors.bottomMargin: orbitPage.verticalInset
                    rotation: orbitPage.pageState.display
                    trackBase: Theme.surface

                    Accessible.role: Accessible.Graphic
                    Accessible.name: "Attitude. Cyan X, orange Y, red Z."
                    Accessible.description: "Hold for Gate on CV 7 and 8. Release to end it."
                }
            }

            AppIconButton {
                objectName: "orbit-reset"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 12
                iconName: "refresh"
                label: "Reset"
                enabled: orbitPage.pageState.live
                onClicked: orbitPage.pageState.resetPose()
            }
        }

        ThemeText {
            id: statusLine
            objectName: "orbit-status"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.topMargin: 4
            text: orbitPage.pageState.statusText
            visible: text.length > 0
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textStyle: Theme.bodyMedium
            color: Theme.onSurfaceVariant
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    // The display follows the rotation at most every 32 ms, on the state's clock.
    FrameAnimation {
        running: orbitPage.pageState.live && orbitPage.visible
        onTriggered: orbitPage.pageState.frame()
    }

    // Keeps running under reduced motion: the painter then only fades.
    NumberAnimation {
        id: hitWaveAnimation
        target: orbitPage
        property: "hitWave"
        from: 0
        to: 1
        duration: 380
    }

    Connections {
        target: orbitPage.pageState
        function onHitWaveStarted() {
            hitWaveAnimation.restart();
        }
        function onHitWaveStopped() {
            hitWaveAnimation.stop();
            orbitPage.hitWave = 1;
        }
    }

    Rectangle {
        id: guide
        objectName: "orbit-guide"
        anchors.fill: parent
        visible: orbitPage.pageState.guideOpen
        color: OverlayStyle.modalBarrierColor
        z: 3

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: wheel => wheel.accepted = true
        }

        GuidePrompt {
            id: guidePrompt
            objectName: "orbit-guide-prompt"
            anchors.centerIn: parent
            width: Math.min(480, guide.width - 48)
            height: Math.min(implicitHeight, guide.height - 48)
            compact: true
            focus: true
            dismissible: true
            title: "Orbit"
            onDismiss: orbitPage.pageState.closeGuide()
            content: Component {
                ThemeText {
                    objectName: "orbit-guide-text"
                    wrapMode: Text.Wrap
                    textStyle: Theme.bodyMedium
                }
            }
            actions: [
                TutorialActionButton {
                    objectName: "orbit-guide-finish"
                    label: "Finish"
                    actionable: true
                    onClicked: orbitPage.pageState.closeGuide()
                }
            ]

            Binding {
                target: guidePrompt.contentItem
                property: "text"
                value: orbitPage.pageState.guideText
                when: guidePrompt.contentItem !== null
            }
        }

        onVisibleChanged: if (visible) guidePrompt.forceActiveFocus()
    }
}
