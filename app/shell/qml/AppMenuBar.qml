import QtQuick
import QtQuick.Controls

// The menu bar from the menu model: rebuilt whenever the model's menus
// change (labels, enabled states, the voice item's label).
//
// The menus' titles are there from the start; their items (hundreds of
// objects, none on screen until a menu opens) are made right after the
// window's first frame, so the window does not wait for them.
MenuBar {
    id: bar
    objectName: "menuBar"
    required property QtObject menuModel
    property bool itemsMade: false

    // The items' types come with them: the window's first frame needs
    // neither their files nor the controls they use.
    property Component menuComponent: null
    property Component separatorComponent: null
    property Component itemComponent: null

    function makeItems() {
        if (itemsMade) return
        menuComponent = Qt.createComponent("qrc:/Corvane/Shell/AppSubmenu.qml")
        separatorComponent = Qt.createComponent("qrc:/Corvane/Shell/AppMenuSeparator.qml")
        itemComponent = Qt.createComponent("qrc:/Corvane/Shell/AppMenuItem.qml")
        itemsMade = true
        for (let i = 0; i < menus.count; ++i) {
            const menu = menus.objectAt(i)
            if (menu) fill(menu, menu.modelData.items)
        }
    }

    // afterAnimating comes on the GUI thread just before a frame is drawn;
    // the items follow once that frame is through.
    Connections {
        target: bar.Window.window
        enabled: !bar.itemsMade
        function onAfterAnimating() { Qt.callLater(bar.makeItems) }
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
                const item = itemComponent.createObject(bar, { menuModel: bar.menuModel, command: entry.command,
                                                               keys: entry.shortcut })
                item.text = entry.label
                item.enabled = entry.enabled
                menu.addItem(item)
            }
        }
    }

    Instantiator {
        id: menus
        model: bar.menuModel.menus
        delegate: Menu {
            required property var modelData
            objectName: "menu-" + modelData.id
            title: modelData.title
            Component.onCompleted: if (bar.itemsMade) bar.fill(this, modelData.items)
        }
        onObjectAdded: (index, object) => bar.insertMenu(index, object)
        onObjectRemoved: (index, object) => bar.removeMenu(object)
    }
}
