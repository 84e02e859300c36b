import QtQuick
import QtQuick.Controls
import Corvane.Ui

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    width: 1100
    height: 760
    visible: true
    title: "Corvane"
    color: Theme.window

    Label {
        objectName: "welcome"
        anchors.centerIn: parent
        text: window.title
        color: Theme.text
        font.pixelSize: Theme.titleSize
    }
}
