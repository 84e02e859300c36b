import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui

// The menu of one library item, as the library model lists it for the
// item (itemMenu) with its move-to submenu (moveMenu). `actions` (a
// LibraryItemActions) carries out the chosen entry. Entries are named
// `namePrefix` + the action + "-" + the record id, e.g.
// "assistantMenuDelete-a1"; `extraEntries` ({id, text}) go first.
Menu {
    id: listMenu
    property var model: null
    property string key: ""
    property var actions: null
    property string namePrefix: "assistantMenu"
    property var extraEntries: []
    // Read when the menu opens, so it shows what holds at that moment.
    property var entries: []
    property var moveEntries: []
    readonly property string recordId: key.substring(key.indexOf(":") + 1)

    function nameOf(prefix, action, id) {
        var parts = action.split(":")
        var base = parts[0]
        var name = prefix + base.charAt(0).toUpperCase() + base.substring(1)
        if (parts.length > 1) name += "-" + (parts[1].length > 0 ? parts[1] : "none")
        return name + "-" + id
    }
    function refresh() {
        if (model === null) return
        var list = extraEntries.slice()
        entries = list.concat(model.itemMenu(key))
        moveEntries = model.moveMenu(key)
    }
    onAboutToShow: refresh()

    component Entry: MenuItem {
        id: entry
        required property var modelData
        text: modelData.separator ? "" : modelData.text
        enabled: !modelData.separator && modelData.enabled !== false
        height: modelData.separator ? 9 : implicitHeight
        contentItem: modelData.separator ? separatorLine : labelText
        readonly property Item separatorLine: Rectangle {
            implicitHeight: 1
            color: Theme.separator
        }
        readonly property Item labelText: Text {
            text: entry.modelData.separator ? "" : entry.modelData.text
            color: !entry.enabled ? Theme.secondaryText : entry.modelData.destructive === true ? Theme.danger : Theme.text
            font.pixelSize: Theme.bodySize
            verticalAlignment: Text.AlignVCenter
        }
    }

    Instantiator {
        model: listMenu.entries
        delegate: Entry {
            objectName: modelData.separator ? "" : listMenu.nameOf(listMenu.namePrefix, modelData.id, listMenu.recordId)
            onTriggered: {
                if (modelData.id === "moveTo") {
                    // The submenu opens where the menu was.
                    moveMenu.popup(listMenu.parent, listMenu.x, listMenu.y)
                } else if (listMenu.actions !== null) {
                    listMenu.actions.perform(listMenu.key, modelData.id)
                }
            }
        }
        onObjectAdded: (index, object) => listMenu.insertItem(index, object)
        onObjectRemoved: (index, object) => listMenu.removeItem(object)
    }

    property Menu moveMenu: Menu {
        objectName: listMenu.namePrefix + "MoveMenu-" + listMenu.recordId
        Instantiator {
            model: listMenu.moveEntries
            delegate: Entry {
                objectName: modelData.separator ? "" : listMenu.nameOf(listMenu.namePrefix, modelData.id, listMenu.recordId)
                onTriggered: if (listMenu.actions !== null) listMenu.actions.perform(listMenu.key, modelData.id)
            }
            onObjectAdded: (index, object) => listMenu.moveMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => listMenu.moveMenu.removeItem(object)
        }
    }
}
