import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui

// The help button at the end of the sidebar's footer: news, the manual in
// the browser, the logbook, the keyboard shortcuts and, where allowed,
// support. The entries are the model's, read each time the menu opens.
ToolButton {
    id: root
    objectName: "helpMenuButton"
    required property var sidebar
    flat: true
    implicitWidth: 28
    implicitHeight: 28
    padding: 4
    Accessible.name: sidebar.text("SHARED.NAVIGATION.HELP")
    ToolTip.visible: hovered
    ToolTip.delay: 600
    ToolTip.text: sidebar.text("SHARED.NAVIGATION.HELP")
    contentItem: Icon {
        name: "questionmark.circle"
        size: 18
        color: Theme.secondaryText
    }
    onClicked: {
        const menu = helpMenu.createObject(root)
        menu.popup(root, 0, -menu.implicitHeight)
    }

    Component {
        id: helpMenu
        Menu {
            id: menu
            objectName: "helpMenu"
            onClosed: destroy()
            Component.onCompleted: {
                const items = root.sidebar.helpItems
                for (let i = 0; i < items.length; ++i) {
                    if (items[i].key === "") addItem(separator.createObject(menu))
                    else addItem(entry.createObject(menu, { key: items[i].key, text: items[i].text }))
                }
            }
        }
    }
    Component {
        id: separator
        MenuSeparator {}
    }
    Component {
        id: entry
        MenuItem {
            required property string key
            objectName: "help-" + key
            onTriggered: root.sidebar.chooseHelp(key)
        }
    }
}
