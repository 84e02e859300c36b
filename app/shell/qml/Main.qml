import QtQuick
import QtQuick.Templates as T
import Corvane.Ui

// The main window: the menus, the palette, and the content behind the
// minimum-version gate.
//
// Neither this window nor the signed-in window's first frame imports a
// Controls style: importing the style (its plugins and their types) was
// most of what loading the window's files cost, on the path to the first
// frame. Their controls are the templates with the style's look written
// out (StyleLabel, StyleButton, StyleToolButton and the views' own); the
// screens, menus and dialogs made later import the style as before.
T.ApplicationWindow {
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
    // The controls' own colours: the theme's, set once as the window is
    // made (and again with the appearance). The window's first frame is made
    // before the Controls style is loaded (see above): the palette also
    // holds the style's other roles, so its controls do not change once the
    // style loads.
    WindowPalette {}

    Binding { target: Theme; property: "dark"; value: window.app.appearance.dark }

    menuBar: AppMenuBar {
        menuModel: window.app.menus
        holdKeys: window.app.root.phase === "launching"
    }

    Loader {
        id: content
        objectName: "content"
        anchors.fill: parent
        sourceComponent: window.app.gate.required ? updateRequired : rootView
    }

    // The alert (its file too) is made the first time one is asked for.
    Loader {
        id: alert
        objectName: "alertLoader"
        anchors.fill: parent
    }

    function openAlert() {
        if (alert.status !== Loader.Ready)
            alert.setSource("qrc:/Corvane/Shell/AlertDialog.qml", { app: window.app })
        alert.item.dialog.open()
    }

    Connections {
        target: window.app
        function onAlertRequested() { window.openAlert() }
    }

    // Quitting or signing out with unsaved edits asks first. Made (with its
    // file) the first time.
    Loader {
        id: unsavedQuestion
        objectName: "unsavedQuestionLoader"
        anchors.fill: parent
    }
    readonly property bool unsavedAsking: UnsavedEdits.asking
    onUnsavedAskingChanged: loadUnsavedQuestion()
    function loadUnsavedQuestion() {
        if (unsavedAsking && unsavedQuestion.status === Loader.Null)
            unsavedQuestion.setSource("qrc:/Corvane/Ui/UnsavedQuestion.qml")
    }

    Component.onCompleted: {
        loadUnsavedQuestion()
        if (window.app.alertAtStart) window.openAlert()
    }

    // The question before a link opens a place its text did not show (its
    // file made the first time a link waits for it); also for the links of
    // windows that hold no question of their own.
    LinkQuestionHost {
        anchors.fill: parent
        main: true
    }

    // Views read their texts once; a new interface language builds the
    // window's content anew so every text follows it. (The window's own
    // properties and handlers here and above, rather than objects of their
    // own with theirs: each such object is a type of its own, which the
    // window's compile and making pay for before the first frame.)
    readonly property string language: L10n.language
    onLanguageChanged: {
        content.active = false
        content.active = true
    }

    Component {
        id: rootView
        RootView { app: window.app }
    }

    // Only a backend that requires a newer version shows it: its file is
    // read then.
    Component {
        id: updateRequired
        Loader {
            Component.onCompleted: setSource("qrc:/Corvane/Shell/UpdateRequiredView.qml",
                                             { gate: window.app.gate, updater: window.app.updater, app: window.app })
        }
    }
}
