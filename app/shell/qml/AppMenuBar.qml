import QtQuick
import QtQuick.Controls

// The menu bar from the menu model: rebuilt whenever the model's menus
// change (labels, enabled states, the voice item's label).
MenuBar {
    id: bar
    objectName: "menuBar"
    required property QtObject menuModel

    Component { id: menuComponent; Menu {} }
    Component { id: separatorComponent; MenuSeparator {} }
    Component {
        id: itemComponent
        MenuItem {
            property string command
            property string keys
            action: Action {
                shortcut: keys
                onTriggered: bar.menuModel.trigger(command)
            }
        }
    }

    function fill(menu, items) {
        for (let i = 0; i < items.length; ++i) {
            const entry = items[i]
            if (entry.separator) {
                menu.addItem(separatorComponent.createObject(bar))
            } else if (entry.children.length > 0) {
                const sub = menuComponent.createObject(bar, { title: entry.label, enabled: entry.enabled })
                fill(sub, entry.children)
                menu.addMenu(sub)
            } else {
                const item = itemComponent.createObject(bar, { command: entry.command, keys: entry.shortcut })
                item.text = entry.label
                item.enabled = entry.enabled
                menu.addItem(item)
            }
        }
    }

    Instantiator {
        model: bar.menuModel.menus
        delegate: Menu {
            required property var modelData
            objectName: "menu-" + modelData.id
            title: modelData.title
            Component.onCompleted: bar.fill(this, modelData.items)
        }
        onObjectAdded: (index, object) => bar.insertMenu(index, object)
        onObjectRemoved: (index, object) => bar.removeMenu(object)
    }
}
