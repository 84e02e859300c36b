import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The tools of the environment: connectors, MCP servers (with the form
// that registers a remote one) and each provider's tools. Saving asks first.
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
        { value: "none", key: "TOOLS.MCP_SERVERS.AUTH_NONE" },
        { value: "oauth", key: "TOOLS.MCP_SERVERS.AUTH_OAUTH" },
        { value: "bearer", key: "TOOLS.MCP_SERVERS.AUTH_BEARER" },
        { value: "api-key", key: "TOOLS.MCP_SERVERS.AUTH_API_KEY" }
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

            Label { text: root.t("TOOLS.MCP_CONNECTORS.TITLE"); font.bold: true; font.pixelSize: 16 }
            ColumnRepeater {
                spacing: 10
                model: root.model ? root.model.connectors : []
                delegate: RowLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label { text: modelData.name; color: Theme.text }
                        Label { text: modelData.description; color: Theme.secondaryText; font.pixelSize: 12 }
                    }
                    Switch {
                        objectName: "adminToolsConnector_" + modelData.type
                        enabled: root.model && root.model.canEdit
                        checked: modelData.enabled
                        onToggled: root.model.setConnectorEnabled(modelData.type, checked)
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Label { Layout.fillWidth: true; text: root.t("TOOLS.MCP_SERVERS.SECTION_TITLE"); font.bold: true; font.pixelSize: 16 }
                Button {
                    objectName: "adminToolsAddServer"
                    visible: root.model && !root.model.adding
                    enabled: root.model && root.model.canEdit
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
                        objectName: "adminToolsRemoveServer_" + modelData.id
                        enabled: root.model && root.model.canEdit
                        text: root.t("TOOLS.MCP_SERVERS.REMOVE")
                        onClicked: root.model.removeServer(modelData.id)
                    }
                }
            }
            ColumnLayout {
                objectName: "adminToolsServerForm"
                Layout.fillWidth: true
                visible: root.model && root.model.adding
                spacing: 6
                Label {
                    objectName: "adminToolsServerInvalid"
                    Layout.fillWidth: true
                    visible: root.model && root.model.addInvalid
                    text: root.t("TOOLS.MCP_SERVERS.REMOTE_REGISTRY_INVALID_RESPONSE")
                    color: Theme.danger
                    wrapMode: Text.Wrap
                }
                TextField { id: serverName; objectName: "adminToolsServerName"; Layout.fillWidth: true; placeholderText: root.t("TOOLS.MCP_SERVERS.NAME") }
                TextField { id: serverUrl; objectName: "adminToolsServerUrl"; Layout.fillWidth: true; placeholderText: root.t("TOOLS.MCP_SERVERS.URL"); inputMethodHints: Qt.ImhUrlCharactersOnly }
                ComboBox {
                    id: serverAuth
                    objectName: "adminToolsServerAuth"
                    implicitWidth: 240
                    textRole: "label"
                    valueRole: "value"
                    model: root.authTypes.map(function(a) { return { value: a.value, label: root.t(a.key) } })
                }
                TextField {
                    id: serverHeader
                    objectName: "adminToolsServerHeader"
                    visible: serverAuth.currentValue === "api-key"
                    Layout.fillWidth: true
                    placeholderText: root.t("TOOLS.MCP_SERVERS.HEADER")
                }
                TextField {
                    id: serverSecret
                    objectName: "adminToolsSecret"
                    visible: serverAuth.currentValue === "bearer" || serverAuth.currentValue === "api-key"
                    Layout.fillWidth: true
                    echoMode: TextInput.Password
                    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                    placeholderText: root.t("TOOLS.MCP_SERVERS.SECRET")
                    // Handed to the model as typed; never bound back.
                    onTextEdited: root.model.setSecret(text)
                }
                TextField { id: serverScopes; objectName: "adminToolsServerScopes"; Layout.fillWidth: true; placeholderText: root.t("TOOLS.MCP_SERVERS.SCOPES") }
                RowLayout {
                    Button {
                        objectName: "adminToolsRegister"
                        text: root.t("TOOLS.MCP_SERVERS.REGISTER")
                        enabled: root.model && !root.model.busy
                        onClicked: root.model.registerServer(serverName.text, serverUrl.text, serverAuth.currentValue,
                                                             serverHeader.text, serverScopes.text)
                    }
                    Button {
                        objectName: "adminToolsCancelServer"
                        text: root.t("COMMON.CANCEL")
                        enabled: root.model && !root.model.busy
                        onClicked: root.model.cancelAddServer()
                    }
                }
                Connections {
                    target: root.model
                    // The secret leaves the field once the form closes.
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
                        text: modelData.label + (modelData.assistantsOnly ? " · " + root.t("TOOLS.ASSISTANT_WORKFLOW_ONLY") : "")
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
        }
    }
}
