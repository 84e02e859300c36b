import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// A new name for one stored file. It starts from the shown name; Save hands
// the trimmed name to the model when it differs, which checks it.
Dialog {
    id: sheet
    required property var files
    property string fileId: ""
    readonly property string current: fileId.length > 0 ? files.itemDetails(fileId).name || "" : ""
    modal: true
    width: 420
    title: files.text("DIALOGS.RENAME_FILE_TITLE")

    onAboutToShow: { nameField.text = sheet.current; nameField.selectAll(); nameField.forceActiveFocus() }

    function save() {
        const name = nameField.text.trim()
        if (name.length === 0) return
        if (name !== sheet.current) sheet.files.rename(sheet.fileId, name)
        sheet.close()
    }

    TextField {
        id: nameField
        objectName: "renameField"
        width: parent.width
        onAccepted: sheet.save()
    }
    footer: DialogButtonBox {
        Button {
            objectName: "renameSave"
            text: sheet.files.text("COMMON.SAVE")
            enabled: nameField.text.trim().length > 0 && nameField.text !== sheet.current
            onClicked: sheet.save()
        }
        Button {
            text: sheet.files.text("COMMON.CANCEL")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}
