import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Settings

// The connections tab: the sign-in that waits for the browser, the
// organisation's connectors and servers, the user's own servers and the
// store that adds them (remote servers through the server form, local
// presets through the local MCP model). Every change goes through the
// settings model or the local MCP model; the outcome shows as the notice.
ScrollView {
    id: tab
    objectName: "connectionsTab"
    property QtObject host: null
    property QtObject model: null
    readonly property QtObject connections: host ? host.connections : null
    readonly property QtObject mcp: connections ? connections.localMCP : null
    property var consent: null    // the connector that waits for the user's consent
    property var deleting: null   // the personal server that waits for the delete confirmation
    property var deletingDrive: null  // the drive link that waits for the delete confirmation
    property string toolProvider: ""  // the provider family last picked for the tool exceptions
    property string addTool: ""       // the tool chosen in the add picker
    readonly property var toolProviders: tab.model ? tab.model.toolExceptionProviders : []
    readonly property string chosenProvider: toolProviders.indexOf(toolProvider) >= 0 ? toolProvider
                                             : (toolProviders.length > 0 ? toolProviders[0] : "Other")
    readonly property bool busy: !!tab.model && tab.model.saving
    contentWidth: availableWidth

    // Loads what the tab shows when it is shown and not read yet.
    function loadShown() {
        if (!tab.model || !tab.visible) return
        if (!tab.model.integrationsLoaded) tab.model.loadIntegrations()
        if (tab.model.showsDrives && !tab.model.drivesLoaded) tab.model.loadDrives()
    }
    Component.onCompleted: loadShown()
    onModelChanged: loadShown()
    onVisibleChanged: loadShown()

    ColumnLayout {
        width: tab.availableWidth - 32
        x: 16
        spacing: 16

        Item { implicitHeight: 4 }

        // The browser sign-in under way.
        SettingsSection {
            objectName: "connectionsWaiting"
            visible: !!tab.model && tab.model.pendingAuthorization.length > 0
            RowLayout {
                spacing: 10
                Layout.fillWidth: true
                BusyIndicator { running: parent.visible; implicitWidth: 18; implicitHeight: 18 }
                Label {
                    text: L10n.t("NATIVE.SETTINGS.OAUTH_WAITING")
                    wrapMode: Text.WordWrap
                    Layout.fillWidth: true
                    color: Theme.text
                }
                Button {
                    objectName: "connectionsReopen"
                    text: L10n.t("NATIVE.SETTINGS.OAUTH_REOPEN")
                    onClicked: WebLinks.ask(tab.model.pendingAuthorization, this)
                }
                Button {
                    objectName: "connectionsCancelWaiting"
                    text: L10n.t("COMMON.CANCEL")
                    onClicked: tab.model.cancelAuthorization()
                }
            }
        }

        // The organisation's integrations.
        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Label { text: L10n.t("SETTINGS.INTEGRATIONS.TITLE"); font.bold: true; color: Theme.text }
                Label {
                    text: L10n.t("SETTINGS.INTEGRATIONS.DESCRIPTION")
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    color: Theme.secondaryText
                    font.pixelSize: Theme.bodySize - 2
                }
            }
            Button {
                objectName: "connectionsAddTools"
                visible: !!tab.model && tab.model.integrationsLoaded && tab.model.hasMcpAccess
                text: "+ " + L10n.t("MCP.STORE.ADD_TOOLS")
                onClicked: store.open()
            }
        }
        SettingsSection {
            objectName: "connectionsOrganization"
            RowLayout {
                visible: !!tab.model && !tab.model.integrationsLoaded
                BusyIndicator { running: parent.visible; implicitWidth: 18; implicitHeight: 18 }
                Label { text: L10n.t("COMMON.LOADING"); color: Theme.secondaryText }
            }
            Label {
                objectName: "connectionsNoAccess"
                visible: !!tab.model && tab.model.integrationsLoaded && !tab.model.hasMcpAccess
                text: L10n.t("SETTINGS.INTEGRATIONS.NO_ACCESS")
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                color: Theme.secondaryText
            }
            Label {
                objectName: "connectionsOrganizationEmpty"
                visible: !!tab.model && tab.model.integrationsLoaded && tab.model.hasMcpAccess
                         && tab.model.organizationConnectors.length === 0 && tab.model.organizationServers.length === 0
                text: L10n.t("SETTINGS.INTEGRATIONS.ORGANIZATION_EMPTY")
                color: Theme.secondaryText
            }
            Repeater {
                model: tab.model && tab.model.integrationsLoaded && tab.model.hasMcpAccess ? tab.model.organizationConnectors : []
                RowLayout {
                    required property var modelData
                    objectName: "connector_" + modelData.type
                    Layout.fillWidth: true
                    Icon { name: modelData.icon; size: 18 }
                    ColumnLayout {
                        spacing: 2
                        Layout.fillWidth: true
                        Label { text: modelData.displayName; textFormat: Text.PlainText; color: Theme.text }
                        Label {
                            text: modelData.description
                            textFormat: Text.PlainText
                            visible: text.length > 0
                            Layout.fillWidth: true
                            maximumLineCount: 2
                            wrapMode: Text.WordWrap
                            elide: Text.ElideRight
                            color: Theme.secondaryText
                            font.pixelSize: Theme.bodySize - 2
                        }
                        Label {
                            objectName: "connectorState_" + modelData.type
                            visible: modelData.enabled
                            text: modelData.connected ? L10n.t("SETTINGS.INTEGRATIONS.CONNECTED")
                                                      : L10n.t("SETTINGS.INTEGRATIONS.RECONNECT_REQUIRED")
                            color: modelData.connected ? "#2e9e4f" : "#c77700"
                            font.pixelSize: Theme.bodySize - 2
                        }
                    }
                    Button {
                        objectName: "connectorReconnect_" + modelData.type
                        visible: modelData.needsReconnect
                        enabled: !tab.busy
                        text: L10n.t("SETTINGS.INTEGRATIONS.RECONNECT")
                        onClicked: tab.consent = modelData
                    }
                    Switch {
                        objectName: "connectorSwitch_" + modelData.type
                        checked: modelData.enabled
                        enabled: !tab.busy
                        onToggled: {
                            if (checked) tab.consent = modelData
                            else tab.model.setConnector(modelData.type, false)
                            checked = Qt.binding(function() { return modelData.enabled })
                        }
                    }
                }
            }
            Repeater {
                model: tab.model && tab.model.integrationsLoaded && tab.model.hasMcpAccess ? tab.model.organizationServers : []
                RowLayout {
                    required property var modelData
                    objectName: "organizationServer_" + modelData.id
                    Layout.fillWidth: true
                    Icon { name: "point.3.connected.trianglepath.dotted"; size: 18 }
                    ColumnLayout {
                        spacing: 2
                        Layout.fillWidth: true
                        Label { text: modelData.name; textFormat: Text.PlainText; color: Theme.text; Layout.fillWidth: true; elide: Text.ElideRight }
                        Label {
                            text: modelData.description
                            textFormat: Text.PlainText
                            visible: text.length > 0
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            color: Theme.secondaryText
                            font.pixelSize: Theme.bodySize - 2
                        }
                    }
                    Switch {
                        objectName: "organizationServerSwitch_" + modelData.id
                        checked: modelData.enabled
                        enabled: !tab.busy
                        onToggled: {
                            tab.model.setOrganizationServer(modelData.id, checked)
                            checked = Qt.binding(function() { return modelData.enabled })
                        }
                    }
                }
            }
        }

        // The user's own servers.
        SettingsSection {
            objectName: "connectionsPersonal"
            visible: !!tab.model && tab.model.integrationsLoaded && tab.model.hasMcpAccess
            header: L10n.t("SETTINGS.INTEGRATIONS.PERSONAL_TITLE")
            footer: L10n.t("SETTINGS.INTEGRATIONS.PERSONAL_DESCRIPTION")
            Label {
                objectName: "connectionsPersonalEmpty"
                visible: !!tab.model && tab.model.personalServers.length === 0
                text: L10n.t("SETTINGS.INTEGRATIONS.PERSONAL_EMPTY")
                color: Theme.secondaryText
            }
            Repeater {
                model: tab.model ? tab.model.personalServers : []
                RowLayout {
                    required property var modelData
                    objectName: "personalServer_" + modelData.id
                    Layout.fillWidth: true
                    Icon { name: "server.rack"; size: 18 }
                    ColumnLayout {
                        spacing: 2
                        Layout.fillWidth: true
                        Label { text: modelData.name; textFormat: Text.PlainText; color: Theme.text; Layout.fillWidth: true; elide: Text.ElideRight }
                        Label {
                            text: !modelData.hasConnector ? L10n.t("SETTINGS.INTEGRATIONS.RECONNECT_REQUIRED")
                                  : (modelData.description.length > 0 ? modelData.description : modelData.url)
                            visible: text.length > 0
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            color: Theme.secondaryText
                            font.pixelSize: Theme.bodySize - 2
                        }
                    }
                    Switch {
                        objectName: "personalServerSwitch_" + modelData.id
                        checked: modelData.enabled
                        enabled: !tab.busy && modelData.hasConnector
                        onToggled: {
                            tab.model.setPersonalServer(modelData.id, checked)
                            checked = Qt.binding(function() { return modelData.enabled })
                        }
                    }
                    ToolButton {
                        objectName: "personalServerEdit_" + modelData.id
                        text: "\u270E"
                        ToolTip.visible: hovered
                        ToolTip.text: L10n.t("COMMON.EDIT")
                        Accessible.name: L10n.t("COMMON.EDIT") + ", " + modelData.name
                        onClicked: form.edit(modelData)
                    }
                    ToolButton {
                        objectName: "personalServerDelete_" + modelData.id
                        contentItem: Icon { name: "trash"; size: 16; color: Theme.secondaryText }
                        ToolTip.visible: hovered
                        ToolTip.text: L10n.t("COMMON.DELETE")
                        Accessible.name: L10n.t("COMMON.DELETE") + ", " + modelData.name
                        onClicked: tab.deleting = modelData
                    }
                }
            }
        }

        // The servers that run on this computer.
        SettingsSection {
            objectName: "connectionsLocal"
            visible: !!tab.model && tab.model.integrationsLoaded && tab.model.hasMcpAccess
            header: L10n.t("SETTINGS.INTEGRATIONS.LOCAL_TITLE")
            footer: L10n.t("SETTINGS.INTEGRATIONS.LOCAL_DESCRIPTION")
            LocalServerList {
                Layout.fillWidth: true
                mcp: tab.mcp
                onDeleteRequested: function(server) { tab.mcp.remove(server.id) }
                onAddRequested: store.open()
            }
        }

        // The user's exceptions to the organisation's tool modes.
        SettingsSection {
            id: exceptions
            objectName: "connectionsToolExceptions"
            header: L10n.t("SETTINGS.TOOL_EXCEPTIONS_PANEL_TITLE")
            footer: L10n.t("SETTINGS.TOOLS_SETTINGS_SUBTITLE")
            // Read again whenever the account, the provider or the language changes.
            readonly property var exceptionRows: tab.model && tab.model.account !== undefined && L10n.language !== undefined
                                        ? tab.model.toolExceptionRows(tab.chosenProvider) : []
            readonly property var candidateRows: tab.model && tab.model.account !== undefined && L10n.language !== undefined
                                              ? tab.model.addableToolRows(tab.chosenProvider) : []
            TabBar {
                objectName: "toolProviderPicker"
                visible: tab.toolProviders.length >= 2
                Layout.fillWidth: true
                Accessible.name: L10n.t("TOOLS.TITLE")
                currentIndex: Math.max(0, tab.toolProviders.indexOf(tab.chosenProvider))
                Repeater {
                    model: tab.toolProviders
                    TabButton {
                        required property string modelData
                        objectName: "toolProvider_" + modelData
                        text: L10n.t("TOOLS.PROVIDERS." + modelData)
                        onClicked: { tab.toolProvider = modelData; tab.addTool = "" }
                    }
                }
            }
            Label {
                objectName: "toolExceptionsEmpty"
                visible: exceptions.exceptionRows.length === 0
                text: L10n.t("SETTINGS.TOOL_EXCEPTIONS_EMPTY")
                color: Theme.secondaryText
            }
            Repeater {
                model: exceptions.exceptionRows
                RowLayout {
                    id: exceptionRow
                    required property var modelData
                    objectName: "toolException_" + modelData.tool
                    Layout.fillWidth: true
                    enabled: !tab.busy
                    ColumnLayout {
                        spacing: 2
                        Layout.fillWidth: true
                        Layout.preferredWidth: 10000
                        Label { text: modelData.name; textFormat: Text.PlainText; color: Theme.text; Layout.fillWidth: true; elide: Text.ElideRight }
                        Label {
                            text: L10n.t("SETTINGS.TOOL_EXCEPTION_ENVIRONMENT_SETTING") + ": "
                                  + tab.model.toolStateLabel(modelData.environment)
                            color: Theme.secondaryText
                            font.pixelSize: Theme.bodySize - 2
                        }
                    }
                    TabBar {
                        objectName: "toolMode_" + modelData.tool
                        Layout.preferredWidth: contentWidth
                        Layout.fillWidth: false
                        Accessible.name: modelData.name
                        readonly property var modes: ["auto", "enabled", "disabled"]
                        currentIndex: modes.indexOf(modelData.value)
                        Repeater {
                            model: ["auto", "enabled", "disabled"]
                            TabButton {
                                required property string modelData
                                objectName: "toolMode_" + exceptionRow.modelData.tool + "_" + modelData
                                text: tab.model.toolStateLabel(modelData)
                                width: implicitWidth
                            }
                        }
                        // The stored mode shows again once the saved map is back.
                        onCurrentIndexChanged: {
                            const chosen = modes[currentIndex]
                            if (chosen !== undefined && chosen !== modelData.value)
                                tab.model.chooseToolMode(modelData.tool, chosen, tab.chosenProvider)
                            currentIndex = Qt.binding(function() { return modes.indexOf(modelData.value) })
                        }
                    }
                    ToolButton {
                        objectName: "toolExceptionDelete_" + modelData.tool
                        contentItem: Icon { name: "trash"; size: 16; color: Theme.secondaryText }
                        ToolTip.visible: hovered
                        ToolTip.text: L10n.t("COMMON.DELETE")
                        Accessible.name: L10n.t("COMMON.DELETE") + ", " + modelData.name
                        onClicked: tab.model.removeToolException(modelData.tool, tab.chosenProvider)
                    }
                }
            }
            Label {
                objectName: "toolExceptionsAllAdded"
                visible: exceptions.candidateRows.length === 0
                text: L10n.t("SETTINGS.TOOL_EXCEPTIONS_ALL_ADDED")
                color: Theme.secondaryText
            }
            RowLayout {
                visible: exceptions.candidateRows.length > 0
                Layout.fillWidth: true
                Label { text: L10n.t("SETTINGS.TOOL_EXCEPTION_SELECT_TOOL"); color: Theme.text }
                ComboBox {
                    id: addPicker
                    objectName: "toolExceptionPicker"
                    Layout.fillWidth: true
                    textRole: "name"
                    valueRole: "tool"
                    model: [{ tool: "", name: "\u2014" }].concat(exceptions.candidateRows)
                    currentIndex: Math.max(0, indexOfValue(tab.addTool))
                    onActivated: tab.addTool = currentValue
                }
                Button {
                    objectName: "toolExceptionAdd"
                    text: L10n.t("COMMON.ADD")
                    enabled: tab.addTool.length > 0 && !tab.busy
                    onClicked: {
                        const tool = tab.addTool
                        tab.addTool = ""
                        tab.model.addException(tool, tab.chosenProvider)
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Button {
                    objectName: "toolsInfoButton"
                    text: L10n.t("COMMON.INFORMATION")
                    onClicked: toolsInfo.open()
                }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "toolExceptionsReset"
                    text: L10n.t("COMMON.RESET_TO_DEFAULTS")
                    enabled: !tab.busy
                    onClicked: tab.model.resetToolExceptions()
                }
            }
        }

        // The external drives linked through the web app.
        SettingsSection {
            objectName: "connectionsDrives"
            visible: !!tab.model && tab.model.showsDrives
            header: L10n.t("SETTINGS.EXTERNAL_DRIVE.TITLE")
            footer: L10n.t("SETTINGS.EXTERNAL_DRIVE.SUBTITLE")
            BusyIndicator {
                objectName: "connectionsDrivesLoading"
                visible: !!tab.model && !tab.model.drivesLoaded
                running: visible
                implicitWidth: 20
                implicitHeight: 20
            }
            Label {
                objectName: "connectionsDrivesEmpty"
                visible: !!tab.model && tab.model.drivesLoaded && tab.model.drives.length === 0
                text: L10n.t("SETTINGS.EXTERNAL_DRIVE.EMPTY")
                color: Theme.secondaryText
            }
            Repeater {
                model: tab.model ? tab.model.drives : []
                RowLayout {
                    required property var modelData
                    objectName: "drive_" + modelData.id
                    Layout.fillWidth: true
                    Icon { name: modelData.icon; size: 18 }
                    ColumnLayout {
                        spacing: 2
                        Layout.fillWidth: true
                        Label { text: modelData.title; color: Theme.text }
                        Label {
                            text: modelData.detail
                            visible: text.length > 0
                            maximumLineCount: 2
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                            color: Theme.secondaryText
                            font.pixelSize: Theme.bodySize - 2
                        }
                    }
                    Switch {
                        objectName: "driveSwitch_" + modelData.id
                        checked: modelData.active
                        // The stored value shows again once the list is read back.
                        onToggled: {
                            tab.model.setDriveLinkActive(modelData.id, checked)
                            checked = Qt.binding(function() { return modelData.active })
                        }
                    }
                    ToolButton {
                        objectName: "driveDelete_" + modelData.id
                        contentItem: Icon { name: "trash"; size: 16; color: Theme.secondaryText }
                        ToolTip.visible: hovered
                        ToolTip.text: L10n.t("COMMON.DELETE")
                        Accessible.name: L10n.t("COMMON.DELETE") + ", " + modelData.name
                        onClicked: tab.deletingDrive = modelData
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Label {
                    text: L10n.t("NATIVE.SETTINGS.DRIVE_ADD_IN_BROWSER")
                    color: Theme.secondaryText
                    font.pixelSize: Theme.bodySize - 2
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "connectionsDriveAdd"
                    text: L10n.t("SETTINGS.EXTERNAL_DRIVE.ADD")
                    onClicked: tab.model.openDriveSettings()
                }
            }
        }

        Item { implicitHeight: 8 }
    }

    McpStoreSheet {
        id: store
        presets: tab.mcp ? tab.mcp.presets : []
        remotePresets: tab.model ? tab.model.catalogPresets : []
        onChosen: function(kind, choice) {
            if (kind === "custom") { form.create({ name: "", description: "", url: "", auth: "none" }); return }
            if (kind === "remote") {
                const t = choice.serverTemplate || {}
                // A server that signs in in the browser is connected at once.
                if (t.authType === "oauth") { tab.model.connectPreset(choice.id); return }
                form.create({ name: t.name || choice.name, description: t.description || choice.description,
                              url: t.url || "", auth: t.authType || "none" })
                return
            }
            const preset = tab.mcp.presets.find(function(p) { return p.id === choice })
            if (preset && preset.fields.length > 0) presetSheet.show(preset)
            else tab.mcp.install(choice, {})
        }
    }
    LocalPresetSheet {
        id: presetSheet
        onInstall: function(id, values) { tab.mcp.install(id, values) }
    }
    McpApprovalDialog { mcp: tab.mcp }
    ToolsInfoSheet { id: toolsInfo }
    McpServerFormSheet {
        id: form
        model: tab.model
    }

    ConfirmDialog {
        objectName: "connectorConsent"
        shown: tab.consent !== null
        title: tab.consent ? L10n.t("MCP.CONSENT.TITLE", { provider: tab.consent.oauthProvider }) : ""
        message: tab.consent ? L10n.t("MCP.CONSENT.BRIEF_INTRO", { provider: tab.consent.oauthProvider, app: tab.host.productName })
                               + "\n\n" + L10n.t("MCP.CONSENT.BRIEF_AI") + "\n\n" + L10n.t("MCP.CONSENT.RETENTION") : ""
        confirmText: tab.consent ? L10n.t("MCP.CONSENT.CONTINUE", { provider: tab.consent.oauthProvider }) : ""
        cancelText: L10n.t("MCP.CONSENT.CANCEL")
        destructive: false
        onConfirmed: tab.model.setConnector(tab.consent.type, true)
        onDismissed: tab.consent = null
    }
    ConfirmDialog {
        objectName: "personalServerDeleteConfirm"
        shown: tab.deleting !== null
        title: L10n.t("SETTINGS.INTEGRATIONS.PERSONAL_DELETE_TITLE")
        message: tab.deleting ? L10n.t("SETTINGS.INTEGRATIONS.PERSONAL_DELETE_MESSAGE", { name: tab.deleting.name }) : ""
        confirmText: L10n.t("COMMON.DELETE")
        onConfirmed: tab.model.deleteServer(tab.deleting.id)
        onDismissed: tab.deleting = null
    }
    ConfirmDialog {
        objectName: "driveDeleteConfirm"
        shown: tab.deletingDrive !== null
        title: L10n.t("SETTINGS.EXTERNAL_DRIVE.DELETE.TITLE")
        message: tab.deletingDrive ? L10n.t("SETTINGS.EXTERNAL_DRIVE.DELETE.MESSAGE", { name: tab.deletingDrive.title }) : ""
        confirmText: L10n.t("COMMON.DELETE")
        onConfirmed: tab.model.deleteDriveLink(tab.deletingDrive.id)
        onDismissed: tab.deletingDrive = null
    }
}
