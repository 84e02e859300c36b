import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The source-host tab: the account's sign-in by device code, its rows by
// the sign-in's state (not configured, connected, waiting for the code,
// not connected with the last attempt's error).
ScrollView {
    id: tab
    objectName: "sourceHostTab"
    property QtObject host: null
    property QtObject model: null
    property bool copied: false  // the shown code was copied; until the next connect
    readonly property var state: tab.host ? tab.host.sourceHost : ({})
    readonly property string kind: tab.state.state || "disconnected"
    readonly property bool busy: !!tab.state.busy
    contentWidth: availableWidth

    function connect() {
        tab.copied = false
        tab.host.connectSourceHost()
    }

    ColumnLayout {
        width: tab.availableWidth - 32
        x: 16
        spacing: 16
        Item { implicitHeight: 4 }
        SettingsSection {
            header: L10n.t("DESKTOP_GITHUB.TITLE")
            footer: tab.kind === "connected" ? L10n.t("DESKTOP_GITHUB.REVOKE_HINT") : ""

            // Not configured: no buttons.
            Label {
                objectName: "sourceHostNotConfigured"
                visible: tab.kind === "notConfigured"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: L10n.t("DESKTOP_GITHUB.NOT_CONFIGURED")
                color: Theme.secondaryText
            }

            // Connected.
            RowLayout {
                visible: tab.kind === "connected"
                spacing: 6
                Icon { name: "checkmark.circle.fill"; color: "#2e9d4f" }
                Label {
                    objectName: "sourceHostState"
                    Layout.fillWidth: true
                    text: tab.kind === "connected" ? L10n.t("DESKTOP_GITHUB.CONNECTED_AS", { login: tab.state.login || "" }) : ""
                    color: "#2e9d4f"
                }
            }
            RowLayout {
                visible: tab.kind === "connected"
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "sourceHostDisconnect"
                    text: L10n.t("DESKTOP_GITHUB.DISCONNECT")
                    icon.source: Icons.source("xmark.circle", Theme.text)
                    icon.width: 16
                    icon.height: 16
                    enabled: !tab.busy
                    onClicked: tab.host.disconnectSourceHost()
                }
            }

            // Waiting for the code.
            ColumnLayout {
                visible: tab.kind === "pending"
                Layout.fillWidth: true
                spacing: 10
                Label { text: L10n.t("DESKTOP_GITHUB.ENTER_CODE"); color: Theme.text; Layout.fillWidth: true; wrapMode: Text.WordWrap }
                TextEdit {
                    objectName: "sourceHostUserCode"
                    Layout.fillWidth: true
                    readOnly: true
                    selectByMouse: true
                    horizontalAlignment: TextEdit.AlignHCenter
                    LayoutMirroring.enabled: false
                    text: tab.state.userCode || ""
                    font.pixelSize: Theme.titleSize + 4
                    font.family: "monospace"
                    font.weight: Font.DemiBold
                    font.letterSpacing: 3
                    color: Theme.text
                    selectionColor: Theme.accent
                    // Read out letter by letter.
                    Accessible.name: (tab.state.userCode || "").split("").join(" ")
                }
                RowLayout {
                    Layout.fillWidth: true
                    Button {
                        objectName: "sourceHostCancel"
                        text: L10n.t("DESKTOP_GITHUB.CANCEL")
                        onClicked: tab.host.cancelSourceHost()
                    }
                    Item { Layout.fillWidth: true }
                    Button {
                        objectName: "sourceHostCopy"
                        text: L10n.t(tab.copied ? "DESKTOP_GITHUB.CODE_COPIED" : "DESKTOP_GITHUB.COPY_CODE")
                        icon.source: Icons.source(tab.copied ? "checkmark" : "doc.on.doc", Theme.text)
                        icon.width: 16
                        icon.height: 16
                        onClicked: { tab.host.copyText(tab.state.userCode || ""); tab.copied = true }
                    }
                    Button {
                        objectName: "sourceHostOpen"
                        text: L10n.t("DESKTOP_GITHUB.OPEN_GITHUB")
                        icon.source: Icons.source("arrow.up.forward.app", Theme.text)
                        icon.width: 16
                        icon.height: 16
                        highlighted: true
                        onClicked: WebLinks.ask(tab.state.verificationURI, this)
                    }
                }
                RowLayout {
                    spacing: 8
                    Accessible.role: Accessible.StaticText
                    Accessible.name: L10n.t("DESKTOP_GITHUB.WAITING")
                    BusyIndicator { running: tab.kind === "pending"; implicitWidth: 18; implicitHeight: 18 }
                    Label { text: L10n.t("DESKTOP_GITHUB.WAITING"); color: Theme.secondaryText }
                }
            }

            // Not connected.
            Label {
                visible: tab.kind === "disconnected"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: L10n.t("DESKTOP_GITHUB.DESCRIPTION")
                color: Theme.text
            }
            RowLayout {
                visible: tab.kind === "disconnected" && (tab.state.error || "").length > 0
                spacing: 6
                Icon { name: "exclamationmark.triangle"; color: Theme.danger }
                Label {
                    objectName: "sourceHostError"
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: (tab.state.error || "").length > 0 ? L10n.t("DESKTOP_GITHUB.ERROR." + tab.state.error) : ""
                    color: Theme.danger
                }
            }
            RowLayout {
                visible: tab.kind === "disconnected"
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "sourceHostConnect"
                    text: L10n.t("DESKTOP_GITHUB.CONNECT")
                    icon.source: Icons.source("link", Theme.text)
                    icon.width: 16
                    icon.height: 16
                    highlighted: true
                    enabled: !tab.busy
                    onClicked: tab.connect()
                }
            }
        }
    }

    // Return presses the state's default button.
    Keys.onReturnPressed: {
        if (tab.kind === "disconnected" && !tab.busy) tab.connect()
        else if (tab.kind === "pending") WebLinks.ask(tab.state.verificationURI, tab)
    }
}
