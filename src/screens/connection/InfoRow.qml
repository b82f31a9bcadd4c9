import QtQuick
import QtQuick.Layouts
import Vesk

// A list row of a settings block: the label on the left, the value at its end.
RowLayout {
    id: row

    property string label: ""
    property string value: ""

    Layout.fillWidth: true
    Layout.minimumHeight: 48
    spacing: 12

    ThemeText {
        text: row.label
        textStyle: Theme.bodyLarge
    }
    ThemeText {
        objectName: row.objectName + "-value"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignRight
        text: row.value
        textStyle: Theme.bodyMedium
        color: Theme.onSurfaceVariant
        elide: Text.ElideRight
    }
}
