import QtQuick
import QtQuick.Controls.Basic

// The composer's attach menu: upload, choose a stored file, a file per run,
// manage the attached files; its file is read when it first opens.
Menu {
    id: attachPopup
    // The composer it belongs to, and what its "manage files" entry opens.
    required property Item composer
    signal manageFiles()
    Instantiator {
        model: attachPopup.composer.model.attachmentMenu
        delegate: MenuItem {
            required property var modelData
            objectName: "menu_" + modelData.action
            text: attachPopup.composer.texts.text(modelData.titleKey)
            onTriggered: {
                if (modelData.action === "uploadFiles") attachPopup.composer.openFileDialog()
                else if (modelData.action === "selectExisting") attachPopup.composer.model.showsFilePicker = true
                else if (modelData.action === "processPerFile") attachPopup.composer.model.showsRepeatPicker = true
                else attachPopup.manageFiles()
            }
        }
        onObjectAdded: (index, object) => attachPopup.insertItem(index, object)
        onObjectRemoved: (index, object) => attachPopup.removeItem(object)
    }
}
