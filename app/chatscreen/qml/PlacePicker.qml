import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Corvane.Ui

// Where a new chat works: a project, an approved folder or the default
// folder (StartViewModel).
// The button's template with the window style's look written out: the
// style's own button is one more layer in the start view's first frame.
T.Button {
    id: root
    required property var start
    objectName: "placePicker"
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 6
    horizontalPadding: padding + 2
    spacing: 6
    // The button has no icon: its label is the text alone.
    contentItem: IconLabel {
        spacing: root.spacing
        mirrored: root.mirrored
        text: root.text
        font: root.font
        color: root.checked || root.highlighted ? root.palette.brightText :
               root.flat && !root.down ? (root.visualFocus ? root.palette.highlight : root.palette.windowText) : root.palette.buttonText
    }
    background: Rectangle {
        implicitWidth: 100
        implicitHeight: 40
        visible: !root.flat || root.down || root.checked || root.highlighted
        color: Color.blend(root.checked || root.highlighted ? root.palette.dark : root.palette.button,
                           root.palette.mid, root.down ? 0.5 : 0.0)
        border.color: root.palette.highlight
        border.width: root.visualFocus ? 2 : 0
    }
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
