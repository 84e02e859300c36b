import QtQuick
import QtQuick.Controls.Basic

// A chat row's menu in the sidebar, with the items the model offers for that
// chat; made (its file read) when it is asked for, and gone once it closes.
Menu {
    id: chatMenu
    required property var chat
    // The sidebar's model and the sidebar view (its texts).
    required property var sidebar
    required property Item view
    objectName: "chatMenu-" + chat.id
    onClosed: destroy()
    MenuItem {
        id: renameItem
        objectName: "renameChat-" + chatMenu.chat.id
        onTriggered: chatMenu.sidebar.beginRename(chatMenu.chat.id)
    }
    MenuItem {
        id: pinItem
        objectName: "pinChat-" + chatMenu.chat.id
        onTriggered: chatMenu.sidebar.setPinned(chatMenu.chat.id, !chatMenu.chat.pinned)
    }
    MenuItem {
        id: archiveItem
        objectName: "archiveChat-" + chatMenu.chat.id
        onTriggered: chatMenu.sidebar.archive(chatMenu.chat.id)
    }
    Menu {
        id: moveMenu
        objectName: "moveChat-" + chatMenu.chat.id
        Instantiator {
            model: chatMenu.sidebar.projects
            onObjectAdded: (index, object) => moveMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => moveMenu.removeItem(object)
            delegate: MenuItem {
                required property var modelData
                objectName: "moveTo-" + modelData.id
                text: modelData.name
                onTriggered: chatMenu.sidebar.moveChat(chatMenu.chat.id, modelData.id)
            }
        }
        MenuSeparator {}
        MenuItem {
            objectName: "moveTo-none"
            text: chatMenu.view.say("DESKTOP_PROJECTS.HISTORY.NO_PROJECT")
            onTriggered: chatMenu.sidebar.moveChat(chatMenu.chat.id, "")
        }
    }
    MenuSeparator {}
    MenuItem {
        id: deleteItem
        // Deleting keeps its old name: it takes the chat out of the list.
        objectName: "removeChat-" + chatMenu.chat.id
        onTriggered: chatMenu.sidebar.beginDelete(chatMenu.chat.id)
    }
    Component.onCompleted: {
        const offered = {}
        const items = chatMenu.sidebar.menuItems(chatMenu.chat.id)
        for (let i = 0; i < items.length; ++i) offered[items[i].key] = items[i].text
        renameItem.text = offered["rename"]
        deleteItem.text = offered["delete"]
        if (offered["pin"] !== undefined) pinItem.text = offered["pin"]
        else removeItem(pinItem)
        if (offered["archive"] !== undefined) archiveItem.text = offered["archive"]
        else removeItem(archiveItem)
        if (offered["move"] !== undefined) moveMenu.title = offered["move"]
        else removeMenu(moveMenu)
    }
}
