import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui

// The setup values of a local preset (for Nextcloud: its address, user
// name and password) before it is installed. The values go to the
// installer trimmed, empty ones left out, once the sheet has gone; the
// sheet keeps nothing.
Popup {
    id: sheet
    objectName: "localPresetSheet"
    property var preset: null
    property var values: ({})
    signal install(string id, var values)
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: 520
    padding: 20
    closePolicy: Popup.CloseOnEscape

    function show(p) {
        preset = p
        values = ({})
        open()
    }
    function valueOf(field) { return values[field] !== undefined ? values[field] : "" }
    function isFilled(field) { return valueOf(field).replace(/^[ \t]+|[ \t]+$/g, "").length > 0 }
    function secureAddress(text) {
        const trimmed = text.trim()
        const match = /^https:\/\/([^\/?#]*)([^#]*)$/i.exec(trimmed)
        if (!match) return false
        const authority = match[1]
        return authority.length > 0 && authority.indexOf("@") < 0 && !authority.startsWith(":")
    }
    readonly property bool canInstall: {
        if (!preset) return false
        const required = preset.requiredFields
        for (let i = 0; i < required.length; ++i) if (!isFilled(required[i])) return false
        if (preset.id !== "nextcloud") return true
        return values["NEXTCLOUD_HOST"] !== undefined && secureAddress(values["NEXTCLOUD_HOST"])
    }
    function submit() {
        const kept = {}
        for (const key in values) {
            const trimmed = values[key].trim()
            if (trimmed.length > 0) kept[key] = trimmed
        }
        const id = preset.id
        close()
        handOver.payload = { id: id, values: kept }
        handOver.restart()
    }
    Timer {
        id: handOver
        property var payload: null
        interval: 350
        onTriggered: sheet.install(payload.id, payload.values)
    }

    background: Rectangle { color: Theme.window; radius: Theme.radius; border.color: Theme.separator }

    contentItem: ColumnLayout {
        spacing: 12
        Label {
            text: sheet.preset ? L10n.t("LOCAL.MCP.SUITE_INSTALL_TITLE", { name: sheet.preset.name }) : ""
            font.bold: true
            font.pixelSize: Theme.titleSize
            color: Theme.text
        }
        Label {
            text: sheet.preset ? L10n.t("LOCAL.MCP.SUITES." + sheet.preset.keyPart + ".SETUP") : ""
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: Theme.secondaryText
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.minimumHeight: 160
            spacing: 8
            ColumnRepeater {
                spacing: 8
                model: sheet.preset ? sheet.preset.fields : []
                ColumnLayout {
                    required property string modelData
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        text: L10n.t("LOCAL.MCP.SUITES." + sheet.preset.keyPart + ".FIELDS." + modelData + ".LABEL")
                        color: Theme.text
                    }
                    TextField {
                        objectName: "localPresetField_" + modelData
                        Layout.fillWidth: true
                        echoMode: modelData.indexOf("PASSWORD") >= 0 || modelData.indexOf("SECRET") >= 0
                                  ? TextInput.Password : TextInput.Normal
                        text: sheet.valueOf(modelData)
                        onTextChanged: {
                            if (text === sheet.valueOf(modelData)) return
                            const next = Object.assign({}, sheet.values)
                            next[modelData] = text
                            sheet.values = next
                        }
                    }
                    Label {
                        readonly property string key: "LOCAL.MCP.SUITES." + sheet.preset.keyPart + ".FIELDS." + modelData + ".HELP"
                        readonly property string help: L10n.t(key)
                        visible: help !== key
                        text: help
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        color: Theme.secondaryText
                        font.pixelSize: Theme.bodySize - 2
                    }
                }
            }
        }
        Label {
            text: L10n.t("LOCAL.MCP.SECRETS_LOCAL_ONLY")
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: Theme.secondaryText
        }
        Label {
            text: sheet.preset ? L10n.t("LOCAL.MCP.FULL_ACCESS_WARNING", { name: sheet.preset.name }) : ""
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: Theme.text
        }
        RowLayout {
            Item { Layout.fillWidth: true }
            Button {
                objectName: "localPresetCancel"
                text: L10n.t("LOCAL.MCP.CANCEL")
                onClicked: sheet.close()
            }
            Button {
                objectName: "localPresetInstall"
                text: L10n.t("LOCAL.MCP.INSTALL_AND_CONNECT")
                enabled: sheet.canInstall
                highlighted: true
                onClicked: sheet.submit()
            }
        }
    }
}
