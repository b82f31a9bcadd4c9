import QtQuick

// Stands in the page's 3D module view slot: takes the same inputs, records every tutorial value
// it is given, and taps a control when the test asks.
Rectangle {
    id: root
    objectName: "fakeDeviceModelView"

    property int tutorialDemo: -1
    property var lessonControls: []
    // The CV inputs the page gives every view.
    property int selectedOutput: -1
    property var learnOutputs: null
    property int overviewRequest: 0
    // Every value given, in order, starting with the first.
    property var demos: [tutorialDemo]
    property var controlPairs: [lessonControls]

    signal inspectControl(int control)
    signal loaded()

    function tap(control: int) {
        root.inspectControl(control);
    }

    anchors.fill: parent
    color: "#9fb3c1"
    onTutorialDemoChanged: demos = demos.concat([tutorialDemo])
    onLessonControlsChanged: controlPairs = controlPairs.concat([lessonControls])
    // After the page's slot has connected to it.
    Component.onCompleted: Qt.callLater(() => root.loaded())
}
