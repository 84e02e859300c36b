import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Corvane.Ui

// The help button at the end of the sidebar's footer: news, the manual in
// the browser, the logbook, the keyboard shortcuts and, where allowed,
// support. The entries are the model's, read each time the menu opens.
T.ToolButton {
    id: root
    objectName: "helpMenuButton"
    required property var sidebar

    // A text of the sidebar's tables; bindings follow a change of texts.
    function say(key, params) {
        return root.sidebar.textsRevision >= 0 ? root.sidebar.text(key, params === undefined ? {} : params) : ""
    }
    // The tool button's template with the window style's look written out:
    // the style's own button is one more layer for each of the footer's
    // buttons in the window's first frame.
    spacing: 6
    background: Rectangle {
        implicitWidth: 40
        implicitHeight: 40
        opacity: root.down ? 1.0 : 0.5
        color: root.down || root.checked || root.highlighted ? Theme.separator : Theme.surface
    }
    flat: true
    implicitWidth: 28
    implicitHeight: 28
    padding: 4
    Accessible.name: root.say("SHARED.NAVIGATION.HELP")
    T.ToolTip.visible: hovered
    T.ToolTip.delay: 600
    T.ToolTip.text: root.say("SHARED.NAVIGATION.HELP")
    contentItem: Icon {
        name: root.sidebar.icon("questionmark.circle")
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
            MenuItem {
                id: news
                objectName: "help-news"
                onTriggered: root.sidebar.chooseHelp("news")
            }
            MenuItem {
                id: manual
                objectName: "help-manual"
                onTriggered: root.sidebar.chooseHelp("manual")
            }
            MenuItem {
                id: logbook
                objectName: "help-logbook"
                onTriggered: root.sidebar.chooseHelp("logbook")
            }
            MenuItem {
                id: shortcuts
                objectName: "help-shortcuts"
                onTriggered: root.sidebar.chooseHelp("shortcuts")
            }
            MenuSeparator {}
            MenuItem {
                id: support
                objectName: "help-support"
                onTriggered: root.sidebar.chooseHelp("support")
            }
            // The entries the model offers now, with its texts.
            Component.onCompleted: {
                const offered = {}
                const items = root.sidebar.helpItems
                for (let i = 0; i < items.length; ++i) offered[items[i].key] = items[i].text
                const entries = [[news, "news"], [manual, "manual"], [logbook, "logbook"], [shortcuts, "shortcuts"], [support, "support"]]
                for (let i = 0; i < entries.length; ++i) {
                    if (offered[entries[i][1]] !== undefined) entries[i][0].text = offered[entries[i][1]]
                    else removeItem(entries[i][0])
                }
            }
        }
    }
}
