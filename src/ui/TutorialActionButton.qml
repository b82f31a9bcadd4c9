import QtQuick
import Vesk

// The main action of a guide prompt; disabled without an action.
ActionButton {
    id: control

    property string label: ""
    property var pressAction: null

    text: label
    radius: 8
    enabled: pressAction !== null && pressAction !== undefined
    onClicked: pressAction()
}
