import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Corvane.Ui

// The chat model menu of the start screen: the local server's models, then
// the cloud models, the current one checked.
ComposerIconButton {
    id: root
    required property var picker

    objectName: "modelPicker"
    text: (root.picker.symbol === "desktopcomputer" ? "⌂ " : "⚙ ") + root.picker.title + " ▾"
    font.pixelSize: 13
    T.ToolTip.text: root.picker.tooltip
    T.ToolTip.visible: hovered
    Accessible.name: root.picker.title
    onClicked: { root.picker.appeared(); menuSlot.open() }

    MenuOnDemand {
        id: menuSlot
        objectName: "modelPickerMenu"
        anchor: root
        menu: Menu {
            id: pickerMenu
            MenuItem { text: root.picker.localHeader; enabled: false; font.bold: true }
            MenuItem {
                objectName: "localModelsNote"
                visible: root.picker.localNote.length > 0
                height: visible ? implicitHeight : 0
                text: root.picker.localNote
                enabled: false
            }
            Instantiator {
                model: root.picker.localRows
                delegate: MenuItem {
                    required property var modelData
                    text: modelData.label
                    checkable: true
                    checked: modelData.checked
                    onTriggered: root.picker.choose(modelData.id)
                }
                onObjectAdded: (index, object) => pickerMenu.insertItem(index + 2, object)
                onObjectRemoved: (index, object) => pickerMenu.removeItem(object)
            }
            MenuSeparator { visible: root.picker.showsCloud; height: visible ? implicitHeight : 0 }
            MenuItem {
                visible: root.picker.showsCloud
                height: visible ? implicitHeight : 0
                text: root.picker.cloudHeader
                enabled: false
                font.bold: true
            }
            Instantiator {
                model: root.picker.cloudRows
                delegate: MenuItem {
                    required property var modelData
                    text: modelData.label
                    checkable: true
                    checked: modelData.checked
                    onTriggered: root.picker.choose(modelData.id)
                }
                onObjectAdded: (index, object) => pickerMenu.addItem(object)
                onObjectRemoved: (index, object) => pickerMenu.removeItem(object)
            }
        }
    }
}
