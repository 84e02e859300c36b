import QtQuick
import QtQuick.Controls.Basic

// The place picker's menu: the projects, the approved folders and adding a
// folder (StartViewModel); its file is read when it first opens.
Menu {
    id: placeMenu
    required property var start
    // The button it opens under.
    required property Item button
    y: placeMenu.button.height
    Repeater {
        model: placeMenu.start.projects
        delegate: MenuItem {
            required property var modelData
            text: modelData.name
            checkable: true
            checked: modelData.checked
            onTriggered: placeMenu.start.chooseProject(modelData.id)
        }
    }
    // Without projects the divider under them takes no room either.
    MenuSeparator {
        visible: placeMenu.start.projects.length > 0
        height: visible ? implicitHeight : 0
    }
    Repeater {
        model: placeMenu.start.folders
        delegate: MenuItem {
            required property var modelData
            required property int index
            objectName: "folderItem_" + index
            text: modelData.label
            checkable: true
            checked: modelData.checked
            onTriggered: placeMenu.start.chooseFolder(index)
        }
    }
    // Nor the one above adding a folder, with nothing above it.
    MenuSeparator {
        visible: placeMenu.start.projects.length > 0 || placeMenu.start.folders.length > 0
        height: visible ? implicitHeight : 0
    }
    MenuItem {
        objectName: "addFolderItem"
        text: placeMenu.start.text("DESKTOP_NEW_CHAT.ADD_FOLDER")
        onTriggered: placeMenu.start.addFolderRequested()
    }
}
