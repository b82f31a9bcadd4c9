import QtQuick
import Vesk

// The anchored lessons: the page dimmed around the view the lesson is about, and the lesson's
// card beside it. Taps outside the card reach the page.
Item {
    id: layer
    objectName: "control-tutorial-spotlight"

    required property ConnectionPageState pageState
    // Where the anchors' items are found.
    required property Item searchRoot
    // The clock and sync menu: while the card points at it, presses on the card keep it open.
    required property ClockMenuController menu
    readonly property rect hole: tracker.hole
    readonly property Item card: popup

    visible: pageState.spotlightShown && opacity > 0
    opacity: pageState.tutorialOpacity

    readonly property bool cardInMenu: visible && pageState.tutorialAnchor === "syncMenu"
    onCardInMenuChanged: {
        if (cardInMenu)
            menu.addInsideItem(popup);
        else
            menu.removeInsideItem(popup);
    }
    Component.onDestruction: menu.removeInsideItem(popup)

    TutorialSpotlightTracker {
        id: tracker
        layer: layer
        searchRoot: layer.searchRoot
        anchorName: layer.pageState.tutorialAnchorItem
        keepClearControls: layer.pageState.lessonControls
        active: layer.visible
    }

    SpotlightScrim {
        objectName: "control-tutorial-scrim"
        anchors.fill: parent
        hole: tracker.hole
        outlineColor: Theme.onPrimary
    }

    PromptPlacementLayout {
        anchors.fill: parent
        safeArea: Qt.rect(12, 12, Math.max(0, width - 24), Math.max(0, height - 24))
        target: tracker.hole
        // The card keeps its actions on one line and off the controls the lesson marks.
        minimumCardWidth: popup.minimumCompactWidth
        keepClear: tracker.keepClear

        ControlTutorialPrompt {
            id: popup
            objectName: "control-tutorial-popup"
            pageState: layer.pageState
        }
    }
}
