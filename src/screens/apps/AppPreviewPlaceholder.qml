import QtQuick
import Vesk

// Stands in for an app preview that is missing or does not decode: a calm panel with the
// app's name, so the card keeps its shape.
Rectangle {
    id: root

    property string name: ""

    color: TrackColors.blend(TrackColors.track(0), 0.25, Theme.surface)
    radius: 6

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: parent.height / 3
        radius: root.radius
        color: TrackColors.blend(TrackColors.track(1), 0.3, Theme.surface)
    }

    ThemeText {
        anchors.centerIn: parent
        text: root.name
        textStyle: Theme.titleMedium
        color: Theme.onSurfaceVariant
    }
}
