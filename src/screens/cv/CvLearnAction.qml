import QtQuick
import QtQuick.Controls
import Vesk

// One button of the CV learn prompt: its main action in the application's action style, the
// others as text buttons. The button of the other kind stays hidden.
Item {
    id: entry

    // A button of CvLearnGuide.buttons: kind, label, action, name and guide.
    required property var modelData
    readonly property bool main: modelData.kind === "filled"

    implicitWidth: main ? filledAction.implicitWidth : textAction.implicitWidth
    implicitHeight: main ? filledAction.implicitHeight : textAction.implicitHeight
    width: implicitWidth
    height: implicitHeight

    ActionButton {
        id: filledAction
        objectName: entry.main ? entry.modelData.name : ""
        anchors.fill: parent
        visible: entry.main
        text: entry.modelData.label
        onClicked: entry.modelData.guide.run(entry.modelData.action)
    }
    Button {
        id: textAction
        objectName: entry.main ? "" : entry.modelData.name
        anchors.fill: parent
        visible: !entry.main
        text: entry.modelData.label
        flat: true
        font: Theme.labelLarge.font
        onClicked: entry.modelData.guide.run(entry.modelData.action)
    }
}
