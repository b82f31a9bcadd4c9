pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vesk

// One preset as an expandable row: its name (and a trailing item, the delete button of a saved
// preset); expanded, what it would set and "Apply". The details come from the section's model
// only while expanded. Names come from the store: shown as plain text.
ColumnLayout {
    id: tile

    // {key, name, syncLabel, expanded, details}.
    required property var row
    property bool applyEnabled: false
    property alias trailing: trailingHolder.data
    signal toggled()
    signal applied()

    readonly property var details: row.details ?? null

    objectName: "preset-tile-" + row.name
    spacing: 0

    Item {
        Layout.fillWidth: true
        implicitHeight: Math.max(48, titleRow.implicitHeight)

        MouseArea {
            objectName: tile.objectName + "-header"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: tile.toggled()
        }

        RowLayout {
            id: titleRow
            anchors.fill: parent
            spacing: 8

            MaterialIcon {
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
                name: "expand_more"
                color: Theme.onSurfaceVariant
                rotation: tile.row.expanded ? 180 : 0
            }
            ThemeText {
                objectName: tile.objectName + "-name"
                Layout.fillWidth: true
                text: tile.row.name
                textStyle: Theme.titleMedium
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Item {
                id: trailingHolder
                implicitWidth: childrenRect.width
                implicitHeight: childrenRect.height
                visible: children.length > 0
            }
        }
    }

    // Built only while expanded.
    Repeater {
        model: tile.row.expanded && tile.details !== null ? [tile.details] : []

        delegate: ColumnLayout {
            id: detailsColumn
            required property var modelData
            Layout.fillWidth: true
            Layout.leftMargin: 32
            Layout.bottomMargin: 8
            spacing: 0

            MenuSettingRow {
                ThemeText {
                    objectName: tile.objectName + "-sync"
                    text: detailsColumn.modelData.syncText
                    textStyle: Theme.bodyMedium
                }
            }
            MenuSettingRow {
                ThemeText {
                    objectName: tile.objectName + "-inputs"
                    text: detailsColumn.modelData.inputsText
                    textStyle: Theme.bodyMedium
                }
            }
            MenuSettingRow {
                ThemeText {
                    objectName: tile.objectName + "-outputs"
                    text: detailsColumn.modelData.outputsText
                    textStyle: Theme.bodyMedium
                }
            }

            ThemeText {
                Layout.topMargin: 8
                text: "CV OUT"
                textStyle: Theme.labelMedium
                color: Theme.onSurfaceVariant
            }

            // 8 apart, 4 between lines: each item carries 4 of the gap itself.
            Flow {
                objectName: tile.objectName + "-cv"
                Layout.fillWidth: true
                Layout.topMargin: 6
                spacing: 4

                Item {
                    objectName: tile.objectName + "-cv-unavailable"
                    visible: detailsColumn.modelData.cvUnavailable
                    width: 18
                    height: 24
                    MaterialIcon {
                        anchors.centerIn: parent
                        width: 18
                        height: 18
                        name: "remove"
                        color: Theme.onSurfaceVariant
                    }
                    HoverHandler {
                        id: unavailableHover
                    }
                    PlainToolTip {
                        hovered: unavailableHover.hovered
                        text: "CV assignments unavailable"
                    }
                }

                Repeater {
                    model: detailsColumn.modelData.cvItems

                    delegate: Item {
                        id: cvItem
                        required property var modelData
                        objectName: tile.objectName + "-cv-" + modelData.number
                        readonly property string tooltip: modelData.tooltip
                        implicitWidth: cvRow.implicitWidth + 4
                        implicitHeight: 24
                        width: implicitWidth
                        height: implicitHeight

                        Row {
                            id: cvRow
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4
                            ThemeText {
                                anchors.verticalCenter: parent.verticalCenter
                                text: cvItem.modelData.number
                                textStyle: Theme.labelLarge
                            }
                            CvEventIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: !cvItem.modelData.dash
                                width: 18
                                height: 18
                                event: cvItem.modelData.event
                                color: Theme.onSurface
                            }
                            MaterialIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: cvItem.modelData.dash
                                width: 18
                                height: 18
                                name: "remove"
                                color: Theme.onSurfaceVariant
                            }
                        }
                        HoverHandler {
                            id: cvHover
                        }
                        PlainToolTip {
                            hovered: cvHover.hovered
                            text: cvItem.tooltip
                        }
                    }
                }
            }

            ActionButton {
                objectName: tile.objectName + "-apply"
                Layout.alignment: Qt.AlignRight
                Layout.topMargin: 8
                text: "Apply"
                enabled: tile.applyEnabled
                onClicked: tile.applied()
            }
        }
    }
}
