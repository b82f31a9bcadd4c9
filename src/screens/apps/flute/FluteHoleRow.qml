pragma ComponentBehavior: Bound

import QtQuick
import Vesk

// The four holes of the surface, laid out as the surface measures them and closed by its mask.
Item {
    id: root

    property real holeWidth: 0
    property int mask: 0
    property color openBase: Theme.dialogSurface

    Repeater {
        model: 4

        FluteHole {
            required property int index
            objectName: "flute-hole-" + index
            x: index * (root.holeWidth + 6)
            width: root.holeWidth
            height: root.height
            hole: index
            closed: (root.mask & (1 << index)) !== 0
            cornerRadius: 14
            openBase: root.openBase

            Accessible.role: Accessible.CheckBox
            Accessible.name: "Hole " + (index + 1)
            Accessible.checkable: true
            Accessible.checked: closed
        }
    }
}
