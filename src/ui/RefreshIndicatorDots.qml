pragma ComponentBehavior: Bound

import QtQuick
import Vesk

// The busy indicator: three dots at rest, orbiting while connecting, scanning or loading, in a
// wave while the module updates. Announces what is going on.
Item {
    id: root

    property alias updating: dotsState.updating
    property alias connecting: dotsState.connecting
    property alias scanning: dotsState.scanning
    property alias loading: dotsState.loading
    // Spoken label replacing the default one; undefined when not given.
    property alias label: dotsState.label
    readonly property alias dotsState: dotsState

    implicitWidth: 64
    implicitHeight: 48

    Accessible.role: Accessible.AlertMessage
    Accessible.name: dotsState.announcedLabel

    RefreshIndicatorDotsState {
        id: dotsState
        // Also false while an ancestor hides the dots.
        shown: root.visible
    }

    Item {
        objectName: "status-dots"
        width: 64
        height: 48
        anchors.centerIn: parent

        Repeater {
            model: 3

            Rectangle {
                required property int index
                objectName: "refresh-dot-" + index
                width: 16
                height: 16
                radius: 8
                color: Theme.cvPalette[index]
                x: 24 * index + dotsState.offsets[index].x
                y: 16 + dotsState.offsets[index].y
            }
        }
    }
}
