import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The question before a link leaves the application for a place its text
// did not show as itself (WebLinks.pendingAddress): the target in full,
// then Open or Cancel. Closing it any other way opens nothing. Made by the
// LinkQuestionHost of the window the link was in, and shown while the
// link waiting is that window's.
Item {
    required property Item host
    Dialog {
        id: dialog
        objectName: "linkQuestion"
        anchors.centerIn: parent
        modal: true
        // A fixed width the address wraps in.
        width: Math.min(460, parent.width - 48)
        title: L10n.t("MESSAGE.OPEN_LINK_QUESTION")
        // Whatever closed it (Cancel, Escape, a click beside it), the link
        // waits no longer; Open has handed it on by then.
        onClosed: Qt.callLater(WebLinks.dropPending)
        contentItem: Label {
            objectName: "linkQuestionAddress"
            text: WebLinks.pendingAddress
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
            maximumLineCount: 8
            elide: Text.ElideRight
        }
        footer: DialogButtonBox {
            Button {
                objectName: "linkQuestionCancel"
                text: L10n.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "linkQuestionOpen"
                text: L10n.t("MESSAGE.OPEN_LINK")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: WebLinks.confirmPending()
    }

    function follow() {
        if (host.asked) dialog.open()
        else dialog.close()
    }
    Component.onCompleted: follow()
    Connections {
        target: host
        function onAskedChanged() { follow() }
    }
}
