import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Corvane.Ui

// The delete confirmation of the sidebar's chat rows; made (its file read)
// the first time a chat is deleted.
Dialog {
    id: deleteDialog
    // The sidebar's model and the sidebar view (its texts and window).
    required property var sidebar
    required property Item view
    objectName: "deleteDialog"
    parent: view.Window.window !== null ? view.Window.window.contentItem : view
    anchors.centerIn: parent
    width: 380
    modal: true
    title: view.say("HISTORY.CARD.DIALOGS.DELETE_CONFIRMATION.TITLE")
    onClosed: sidebar.cancelDelete()
    contentItem: T.Label {
        objectName: "deleteMessage"
        text: sidebar.deleteMessage
        color: Theme.text
        wrapMode: Text.Wrap
    }
    footer: DialogButtonBox {
        Button {
            objectName: "deleteCancel"
            text: view.say("COMMON.CANCEL")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            onClicked: sidebar.cancelDelete()
        }
        Button {
            objectName: "deleteConfirm"
            text: view.say("COMMON.DELETE")
            DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
            onClicked: sidebar.confirmDelete()
        }
    }
}
