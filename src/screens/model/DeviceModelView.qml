import QtQuick
import QtQuick.Controls
import QtQuick3D
import QtQuick3D.AssetUtils
import Vesk

// The module as a rendered 3D model: the loader, the studio light and an orthographic camera
// whose pose DeviceModelViewState holds. The view reports the loader's status, bounds and
// frames to the state and draws what the state says.
Rectangle {
    id: root

    property bool showcase: true
    property real stageWidth: width
    property int transitionDuration: 760
    property var midiMonitor: null
    // Another page or the CV calibration page covers this view: nothing on it moves or polls.
    property bool covered: false
    property bool awaitingButtonPress: false
    property string hintText: ""
    property int hintControl: -1
    property int tutorialDemo: -1
    property int overviewRequest: 0
    property var learnOutputs: null
    property int selectedOutput: -1
    property var lessonControls: []
    // Accepted so the page can pass it; nothing on the model depends on it yet.
    property int assignmentRevision: 0

    readonly property alias viewState: viewState
    readonly property int zoomedOutput: viewState.zoomedOutput
    // The scale the interface is drawn at (ResponsiveScale): the 3D view is counter-scaled to
    // draw at window pixels, where its camera, mapFrom3DScene and pick agree.
    readonly property real interfaceScale: {
        let factor = 1;
        for (let item = root.parent; item; item = item.parent)
            factor *= item.scale;
        return factor;
    }

    signal inspectControl(int control)
    signal loaded()
    signal loadFailed()

    function focusOutput(output) { viewState.focusOutput(output); }
    function retry() { viewState.retry(); }

    objectName: "deviceModelView"
    color: Theme.background
    Behavior on color {
        ColorAnimation { duration: 200 }
    }

    DeviceModelViewState {
        id: viewState
        showcase: root.showcase
        hintControl: root.hintControl
        learnOutputs: root.learnOutputs
        selectedOutput: root.selectedOutput
        tutorialDemo: root.tutorialDemo
        lessonControls: root.lessonControls
        overviewRequest: root.overviewRequest
        transitionDuration: root.transitionDuration
        covered: root.covered
        viewportSize: Qt.size(view3d.width, view3d.height)
        areaSize: Qt.size(modelArea.width, modelArea.height)
        hintText: root.hintText
        awaitingButtonPress: root.awaitingButtonPress
        midiMonitorPresent: root.midiMonitor !== null && root.midiMonitor !== undefined
        horizontalSlack: Math.max(0, (root.width - modelArea.width) / 2)
        onInspectControl: (control) => root.inspectControl(control)
        onLoaded: root.loaded()
        onLoadFailed: root.loadFailed()
        onLoaderReportDue: {
            viewState.reportLoaderStatus(loader.status, loader.errorString);
            viewState.reportLoaderBounds(root.loadedParts());
        }
        onWantsFramesChanged: {
            if (wantsFrames && root.Window.window)
                root.Window.window.update();
        }
    }

    Connections {
        target: root.Window.window
        function onFrameSwapped() {
            viewState.reportFrameSwapped();
            if (viewState.wantsFrames)
                root.Window.window.update();
        }
    }

    // Taps on the model go to its hit test, the rest of the view returns to the overview.
    TapHandler {
        enabled: viewState.tapsEnabled
        onTapped: (eventPoint) => {
            const p = modelArea.mapFromItem(root, eventPoint.position);
            viewState.tapAt(p.x, p.y, modelArea.contains(p));
        }
    }

    Item {
        id: modelArea
        objectName: "modelArea"
        width: Math.min(root.stageWidth, root.width)
        height: Math.max(0, root.height - 32)
        x: (root.width - width) / 2
        y: 16
        clip: true

        View3D {
            id: view3d
            objectName: "modelView3D"
            width: modelArea.width * root.interfaceScale
            height: modelArea.height * root.interfaceScale
            scale: 1 / root.interfaceScale
            transformOrigin: Item.TopLeft
            // The scene draws into its own texture, rendered again only when the camera or the
            // model changes: the overlays above it change without a 3D frame.
            renderMode: View3D.Offscreen
            visible: viewState.hasModel
            camera: camera
            Accessible.name: "QV Vesk 3D model"

            // The model carries the studio's light in its vertex colours (tools/model_assets):
            // the scene needs no light and no probe, and draws unlit. An opaque texture in the
            // view's own colour is drawn without blending; multisampling would multiply the cost
            // of every 3D frame on a software renderer.
            environment: SceneEnvironment {
                backgroundMode: SceneEnvironment.Color
                clearColor: root.color
                antialiasingMode: SceneEnvironment.NoAA
                tonemapMode: SceneEnvironment.TonemapModeFilmic
            }

            OrthographicCamera {
                id: camera
                position: viewState.cameraPosition
                rotation: viewState.cameraRotation
                clipNear: viewState.clipNear
                clipFar: viewState.clipFar
                horizontalMagnification: viewState.horizontalMagnification
                verticalMagnification: viewState.verticalMagnification
            }

            RuntimeLoader {
                id: loader
                objectName: "modelLoader"
                source: viewState.modelSource
                // Reported on the next turn: the loader loads inside the source binding, and the
                // state's answer may change the source.
                // The imported nodes arrive after the status, their parts' measured bounds
                // later still.
                onStatusChanged: viewState.reportLoaderLater()
                onChildrenChanged: viewState.reportLoaderLater()
            }
        }

        DragHandler {
            id: drag
            property vector2d last: Qt.vector2d(0, 0)
            target: null
            enabled: viewState.gesturesEnabled
            onActiveChanged: {
                if (active) {
                    last = Qt.vector2d(0, 0);
                    viewState.beginGesture(1);
                } else {
                    viewState.endGesture(centroid.velocity.x, centroid.velocity.y);
                }
            }
            onTranslationChanged: {
                viewState.dragBy(translation.x - last.x, translation.y - last.y);
                last = translation;
            }
        }

        PinchHandler {
            target: null
            enabled: viewState.gesturesEnabled
            onActiveChanged: {
                if (active)
                    viewState.beginGesture(2);
                else
                    viewState.endGesture(0, 0);
            }
            onActiveScaleChanged: viewState.pinchTo(activeScale)
        }

        WheelHandler {
            target: null
            enabled: viewState.gesturesEnabled
            onWheel: (event) => viewState.scrollBy(-(event.pixelDelta.y !== 0
                                                     ? event.pixelDelta.y
                                                     : event.angleDelta.y / 120 * 50))
        }

        // Covers the scene until it has been drawn once underneath.
        Rectangle {
            objectName: "modelPlaceholder"
            anchors.fill: parent
            color: root.color
            visible: !viewState.sceneShown

            Column {
                anchors.centerIn: parent
                spacing: 8

                ThemeText {
                    objectName: "modelPlaceholderText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: viewState.placeholderText
                    textStyle: Theme.bodyLarge
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                Button {
                    objectName: "modelRetry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: viewState.failed
                    flat: true
                    text: "Try again"
                    font: Theme.labelLarge.font
                    onClicked: viewState.retry()
                }
            }
        }
    }

    // ---- Overlays over the model, in the plan's stacking order. Nothing here takes pointers.
    // Outside showcase they stay within the model area; in showcase the callout may use the
    // free space beside it.
    Item {
        id: overlayLayer
        objectName: "modelOverlays"
        x: modelArea.x
        y: modelArea.y
        width: modelArea.width
        height: modelArea.height
        clip: !root.showcase
        visible: viewState.sceneShown

        Repeater {
            model: viewState.overlays
            // The activity badges read the page's monitor and the calibration page's state.
            onItemAdded: (index, item) => {
                item.midiMonitor = Qt.binding(() => root.midiMonitor);
                item.viewState = viewState;
                item.covered = Qt.binding(() => root.covered);
            }
            delegate: ModelOverlay {
                required property int index
                required property var model
                // A row leaving the plan gets index -1 before its item goes.
                mounted: index >= 0
                key: model.key
                kind: model.kind
                itemX: model.itemX
                itemY: model.itemY
                itemWidth: model.itemWidth
                itemHeight: model.itemHeight
                text: model.text
                accessibleName: model.accessibleName
                control: model.control
                points: model.points
                value: model.value
                active: model.active
                jackOpacity: model.jackOpacity
            }
        }
    }
    // ---- end of overlays

    Rectangle {
        objectName: "modelHintStrip"
        visible: !viewState.sceneShown && root.hintText !== ""
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, hint.implicitWidth + 24)
        height: hint.implicitHeight + 8
        color: root.color

        ThemeText {
            id: hint
            objectName: "connection-model-instruction"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, root.width - 24)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: root.hintText
            textStyle: Theme.bodyMedium
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    // The loaded model's parts (Models); null until the loader holds its imported nodes. The
    // loader drops node names and leaves the parts unpickable.
    function loadedParts() {
        if (loader.status !== RuntimeLoader.Success || loader.children.length === 0)
            return null;
        const found = [];
        findParts(loader, found);
        return found;
    }
    function findParts(node, found) {
        for (let i = 0; i < node.children.length; ++i) {
            const child = node.children[i];
            if (child.pickable !== undefined) {
                if (!child.pickable) {
                    child.pickable = true;
                    // Each part's bounds are measured on their own, frames after the load.
                    child.boundsChanged.connect(viewState.reportLoaderLater);
                }
                found.push(child);
            }
            findParts(child, found);
        }
    }

    Component.onCompleted: viewState.start()
}
