import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The tools of the environment: connectors, MCP servers (with the editor
// of a remote one) and each provider's tools. Saving, deleting a server and
// the reset to the defaults ask first.
Item {
    id: root
    objectName: "adminToolsScreen"
    property var admin: null
    property var model: null

    function t(key) { return root.admin ? root.admin.text(key) : "" }
    // The administration's back button: unsaved settings are asked about
    // first; nothing happens while a save runs.
    function requestBack() { if (root.model) root.model.close() }

    Connections {
        target: root.model
        function onLeave() { root.admin.back() }
    }
    readonly property var authTypes: [
        { value: "none", key: "MCP.DIALOG.AUTH_NONE" },
        { value: "oauth", key: "MCP.DIALOG.AUTH_OAUTH" },
        { value: "bearer", key: "MCP.DIALOG.AUTH_BEARER" },
        { value: "api-key", key: "MCP.DIALOG.AUTH_API_KEY" }
    ]
    readonly property var states: ["auto", "enabled", "disabled", "hidden"]

    ScrollView {
        anchors.fill: parent
        anchors.margins: 16
        clip: true
        visible: root.model !== null

        ColumnLayout {
            width: Math.min(760, root.width - 32)
            spacing: 10
            enabled: root.model && !root.model.loading && !root.model.busy

            RowLayout {
                Layout.fillWidth: true
                Label { Layout.fillWidth: true; text: root.t("TOOLS.TITLE"); font.pixelSize: Theme.titleSize; font.bold: true }
                Button {
                    objectName: "adminToolsClose"
                    visible: root.model && root.model.dirty
                    text: root.t("COMMON.CLOSE")
                    onClicked: root.model.close()
                }
                Button {
                    objectName: "adminToolsSave"
                    text: root.t("COMMON.SAVE")
                    enabled: root.model && root.model.canSave
                    onClicked: root.model.askSave()
                }
            }
            RowLayout {
                visible: root.model && root.model.saveAsked
                Label { text: root.t("TOOLS.SAVE_CONFIRM"); Layout.fillWidth: true }
                Button { objectName: "adminToolsConfirmSave"; text: root.t("COMMON.SAVE"); onClicked: root.model.save() }
                Button { text: root.t("COMMON.CANCEL"); onClicked: root.model.cancelSave() }
            }
            RowLayout {
                visible: root.model && root.model.leaveAsked
                Label { text: root.t("GROUP_PAGE.AI_POLICY.UNSAVED"); Layout.fillWidth: true; wrapMode: Text.Wrap }
                Button { objectName: "adminToolsDiscard"; text: root.t("COMMON.CLOSE"); onClicked: root.model.confirmLeave() }
                Button { objectName: "adminToolsStay"; text: root.t("COMMON.CANCEL"); onClicked: root.model.stay() }
            }
            BusyIndicator { visible: root.model && root.model.loading; running: visible; Layout.alignment: Qt.AlignHCenter }
            Label {
                objectName: "adminToolsLoadError"
                Layout.fillWidth: true
                visible: root.model && root.model.loadError.length > 0
                text: root.model ? root.model.loadError : ""
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            Button {
                visible: root.model && !root.model.loaded && !root.model.loading
                text: root.t("DOCUMENT_PREVIEW.RETRY")
                onClicked: root.model.load()
            }
            Label {
                visible: root.model && root.model.loaded && !root.model.canEdit && !root.model.busy
                text: root.t("ADMIN.AI_POLICY.READ_ONLY")
                color: Theme.secondaryText
            }

            // Whole suites of connectors at once.
            Label { text: root.t("TOOLS.MCP_SERVERS.PRESETS"); font.bold: true; font.pixelSize: 16 }
            ColumnRepeater {
                spacing: 6
                model: root.model ? root.model.suites : []
                delegate: ColumnLayout {
                    id: suiteRow
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 2
                    Switch {
                        objectName: "adminToolsSuite_" + suiteRow.modelData.id
                        text: suiteRow.modelData.name
                        enabled: root.model && root.model.canEdit && suiteRow.modelData.available
                        checked: suiteRow.modelData.enabled
                        onToggled: root.model.setSuiteEnabled(suiteRow.modelData.id, checked)
                    }
                    Label {
                        objectName: "adminToolsSuiteRequired_" + suiteRow.modelData.id
                        visible: !suiteRow.modelData.available
                        text: root.t("TOOLS.GOOGLE_APP.REQUIRED")
                        color: Theme.secondaryText
                        font.pixelSize: 12
                    }
                }
            }

            Label { text: root.t("TOOLS.MCP_CONNECTORS.TITLE"); font.bold: true; font.pixelSize: 16 }
            ColumnRepeater {
                spacing: 10
                model: root.model ? root.model.connectors : []
                delegate: ColumnLayout {
                    id: connectorRow
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 2
                    RowLayout {
                        Layout.fillWidth: true
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            Label { text: connectorRow.modelData.name; color: Theme.text }
                            Label { text: connectorRow.modelData.description; color: Theme.secondaryText; font.pixelSize: 12 }
                        }
                        Switch {
                            objectName: "adminToolsConnector_" + connectorRow.modelData.type
                            enabled: root.model && root.model.canEdit && connectorRow.modelData.available
                            checked: connectorRow.modelData.enabled
                            onToggled: root.model.setConnectorEnabled(connectorRow.modelData.type, checked)
                        }
                    }
                    Label {
                        objectName: "adminToolsConnectorRequired_" + connectorRow.modelData.type
                        visible: !connectorRow.modelData.available
                        text: root.t("TOOLS.GOOGLE_APP.REQUIRED")
                        color: Theme.secondaryText
                        font.pixelSize: 12
                    }
                    // The Microsoft write actions of this connector.
                    ColumnRepeater {
                        spacing: 0
                        model: connectorRow.modelData.actions
                        delegate: Switch {
                            required property var modelData
                            objectName: "adminToolsWriteAction_" + modelData.key
                            Layout.leftMargin: 16
                            text: modelData.label
                            enabled: root.model && root.model.canEdit && modelData.changeable
                            checked: modelData.enabled
                            onToggled: root.model.setWriteActionEnabled(modelData.key, checked)
                        }
                    }
                }
            }
            Label {
                objectName: "adminToolsWriteConsent"
                Layout.fillWidth: true
                text: root.t("MICROSOFT_WRITE.CONSENT")
                color: Theme.secondaryText
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }

            RowLayout {
                Layout.fillWidth: true
                Label { Layout.fillWidth: true; text: root.t("TOOLS.MCP_SERVERS.SECTION_TITLE"); font.bold: true; font.pixelSize: 16 }
                Button {
                    id: presetsButton
                    objectName: "adminToolsPresets"
                    visible: root.model && !root.model.adding
                    enabled: root.model && root.model.canAddServer
                    text: root.t("SETTINGS.INTEGRATIONS.STORE_TITLE")
                    onClicked: presetsMenu.open()
                    Menu {
                        id: presetsMenu
                        y: presetsButton.height
                        Repeater {
                            model: root.model ? root.model.presets : []
                            delegate: MenuItem {
                                required property var modelData
                                objectName: "adminToolsPreset_" + modelData.id
                                text: modelData.name
                                onTriggered: root.model.openPreset(modelData.id)
                            }
                        }
                    }
                }
                Button {
                    objectName: "adminToolsAddServer"
                    visible: root.model && !root.model.adding
                    enabled: root.model && root.model.canAddServer
                    text: root.t("TOOLS.MCP_SERVERS.ADD")
                    onClicked: root.model.openAddServer()
                }
            }
            Label {
                visible: root.model && root.model.servers.length === 0
                text: root.t("TOOLS.MCP_SERVERS.EMPTY")
                color: Theme.secondaryText
            }
            ColumnRepeater {
                spacing: 10
                model: root.model ? root.model.servers : []
                delegate: RowLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    Label {
                        Layout.fillWidth: true
                        text: modelData.name + (modelData.local ? " · " + root.t("TOOLS.MCP_SERVERS.LOCAL") : "")
                        elide: Text.ElideRight
                    }
                    Switch {
                        objectName: "adminToolsServer_" + modelData.id
                        enabled: root.model && root.model.canEdit
                        checked: modelData.enabled
                        onToggled: root.model.setServerEnabled(modelData.id, checked)
                    }
                    Button {
                        objectName: "adminToolsEditServer_" + modelData.id
                        visible: !modelData.local
                        enabled: root.model && root.model.canEdit && !root.model.adding
                        text: root.t("MCP.DIALOG.TITLE_EDIT")
                        onClicked: root.model.openEditServer(modelData.id)
                    }
                    Button {
                        objectName: "adminToolsRemoveServer_" + modelData.id
                        enabled: root.model && root.model.canEdit
                        text: root.t("COMMON.DELETE")
                        onClicked: root.model.askRemoveServer(modelData.id)
                    }
                }
            }
            Label {
                objectName: "adminToolsRemoteUrlRequired"
                Layout.fillWidth: true
                visible: root.model && root.model.remoteUrlRequired
                text: root.t("TOOLS.MCP_SERVERS.REMOTE_URL_REQUIRED")
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            RowLayout {
                objectName: "adminToolsDeleteQuestion"
                visible: root.model && root.model.deleteAsked
                Label { text: root.t("TOOLS.MCP_SERVERS.DELETE_TITLE"); Layout.fillWidth: true; wrapMode: Text.Wrap }
                Button { objectName: "adminToolsConfirmDelete"; text: root.t("COMMON.DELETE"); onClicked: root.model.confirmRemoveServer() }
                Button { objectName: "adminToolsCancelDelete"; text: root.t("COMMON.CANCEL"); onClicked: root.model.cancelRemoveServer() }
            }
            ColumnLayout {
                objectName: "adminToolsServerForm"
                Layout.fillWidth: true
                visible: root.model && root.model.adding
                spacing: 6
                Label { text: root.t("TOOLS.MCP_SERVERS.ADD"); font.bold: true }
                Label {
                    objectName: "adminToolsServerInvalid"
                    Layout.fillWidth: true
                    visible: root.model && root.model.addInvalid
                    text: root.t("TOOLS.MCP_SERVERS.REMOTE_REGISTRY_INVALID_RESPONSE")
                    color: Theme.danger
                    wrapMode: Text.Wrap
                }
                Label { text: root.t("MCP.DIALOG.NAME_LABEL") }
                TextField {
                    objectName: "adminToolsServerName"
                    Layout.fillWidth: true
                    text: root.model ? root.model.serverName : ""
                    onTextChanged: if (root.model && root.model.adding) root.model.serverName = text
                }
                Label { text: root.t("TOOLS.MCP_SERVERS.REMOTE_URL_LABEL") }
                TextField {
                    objectName: "adminToolsServerUrl"
                    Layout.fillWidth: true
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                    text: root.model ? root.model.serverUrl : ""
                    onTextChanged: if (root.model && root.model.adding) root.model.serverUrl = text
                }
                Label {
                    Layout.fillWidth: true
                    text: root.t("TOOLS.MCP_SERVERS.REMOTE_DIALOG_DESCRIPTION")
                    color: Theme.secondaryText
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
                Label { text: root.t("SETTINGS.INTEGRATIONS.AUTH_TYPE") }
                ComboBox {
                    objectName: "adminToolsServerAuth"
                    implicitWidth: 240
                    textRole: "label"
                    valueRole: "value"
                    model: root.authTypes.map(function(a) { return { value: a.value, label: root.t(a.key) } })
                    currentIndex: root.model ? root.authTypes.findIndex(function(a) { return a.value === root.model.serverAuth }) : -1
                    onCurrentIndexChanged: if (root.model && root.model.adding && currentIndex >= 0) root.model.serverAuth = root.authTypes[currentIndex].value
                }
                Label {
                    visible: serverSecret.visible
                    text: root.t("SETTINGS.INTEGRATIONS.SECRET_REQUIRED")
                }
                TextField {
                    id: serverSecret
                    objectName: "adminToolsSecret"
                    visible: root.model && (root.model.serverAuth === "bearer" || root.model.serverAuth === "api-key")
                    Layout.fillWidth: true
                    echoMode: TextInput.Password
                    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                    // Handed to the model as typed; never bound back.
                    onTextChanged: if (root.model) root.model.setSecret(text)
                }
                Label {
                    visible: serverHeader.visible
                    text: root.t("MCP.DIALOG.API_KEY_HEADER_LABEL")
                }
                TextField {
                    id: serverHeader
                    objectName: "adminToolsServerHeader"
                    visible: root.model && root.model.serverAuth === "api-key"
                    Layout.fillWidth: true
                    inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                    text: root.model ? root.model.serverHeader : ""
                    onTextChanged: if (root.model && root.model.adding) root.model.serverHeader = text
                }
                Label {
                    visible: serverScopes.visible
                    text: root.t("MCP.DIALOG.SCOPES_LABEL")
                }
                TextField {
                    id: serverScopes
                    objectName: "adminToolsServerScopes"
                    visible: root.model && root.model.serverAuth === "oauth"
                    Layout.fillWidth: true
                    inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                    text: root.model ? root.model.serverScopes : ""
                    onTextChanged: if (root.model && root.model.adding) root.model.serverScopes = text
                }
                RowLayout {
                    Button {
                        objectName: "adminToolsRegister"
                        text: root.t("COMMON.SAVE")
                        enabled: root.model && root.model.canSaveServer
                        onClicked: root.model.saveServer()
                        BusyIndicator { anchors.centerIn: parent; height: parent.height; visible: root.model && root.model.registering; running: visible }
                    }
                    Button {
                        objectName: "adminToolsCancelServer"
                        text: root.t("COMMON.CANCEL")
                        enabled: root.model && !root.model.registering
                        onClicked: root.model.cancelAddServer()
                    }
                }
                Connections {
                    target: root.model
                    // The secret leaves the field once the editor closes.
                    function onChanged() { if (!root.model.adding && serverSecret.text.length > 0) serverSecret.clear() }
                }
            }

            RowLayout {
                Label { Layout.fillWidth: true; text: root.t("TOOLS.TOOL_SETTINGS"); font.bold: true; font.pixelSize: 16 }
                ComboBox {
                    objectName: "adminToolsProvider"
                    implicitWidth: 200
                    model: root.model ? root.model.providerLabels : []
                    currentIndex: root.model ? root.model.providers.indexOf(root.model.provider) : -1
                    onActivated: function(index) { root.model.provider = root.model.providers[index] }
                }
            }
            ColumnRepeater {
                spacing: 10
                model: root.model ? root.model.tools : []
                delegate: RowLayout {
                    required property var modelData
                    Label {
                        text: modelData.label
                        Layout.preferredWidth: 360
                        wrapMode: Text.Wrap
                    }
                    ComboBox {
                        objectName: "adminToolsState_" + modelData.key
                        implicitWidth: 200
                        enabled: root.model && root.model.canEdit
                        model: root.states.map(function(s) { return root.t("TOOLS.STATES." + s) })
                        currentIndex: root.states.indexOf(modelData.state)
                        onActivated: function(index) { root.model.setToolState(modelData.key, root.states[index]) }
                    }
                }
            }
            Label {
                objectName: "adminToolsAssistantsOnly"
                Layout.fillWidth: true
                visible: root.model && root.model.assistantsOnlyNote.length > 0
                text: root.model ? root.model.assistantsOnlyNote : ""
                color: Theme.secondaryText
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
            Button {
                objectName: "adminToolsReset"
                visible: root.model && root.model.loaded
                enabled: root.model && root.model.canEdit
                text: root.t("TOOLS.RESET_TO_DEFAULTS")
                onClicked: root.model.askReset()
            }
            RowLayout {
                visible: root.model && root.model.resetAsked
                Label { text: root.t("TOOLS.RESET_CONFIRM"); Layout.fillWidth: true; wrapMode: Text.Wrap }
                Button { objectName: "adminToolsConfirmReset"; text: root.t("TOOLS.RESET_TO_DEFAULTS"); onClicked: root.model.confirmReset() }
                Button { objectName: "adminToolsCancelReset"; text: root.t("COMMON.CANCEL"); onClicked: root.model.cancelReset() }
            }
        }
    }
}
