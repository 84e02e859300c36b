import QtQuick
import QtQuick.Controls.Basic

// The reasoning effort's menu of the composer; its file is read when it
// first opens.
Menu {
    id: effortPopup
    // The composer's run settings (the effort rows and their choice).
    required property var controls
    MenuItem { text: effortPopup.controls.effortTitle; enabled: false; font.bold: true }
    Instantiator {
        model: effortPopup.controls.effortRows
        delegate: MenuItem {
            required property var modelData
            text: modelData.title
            checkable: true
            checked: modelData.checked
            onTriggered: effortPopup.controls.chooseEffort(modelData.value)
        }
        onObjectAdded: (index, object) => effortPopup.insertItem(index + 1, object)
        onObjectRemoved: (index, object) => effortPopup.removeItem(object)
    }
}
