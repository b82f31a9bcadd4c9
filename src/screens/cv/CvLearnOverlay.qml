import QtQuick
import QtQuick.Controls
import Vesk

// The current step of CV learn over the connection page: barriers over everything but the 3D
// model's stage (the whole area while confirming), and the step's prompt.
Item {
    id: overlay
    objectName: "cv-learn-overlay"

    required property CvLearnGuide guide
    // The 3D stage and the management panel, in this item's coordinates.
    property rect stageRect
    property rect panelRect
    readonly property var barriers: overlay.guide
        ? CvLearnOverlayLayout.barriers(overlay.guide.phase, stageRect, panelRect, width, height) : []
    readonly property rect promptArea: overlay.guide
        ? CvLearnOverlayLayout.promptArea(overlay.guide.phase, panelRect, width, height) : Qt.rect(0, 0, 0, 0)

    Repeater {
        model: overlay.barriers
        delegate: Rectangle {
            required property rect modelData
            required property int index
            objectName: "cv-learn-barrier-" + index
            x: modelData.x
            y: modelData.y
            width: modelData.width
            height: modelData.height
            color: OverlayStyle.modalBarrierColor

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                hoverEnabled: true
                onWheel: wheel => wheel.accepted = true
            }
        }
    }

    GuidePrompt {
        id: prompt
        objectName: "cv-learn-prompt"
        readonly property real maxWidth: Math.max(0, overlay.promptArea.width - 32)
        width: Math.min(maxWidth, Math.max(280, Math.min(implicitWidth, 420)))
        height: Math.min(implicitHeight, Math.max(0, overlay.promptArea.height - 32))
        x: overlay.promptArea.x + (overlay.promptArea.width - width) / 2
        y: overlay.promptArea.y + (overlay.promptArea.height - height) / 2
        title: overlay.guide ? overlay.guide.title : ""
        dismissible: true
        focus: true
        onDismiss: {
            if (overlay.guide)
                overlay.guide.cancel();
        }
        Component.onCompleted: forceActiveFocus()

        content: overlay.guide && overlay.guide.detail.length > 0 ? detailComponent : null

        actions: [
            Repeater {
                model: overlay.guide ? overlay.guide.buttons : []
                delegate: CvLearnAction {}
            }
        ]
    }

    // The content's loader lies outside this scope: the detail is bound onto it from here.
    Binding {
        target: prompt.contentItem
        property: "text"
        value: overlay.guide ? overlay.guide.detail : ""
        when: prompt.contentItem !== null
    }

    Component {
        id: detailComponent
        ThemeText {
            objectName: "cv-learn-detail"
            width: Math.min(parent ? parent.width : 360, CvLearnOverlayLayout.detailMaxWidth)
            textStyle: Theme.bodyMedium
            wrapMode: Text.Wrap
        }
    }

    function run(action) {
        if (!overlay.guide)
            return;
        if (action === "primary")
            overlay.guide.primary();
        else if (action === "cancel")
            overlay.guide.cancel();
        else if (action === "hide")
            overlay.guide.hide();
    }
}
