import QtQuick
import QtQuick.Layouts
import Vesk

// A prompt with a title, a body and a row of actions: a compact card beside something on
// screen, or a centred modal dialog that takes the keyboard focus.
FocusScope {
    id: root

    property string title: ""
    // Styled text shown instead of the title (keyword highlighting); undefined when not given.
    property var titleSpan: undefined
    // The format of `titleSpan`.
    property int titleSpanFormat: Text.StyledText
    property Component content: null
    // The loaded content; its loader lies outside the owner's scope, so the owner binds its
    // values onto this item.
    readonly property Item contentItem: contentLoader.item as Item
    // The action buttons in display order; they are placed in the action bar.
    property alias actions: actionFlow.children
    // Whether Escape emits `dismiss`.
    property bool dismissible: false
    property bool compact: true
    // Small view at the end of the title line (dialog form only).
    property Component titleTrailing: null

    readonly property real padding: compact ? 16 : 24
    // The compact card's width with its actions on one line.
    readonly property real minimumCompactWidth: Math.ceil(actionFlow.oneLineWidth) + 2 * padding
    readonly property bool hasTitleSpan: titleSpan !== undefined && titleSpan !== null

    implicitWidth: compact ? column.implicitWidth + 2 * padding : 560
    implicitHeight: compact ? column.implicitHeight + 2 * padding : 400
    focus: !compact

    signal dismiss()

    Accessible.role: Accessible.AlertMessage
    Accessible.name: title

    Keys.onPressed: event => {
        if (root.dismissible && GuidePrompts.isDismissKey(event.key, event.modifiers)) {
            event.accepted = true;
            root.dismiss();
        }
    }

    Component.onCompleted: {
        if (!compact)
            forceActiveFocus();
    }
    onVisibleChanged: {
        if (visible && !compact)
            forceActiveFocus();
    }

    // Dialog form: the page below can neither be seen clearly nor reached.
    Rectangle {
        objectName: "guidePromptBarrier"
        anchors.fill: parent
        visible: !root.compact
        color: OverlayStyle.modalBarrierColor

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: wheel => wheel.accepted = true
        }
    }

    Rectangle {
        id: card
        objectName: "guidePromptCard"
        width: root.compact ? root.width : Math.min(560, root.width - 48)
        height: root.compact ? root.height
                             : Math.min(column.implicitHeight + 2 * root.padding, root.height - 48)
        x: root.compact ? 0 : (root.width - width) / 2
        y: root.compact ? 0 : (root.height - height) / 2
        radius: root.compact ? Theme.cardRadius : 28
        color: Theme.dialogSurface
        border.color: Theme.cardBorderColor
        border.width: root.compact ? Theme.cardBorderWidth : 0

        // Shadow under the card.
        Rectangle {
            z: -1
            anchors.fill: parent
            anchors.topMargin: 2
            anchors.bottomMargin: -3
            radius: parent.radius
            color: Theme.cardShadowColor
            opacity: 0.55
        }

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        Flickable {
            id: scroller
            anchors.fill: parent
            anchors.margins: root.padding
            contentWidth: width
            contentHeight: column.implicitHeight
            clip: contentHeight > height
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds

            ColumnLayout {
                id: column
                width: scroller.width
                spacing: 12

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8

                    // The title's one-line width, which a wrapped rich text does not keep.
                    ThemeText {
                        id: titleMeasure
                        visible: false
                        Layout.maximumWidth: 0
                        text: root.hasTitleSpan ? root.titleSpan : root.title
                        textFormat: root.hasTitleSpan ? root.titleSpanFormat : Text.PlainText
                        textStyle: root.compact ? Theme.titleMedium : Theme.titleLarge
                        Accessible.ignored: true
                    }

                    ThemeText {
                        objectName: "guidePromptTitle"
                        Layout.fillWidth: true
                        // With a trailing view the title shrinks but does not grow: the view
                        // follows the title's last word.
                        Layout.maximumWidth: trailingLoader.active ? titleMeasure.implicitWidth + 1
                                                                    : Infinity
                        text: root.hasTitleSpan ? root.titleSpan : root.title
                        textFormat: root.hasTitleSpan ? root.titleSpanFormat : Text.PlainText
                        wrapMode: Text.Wrap
                        textStyle: root.compact ? Theme.titleMedium : Theme.titleLarge
                        Accessible.ignored: true
                    }

                    Loader {
                        id: trailingLoader
                        objectName: "guidePromptTitleTrailing"
                        Layout.alignment: Qt.AlignVCenter
                        active: !root.compact && root.titleTrailing !== null
                        sourceComponent: root.titleTrailing
                    }
                }

                Loader {
                    id: contentLoader
                    objectName: "guidePromptContent"
                    Layout.fillWidth: true
                    active: root.content !== null
                    visible: active
                    sourceComponent: root.content
                }

                // Actions stand at the end; when they do not fit on one line they wrap from
                // the start.
                Item {
                    Layout.fillWidth: true
                    visible: root.actions.length > 0
                    implicitHeight: actionFlow.implicitHeight

                    Flow {
                        id: actionFlow
                        objectName: "guidePromptActions"

                        readonly property real oneLineWidth: {
                            let sum = 0;
                            for (let i = 0; i < root.actions.length; ++i)
                                sum += root.actions[i].implicitWidth;
                            return sum + spacing * Math.max(0, root.actions.length - 1);
                        }
                        readonly property bool fitsOneLine: oneLineWidth <= parent.width

                        width: fitsOneLine ? oneLineWidth : parent.width
                        x: fitsOneLine ? parent.width - width : 0
                        spacing: 8
                    }
                }
            }
        }
    }
}
