import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vesk

// The application's root view: its one window, in the theme, showing the connection page
// scaled to the window.
ApplicationWindow {
    id: window
    objectName: "mainWindow"

    required property QvVeskAppState appState

    width: 1000
    height: 700
    visible: true
    title: appState.title
    color: Theme.background
    font: Theme.applicationFont
    Material.theme: Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.background
    // No window-wide foreground: it would reach the tooltips, which are dark with light text.

    ResponsiveScale {
        objectName: "responsiveScale"
        anchors.fill: parent

        ConnectionPage {
            viewModel: window.appState.viewModel
        }
    }
}
