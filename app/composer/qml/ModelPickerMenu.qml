import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui

// The model picker's menu: the local server's models, then the cloud
// models, the current one checked; its file is read when it first opens.
Menu {
    id: pickerMenu
    required property var picker

    // A note of the menu: it wraps to the menu's width (set by the models'
    // names) instead of being cut off or widening the menu.
    component MenuNote: MenuItem {
        id: note
        height: visible ? implicitHeight : 0
        implicitWidth: 0
        enabled: false
        contentItem: Label {
            text: note.text
            font: note.font
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
    }

    MenuItem { text: pickerMenu.picker.localHeader; enabled: false; font.bold: true }
    MenuNote {
        objectName: "localModelsNote"
        visible: pickerMenu.picker.localNote.length > 0
        text: pickerMenu.picker.localNote
    }
    Instantiator {
        model: pickerMenu.picker.localRows
        delegate: MenuItem {
            required property var modelData
            text: modelData.label
            checkable: true
            checked: modelData.checked
            // Closed before the choice remakes the rows (this item with
            // them), which would leave the menu open holding the keys.
            onTriggered: { pickerMenu.close(); pickerMenu.picker.choose(modelData.id) }
        }
        onObjectAdded: (index, object) => pickerMenu.insertItem(index + 2, object)
        onObjectRemoved: (index, object) => pickerMenu.removeItem(object)
    }
    MenuSeparator { visible: pickerMenu.picker.showsCloud; height: visible ? implicitHeight : 0 }
    MenuItem {
        visible: pickerMenu.picker.showsCloud
        height: visible ? implicitHeight : 0
        text: pickerMenu.picker.cloudHeader
        enabled: false
        font.bold: true
    }
    // Which local model answers the cloud models on this installation.
    MenuNote {
        objectName: "modelPickerCloudNote"
        visible: pickerMenu.picker.showsCloud && pickerMenu.picker.cloudNote.length > 0
        text: pickerMenu.picker.cloudNote
        font.italic: true
    }
    Instantiator {
        model: pickerMenu.picker.cloudRows
        delegate: MenuItem {
            required property var modelData
            text: modelData.label
            checkable: true
            checked: modelData.checked
            // Closed before the choice remakes the rows (this item with
            // them), which would leave the menu open holding the keys.
            onTriggered: { pickerMenu.close(); pickerMenu.picker.choose(modelData.id) }
        }
        onObjectAdded: (index, object) => pickerMenu.addItem(object)
        onObjectRemoved: (index, object) => pickerMenu.removeItem(object)
    }
}
