import QtQuick
import Vesk

// The intro and the overview: the lesson's prompt centred over the page's barrier, faded with
// the tutorial.
Item {
    id: layer
    objectName: "control-tutorial-dialog-layer"

    required property ConnectionPageState pageState

    visible: pageState.dialogLessonShown && opacity > 0
    opacity: pageState.tutorialOpacity

    ControlTutorialPrompt {
        objectName: "control-tutorial-dialog"
        anchors.fill: parent
        visible: layer.visible
        pageState: layer.pageState
    }
}
