import QtQuick
import QtQuick.Controls
import Vesk

// "Speed": the multiplier typed as text, checked to give a whole loop of 1 to 64 beats.
LifeDialog {
    id: root

    required property LifePageState pageState

    title: "Speed"
    visible: pageState.speedDialogOpen
    contentWidth: 280
    onDismissed: pageState.cancelSpeedDialog()
    onVisibleChanged: {
        if (visible) {
            field.text = pageState.speedDialogText;
            field.selectAll();
            field.forceActiveFocus();
        }
    }

    Column {
        width: parent.width
        spacing: 4

        ThemeText {
            text: "Multiplier"
            textStyle: Theme.labelMedium
            color: Theme.onSurfaceVariant
        }
        TextField {
            id: field
            objectName: "life-speed-field"
            width: parent.width
            font: Theme.bodyMedium.font
            inputMethodHints: Qt.ImhNoPredictiveText
            Accessible.name: "Multiplier"
            onAccepted: root.pageState.submitSpeed(field.text)
            Keys.onEscapePressed: event => {
                event.accepted = true;
                root.pageState.cancelSpeedDialog();
            }
        }
        ThemeText {
            objectName: "life-speed-error"
            width: parent.width
            visible: root.pageState.speedDialogInvalid
            text: "Enter a speed that gives a 1\u201364 beat loop"
            textStyle: Theme.bodySmall
            color: Theme.errorText
            wrapMode: Text.Wrap
        }
    }

    actions: [
        Button {
            objectName: "life-speed-cancel"
            text: "Cancel"
            flat: true
            onClicked: root.pageState.cancelSpeedDialog()
        },
        Button {
            objectName: "life-speed-set"
            text: "Set"
            flat: true
            onClicked: {
                if (!root.pageState.submitSpeed(field.text))
                    field.forceActiveFocus();
            }
        }
    ]
}
