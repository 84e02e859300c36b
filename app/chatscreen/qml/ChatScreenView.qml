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
    readonly property var toolbarModel: screens.chat !== null ? screens.chat.views.toolbar : screens.views.startToolbar

    // The window's toolbar for these screens: the open chat's (its place
    // and inspector tabs), else the start view's; both with the running
    // tasks and the search button.
    WorkspaceToolbar {
        id: windowToolbar
        objectName: "workspaceToolbar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        visible: root.toolbarModel !== null
        toolbar: root.toolbarModel !== null ? root.toolbarModel : root.emptyToolbar()
    }

    // The open chat's settings panel, made while it is shown (for the
    // panel it shows).
    readonly property var settingsPanel: {
        const settings = root.screens.chatSettings
        return settings !== null && settings !== undefined && settings.panel ? settings.panel : null
    }
    readonly property bool showsSettings: settingsPanel !== null && settingsPanel.shown
    onSettingsPanelChanged: followSettings()
    onShowsSettingsChanged: followSettings()
    function followSettings() {
        if (showsSettings)
            chatSettingsSlot.setSource("qrc:/Corvane/ChatSettings/ChatSettingsPanel.qml", { "panel": settingsPanel })
        else
            chatSettingsSlot.source = ""
    }
    Loader {
        id: chatSettingsSlot
        objectName: "chatSettingsSlot"
    }

    // Stands in until the window's toolbar exists, so bindings stay valid
    // (made only then; the toolbar is hidden meanwhile).
    function emptyToolbar() {
        return {
            hasChat: false, hasPlace: false, placeTitle: "", placeSymbol: "", placeTooltip: "",
            tabs: [], searchText: "", searchTooltip: "", modelPicker: null,
            runningTasks: { shown: false, label: "", symbol: "", badge: 0, rows: [], choose: function(chatId) {} },
            setTab: function(panel, on) {}, search: function() {}
        }
    }

    // A chat's page is made for that chat and replaced when another is shown.
    Loader {
        id: content
        objectName: "chatScreenContent"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: windowToolbar.visible ? windowToolbar.bottom : parent.top
        anchors.bottom: parent.bottom
        Component.onCompleted: root.showPage()
    }
    function showPage() {
        if (root.screens.chat !== null)
            content.setSource("qrc:/Corvane/ChatScreen/OpenChatPage.qml", { "chat": root.screens.chat, "screens": root.screens })
        else
            content.sourceComponent = startPage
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
        function onChatChanged() { root.showPage() }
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
