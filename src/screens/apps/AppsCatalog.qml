pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Vesk

// The instrument apps as cards, two to a row in the width it is given. Cards open their app
// only while a module is connected; the about buttons work always.
Item {
    id: root
    objectName: "appsCatalog"

    // A connected module's session is there to play on.
    property bool hasSession: false
    // Input names of the sensor apps that can be listed; none by default.
    property alias availableInputs: catalog.availableInputs
    readonly property real cardWidth: catalog.cardWidth(width)

    // The navigator's name of the tapped app ("sketch", "life", "euclidean", …).
    signal openRequested(string page)

    implicitHeight: grid.implicitHeight

    AppsCatalogModel {
        id: catalog
    }

    Grid {
        id: grid
        objectName: "app-grid"
        width: root.width
        columns: 2
        columnSpacing: 12
        rowSpacing: 16

        Repeater {
            model: catalog.entries

            Rectangle {
                id: card
                required property var modelData
                readonly property string name: modelData.name

                objectName: "app-card-" + name
                width: root.cardWidth
                height: content.implicitHeight
                radius: 14
                color: Theme.cardColor
                border.width: 1
                border.color: Theme.cardBorderColor
                Accessible.role: Accessible.Button
                Accessible.name: name
                Accessible.description: modelData.description
                Accessible.onPressAction: {
                    if (root.hasSession)
                        root.openRequested(card.modelData.page);
                }

                TapHandler {
                    objectName: "app-card-tap"
                    enabled: root.hasSession
                    onTapped: root.openRequested(card.modelData.page)
                }
                HoverHandler {
                    enabled: root.hasSession
                    cursorShape: Qt.PointingHandCursor
                }

                Column {
                    id: content
                    width: parent.width

                    Item {
                        width: parent.width
                        height: Math.max(44, title.implicitHeight + 16)

                        ThemeText {
                            id: title
                            anchors.left: parent.left
                            anchors.leftMargin: 14
                            anchors.right: about.left
                            anchors.verticalCenter: parent.verticalCenter
                            text: card.name
                            textStyle: Theme.titleMedium
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }

                        AppIconButton {
                            id: about
                            objectName: "app-about-" + card.name
                            anchors.right: parent.right
                            anchors.rightMargin: 4
                            anchors.verticalCenter: parent.verticalCenter
                            width: 40
                            height: 40
                            iconName: "help_outline"
                            iconSize: 20
                            label: "About " + card.name
                            onClicked: aboutDialog.show(card.name, card.modelData.description)
                        }
                    }

                    Rectangle {
                        width: parent.width
                        height: 1
                        color: Theme.cardBorderColor
                    }

                    // 5 : 3, cropped to cover, kept inside the rounded corners.
                    Item {
                        width: parent.width
                        height: width * 3 / 5

                        Item {
                            id: frame
                            anchors.fill: parent
                            anchors.margins: 8
                            clip: true

                            Image {
                                id: preview
                                objectName: "app-preview-" + card.name
                                anchors.fill: parent
                                source: card.modelData.preview
                                fillMode: Image.PreserveAspectCrop
                                horizontalAlignment: Image.AlignHCenter
                                verticalAlignment: Image.AlignBottom
                                asynchronous: false
                                smooth: true
                                Accessible.ignored: true
                            }

                            AppPreviewPlaceholder {
                                objectName: "app-preview-placeholder-" + card.name
                                anchors.fill: parent
                                visible: preview.status !== Image.Ready
                                name: card.name
                            }
                        }
                    }
                }
            }
        }
    }

    Dialog {
        id: aboutDialog
        objectName: "app-about-dialog"
        property string description: ""

        function show(name: string, text: string) {
            title = name;
            description = text;
            open();
        }

        // The overlay is outside the interface's scale: the dialog takes the catalog's factor,
        // grown from its top-left corner and placed by its drawn size, so that it stays centred.
        readonly property real interfaceScale: {
            let factor = 1;
            for (let item = root; item; item = item.parent)
                factor *= item.scale;
            return factor;
        }

        parent: Overlay.overlay
        x: parent ? (parent.width - width * interfaceScale) / 2 : 0
        y: parent ? (parent.height - height * interfaceScale) / 2 : 0
        scale: interfaceScale
        transformOrigin: Popup.TopLeft
        // The style's grow and shrink, about the interface's factor instead of 1.
        enter: Transition {
            NumberAnimation {
                property: "scale"
                from: 0.9 * aboutDialog.interfaceScale
                easing.type: Easing.OutQuint
                duration: 220
            }
            NumberAnimation {
                property: "opacity"
                from: 0.0
                to: 1.0
                easing.type: Easing.OutCubic
                duration: 150
            }
        }
        exit: Transition {
            NumberAnimation {
                property: "scale"
                to: 0.9 * aboutDialog.interfaceScale
                easing.type: Easing.OutQuint
                duration: 220
            }
            NumberAnimation {
                property: "opacity"
                from: 1.0
                to: 0.0
                easing.type: Easing.OutCubic
                duration: 150
            }
        }
        width: Math.min(400, (parent ? parent.width / interfaceScale : 400) - 48)
        modal: true
        focus: true
        padding: 24
        topPadding: 8

        background: Rectangle {
            color: Theme.dialogSurface
            radius: 16
        }

        header: ThemeText {
            objectName: "app-about-title"
            text: aboutDialog.title
            textStyle: Theme.titleLarge
            leftPadding: 24
            rightPadding: 24
            topPadding: 24
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        contentItem: ScrollView {
            implicitHeight: Math.min(contentHeight, 240)
            contentWidth: availableWidth
            clip: true

            ThemeText {
                objectName: "app-about-text"
                width: parent.width
                text: aboutDialog.description
                wrapMode: Text.Wrap
                textStyle: Theme.bodyMedium
            }
        }

        footer: DialogButtonBox {
            background: null
            Button {
                objectName: "app-about-close"
                text: "Close"
                flat: true
                onClicked: aboutDialog.close()
            }
        }
    }
}
