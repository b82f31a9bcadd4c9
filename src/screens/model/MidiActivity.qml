pragma ComponentBehavior: Bound

import QtQuick
import Vesk

// Live activity beside the model's jacks: arrows at the MIDI ports while data flows, the event
// each CV output produces beside its jack. MidiActivityState places them and polls the monitor
// only while they can be seen. Nothing here takes pointers.
Item {
    id: root

    property var monitor: null
    property DeviceModelViewState viewState: null
    // Another screen covers the page: the badges cannot be seen, so nothing polls.
    property bool covered: false
    // False once the badges are taken off screen; they may be destroyed only later, and must
    // not poll in between.
    property bool mounted: true
    readonly property alias activityState: activity

    onMountedChanged: {
        if (!mounted)
            activity.release();
    }

    MidiActivityState {
        id: activity
        monitor: root.monitor
        viewState: root.viewState
        covered: root.covered
        window: root.Window.window
    }

    Item {
        id: portLayer
        objectName: "midiPortBadges"
        anchors.fill: parent

        Repeater {
            model: 4
            delegate: Item {
                id: portBadge
                required property int index
                readonly property var badge: activity.portBadges[index]
                objectName: badge.present ? "midi-badge-" + badge.key : ""
                visible: badge.present
                x: badge.present ? badge.x : 0
                y: badge.present ? badge.y : 0
                width: 32
                height: badge.present ? badge.height : 0

                ActivityFadeSlots {
                    id: portSlots
                    entry: portBadge.badge.present
                           ? { key: String(portBadge.badge.content), data: portBadge.badge }
                           : { key: "", data: null }
                }
                Repeater {
                    model: 2
                    delegate: MidiActivityArrows {
                        fade: portSlots
                    }
                }
            }
        }
    }

    Item {
        id: cvLayer
        objectName: "cvBadges"
        anchors.fill: parent

        Repeater {
            model: 8
            delegate: Item {
                id: cvBadge
                required property int index
                readonly property var badge: activity.cvBadges[index]
                objectName: badge.present ? "cv-activity-badge-" + (index + 1) : ""
                visible: badge.present
                x: badge.present ? badge.x : 0
                y: badge.present ? badge.y : 0
                width: badge.present ? badge.width : 0
                height: 28

                ActivityFadeSlots {
                    id: cvSlots
                    entry: cvBadge.badge.present ? { key: cvBadge.badge.label, data: cvBadge.badge }
                                                 : { key: "", data: null }
                }
                Repeater {
                    model: 2
                    delegate: CvActivityLabel {
                        fade: cvSlots
                    }
                }
            }
        }
    }
}
