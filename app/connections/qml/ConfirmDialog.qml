import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui

// A confirmation before a destructive action: shown while `shown` holds,
// the destructive button and a cancel button; any way it closes says
// `dismissed` (after `confirmed` when the user confirmed).
Dialog {
    id: dialog
    property bool shown: false
    property string message: ""
    property string confirmText: ""
    property string cancelText: L10n.t("COMMON.CANCEL")
    property bool destructive: true
    signal confirmed()
    signal dismissed()
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: 420
    visible: shown
    onClosed: dialog.dismissed()

    Label {
        objectName: dialog.objectName + "Message"
        width: parent.width
        text: dialog.message
        wrapMode: Text.Wrap
        color: Theme.text
    }
    footer: DialogButtonBox {
        Button {
            objectName: dialog.objectName + "Cancel"
            text: dialog.cancelText
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            objectName: dialog.objectName + "Accept"
            text: dialog.confirmText
            DialogButtonBox.buttonRole: dialog.destructive ? DialogButtonBox.DestructiveRole : DialogButtonBox.AcceptRole
            onClicked: { dialog.confirmed(); dialog.close() }
        }
    }
}
