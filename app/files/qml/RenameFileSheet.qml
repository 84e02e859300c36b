import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// A new name for one stored file. It starts from the shown name; Save hands
// the trimmed name to the model when it differs (the model's rule) and the
// sheet closes; otherwise it stays open.
Dialog {
    id: sheet
    required property var files
    property string fileId: ""
    readonly property string current: fileId.length > 0 ? files.itemDetails(fileId).name || "" : ""
    modal: true
    width: 440
    title: files.text("DIALOGS.RENAME_FILE_TITLE")

    onAboutToShow: { nameField.text = sheet.current; nameField.selectAll(); nameField.forceActiveFocus() }

    function save() {
        if (sheet.files.saveRename(sheet.fileId, nameField.text)) sheet.close()
    }

    ColumnLayout {
        width: parent.width
        spacing: 6
        Label {
            objectName: "renameFieldLabel"
            text: sheet.files.text("DIALOGS.FILE_NAME")
            color: Theme.text
        }
        TextField {
            id: nameField
            objectName: "renameField"
            Layout.fillWidth: true
            Accessible.name: sheet.files.text("DIALOGS.FILE_NAME")
            onAccepted: sheet.save()
        }
    }
    footer: DialogButtonBox {
        Button {
            objectName: "renameSave"
            text: sheet.files.text("COMMON.SAVE")
            enabled: sheet.visible && sheet.files.renameEnabled(sheet.fileId, nameField.text)
            onClicked: sheet.save()
        }
        Button {
            text: sheet.files.text("COMMON.CANCEL")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}
