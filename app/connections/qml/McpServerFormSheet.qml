import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui

// A personal remote MCP server: its name, description, secure address and
// how it signs in (none, OAuth in the browser, a bearer token or an API key
// with its header). A stored secret is never shown: editing a server keeps
// it unless a new one is typed. The sheet closes once the server is saved
// and stays open with its values when saving fails.
Popup {
    id: sheet
    objectName: "mcpServerFormSheet"
    property QtObject model: null
    property string editing: ""      // the edited server's id, empty for a new one
    property string editingAuth: ""  // the edited server's sign-in kind
    property bool editingHasConnector: false
    property bool submitting: false
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: 520
    padding: 20
    closePolicy: sheet.submitting ? Popup.NoAutoClose : Popup.CloseOnEscape

    function create(template) {
        editing = ""; editingAuth = ""; editingHasConnector = false
        nameField.text = template.name || ""
        descriptionField.text = template.description || ""
        urlField.text = template.url || ""
        auth = template.auth || "none"
        headerField.text = ""
        secretField.text = ""
        open()
    }
    function edit(server) {
        editing = server.id; editingAuth = server.authType || "none"; editingHasConnector = server.hasConnector
        nameField.text = server.name
        descriptionField.text = server.description
        urlField.text = server.url
        auth = server.authType || "none"
        headerField.text = server.apiKeyHeader || ""
        secretField.text = ""
        open()
    }
    property string auth: "none"
    readonly property bool keepsSavedSecret: editing.length > 0 && editingHasConnector && editingAuth === auth
    // https, or plain http to this computer itself (as the model checks).
    function secureAddress(text) {
        const match = /^(https?):\/\/([^\/?#]*)([^#]*)$/i.exec(text.trim())
        if (!match || match[2].length === 0 || match[2].indexOf("@") >= 0 || match[2].startsWith(":")) return false
        if (match[1].toLowerCase() === "https") return true
        return /^(localhost|127\.0\.0\.1|\[::1\])(:[0-9]+)?$/i.test(match[2])
    }
    readonly property bool urlValid: secureAddress(urlField.text)
    readonly property bool canSubmit: {
        if (nameField.text.replace(/^[ \t]+|[ \t]+$/g, "").length === 0) return false
        if (!urlValid) return false
        if (auth !== "bearer" && auth !== "api-key") return true
        if (secretField.text.replace(/^[ \t]+|[ \t]+$/g, "").length > 0) return true
        return keepsSavedSecret
    }
    function submit() {
        submitting = true
        model.savePersonalServer({ name: nameField.text, url: urlField.text, authType: auth,
                                   secret: secretField.text, apiKeyHeader: headerField.text,
                                   description: descriptionField.text, editing: editing })
    }
    // Return is the default action: it submits what the submit button would.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.visible && sheet.canSubmit && !sheet.submitting
        onActivated: sheet.submit()
    }
    Connections {
        target: sheet.model
        function onServerSaved(ok) {
            if (!sheet.submitting) return
            sheet.submitting = false
            if (ok) sheet.close()
        }
    }

    background: Rectangle { color: Theme.window; radius: Theme.radius; border.color: Theme.separator }

    contentItem: ColumnLayout {
        spacing: 10
        Label {
            text: L10n.t(sheet.editing.length > 0 ? "MCP.DIALOG.TITLE_EDIT" : "MCP.DIALOG.TITLE_NEW")
            font.bold: true
            font.pixelSize: Theme.titleSize
            color: Theme.text
        }
        Label { text: L10n.t("MCP.DIALOG.NAME_LABEL"); color: Theme.text }
        TextField { id: nameField; objectName: "mcpFormName"; Layout.fillWidth: true; placeholderText: L10n.t("MCP.DIALOG.NAME_PLACEHOLDER") }
        Label { text: L10n.t("MCP.DIALOG.DESCRIPTION_LABEL"); color: Theme.text }
        TextField { id: descriptionField; objectName: "mcpFormDescription"; Layout.fillWidth: true; placeholderText: L10n.t("MCP.DIALOG.DESCRIPTION_PLACEHOLDER") }
        Label { text: L10n.t("MCP.DIALOG.URL_LABEL"); color: Theme.text }
        TextField { id: urlField; objectName: "mcpFormUrl"; Layout.fillWidth: true; placeholderText: L10n.t("MCP.DIALOG.URL_PLACEHOLDER") }
        Label {
            objectName: "mcpFormUrlError"
            visible: urlField.text.length > 0 && !sheet.urlValid
            text: L10n.t("MCP.DIALOG.URL_PATTERN_ERROR")
            color: "#d0342c"
            font.pixelSize: Theme.bodySize - 2
        }
        Label { text: L10n.t("MCP.DIALOG.AUTH_TYPE_LABEL"); color: Theme.text }
        RowLayout {
            RowRepeater {
                model: [
                    { value: "none", label: L10n.t("MCP.DIALOG.AUTH_NONE") },
                    { value: "oauth", label: L10n.t("MCP.DIALOG.AUTH_OAUTH") },
                    { value: "bearer", label: L10n.t("MCP.DIALOG.AUTH_BEARER") },
                    { value: "api-key", label: L10n.t("MCP.DIALOG.AUTH_API_KEY") }
                ]
                RadioButton {
                    required property var modelData
                    objectName: "mcpFormAuth_" + modelData.value
                    text: modelData.label
                    checked: sheet.auth === modelData.value
                    onClicked: sheet.auth = modelData.value
                }
            }
        }
        Label {
            visible: sheet.auth === "bearer" || sheet.auth === "api-key"
            text: L10n.t(sheet.auth === "api-key" ? "MCP.DIALOG.API_KEY_LABEL" : "MCP.DIALOG.BEARER_TOKEN_LABEL")
            color: Theme.text
        }
        TextField {
            id: secretField
            objectName: "mcpFormSecret"
            visible: sheet.auth === "bearer" || sheet.auth === "api-key"
            Layout.fillWidth: true
            echoMode: TextInput.Password
            placeholderText: L10n.t(sheet.auth === "api-key" ? "MCP.DIALOG.API_KEY_PLACEHOLDER" : "MCP.DIALOG.BEARER_TOKEN_PLACEHOLDER")
        }
        Label {
            visible: secretField.visible
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: sheet.keepsSavedSecret ? L10n.t("MCP.DIALOG.SECRET_SAVED")
                  : L10n.t(sheet.auth === "api-key" ? "MCP.DIALOG.API_KEY_HEADER_HINT" : "MCP.DIALOG.BEARER_TOKEN_HINT")
            color: Theme.secondaryText
            font.pixelSize: Theme.bodySize - 2
        }
        Label { visible: sheet.auth === "api-key"; text: L10n.t("MCP.DIALOG.API_KEY_HEADER_LABEL"); color: Theme.text }
        TextField {
            id: headerField
            objectName: "mcpFormHeader"
            visible: sheet.auth === "api-key"
            Layout.fillWidth: true
            placeholderText: L10n.t("MCP.DIALOG.API_KEY_HEADER_PLACEHOLDER")
        }
        RowLayout {
            BusyIndicator { visible: sheet.submitting; running: visible; implicitWidth: 18; implicitHeight: 18 }
            Label { visible: sheet.submitting; text: L10n.t("MCP.DIALOG.SUBMITTING"); color: Theme.secondaryText }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "mcpFormCancel"
                text: L10n.t("MCP.DIALOG.CANCEL")
                enabled: !sheet.submitting
                onClicked: sheet.close()
            }
            Button {
                objectName: "mcpFormSubmit"
                text: L10n.t(sheet.editing.length > 0 ? "MCP.DIALOG.UPDATE" : "MCP.DIALOG.ADD")
                enabled: sheet.canSubmit && !sheet.submitting
                highlighted: true
                onClicked: sheet.submit()
            }
        }
    }
}
