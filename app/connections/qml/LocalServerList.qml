import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The local MCP servers: one row per server with its state, a switch that
// starts or stops it and a delete button; a progress line while any
// operation runs; the button that opens the MCP store.
ColumnLayout {
    id: list
    property QtObject mcp: null
    signal deleteRequested(var server)
    signal addRequested()
    spacing: 8

    Label {
        objectName: "localMcpEmpty"
        visible: list.mcp && list.mcp.servers.length === 0
        text: L10n.t("SETTINGS.INTEGRATIONS.LOCAL_EMPTY")
        color: Theme.secondaryText
    }
    ColumnRepeater {
        spacing: 8
        model: list.mcp ? list.mcp.servers : []
        RowLayout {
            required property var modelData
            objectName: "localMcpServer_" + modelData.id
            Layout.fillWidth: true
            Icon {
                name: modelData.status === "running" ? "checkmark.circle.fill"
                    : modelData.status === "error" ? "exclamationmark.triangle" : "puzzlepiece.extension"
                color: modelData.status === "running" ? "#2e9e4f" : modelData.status === "error" ? "#d0342c" : Theme.secondaryText
                size: 16
            }
            ColumnLayout {
                spacing: 1
                Layout.fillWidth: true
                Label { text: modelData.name; textFormat: Text.PlainText; color: Theme.text }
                Label {
                    objectName: "localMcpStatus_" + modelData.id
                    text: modelData.statusLine
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    maximumLineCount: 2
                    wrapMode: Text.WordWrap
                    elide: Text.ElideRight
                    color: modelData.status === "error" ? "#d0342c" : Theme.secondaryText
                    font.pixelSize: Theme.bodySize - 2
                }
            }
            Switch {
                objectName: "localMcpToggle_" + modelData.id
                checked: modelData.status === "running"
                enabled: modelData.status !== "starting" && list.mcp.busy.indexOf(modelData.id) < 0
                Accessible.name: L10n.t(modelData.status === "running" ? "LOCAL.MCP.STOP" : "LOCAL.MCP.START") + ", " + modelData.name
                onToggled: {
                    list.mcp.setRunning(modelData.id, checked)
                    checked = Qt.binding(function() { return modelData.status === "running" })
                }
            }
            ToolButton {
                objectName: "localMcpDelete_" + modelData.id
                contentItem: Icon { name: "trash"; size: 16; color: Theme.secondaryText }
                ToolTip.visible: hovered
                ToolTip.text: L10n.t("LOCAL.MCP.DELETE")
                Accessible.name: L10n.t("LOCAL.MCP.DELETE") + ", " + modelData.name
                onClicked: list.deleteRequested(modelData)
            }
        }
    }
    RowLayout {
        objectName: "localMcpBusy"
        visible: list.mcp && list.mcp.anyBusy
        BusyIndicator { running: parent.visible; implicitWidth: 18; implicitHeight: 18 }
        Label { text: L10n.t("LOCAL.DESKTOP.STATUS.STARTING"); color: Theme.secondaryText }
    }
    RowLayout {
        Item { Layout.fillWidth: true }
        Button {
            objectName: "localMcpAdd"
            text: "+ " + L10n.t("MCP.STORE.ADD_TOOLS")
            enabled: list.mcp && !list.mcp.anyBusy
            onClicked: list.addRequested()
        }
    }
}
