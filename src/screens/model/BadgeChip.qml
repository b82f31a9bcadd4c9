import QtQuick
import Vesk

// The rounded patch of the surface colour an activity badge's content sits on, so that it
// reads over the model as the other overlays do.
Rectangle {
    objectName: "badgeChip"
    radius: 6
    color: Qt.rgba(Theme.surface.r, Theme.surface.g, Theme.surface.b, 0.94)
}
