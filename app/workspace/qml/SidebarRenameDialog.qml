import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Corvane.Ui

// The rename alert of the sidebar's chat rows; made (its file read) the first
// time a chat is renamed.
Dialog {
    id: renameDialog
    // The sidebar's model and the sidebar view (its texts and window).
    required property var sidebar
    required property Item view
    objectName: "renameDialog"
    parent: view.Window.window !== null ? view.Window.window.contentItem : view
    anchors.centerIn: parent
    width: 360
    modal: true
    title: view.say("HISTORY.CARD.TOOLTIPS.EDIT_TITLE")
    onClosed: sidebar.cancelRename()
    contentItem: TextField {
        id: renameField
        objectName: "renameField"
        placeholderText: view.say("HISTORY.CARD.TOOLTIPS.EDIT_TITLE")
        text: sidebar.newTitle
        onTextEdited: sidebar.newTitle = text
        onAccepted: sidebar.saveRename()
    }
    onOpened: {
        renameField.text = sidebar.newTitle
        renameField.selectAll()
        renameField.forceActiveFocus()
    }
    footer: DialogButtonBox {
        Button {
            objectName: "renameCancel"
            text: view.say("COMMON.CANCEL")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            onClicked: sidebar.cancelRename()
        }
        Button {
            objectName: "renameSave"
            text: view.say("COMMON.SAVE")
            highlighted: true
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            onClicked: sidebar.saveRename()
        }
    }
}
