import QtQuick
import QtQuick.Layouts
import Vesk

// A list row with a label, an optional subtitle and a snapshot switch at its end.
RowLayout {
    id: row

    property string label: ""
    property string subtitle: ""
    property alias key: toggle.objectName
    property alias value: toggle.value
    property alias switchEnabled: toggle.enabled
    signal toggleRequested(bool on)

    Layout.fillWidth: true
    Layout.minimumHeight: 48
    spacing: 12

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        ThemeText {
            Layout.fillWidth: true
            text: row.label
            textStyle: Theme.bodyLarge
        }
        ThemeText {
            objectName: toggle.objectName + "-subtitle"
            Layout.fillWidth: true
            visible: row.subtitle.length > 0
            text: row.subtitle
            textStyle: Theme.bodySmall
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
        }
    }
    SnapshotSwitch {
        id: toggle
        Accessible.name: row.label
        onToggleRequested: on => row.toggleRequested(on)
    }
}
