import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Settings
import Corvane.Commands

// The local-mode tab: offline mode, the local model server, the local MCP
// servers, what a prompt sent during a run does, the approved work folders
// with the default folder, and command safety of one folder. Each change
// goes through the local-mode model or the local MCP model; their outcome
// shows as the settings window's notice.
ScrollView {
    id: tab
    objectName: "localTab"
    property QtObject host: null
    property QtObject model: null
    readonly property QtObject connections: host ? host.connections : null
    readonly property QtObject local: connections ? connections.localMode : null
    readonly property QtObject mcp: connections ? connections.localMCP : null
    property var removing: null        // the folder whose removal waits for confirmation
    property var deletingServer: null  // the local server whose removal waits
    contentWidth: availableWidth

    // Each time the tab shows: the model server first, then the servers.
    property bool started: false
    function start() {
        if (started || !tab.local) return
        started = true
        tab.local.checkOllama(false)
    }
    Component.onCompleted: start()
    onLocalChanged: start()
    Connections {
        target: tab.local
        function onOllamaChanged() {
            if (!tab.local.checking && !tab.refreshed) { tab.refreshed = true; if (tab.mcp) tab.mcp.refresh() }
        }
    }
    property bool refreshed: false

    ColumnLayout {
        width: tab.availableWidth - 32
        x: 16
        spacing: 16

        Item { implicitHeight: 4 }

        // 1. Offline mode.
        SettingsSection {
            objectName: "localOfflineSection"
            header: L10n.t("OFFLINE_MODE.TITLE")
            footer: tab.local ? tab.local.offlineFooter : ""
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Icon { name: tab.local && tab.local.offlineMode ? "wifi.slash" : "cloud"; size: 16 }
                Label { text: L10n.t("OFFLINE_MODE.TITLE"); color: Theme.text }
                Switch {
                    objectName: "localOfflineSwitch"
                    checked: tab.local ? tab.local.offlineMode : false
                    enabled: tab.local ? tab.local.offlineToggleEnabled : false
                    ToolTip.visible: hovered
                    ToolTip.text: tab.local ? tab.local.offlineHint : ""
                    onToggled: {
                        tab.local.setOfflineMode(checked)
                        checked = Qt.binding(function() { return tab.local ? tab.local.offlineMode : false })
                    }
                }
            }
            Label {
                objectName: "localOfflineStatus"
                visible: tab.local ? tab.local.offlineMode : false
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: !tab.local ? "" : (tab.local.ollamaState === "connected" && tab.local.ollamaModels.length > 0
                                         ? L10n.t("OFFLINE_MODE.ACTIVE") : L10n.t("OFFLINE_MODE.OLLAMA_NOT_RUNNING"))
                color: Theme.secondaryText
            }
        }

        // 2. The local model server.
        SettingsSection {
            objectName: "localOllamaSection"
            header: L10n.t("LOCAL.OLLAMA.TITLE")
            footer: L10n.t("LOCAL.OLLAMA.DESCRIPTION") + " " + L10n.t("DESKTOP_PREMIUM.LOCAL_STORAGE")
            RowLayout {
                Label { text: "Ollama"; color: Theme.text; Layout.fillWidth: true }
                BusyIndicator {
                    visible: tab.local && tab.local.ollamaState === "unchecked"
                    running: visible
                    implicitWidth: 18; implicitHeight: 18
                }
                Icon {
                    visible: tab.local && tab.local.ollamaState !== "unchecked"
                    name: tab.local && tab.local.ollamaState === "connected" ? "checkmark.circle.fill" : "xmark.circle"
                    color: tab.local && tab.local.ollamaState === "connected" ? "#2e9e4f" : Theme.secondaryText
                }
                Label {
                    objectName: "localOllamaStatus"
                    visible: tab.local && tab.local.ollamaState !== "unchecked"
                    text: tab.local ? tab.local.ollamaText : ""
                    color: tab.local && tab.local.ollamaState === "connected" ? Theme.text : Theme.secondaryText
                }
            }
            Label {
                objectName: "localOllamaNotRunning"
                visible: tab.local && tab.local.ollamaState === "disconnected"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: L10n.t("OFFLINE_MODE.OLLAMA_NOT_RUNNING")
                color: Theme.secondaryText
            }
            RowLayout {
                visible: tab.local && tab.local.ollamaState === "disconnected"
                Icon { name: "arrow.down.circle"; size: 14; color: Theme.accent }
                Label {
                    objectName: "localOllamaDownload"
                    text: tab.local ? tab.local.downloadAddress.replace(/^https?:\/\//, "") : ""
                    color: Theme.accent
                    font.underline: true
                    TapHandler { onTapped: tab.local.openDownloadPage() }
                }
            }
            TextEdit {
                objectName: "localOllamaNoModels"
                visible: tab.local && tab.local.ollamaState === "connected" && tab.local.ollamaModels.length === 0
                readOnly: true
                selectByMouse: true
                text: L10n.t("LOCAL.OLLAMA.NO_MODELS")
                color: Theme.secondaryText
            }
            Repeater {
                model: tab.local && tab.local.ollamaState === "connected" ? tab.local.ollamaModels : []
                RowLayout {
                    required property var modelData
                    objectName: "localOllamaModel_" + modelData.name
                    Layout.fillWidth: true
                    Icon { name: "cpu"; size: 16 }
                    ColumnLayout {
                        spacing: 1
                        Layout.fillWidth: true
                        Label { text: modelData.name; color: Theme.text }
                        Label { text: modelData.capabilities; color: Theme.secondaryText; font.pixelSize: Theme.bodySize - 2 }
                    }
                    Label { text: modelData.size; color: Theme.secondaryText; font.family: "monospace" }
                }
            }
            RowLayout {
                Button {
                    objectName: "localOllamaCheck"
                    text: L10n.t("LOCAL.OLLAMA.CHECK_CONNECTION")
                    icon.name: "view-refresh"
                    enabled: tab.local && !tab.local.checking
                    onClicked: tab.local.checkOllama(true)
                }
            }
        }

        // 3. The local MCP servers.
        SettingsSection {
            objectName: "localMcpSection"
            header: L10n.t("LOCAL.MCP.TITLE")
            footer: L10n.t("SETTINGS.INTEGRATIONS.LOCAL_DESCRIPTION") + " " + L10n.t("DESKTOP_PREMIUM.OPTIONAL_TOOLS")
            LocalServerList {
                Layout.fillWidth: true
                mcp: tab.mcp
                onDeleteRequested: function(server) { tab.deletingServer = server }
                onAddRequested: store.open()
            }
        }

        // 4. What a prompt sent during a run does.
        SettingsSection {
            objectName: "localFollowUpSection"
            header: L10n.t("DESKTOP_PARITY_POLISH.SETTINGS_TASKS_TITLE")
            footer: L10n.t("DESKTOP_COMPOSER.SETTINGS_FOLLOW_UP_HINT")
            Label { text: L10n.t("DESKTOP_COMPOSER.SETTINGS_FOLLOW_UP_LABEL"); color: Theme.text }
            Repeater {
                model: [
                    { value: "steer", label: L10n.t("DESKTOP_COMPOSER.SETTINGS_FOLLOW_UP_STEER") },
                    { value: "queue", label: L10n.t("DESKTOP_COMPOSER.SETTINGS_FOLLOW_UP_QUEUE") }
                ]
                RadioButton {
                    required property var modelData
                    objectName: "localFollowUp_" + modelData.value
                    text: modelData.label
                    checked: tab.local && tab.local.followUp === modelData.value
                    onClicked: {
                        tab.local.setFollowUp(modelData.value)
                        checked = Qt.binding(function() { return tab.local && tab.local.followUp === modelData.value })
                    }
                }
            }
        }

        // 5. The approved folders and the default work folder.
        SettingsSection {
            objectName: "localFoldersSection"
            header: L10n.t("LOCAL.FILE_TOOLS.ALLOWED_DIRECTORIES")
            footer: L10n.t("LOCAL.FILE_TOOLS.DESCRIPTION")
            Label {
                objectName: "localFoldersEmpty"
                visible: tab.local && tab.local.folders.length === 0
                text: L10n.t("LOCAL.WORKSPACE.EMPTY")
                color: Theme.secondaryText
            }
            Repeater {
                model: tab.local ? tab.local.folders : []
                RowLayout {
                    required property var modelData
                    objectName: "localFolder_" + modelData.name
                    Layout.fillWidth: true
                    Icon { name: modelData.isDefault ? "folder" : "folder"; size: 16 }
                    ColumnLayout {
                        spacing: 1
                        Layout.fillWidth: true
                        Label { text: modelData.name; color: Theme.text }
                        Label {
                            text: modelData.path
                            Layout.fillWidth: true
                            elide: Text.ElideMiddle
                            LayoutMirroring.enabled: false
                            color: Theme.secondaryText
                            font.pixelSize: Theme.bodySize - 2
                        }
                    }
                    Label {
                        objectName: "localFolderDefaultMark"
                        visible: modelData.isDefault
                        text: L10n.t("LOCAL.WORKSPACE.DEFAULT")
                        color: Theme.secondaryText
                        font.pixelSize: Theme.bodySize - 2
                    }
                    Button {
                        objectName: "localFolderMakeDefault"
                        visible: !modelData.isDefault
                        text: L10n.t("NATIVE.SETTINGS.MAKE_DEFAULT")
                        onClicked: tab.local.makeDefault(modelData.path)
                    }
                    ToolButton {
                        objectName: "localFolderReveal"
                        text: "\u2315"
                        ToolTip.visible: hovered
                        ToolTip.text: L10n.t("NATIVE.SETTINGS.SHOW_IN_FINDER")
                        Accessible.name: L10n.t("NATIVE.SETTINGS.SHOW_IN_FINDER") + ", " + modelData.path
                        onClicked: tab.local.revealFolder(modelData.path)
                    }
                    ToolButton {
                        objectName: "localFolderRemove"
                        text: "\u2296"
                        ToolTip.visible: hovered
                        ToolTip.text: L10n.t("LOCAL.FILE_TOOLS.REMOVE")
                        Accessible.name: L10n.t("LOCAL.FILE_TOOLS.REMOVE") + ", " + modelData.path
                        onClicked: tab.removing = modelData.path
                    }
                }
            }
            RowLayout {
                Button {
                    objectName: "localFolderAdd"
                    text: L10n.t("LOCAL.FILE_TOOLS.ADD_DIRECTORY")
                    icon.name: "folder-new"
                    onClicked: tab.local.addFolder()
                }
                Item { Layout.fillWidth: true }
            }
        }

        // 6. Command safety of one approved folder.
        SettingsSection {
            objectName: "localCommandSection"
            header: L10n.t("DESKTOP_COMMAND_SAFETY.SETTINGS_TITLE")
            RowLayout {
                visible: tab.local && tab.local.deviceBlocksAutoRun
                Icon { name: "lock.shield"; size: 14; color: Theme.secondaryText }
                Label { text: L10n.t("DESKTOP_COMMAND_SAFETY.AUTO_BLOCKED_DEVICE"); color: Theme.secondaryText }
            }
            Label {
                objectName: "localCommandNoFolder"
                visible: tab.local && tab.local.commandFolder.length === 0
                text: L10n.t("DESKTOP_COMMAND_SAFETY.NO_FOLDER")
                color: Theme.secondaryText
            }
            RowLayout {
                visible: tab.local && tab.local.folders.length >= 2 && tab.local.commandFolder.length > 0
                Label { text: L10n.t("DESKTOP_NEW_CHAT.CHOOSE_FOLDER"); color: Theme.text; Layout.fillWidth: true }
                ComboBox {
                    objectName: "localCommandFolder"
                    model: tab.local ? tab.local.folders : []
                    textRole: "name"
                    valueRole: "path"
                    currentIndex: tab.local ? indexOfValue(tab.local.commandFolder) : -1
                    onActivated: {
                        tab.local.pickCommandFolder(currentValue)
                        currentIndex = Qt.binding(function() { return tab.local ? indexOfValue(tab.local.commandFolder) : -1 })
                    }
                    implicitWidth: 240
                }
            }
            CommandSettingsSection {
                objectName: "localCommandSafety"
                visible: tab.local && tab.local.commandFolder.length > 0
                Layout.fillWidth: true
                coordinator: tab.local ? tab.local.coordinator : null
                folder: tab.local ? tab.local.commandFolder : ""
                expanded: true
            }
        }

        Item { implicitHeight: 8 }
    }

    // The store: a local preset installs here; the user's own server opens
    // the server form, for those who may add servers of their own.
    McpStoreSheet {
        id: store
        presets: tab.mcp ? tab.mcp.presets : []
        offersCustom: !!tab.model && tab.model.hasMcpAccess
        onChosen: function(kind, id) {
            if (kind === "custom") { form.create({ name: "", description: "", url: "", auth: "none" }); return }
            if (kind !== "local") return
            const preset = tab.mcp.presets.find(function(p) { return p.id === id })
            if (preset && preset.fields.length > 0) presetSheet.show(preset)
            else tab.mcp.install(id, {})
        }
    }
    LocalPresetSheet {
        id: presetSheet
        onInstall: function(id, values) { tab.mcp.install(id, values) }
    }
    McpApprovalDialog { mcp: tab.mcp }
    McpServerFormSheet {
        id: form
        model: tab.model
    }

    ConfirmDialog {
        objectName: "localServerDeleteConfirm"
        shown: tab.deletingServer !== null
        title: L10n.t("LOCAL.MCP.DELETE")
        message: tab.deletingServer ? tab.deletingServer.name : ""
        confirmText: L10n.t("COMMON.DELETE")
        onConfirmed: tab.mcp.remove(tab.deletingServer.id)
        onDismissed: tab.deletingServer = null
    }
    ConfirmDialog {
        objectName: "localFolderRemoveConfirm"
        shown: tab.removing !== null
        title: L10n.t("LOCAL.FILE_TOOLS.REMOVE")
        message: tab.removing ? tab.removing : ""
        confirmText: L10n.t("LOCAL.FILE_TOOLS.REMOVE")
        onConfirmed: tab.local.removeFolder(tab.removing)
        onDismissed: tab.removing = null
    }
}
