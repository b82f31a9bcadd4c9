pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vesk

// The Presets section: the factory presets, then the saved ones with their loading, failure
// and empty states and a delete button each. The sweep runs over the tile being deleted.
ColumnLayout {
    id: section
    objectName: "presets-section"

    required property PresetsSectionModel model

    spacing: 16

    Binding {
        target: section.model
        property: "shown"
        value: section.visible
    }

    SettingsBlock {
        objectName: "factory-presets"
        Layout.fillWidth: true
        title: "FACTORY PRESETS"

        Repeater {
            model: section.model.factoryTiles
            delegate: PresetTile {
                required property var modelData
                required property int index
                Layout.fillWidth: true
                row: modelData
                applyEnabled: section.model.applyEnabled
                onToggled: section.model.toggleExpanded(modelData.key)
                onApplied: section.model.applyFactory(index)
            }
        }
    }

    SettingsBlock {
        objectName: "saved-presets"
        Layout.fillWidth: true
        title: "SAVED PRESETS"

        ProgressBar {
            objectName: "saved-presets-progress"
            Layout.fillWidth: true
            Layout.topMargin: 8
            visible: section.model.loadState === "loading" || section.model.loadState === "idle"
            indeterminate: visible
        }
        Button {
            objectName: "saved-presets-retry"
            Layout.alignment: Qt.AlignLeft
            visible: section.model.loadState === "failed"
            flat: true
            font: Theme.labelLarge.font
            text: "Could not load presets. Retry"
            onClicked: section.model.retry()
        }
        ThemeText {
            objectName: "saved-presets-empty"
            Layout.topMargin: 8
            visible: section.model.loadState === "empty"
            text: "No saved presets yet."
            textStyle: Theme.bodyMedium
            color: Theme.onSurfaceVariant
        }

        Repeater {
            model: section.model.savedTiles
            delegate: Item {
                id: saved
                required property var modelData
                required property int index
                Layout.fillWidth: true
                implicitHeight: savedTile.implicitHeight

                PresetTile {
                    id: savedTile
                    width: parent.width
                    row: saved.modelData
                    applyEnabled: section.model.applyEnabled
                    onToggled: section.model.toggleExpanded(saved.modelData.key)
                    onApplied: section.model.applySaved(saved.index)
                    trailing: DeleteIconButton {
                        objectName: "delete-preset-" + saved.index
                        label: saved.modelData.deleteTooltip
                        actionable: section.model.deleteEnabled
                        onPressed: section.model.deleteSaved(saved.index)
                    }
                }
                DeleteSweep {
                    objectName: "preset-delete-sweep"
                    anchors.fill: parent
                    z: 1
                    visible: saved.modelData.sweeping
                    progress: section.model.sweepProgress
                }
            }
        }
    }
}
