import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vesk

// A settings row that opens something: its title in the block title style and a chevron, the
// whole row tappable.
ItemDelegate {
    id: row

    property string title: ""

    Layout.fillWidth: true
    Layout.minimumHeight: 48
    leftPadding: 0
    rightPadding: 0
    Accessible.name: title

    contentItem: RowLayout {
        ThemeText {
            Layout.fillWidth: true
            text: row.title
            textStyle: Theme.titleSmall
            opacity: row.enabled ? 1 : 0.38
            Accessible.role: Accessible.Heading
        }
        MaterialIcon {
            implicitWidth: 24
            implicitHeight: 24
            name: "chevron_right"
            color: Theme.onSurfaceVariant
            opacity: row.enabled ? 1 : 0.38
        }
    }
}
