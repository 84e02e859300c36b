import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui

// The MCP store: the local presets, then the remote presets of the
// catalogue and the custom server. Choosing closes the sheet and hands the
// choice ("local" with a preset id, "remote" with a preset, "custom") over
// once it has gone.
Popup {
    id: sheet
    objectName: "mcpStoreSheet"
    property var presets: []        // local presets of the local MCP model
    property var remotePresets: []  // catalogue presets: {"id", "name", "description"}
    property bool offersCustom: true
    signal chosen(string kind, var choice)
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: 620
    height: Math.min(560, parent ? parent.height - 40 : 560)
    padding: 0
    closePolicy: Popup.CloseOnEscape

    // The choice is delivered after the sheet has closed, so a sheet it
    // opens does not meet this one.
    property string pendingKind: ""
    property var pendingChoice: null
    Timer {
        id: deliver
        interval: 350
        onTriggered: sheet.chosen(sheet.pendingKind, sheet.pendingChoice)
    }
    function pick(kind, choice) {
        pendingKind = kind
        pendingChoice = choice
        close()
        deliver.restart()
    }

    background: Rectangle { color: Theme.window; radius: Theme.radius; border.color: Theme.separator }

    contentItem: ColumnLayout {
        spacing: 0
        ColumnLayout {
            Layout.margins: 20
            Layout.bottomMargin: 8
            Label { text: L10n.t("MCP.STORE.TITLE"); font.bold: true; font.pixelSize: Theme.titleSize; color: Theme.text }
            Label {
                text: L10n.t("MCP.STORE.DESCRIPTION")
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                color: Theme.secondaryText
            }
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ColumnLayout {
                width: parent.width - 40
                x: 20
                spacing: 10
                Label { text: L10n.t("SETTINGS.INTEGRATIONS.LOCAL_TITLE"); font.bold: true; color: Theme.text }
                ColumnRepeater {
                    spacing: 10
                    model: sheet.presets
                    StoreRow {
                        required property var modelData
                        objectName: "mcpStoreLocal_" + modelData.id
                        icon: modelData.id === "memory" ? "brain" : modelData.id === "puppeteer" ? "globe" : "cloud"
                        title: modelData.name
                        badge: L10n.t(modelData.id === "nextcloud" ? "MCP.STORE.LOCAL_MCP_BADGE" : "MCP.STORE.LOCAL_BADGE")
                        description: modelData.description
                        button: L10n.t(modelData.id === "nextcloud" ? "MCP.STORE.INSTALL" : "MCP.STORE.SELECT")
                        onPicked: sheet.pick("local", modelData.id)
                    }
                }
                Label {
                    visible: sheet.offersCustom || sheet.remotePresets.length > 0
                    text: L10n.t("SETTINGS.INTEGRATIONS.PERSONAL_TITLE"); font.bold: true; color: Theme.text
                }
                ColumnRepeater {
                    spacing: 10
                    model: sheet.remotePresets
                    StoreRow {
                        required property var modelData
                        objectName: "mcpStoreRemote_" + modelData.id
                        icon: "globe"
                        title: modelData.name
                        badge: L10n.t("MCP.STORE.WEB_BADGE")
                        description: modelData.description
                        button: L10n.t("MCP.STORE.CONFIGURE")
                        onPicked: sheet.pick("remote", modelData)
                    }
                }
                StoreRow {
                    objectName: "mcpStoreCustom"
                    visible: sheet.offersCustom
                    icon: "slider.horizontal.3"
                    title: L10n.t("MCP.STORE.CUSTOM_TITLE")
                    badge: L10n.t("MCP.STORE.ADVANCED_BADGE")
                    description: L10n.t("MCP.STORE.CUSTOM_DESCRIPTION")
                    button: L10n.t("MCP.STORE.CONFIGURE")
                    onPicked: sheet.pick("custom", null)
                }
            }
        }
        RowLayout {
            Layout.margins: 16
            Item { Layout.fillWidth: true }
            Button {
                objectName: "mcpStoreCancel"
                text: L10n.t("COMMON.CANCEL")
                onClicked: sheet.close()
            }
        }
    }

    component StoreRow: RowLayout {
        id: row
        property string icon
        property string title
        property string badge
        property string description
        property string button
        signal picked()
        Layout.fillWidth: true
        spacing: 10
        Icon { name: row.icon; size: 22; color: Theme.accent; Layout.alignment: Qt.AlignTop }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            RowLayout {
                spacing: 6
                Label { text: row.title; textFormat: Text.PlainText; font.bold: true; color: Theme.text }
                Label {
                    text: row.badge
                    leftPadding: 6; rightPadding: 6; topPadding: 1; bottomPadding: 1
                    font.pixelSize: Theme.bodySize - 3
                    color: Theme.secondaryText
                    background: Rectangle { radius: height / 2; color: Theme.separator }
                }
            }
            Label {
                text: row.description
                textFormat: Text.PlainText
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 1
            }
        }
        Button {
            objectName: row.objectName + "Button"
            text: row.button
            Accessible.name: row.button + ", " + row.title
            onClicked: row.picked()
        }
    }
}
