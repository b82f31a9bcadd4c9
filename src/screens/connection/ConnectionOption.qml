import QtQuick
import QtQuick.Controls
import Vesk

// One connection option of the chooser: icon, title, subtitle and a trailing chevron (demo) or
// an expand arrow that turns while its method is selected.
ItemDelegate {
    id: option

    required property string iconName
    required property string title
    required property string subtitle
    property bool selected: false
    property bool expandable: true

    signal tapped

    leftPadding: 12
    rightPadding: 12
    topPadding: 6
    bottomPadding: 6
    highlighted: selected
    onClicked: option.tapped()
    Accessible.name: title

    background: Rectangle {
        radius: 8
        color: option.selected ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.12)
                               : option.hovered ? Qt.rgba(0, 0, 0, 0.04) : "transparent"
    }

    contentItem: Row {
        spacing: 16

        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 24
            name: option.iconName
            color: option.selected ? Theme.primary : Theme.onSurfaceVariant
            opacity: option.enabled ? 1 : 0.38
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: option.availableWidth - 24 - 16 - 24 - 16

            ThemeText {
                width: parent.width
                text: option.title
                textStyle: Theme.titleSmall
                color: option.selected ? Theme.primary : Theme.onSurface
                elide: Text.ElideRight
            }
            ThemeText {
                width: parent.width
                text: option.subtitle
                textStyle: Theme.bodySmall
                color: Theme.onSurfaceVariant
                elide: Text.ElideRight
            }
        }

        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 24
            name: option.expandable ? "expand_more" : "chevron_right"
            color: Theme.onSurfaceVariant
            rotation: option.expandable && option.selected ? 180 : 0
            Behavior on rotation {
                NumberAnimation {
                    duration: Theme.shortDuration
                    easing.type: Easing.OutCubic
                }
            }
        }
    }
}
