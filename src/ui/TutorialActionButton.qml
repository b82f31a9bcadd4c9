import QtQuick
import Vesk

// The main action of a guide prompt: `clicked` runs it; disabled unless actionable.
ActionButton {
    id: control

    property string label: ""
    // Whether the owner handles `clicked`.
    property bool actionable: false

    text: label
    radius: 8
    enabled: actionable
}
