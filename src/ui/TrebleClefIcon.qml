import QtQuick
import Vesk

// The treble clef of the Scale buttons, 18 × 20. Colour: the given one, else the icon colour
// of the button it sits in, else the theme's text colour.
Item {
    id: root

    // A colour, or undefined to inherit.
    property var color: undefined

    readonly property var inheritedColor: {
        for (let p = parent; p; p = p.parent) {
            if (p.icon !== undefined && p.icon !== null && p.icon.color !== undefined
                    && p.icon.color.a > 0)
                return p.icon.color;
        }
        return undefined;
    }

    implicitWidth: 18
    implicitHeight: 20

    TrebleClefPainter {
        objectName: "trebleClefPainter"
        anchors.fill: parent
        color: root.color !== undefined && root.color !== null
               ? root.color : root.inheritedColor !== undefined ? root.inheritedColor : Theme.onSurface
    }
}
