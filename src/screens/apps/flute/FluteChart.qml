pragma ComponentBehavior: Bound

import QtQuick
import Vesk

// The sixteen fingerings, lowest note first: four to a row from 440 wide, two from 200, else
// one; tiles 64 high and 8 apart.
Grid {
    id: chart

    property var fingerings: []
    readonly property real tileWidth: (width - (columns - 1) * 8) / columns

    columns: width >= 440 ? 4 : width >= 200 ? 2 : 1
    spacing: 8

    Repeater {
        model: chart.fingerings

        FluteFingeringTile {
            required property var modelData
            required property int index
            objectName: "flute-fingering-tile-" + index
            width: chart.tileWidth
            height: 64
            mask: modelData.mask
            label: modelData.label
            Accessible.name: modelData.accessibleName
        }
    }
}
