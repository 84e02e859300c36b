import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui

// The approval of a local MCP server, asked in the middle of an install:
// what will run, its arguments, the names of its variables, its folders,
// its capabilities and the risk. Cancel is the default; only the second
// button approves and starts. Closing it any other way cancels.
Dialog {
    id: dialog
    objectName: "mcpApprovalDialog"
    property QtObject mcp: null
    readonly property var request: mcp ? mcp.approval : ({})
    readonly property bool waiting: !!request.title
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnEscape
    width: 520
    visible: waiting
    title: waiting ? request.title : ""
    property bool answered: false
    onOpened: answered = false
    onClosed: if (!answered && dialog.mcp && dialog.waiting) dialog.mcp.answerApproval(false)

    Label {
        objectName: "mcpApprovalText"
        width: parent.width
        text: dialog.waiting ? dialog.request.text : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.text
    }
    footer: DialogButtonBox {
        Button {
            objectName: "mcpApprovalCancel"
            text: dialog.waiting ? dialog.request.cancel : ""
            highlighted: true
            focus: true
            onClicked: { dialog.answered = true; dialog.mcp.answerApproval(false) }
            // Return cancels: the focused default button takes it.
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
        }
        Button {
            objectName: "mcpApprovalApprove"
            text: dialog.waiting ? dialog.request.approve : ""
            onClicked: { dialog.answered = true; dialog.mcp.answerApproval(true) }
        }
    }
}
