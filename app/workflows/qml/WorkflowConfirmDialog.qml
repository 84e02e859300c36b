import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// A confirmation with a title, a message and two buttons; cancel does
// nothing.
Dialog {
    id: dialog
    required property QtObject editor
    property string titleText
    property string messageText
    property string confirmText
    property bool destructive: false
    signal confirmed()

    modal: true
    x: Math.round((parent ? parent.width - width : 0) / 2)
    y: Math.max(0, Math.round((parent ? parent.height - height : 0) / 2))
    width: 420
    title: titleText
    contentItem: Label {
        text: dialog.messageText
        wrapMode: Text.Wrap
        color: Theme.text
    }
    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        Button {
            objectName: dialog.objectName + "Cancel"
            text: dialog.editor.text("COMMON.CANCEL")
            onClicked: dialog.close()
        }
        Button {
            objectName: dialog.objectName + "Confirm"
            text: dialog.confirmText
            highlighted: true
            palette.button: dialog.destructive ? Theme.danger : Theme.accent
            Layout.rightMargin: 12
            Layout.bottomMargin: 12
            // Confirmed while still open: a caller may let go of what it
            // asked about once the dialog closes.
            onClicked: {
                dialog.confirmed()
                dialog.close()
            }
        }
    }
}
