import QtQuick
import QtQuick.Controls
import Vesk

// One button of the settings navigation: filled while its section is shown.
Button {
    id: sectionButton

    required property var entry
    // Only the shown navigation's buttons carry the keys.
    property bool keyed: true
    readonly property bool selected: entry.selected
    signal chosen(string name)

    objectName: keyed ? entry.key : ""
    text: entry.label
    flat: true
    implicitHeight: Math.max(38, implicitContentHeight + topPadding + bottomPadding)
    topInset: 0
    bottomInset: 0
    font.family: Theme.labelLarge.font.family
    font.pixelSize: Theme.labelLarge.font.pixelSize
    font.weight: selected ? Font.DemiBold : Font.Normal
    font.capitalization: Font.MixedCase
    Accessible.role: Accessible.PageTab
    Accessible.selected: selected
    onClicked: chosen(entry.name)
    contentItem: Text {
        text: sectionButton.text
        font: sectionButton.font
        color: sectionButton.selected ? Theme.onPrimary : Theme.onSurfaceVariant
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: 8
        color: sectionButton.selected ? Theme.primary
                                      : (sectionButton.hovered ? Qt.rgba(0, 0, 0, 0.05)
                                                               : "transparent")
    }
}
