import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui

// Where a new chat works: a project, an approved folder or the default
// folder (StartViewModel).
Button {
    id: root
    required property var start
    objectName: "placePicker"
    text: (root.start.placeSymbol === "shippingbox" ? "\u25A3  " : "\u25A1  ") + root.start.placeTitle + "  \u25BE"
    Accessible.name: root.start.text("DESKTOP_NEW_CHAT.CHOOSE_FOLDER") + ": " + root.start.placeTitle
    onClicked: menuSlot.open()

    MenuOnDemand {
        id: menuSlot
        objectName: "placeMenu"
        anchor: root
        menu: Menu {
            y: root.height
            Repeater {
                model: root.start.projects
                delegate: MenuItem {
                    required property var modelData
                    text: modelData.name
                    checkable: true
                    checked: modelData.checked
                    onTriggered: root.start.chooseProject(modelData.id)
                }
            }
            MenuSeparator {
                visible: root.start.projects.length > 0
            }
            Repeater {
                model: root.start.folders
                delegate: MenuItem {
                    required property var modelData
                    required property int index
                    objectName: "folderItem_" + index
                    text: modelData.label
                    checkable: true
                    checked: modelData.checked
                    onTriggered: root.start.chooseFolder(index)
                }
            }
            MenuSeparator {}
            MenuItem {
                objectName: "addFolderItem"
                text: root.start.text("DESKTOP_NEW_CHAT.ADD_FOLDER")
                onTriggered: root.start.addFolderRequested()
            }
        }
    }
}
