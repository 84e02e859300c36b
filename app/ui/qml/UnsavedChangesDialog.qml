import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Corvane.Ui

// The "discard changes?" question: Save (offered with `offersSave`, pressable
// with `canSave`), Discard or Cancel. It closes and then says what was
// chosen; closed any other way (Escape) it says Cancel. Whoever opened it
// acts on the answer.
Dialog {
    id: dialog
    objectName: "unsavedChangesDialog"
    property bool offersSave: true
    property bool canSave: true
    signal saveChosen()
    signal discardChosen()
    signal cancelChosen()
    property string answer: ""

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(440, parent ? parent.width - 48 : 440)
    modal: true
    closePolicy: T.Popup.CloseOnEscape
    title: L10n.t("COMMON.UNSAVED.TITLE")
    onOpened: answer = ""
    onClosed: {
        const chosen = answer
        answer = ""
        if (chosen === "save")
            saveChosen()
        else if (chosen === "discard")
            discardChosen()
        else
            cancelChosen()
    }
    function choose(what) {
        answer = what
        close()
    }

    contentItem: Label {
        objectName: "unsavedChangesMessage"
        text: L10n.t("COMMON.UNSAVED.MESSAGE")
        wrapMode: Text.Wrap
    }
    footer: DialogButtonBox {
        Button {
            objectName: "unsavedChangesSave"
            visible: dialog.offersSave
            enabled: dialog.canSave
            text: L10n.t("COMMON.SAVE")
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            onClicked: dialog.choose("save")
        }
        Button {
            objectName: "unsavedChangesDiscard"
            text: L10n.t("COMMON.UNSAVED.DISCARD")
            DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
            onClicked: dialog.choose("discard")
        }
        Button {
            objectName: "unsavedChangesCancel"
            text: L10n.t("COMMON.CANCEL")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            onClicked: dialog.choose("cancel")
        }
    }
}
