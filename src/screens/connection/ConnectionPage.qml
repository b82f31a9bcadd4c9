pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Vesk

// The application's main screen: the brand bar with the connection's actions, the chooser or
// (connected) the management area beside the 3D module's stage, the footer, the startup screen
// and the status snack bar.
Item {
    id: page
    objectName: "connectionPage"

    required property ConnectionViewModel viewModel
    readonly property ConnectionPageState pageState: connectionState
    readonly property bool connected: viewModel.connected
    // The desktop has no user text scale.
    readonly property real textScale: 1
    readonly property bool wide: connectionState.appBarWide(width, textScale)
    readonly property CvLearnGuide cvGuide: connectionState.activeCvLearnGuide
    readonly property bool cvLearnBlocking: cvGuide !== null && !connectionState.cvLearnWriting
    // An app page stands over this one (the stack view hides it), the calibration page covers
    // it or a modal layer lies over it: nothing beneath moves or polls, and what is hidden is
    // not drawn. The tutorial's lessons are not modal: they play on the model.
    readonly property bool covered: !visible || connectionState.calibrationOpen
                                    || signalFlowDialog.visible || updatePrompt.visible
                                    || savePresetDialog.visible || wifiSetupLayer.visible
                                    || confirmationDialog.visible || installDialog.visible
    // The 3D module view's slot; tests put a fake view with the same inputs and signal here.
    property Component modelViewComponent: deviceModelView

    // Escape and the mouse Back button share one back handler (refused backs are used there).
    Keys.onPressed: event => {
        if ((event.key === Qt.Key_Back || event.key === Qt.Key_Escape)
                && connectionState.handleBack())
            event.accepted = true;
    }

    ConnectionPageState {
        id: connectionState
        viewModel: page.viewModel
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Item {
        id: frame
        objectName: "connectionFrame"
        anchors.fill: parent
        visible: !connectionState.calibrationOpen
        enabled: connectionState.startupDone && !connectionState.updatePromptShown
                 && !connectionState.dialogLessonShown
        Accessible.ignored: !frame.enabled

        Item {
            id: appBar
            objectName: "appBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 56

            Row {
                id: brand
                objectName: "brand-position"
                readonly property bool compact: connectionState.brandCompact(page.width, page.connected)
                x: page.connected ? 16 : (appBar.width - width) / 2
                anchors.verticalCenter: parent.verticalCenter
                spacing: compact ? 3 : 8
                Behavior on x {
                    NumberAnimation {
                        duration: Theme.stageMoveDuration
                        easing.type: Easing.InOutQuad
                    }
                }

                BrandMark {
                    objectName: "brand"
                    anchors.verticalCenter: parent.verticalCenter
                    width: connectionState.brandWidth(page.width, page.connected)
                    height: 35
                }

                RefreshIndicatorDots {
                    objectName: "brandDots"
                    anchors.verticalCenter: parent.verticalCenter
                    updating: page.viewModel.working
                    connecting: page.viewModel.connecting
                    scanning: page.viewModel.scanning || page.viewModel.refreshingUsb
                }
            }

            Row {
                id: actions
                objectName: "appBarActions"
                property real progress: page.connected ? 1 : 0
                Behavior on progress {
                    NumberAnimation {
                        duration: OverlayStyle.panelTransitionDuration
                        easing.type: Easing.OutCubic
                    }
                }
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                opacity: progress
                scale: progress
                visible: progress > 0
                enabled: progress > 0 && page.connected && page.cvGuide === null
                Accessible.ignored: progress === 0 || page.cvGuide !== null

                ClockMenuButton {
                    id: clockButton
                    anchors.verticalCenter: parent.verticalCenter
                    model: connectionState.clockSync
                    menu: connectionState.clockMenu
                    wide: page.wide
                }

                Item {
                    id: badge
                    objectName: "connectionBadge"
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: badgeRow.implicitWidth + 16
                    implicitHeight: 40
                    Accessible.role: Accessible.StaticText
                    Accessible.name: connectionState.badgeAccessibleName

                    HoverHandler {
                        id: badgeHover
                    }
                    InterfaceToolTip {
                        hovered: badgeHover.hovered
                        text: connectionState.badgeTooltip
                        delay: 0
                    }

                    Row {
                        id: badgeRow
                        anchors.centerIn: parent
                        spacing: 6

                        MaterialIcon {
                            objectName: "connectionBadgeIcon"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 20
                            height: 20
                            name: connectionState.badgeIcon
                            color: Theme.appBarForeground
                        }
                        ThemeText {
                            objectName: "connectionBadgeLabel"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: page.wide
                            text: page.viewModel.connectionLabel
                            textStyle: Theme.labelLarge
                            color: Theme.appBarForeground
                        }
                    }
                }

                IconTextButton {
                    objectName: "disconnect"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: page.wide
                    iconName: "link_off"
                    tint: Theme.disconnectColor
                    text: "Disconnect"
                    enabled: !page.viewModel.busy
                    onClicked: connectionState.disconnect()
                }

                ToolButton {
                    id: disconnectIcon
                    objectName: "disconnectIcon"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !page.wide
                    enabled: !page.viewModel.busy
                    Accessible.name: "Disconnect"
                    InterfaceToolTip {
                        hovered: disconnectIcon.hovered
                        pressed: disconnectIcon.pressed
                        text: "Disconnect"
                        delay: 0
                    }
                    onClicked: connectionState.disconnect()

                    contentItem: Item {
                        implicitWidth: 24
                        implicitHeight: 24
                        MaterialIcon {
                            anchors.centerIn: parent
                            width: 24
                            height: 24
                            name: "link_off"
                            color: Theme.disconnectColor
                            opacity: parent.parent.enabled ? 1 : 0.38
                        }
                    }
                }
            }
        }

        Item {
            id: body
            objectName: "connectionBody"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: appBar.bottom
            anchors.bottom: footer.visible ? footer.top : parent.bottom

            readonly property bool wide: connectionState.bodyWide(width, height)
            readonly property rect content: connectionState.contentRect(width, height, page.connected)
            readonly property rect looseStage: connectionState.stageRect(width, height, false)
            readonly property rect connectedStage: connectionState.stageRect(width, height, true)
            property real stageProgress: page.connected ? 1 : 0
            Behavior on stageProgress {
                NumberAnimation {
                    duration: Theme.stageMoveDuration
                    easing.type: Easing.InOutQuad
                }
            }
            // Reached at the end of the move, and at once when motion is reduced.
            onStageProgressChanged: {
                if (stageProgress === 1 && page.connected)
                    connectionState.offerTutorial();
            }

            // Where the 3D module view stands, moving between its two stages.
            Item {
                id: modelStage
                objectName: "modelStage"
                readonly property real t: body.stageProgress
                x: body.looseStage.x + (body.connectedStage.x - body.looseStage.x) * t
                y: body.looseStage.y + (body.connectedStage.y - body.looseStage.y) * t
                width: body.looseStage.width + (body.connectedStage.width - body.looseStage.width) * t
                height: body.looseStage.height
                        + (body.connectedStage.height - body.looseStage.height) * t

                Component {
                    id: deviceModelView
                    DeviceModelView {
                        id: modelView
                        anchors.fill: parent
                        showcase: !page.connected
                        stageWidth: Math.min(body.looseStage.width, body.connectedStage.width)
                        transitionDuration: Theme.stageMoveDuration
                        midiMonitor: page.viewModel.midiMonitor
                        covered: page.covered
                        hintControl: connectionState.highlightControl
                        hintText: connectionState.highlightHint
                        awaitingButtonPress: page.viewModel.awaitingConfirmation
                        onLoadFailed: connectionState.modelLoadFailed(() => modelView.retry())
                    }
                }

                // The view's one slot (a repeater: a loader cannot create this file's bound
                // components).
                Repeater {
                    id: modelViewSlot
                    objectName: "modelViewSlot"
                    property Item view: null
                    model: 1
                    delegate: page.modelViewComponent
                    onItemAdded: (index, item) => modelViewSlot.view = item
                    onItemRemoved: (index, item) => {
                        if (modelViewSlot.view === item)
                            modelViewSlot.view = null;
                    }
                }
                // The tutorial's inputs, given to whichever view fills the slot.
                Binding {
                    target: modelViewSlot.view
                    property: "tutorialDemo"
                    value: connectionState.tutorialDemo
                    when: modelViewSlot.view !== null
                }
                Binding {
                    target: modelViewSlot.view
                    property: "lessonControls"
                    value: connectionState.lessonControls
                    when: modelViewSlot.view !== null
                }
                // The CV panel's inputs: the open output, the running learn's jacks, and its
                // requests for every jack in sight.
                Binding {
                    target: modelViewSlot.view
                    property: "selectedOutput"
                    value: connectionState.selectedCvOutput
                    when: modelViewSlot.view !== null
                }
                Binding {
                    target: modelViewSlot.view
                    property: "learnOutputs"
                    value: connectionState.cvLearnTargets
                    when: modelViewSlot.view !== null
                }
                Binding {
                    target: modelViewSlot.view
                    property: "overviewRequest"
                    value: connectionState.cvOverviewRequest
                    when: modelViewSlot.view !== null
                }
                Connections {
                    target: connectionState
                    function onFocusCvJack(output: int) {
                        const view = modelViewSlot.view as DeviceModelView;
                        if (view !== null)
                            view.focusOutput(output);
                    }
                }
                Connections {
                    target: modelViewSlot.view
                    ignoreUnknownSignals: true
                    function onInspectControl(control: int) {
                        connectionState.inspectControl(control);
                    }
                    function onLoaded() {
                        connectionState.modelLoaded();
                    }
                }
            }

            ConnectionChooser {
                x: body.content.x
                y: body.content.y
                width: body.content.width
                height: body.content.height
                visible: !page.connected
                enabled: visible
                pageState: connectionState
                viewModel: page.viewModel
                wide: body.wide
            }

            Item {
                id: managementView
                objectName: "management-view"
                x: body.content.x
                y: body.content.y
                width: body.content.width
                height: body.content.height
                visible: page.connected
                enabled: page.cvGuide === null
                Accessible.ignored: page.cvGuide !== null

                ManagementPanel {
                    anchors.fill: parent
                    pageState: connectionState
                    viewModel: page.viewModel
                    wide: body.wide
                    bottomInset: snackBarView.visible && !snackBarView.floating
                                 ? snackBarView.height : 0
                }
            }

            CvLearnOverlayLayer {
                objectName: "cv-learn-overlay-transition"
                anchors.fill: parent
                guide: page.cvGuide
                blocking: page.cvLearnBlocking
                stageRect: body.connectedStage
                panelRect: body.content
            }
        }

        Row {
            id: footer
            objectName: "footer"
            visible: !page.connected
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.bottomMargin: 4
            height: 48

            Item {
                width: (footer.width - separator.width) / 2
                height: parent.height
                Button {
                    objectName: "supportButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    flat: true
                    text: "Support"
                    font: Theme.labelLarge.font
                    onClicked: connectionState.openSupport()
                }
            }
            // The full-width bar "｜" between the links, drawn: no shipped font has its glyph.
            Item {
                id: separator
                width: 16
                height: parent.height
                Accessible.ignored: true

                Rectangle {
                    anchors.centerIn: parent
                    width: 1
                    height: 16
                    color: Theme.onSurfaceVariant
                }
            }
            Item {
                width: (footer.width - separator.width) / 2
                height: parent.height
                Button {
                    objectName: "privacyButton"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    flat: true
                    text: "Privacy Policy"
                    font: Theme.labelLarge.font
                    onClicked: connectionState.openPrivacyPolicy()
                }
            }
        }
    }

    ClockMenu {
        anchors.fill: parent
        menu: connectionState.clockMenu
        model: connectionState.clockSync
        anchorItem: clockButton
        tall: connectionState.clockMenuTall
    }

    // Over the app bar while a CV learn guide shows: its actions are out of reach.
    CvLearnAppBarStrip {
        objectName: "cv-learn-app-bar-strip"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: appBar.height
        blocking: page.cvLearnBlocking
    }

    Rectangle {
        objectName: "cv-learn-write-screen"
        anchors.fill: parent
        visible: connectionState.cvLearnWriting
        color: OverlayStyle.modalScrimColor

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: wheel => wheel.accepted = true
        }
        RefreshIndicatorDots {
            objectName: "cv-learn-write-dots"
            anchors.centerIn: parent
            loading: parent.visible
            label: "Writing CV assignments"
        }
    }

    ControlTutorialSpotlight {
        id: tutorialSpotlight
        anchors.fill: parent
        pageState: connectionState
        searchRoot: page
        menu: connectionState.clockMenu
    }

    ControlTutorialDialog {
        anchors.fill: parent
        pageState: connectionState
        // The dialog held the keyboard; Escape goes back to the page's handler.
        onVisibleChanged: {
            if (!visible && page.visible)
                page.forceActiveFocus();
        }
    }

    Item {
        objectName: "cv-calibration-layer"
        anchors.fill: parent
        visible: connectionState.calibrationOpen

        Repeater {
            model: connectionState.cvCalibration ? [connectionState.cvCalibration] : []
            delegate: CvCalibrationPage {
                required property CvCalibrationPageState modelData
                anchors.fill: parent
                pageState: modelData
            }
        }
    }

    StartupScreen {
        anchors.fill: parent
        pageState: connectionState
        opacity: connectionState.startupDone ? 0 : 1
        visible: opacity > 0
        Behavior on opacity {
            NumberAnimation { duration: Theme.shortDuration }
        }
    }

    MidiSignalFlowDialog {
        id: signalFlowDialog
        anchors.fill: parent
        pageState: connectionState
    }

    UpdatePromptLayer {
        id: updatePrompt
        anchors.fill: parent
        pageState: connectionState
    }

    SavePresetDialog {
        id: savePresetDialog
        anchors.fill: parent
        model: connectionState.presets.saveDialog
    }

    Item {
        id: wifiSetupLayer
        objectName: "wifi-setup-layer"
        anchors.fill: parent
        visible: connectionState.wifiSetupDialog !== null

        Repeater {
            model: connectionState.wifiSetupDialog ? [connectionState.wifiSetupDialog] : []
            delegate: WifiSetupDialog {
                required property WifiSetupDialogState modelData
                anchors.fill: parent
                dialog: modelData
            }
        }
    }

    ConfirmationDialog {
        id: confirmationDialog
        anchors.fill: parent
        pageState: connectionState
    }

    InstallDialog {
        id: installDialog
        anchors.fill: parent
        pageState: connectionState
    }

    StatusSnackBarView {
        id: snackBarView
        snackBar: connectionState.snackBar
        footerClearance: 60
    }

    // Above every layer, taking the mouse Back button alone, so it reaches the page's handler
    // over the dialogs' barriers too.
    MouseArea {
        objectName: "backButtonArea"
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: connectionState.handleBack()
    }
}
