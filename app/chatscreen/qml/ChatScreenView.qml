import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Corvane.Ui
import Corvane.Composer

// The detail area of the signed-in window for the chat destinations: the
// page of the open chat (OpenChatPage) with its messages and composer, or
// the start view with the composer of a new chat.
// A control, so the composer's and toolbar's controls find the locale and
// hover setting they inherit here, not up the window's items.
T.Control {
    id: root
    objectName: "chatScreenView"
    required property var workspace
    required property var screens

    // The window's toolbar for these screens: the open chat's (its place
    // and inspector tabs), else the start view's; both with the running
    // tasks and the search button.
    WorkspaceToolbar {
        id: windowToolbar
        objectName: "workspaceToolbar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        visible: toolbarModel !== null
        readonly property var toolbarModel: root.screens.chat !== null ? root.screens.chat.views.toolbar
                                                                        : root.screens.views.startToolbar
        toolbar: toolbarModel !== null ? toolbarModel : emptyToolbar
    }

    // The open chat's settings panel, made while it is shown.
    Loader {
        id: chatSettingsSlot
        objectName: "chatSettingsSlot"
        readonly property var settings: root.screens.chatSettings
        readonly property var panel: settings !== null && settings !== undefined && settings.panel ? settings.panel : null
        readonly property bool wanted: panel !== null && panel.shown
        onWantedChanged: reload()
        onPanelChanged: reload()
        function reload() {
            if (wanted)
                setSource("qrc:/Corvane/ChatSettings/ChatSettingsPanel.qml", { "panel": panel })
            else
                source = ""
        }
    }

    // Stands in until the window's toolbar exists, so bindings stay valid.
    QtObject {
        id: emptyToolbar
        property bool hasChat: false
        property bool hasPlace: false
        property string placeTitle: ""
        property string placeSymbol: ""
        property string placeTooltip: ""
        property var tabs: []
        property string searchText: ""
        property string searchTooltip: ""
        property var modelPicker: null
        property QtObject runningTasks: QtObject {
            property bool shown: false
            property string label: ""
            property string symbol: ""
            property int badge: 0
            property var rows: []
            function choose(chatId) {}
        }
        function setTab(panel, on) {}
        function search() {}
    }

    // A chat's page is made for that chat and replaced when another is shown.
    Loader {
        id: content
        objectName: "chatScreenContent"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: windowToolbar.visible ? windowToolbar.bottom : parent.top
        anchors.bottom: parent.bottom
        Component.onCompleted: reload()
        function reload() {
            if (root.screens.chat !== null)
                setSource("qrc:/Corvane/ChatScreen/OpenChatPage.qml", { "chat": root.screens.chat, "screens": root.screens })
            else
                sourceComponent = startPage
        }
    }

    Connections {
        target: root.screens
        function onChatChanged() { content.reload() }
    }

    Component {
        id: startPage
        StartView {
            start: root.screens.start
            composer: startComposer
        }
    }

    Component {
        id: startComposer
        ComposerView {
            objectName: "startComposer"
            inputMinimumHeight: 96
            inputMaximumHeight: 200
            model: root.screens.startComposer
            texts: root.screens.composerTexts
            filePicker: root.screens.filePicker
            controls: root.screens.startControls
            picker: root.screens.startPicker
        }
    }

    // Where an exported answer's document is kept: a save dialog proposing
    // the document's own name, made (and the dialogs module with it) the
    // first time a document is saved; kept after that.
    property QtObject exportSaveDialog: null
    Connections {
        target: root.screens
        function onSaveRequested(localFile, proposedName) {
            if (root.exportSaveDialog === null) {
                const component = Qt.createComponent("ExportSaveDialog.qml")
                const dialog = component.createObject(root, { "screens": root.screens })
                if (dialog === null) {
                    console.warn("ChatScreenView: the save dialog could not be made: " + component.errorString())
                    return
                }
                root.exportSaveDialog = dialog
            }
            root.exportSaveDialog.localFile = localFile
            root.exportSaveDialog.currentFile = proposedName
            root.exportSaveDialog.open()
        }
    }
}
