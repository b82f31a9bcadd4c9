import QtQuick
import Vesk

// One item of the 3D module view's overlay plan (a row of DeviceModelViewState.overlays),
// placed over the model area and drawn by its kind. It takes no pointer input.
Item {
    id: overlay

    property string key
    property int kind: -1
    property real itemX
    property real itemY
    property real itemWidth
    property real itemHeight
    property string text
    property string accessibleName
    property int control: -1
    property var points: []
    property int value: -1
    property bool active
    property real jackOpacity: 1
    // For the activity badges.
    property var midiMonitor: null
    property DeviceModelViewState viewState: null
    property bool covered: false
    property bool mounted: true

    // OverlayKind in its C++ order.
    readonly property bool isMarker: kind === 1 || kind === 5
    readonly property bool isInstruction: kind === 2
    // The bubble sizes itself within its slot and sits on the slot's line by its
    // CalloutPlacement (left, right, above, below).
    readonly property real contentWidth: isInstruction ? Math.min(bubble.implicitWidth, itemWidth)
                                                       : itemWidth
    readonly property real contentHeight: isInstruction ? bubble.implicitHeight : itemHeight

    objectName: key
    x: !isInstruction ? itemX
                      : value === 0 ? itemX + itemWidth - contentWidth
                      : value === 1 ? itemX : itemX + (itemWidth - contentWidth) / 2
    y: !isInstruction ? itemY
                      : value === 2 ? itemY - contentHeight
                      : value === 3 ? itemY : itemY - contentHeight / 2
    width: contentWidth
    height: contentHeight

    // Each kind's drawing exists only on its own rows: rows come and go while the camera moves.
    // Focus markers in the accent colour; learn markers pulse in the highlight blue.
    Loader {
        id: glow
        anchors.fill: parent
        active: overlay.isMarker
        sourceComponent: Component {
            PortGlow {
                objectName: "overlayGlow"
            }
        }
    }
    Binding {
        target: glow.item
        property: "color"
        value: overlay.kind === 1 ? Theme.primary : "#2186BF"
        when: glow.item !== null
    }
    Binding {
        target: glow.item
        property: "opacity"
        value: overlay.kind === 5 ? overlay.jackOpacity : 1
        when: glow.item !== null
    }

    Loader {
        id: bubble
        anchors.fill: parent
        active: overlay.isInstruction
        sourceComponent: Component {
            InstructionBubble {}
        }
    }
    Binding {
        target: bubble.item
        property: "text"
        value: overlay.text
        when: bubble.item !== null
    }
    Binding {
        target: bubble.item
        property: "maximumWidth"
        value: overlay.itemWidth
        when: bubble.item !== null
    }

    Loader {
        id: arrow
        anchors.fill: parent
        active: overlay.kind === 3
        sourceComponent: Component {
            MaterialIcon {
                color: "#17689A"
            }
        }
    }
    // ArrowDirection left, right, up, down; up is down turned over.
    Binding {
        target: arrow.item
        property: "name"
        value: overlay.value === 0 ? "arrow_back"
                                   : overlay.value === 1 ? "arrow_forward" : "arrow_downward"
        when: arrow.item !== null
    }
    Binding {
        target: arrow.item
        property: "rotation"
        value: overlay.value === 2 ? 180 : 0
        when: arrow.item !== null
    }

    // -- The tutorial light, the button spotlight and the activity badges. Their components
    // read nothing from outside; the loader binds them.
    Loader {
        id: demoContent
        sourceComponent: overlay.kind === 0 ? tutorialLight
                       : overlay.kind === 4 ? buttonSpotlight
                       : overlay.kind === 6 ? midiActivity : null
        onLoaded: {
            if (overlay.kind === 0) {
                // The light's square lies on the projected window corners, from this item's
                // origin.
                item.demo = Qt.binding(() => overlay.value);
                item.topLeft = Qt.binding(() => overlay.corner(0));
                item.topRight = Qt.binding(() => overlay.corner(1));
                item.bottomLeft = Qt.binding(() => overlay.corner(2));
                return;
            }
            item.width = Qt.binding(() => overlay.width);
            item.height = Qt.binding(() => overlay.height);
            if (overlay.kind === 4) {
                item.active = Qt.binding(() => overlay.active);
            } else {
                item.monitor = Qt.binding(() => overlay.midiMonitor);
                item.viewState = Qt.binding(() => overlay.viewState);
                item.covered = Qt.binding(() => overlay.covered);
                item.mounted = Qt.binding(() => overlay.mounted);
            }
        }
    }

    function corner(i) {
        return points.length > i ? Qt.point(points[i].x - itemX, points[i].y - itemY)
                                 : Qt.point(0, 0);
    }

    Component {
        id: tutorialLight
        TutorialWifiLight {
            id: light
            objectName: "tutorial-wifi-light"
            transform: Matrix4x4 { matrix: light.placement }
        }
    }

    Component {
        id: buttonSpotlight
        ButtonSpotlight {}
    }

    Component {
        id: midiActivity
        MidiActivity {}
    }
    // -- end of the light, spotlight and badges
}
