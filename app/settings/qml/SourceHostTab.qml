import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The source-host tab: the account's sign-in by device code.
ScrollView {
    id: tab
    objectName: "sourceHostTab"
    property QtObject host: null
    property QtObject model: null
    readonly property var state: tab.host ? tab.host.sourceHost : ({})
    contentWidth: availableWidth

    ColumnLayout {
        width: tab.availableWidth - 32
        x: 16
        spacing: 16
        Item { implicitHeight: 4 }
        SettingsSection {
            header: L10n.t("DESKTOP_GITHUB.TITLE")
            footer: L10n.t("DESKTOP_GITHUB.DESCRIPTION")
            Label {
                objectName: "sourceHostState"
                text: L10n.t("DESKTOP_GITHUB.STATE." + (tab.state.state || "disconnected"))
                      + (tab.state.login ? " \u2014 " + tab.state.login : "")
                color: Theme.text
            }
            Label {
                objectName: "sourceHostError"
                visible: (tab.state.error || "").length > 0
                text: L10n.t("DESKTOP_GITHUB.ERROR." + tab.state.error)
                color: Theme.danger
            }
            ColumnLayout {
                visible: tab.state.state === "pending"
                Label { text: L10n.t("DESKTOP_GITHUB.ENTER_CODE"); color: Theme.secondaryText }
                Label {
                    objectName: "sourceHostUserCode"
                    text: tab.state.userCode || ""
                    font.pixelSize: Theme.titleSize
                    font.family: "monospace"
                    color: Theme.text
                }
                Button {
                    text: L10n.t("DESKTOP_GITHUB.OPEN_PAGE")
                    onClicked: tab.host.openAddress(tab.state.verificationURI)
                }
            }
            RowLayout {
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "sourceHostConnect"
                    visible: tab.state.state === "disconnected" || tab.state.state === "notConfigured"
                    enabled: tab.state.state !== "notConfigured"
                    text: L10n.t("DESKTOP_GITHUB.CONNECT")
                    onClicked: tab.host.connectSourceHost()
                }
                Button {
                    objectName: "sourceHostCancel"
                    visible: tab.state.state === "pending"
                    text: L10n.t("COMMON.CANCEL")
                    onClicked: tab.host.cancelSourceHost()
                }
                Button {
                    objectName: "sourceHostDisconnect"
                    visible: tab.state.state === "connected"
                    text: L10n.t("DESKTOP_GITHUB.DISCONNECT")
                    onClicked: tab.host.disconnectSourceHost()
                }
            }
        }
    }
}
