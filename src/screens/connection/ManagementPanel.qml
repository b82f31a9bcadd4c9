pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vesk

// The connected module's settings: the section navigation (on top when narrow, on the right
// when wide), the scrolling section with the error line above it, and the configuration state
// line at the bottom. Every control shows the snapshot and asks the view model for changes.
Rectangle {
    id: panelRoot
    objectName: "module-settings"

    required property ConnectionPageState pageState
    required property ConnectionViewModel viewModel
    required property bool wide
    // Kept clear at the bottom, where the page's snack bar shows, so the state line stays readable.
    property real bottomInset: 0
    readonly property ManagementPanelModel model: pageState.managementPanel
    readonly property string section: pageState.selectedSection

    color: Theme.background

    Item {
        id: navigation
        objectName: "settings-navigation"
        x: panelRoot.wide ? panelRoot.width - width : 0
        y: 0
        width: panelRoot.wide ? 100 : panelRoot.width
        height: panelRoot.wide ? panelRoot.height : narrowRow.implicitHeight + 12

        // Narrow: one centred row. Both forms are always built (a layout kept stale pointers
        // to the items of a repeater it had lost); only the shown one carries the keys.
        Row {
            id: narrowRow
            visible: !panelRoot.wide
            x: Math.max(0, (navigation.width - implicitWidth) / 2)
            y: 6
            spacing: 2
            Item {
                implicitWidth: narrow0.implicitWidth + 0
                implicitHeight: narrow0.implicitHeight
                SectionButton {
                    id: narrow0
                    x: 0
                    keyed: !panelRoot.wide
                    entry: panelRoot.pageState.settingsSections[0]
                    onChosen: name => panelRoot.pageState.showSettingsSection(name)
                }
            }
            Item {
                implicitWidth: narrow1.implicitWidth + 0
                implicitHeight: narrow1.implicitHeight
                SectionButton {
                    id: narrow1
                    x: 0
                    keyed: !panelRoot.wide
                    entry: panelRoot.pageState.settingsSections[1]
                    onChosen: name => panelRoot.pageState.showSettingsSection(name)
                }
            }
            Item {
                implicitWidth: narrow2.implicitWidth + 8
                implicitHeight: narrow2.implicitHeight
                SectionButton {
                    id: narrow2
                    x: 8
                    keyed: !panelRoot.wide
                    entry: panelRoot.pageState.settingsSections[2]
                    onChosen: name => panelRoot.pageState.showSettingsSection(name)
                }
            }
            Item {
                implicitWidth: narrow3.implicitWidth + 0
                implicitHeight: narrow3.implicitHeight
                SectionButton {
                    id: narrow3
                    x: 0
                    keyed: !panelRoot.wide
                    entry: panelRoot.pageState.settingsSections[3]
                    onChosen: name => panelRoot.pageState.showSettingsSection(name)
                }
            }
            Item {
                implicitWidth: narrow4.implicitWidth + 8
                implicitHeight: narrow4.implicitHeight
                SectionButton {
                    id: narrow4
                    x: 8
                    keyed: !panelRoot.wide
                    entry: panelRoot.pageState.settingsSections[4]
                    onChosen: name => panelRoot.pageState.showSettingsSection(name)
                }
            }
        }

        // Wide: a column, each button an equal share of the height.
        ColumnLayout {
            visible: panelRoot.wide
            x: 4
            y: 8
            width: navigation.width - 8
            height: Math.max(0, panelRoot.height - 16)
            spacing: 0
            SectionButton {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: 0
                keyed: panelRoot.wide
                entry: panelRoot.pageState.settingsSections[0]
                onChosen: name => panelRoot.pageState.showSettingsSection(name)
            }
            SectionButton {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: 0
                keyed: panelRoot.wide
                entry: panelRoot.pageState.settingsSections[1]
                onChosen: name => panelRoot.pageState.showSettingsSection(name)
            }
            SectionButton {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: 8
                keyed: panelRoot.wide
                entry: panelRoot.pageState.settingsSections[2]
                onChosen: name => panelRoot.pageState.showSettingsSection(name)
            }
            SectionButton {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: 0
                keyed: panelRoot.wide
                entry: panelRoot.pageState.settingsSections[3]
                onChosen: name => panelRoot.pageState.showSettingsSection(name)
            }
            SectionButton {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: 8
                keyed: panelRoot.wide
                entry: panelRoot.pageState.settingsSections[4]
                onChosen: name => panelRoot.pageState.showSettingsSection(name)
            }
        }
    }

    Rectangle {
        objectName: "settings-navigation-divider"
        color: Theme.outline
        x: panelRoot.wide ? navigation.x - 1 : 0
        y: panelRoot.wide ? 0 : navigation.height
        width: panelRoot.wide ? 1 : panelRoot.width
        height: panelRoot.wide ? panelRoot.height : 1
    }

    Flickable {
        id: scroll
        objectName: "page-scroll"
        x: 0
        y: panelRoot.wide ? 0 : navigation.height + 1
        width: panelRoot.wide ? navigation.x - 1 : panelRoot.width
        height: saveBar.y - y
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Component.onCompleted: panelRoot.pageState.attachSettingsScroll(scroll)
        Component.onDestruction: panelRoot.pageState.attachSettingsScroll(null)

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: scroll.width - 32
            spacing: 16

            ThemeText {
                objectName: "panel-error"
                Layout.fillWidth: true
                visible: panelRoot.model.errorText.length > 0
                text: panelRoot.model.errorText
                color: Theme.errorText
                wrapMode: Text.Wrap
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }

            ColumnLayout {
                objectName: "presets-section-slot"
                Layout.fillWidth: true
                visible: panelRoot.section === "presets"

                PresetsSection {
                    Layout.fillWidth: true
                    model: panelRoot.pageState.presets
                }
            }

            SettingsBlock {
                objectName: "apps-block"
                Layout.fillWidth: true
                visible: panelRoot.section === "apps"
                title: "APPS"

                AppsCatalog {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    hasSession: panelRoot.viewModel.connected
                    onOpenRequested: page => panelRoot.pageState.openApp(page)
                }
            }

            MidiSection {
                Layout.fillWidth: true
                visible: panelRoot.section === "midi"
                pageState: panelRoot.pageState
            }

            // The CV assignments panel's place. It reads the module's midiInputs, the page's
            // focusCvOutput, cvFocusCount and selectedCvOutput, and reports through
            // selectCvOutput and openCvCalibration.
            ColumnLayout {
                id: cvSlot
                objectName: "cv-section-slot"
                Layout.fillWidth: true
                visible: panelRoot.section === "cv"
                readonly property int midiInputs: panelRoot.pageState.midiSection.midiInputs
                readonly property int focusCvOutput: panelRoot.pageState.focusCvOutput
                readonly property int cvFocusCount: panelRoot.pageState.cvFocusCount
                readonly property int selectedCvOutput: panelRoot.pageState.selectedCvOutput

                // One panel per connection: a new link makes a fresh one.
                Repeater {
                    model: panelRoot.pageState.cvPanelLink ? [panelRoot.pageState.cvPanelLink] : []
                    delegate: CvAssignmentsPanel {
                        required property CvPanelLink modelData
                        Layout.fillWidth: true
                        link: modelData
                        hostFlickable: scroll
                        enabledInputs: cvSlot.midiInputs
                        selectedOutput: cvSlot.selectedCvOutput
                        selectionRequest: cvSlot.cvFocusCount
                    }
                }
            }

            DeviceSection {
                Layout.fillWidth: true
                visible: panelRoot.section === "device"
                pageState: panelRoot.pageState
                viewModel: panelRoot.viewModel
            }
        }
    }

    Rectangle {
        id: saveBar
        objectName: "save-bar"
        x: 0
        y: panelRoot.height - height - panelRoot.bottomInset
        width: scroll.width
        height: 56
        color: Theme.dialogSurface

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.outline
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 12
            spacing: 8

            PanelIconButton {
                id: refreshButton
                objectName: "save-bar-refresh"
                iconName: "refresh"
                tooltip: "Refresh"
                enabled: panelRoot.model.refreshEnabled
                onClicked: panelRoot.model.refresh()
            }
            ThemeText {
                objectName: "config-state-text"
                Layout.preferredWidth: (saveBar.width - refreshButton.width - 36) / 2
                text: panelRoot.model.stateText
                textStyle: Theme.bodyMedium
                elide: Text.ElideRight
                maximumLineCount: 2
                wrapMode: Text.Wrap
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                ActionButton {
                    objectName: "save-as-preset"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width)
                    text: "Save as preset"
                    enabled: panelRoot.model.saveEnabled
                    onClicked: panelRoot.pageState.savePreset()
                }
            }
        }
    }
}
