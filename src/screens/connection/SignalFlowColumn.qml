import QtQuick
import QtQuick.Layouts
import Vesk

// One column of the signal-flow dialog: a small heading above its value.
ColumnLayout {
    id: column

    property string heading: ""
    property string value: ""
    property string key: ""

    spacing: 4

    ThemeText {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: column.heading
        textStyle: Theme.labelMedium
        color: Theme.primary
        font.weight: Font.DemiBold
    }
    ThemeText {
        objectName: column.key
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: column.value.length > 0 ? column.value : "None enabled"
        textStyle: Theme.bodyLarge
        wrapMode: Text.Wrap
    }
}
