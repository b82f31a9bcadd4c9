import QtQuick
import Vesk

// The function button's spotlight: an empty box on the button's rectangle which, while its
// value is above 0, dims the whole window around the button from a layer that takes no input.
Item {
    id: root

    property bool active: false
    readonly property alias spotlightState: spotlight
    // The layer while it is shown, else null.
    readonly property QtObject scrimLayer: layerLoader.item

    function follow() {
        if (layerLoader.item)
            layerLoader.item.hole = spotlight.holeFor(
                root.mapToItem(layerLoader.item, 0, 0, root.width, root.height));
    }

    ButtonSpotlightState {
        id: spotlight
        active: root.active
    }

    Loader {
        id: layerLoader
        active: spotlight.layerShown && root.Window.window !== null
        sourceComponent: scrimComponent
        onLoaded: root.follow()
    }

    Component {
        id: scrimComponent
        SpotlightScrim {
            objectName: "ble-button-spotlight"
            z: 1000
        }
    }

    // The layer covers the whole window, above the scaled page.
    Binding {
        target: layerLoader.item
        when: layerLoader.item !== null
        property: "parent"
        value: root.Window.contentItem
    }
    Binding {
        target: layerLoader.item
        when: layerLoader.item !== null
        property: "width"
        value: root.Window.width
    }
    Binding {
        target: layerLoader.item
        when: layerLoader.item !== null
        property: "height"
        value: root.Window.height
    }
    Binding {
        target: layerLoader.item
        when: layerLoader.item !== null
        property: "scrimOpacity"
        value: spotlight.value
    }

    // Any ancestor may move the button (stage moves, flights): the hole follows it in every
    // frame drawn, without asking for frames.
    Connections {
        target: layerLoader.item !== null ? root.Window.window : null
        function onAfterAnimating() { root.follow(); }
    }
}
