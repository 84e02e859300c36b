import QtQuick
import QtQuick.Controls
import Corvane.Ui

// The main window: the menus, the palette, and the content behind the
// minimum-version gate.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    required property QtObject app

    width: 1280
    height: 820
    minimumWidth: 900
    minimumHeight: 600
    visible: true
    title: app.root.windowTitle
    color: Theme.window

    Binding { target: Theme; property: "dark"; value: window.app.appearance.dark }

    menuBar: AppMenuBar { menuModel: window.app.menus }

    Loader {
        id: content
        objectName: "content"
        anchors.fill: parent
        sourceComponent: window.app.gate.required ? updateRequired : rootView
    }

    Component {
        id: rootView
        RootView { app: window.app }
    }

    Component {
        id: updateRequired
        UpdateRequiredView { gate: window.app.gate; updater: window.app.updater; app: window.app }
    }
}
