import QtQuick
import QtQuick.Controls

ApplicationWindow {
    objectName: "mainWindow"
    width: 1000
    height: 700
    visible: true
    title: "Vesk Control"
}
