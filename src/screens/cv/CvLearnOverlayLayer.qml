import QtQuick
import Vesk

// The learn overlay in its fade. The component is declared here, not in the page: the page's
// components are bound to its context, and the transition's loader could not make them. The
// loaded overlay gets its values by bindings, so the component reads nothing from outside.
PanelTransition {
    id: overlayLayer

    property CvLearnGuide guide: null
    property bool blocking: false
    // The 3D stage and the management panel, in this item's coordinates.
    property rect stageRect
    property rect panelRect

    child: blocking ? overlayComponent : null

    Component {
        id: overlayComponent
        CvLearnOverlay {
            guide: null
        }
    }

    Binding {
        target: overlayLayer.contentItem
        when: overlayLayer.contentItem !== null
        property: "guide"
        value: overlayLayer.guide
    }
    Binding {
        target: overlayLayer.contentItem
        when: overlayLayer.contentItem !== null
        property: "stageRect"
        value: overlayLayer.stageRect
    }
    Binding {
        target: overlayLayer.contentItem
        when: overlayLayer.contentItem !== null
        property: "panelRect"
        value: overlayLayer.panelRect
    }
}
