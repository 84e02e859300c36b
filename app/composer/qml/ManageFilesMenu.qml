import QtQuick
import QtQuick.Controls.Basic

// The composer's attached files, each one a click away from being removed;
// its file is read when it first opens.
Menu {
    id: managePopup
    // The composer whose attached files it lists.
    required property Item composer
    Instantiator {
        model: managePopup.composer.model.attachments
        delegate: MenuItem {
            required property var modelData
            text: "✓ " + modelData.name
            onTriggered: managePopup.composer.model.removeAttachment(modelData.attachmentId)
        }
        onObjectAdded: (index, object) => managePopup.insertItem(index, object)
        onObjectRemoved: (index, object) => managePopup.removeItem(object)
    }
}
