import QtQuick
import QtQuick.Controls.Basic

// The help button's menu, with the entries the sidebar offers; its file is
// read when it first opens.
Menu {
    id: popup
    // The button it opens from (its sidebar and texts).
    required property Item button
    objectName: "helpMenu"
    onClosed: destroy()
    MenuItem {
        id: news
        objectName: "help-news"
        onTriggered: popup.button.sidebar.chooseHelp("news")
    }
    MenuItem {
        id: manual
        objectName: "help-manual"
        onTriggered: popup.button.sidebar.chooseHelp("manual")
    }
    MenuItem {
        id: logbook
        objectName: "help-logbook"
        onTriggered: popup.button.sidebar.chooseHelp("logbook")
    }
    MenuItem {
        id: shortcuts
        objectName: "help-shortcuts"
        onTriggered: popup.button.sidebar.chooseHelp("shortcuts")
    }
    MenuSeparator {
        id: beforeSupport
    }
    MenuItem {
        id: support
        objectName: "help-support"
        onTriggered: popup.button.sidebar.chooseHelp("support")
    }
    // The entries the model offers now, with its texts.
    Component.onCompleted: {
        const offered = {}
        const items = popup.button.sidebar.helpItems
        for (let i = 0; i < items.length; ++i) offered[items[i].key] = items[i].text
        const entries = [[news, "news"], [manual, "manual"], [logbook, "logbook"], [shortcuts, "shortcuts"], [support, "support"]]
        for (let i = 0; i < entries.length; ++i) {
            if (offered[entries[i][1]] !== undefined) entries[i][0].text = offered[entries[i][1]]
            else removeItem(entries[i][0])
        }
        // Without the support entry the divider would end the menu.
        if (offered["support"] === undefined) removeItem(beforeSupport)
    }
}
