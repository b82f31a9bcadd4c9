import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vesk

// One bound of the voltage range editor: its button, or its open field with the unit beside it
// and the error below.
Item {
    id: bound

    // "min" or "max".
    required property string side
    required property VoltageRangeEditorState rangeState
    readonly property bool isMin: side === "min"
    readonly property bool editing: isMin ? rangeState.editingMin : rangeState.editingMax

    implicitWidth: editing ? fieldColumn.implicitWidth : button.implicitWidth
    implicitHeight: editing ? fieldColumn.implicitHeight : button.implicitHeight

    Button {
        id: button
        objectName: "cv-voltage-" + bound.side
        visible: !bound.editing
        flat: true
        text: bound.isMin ? bound.rangeState.minButtonText : bound.rangeState.maxButtonText
        enabled: bound.enabled
        onClicked: bound.rangeState.open(bound.isMin)
    }

    ColumnLayout {
        id: fieldColumn
        visible: bound.editing
        spacing: 2

        RowLayout {
            spacing: 4

            ThemeText {
                text: bound.isMin ? "Min" : "Max"
                textStyle: Theme.bodyMedium
            }
            TextField {
                id: field
                objectName: "cv-voltage-" + bound.side + "-field"
                Layout.preferredWidth: 72
                text: bound.rangeState.fieldText
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                enabled: bound.enabled
                onTextEdited: bound.rangeState.fieldText = text
                onAccepted: bound.rangeState.commit()
                onActiveFocusChanged: if (!activeFocus) bound.rangeState.commit()
                onVisibleChanged: if (visible) forceActiveFocus()
                Accessible.name: bound.isMin ? "Min" : "Max"
            }
            ThemeText {
                text: "V"
                textStyle: Theme.bodyMedium
            }
        }

        ThemeText {
            objectName: "cv-voltage-" + bound.side + "-error"
            visible: text !== ""
            text: bound.rangeState.fieldError
            color: "#a43838"
            textStyle: Theme.bodySmall
            Layout.maximumWidth: 180
            wrapMode: Text.Wrap
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
    }
}
