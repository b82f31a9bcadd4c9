import QtQuick
import Vesk

// The Shaker app: the probability grid of the eight outputs under an opaque bar, and its own
// tutorial over it. Everything it shows comes from its state.
FocusScope {
    id: shakerPage
    objectName: "shakerPage"

    required property ShakerPageState pageState

    focus: true

    AppLayout {
        id: layout
        anchors.fill: parent
        focus: true
        title: "Shaker"
        centerTitle: true
        tutorialKey: "shaker-tutorial-help"
        onBack: shakerPage.pageState.back()
        onTutorialRequested: shakerPage.pageState.openTutorial()

        overlay: PanelTransition {
            id: tutorialTransition
            anchors.fill: parent
            child: shakerPage.pageState.tutorialVisible ? tutorialComponent : null

            Component {
                id: tutorialComponent
                ShakerTutorial {}
            }
        }

        ShakerProbabilityGrid {
            anchors.fill: parent
            pageState: shakerPage.pageState
        }
    }

    Connections {
        target: tutorialTransition.contentItem
        ignoreUnknownSignals: true
        function onClose() {
            shakerPage.pageState.closeTutorial();
        }
    }
}
