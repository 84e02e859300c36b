import QtQuick

// A menu made the first time it is opened. The window's screens carry many
// menus that show only on a click; each, made with the screen, brought its
// popup and items along and held up the window's first frame. This object
// stands where the menu is declared and passes open() and close() on to
// the menu, making it first; its count, opened and visible follow the
// menu's. Once made the menu stays, so it opens at once the next time.
QtObject {
    id: slot
    // The menu (a Menu) to make, and the item it is made in: it places
    // itself against that item as a menu declared there does. A menu in a
    // file of its own is named by `source` instead, with the properties it is
    // made with: its file is then read when it first opens, not with the
    // screen that holds it.
    property Component menu: null
    property url source
    property var properties: ({})
    property Item anchor: null
    // The menu once made.
    property QtObject item: null

    readonly property int count: item !== null ? item.count : 0
    readonly property bool opened: item !== null && item.opened
    readonly property bool visible: item !== null && item.visible

    function make() {
        if (item === null && menu === null && source.toString().length > 0)
            menu = Qt.createComponent(source)
        if (item === null && menu !== null) {
            item = menu.createObject(anchor, properties)
            if (item === null) console.warn("MenuOnDemand: the menu could not be made: " + menu.errorString())
        }
        return item
    }
    function open() {
        if (make() !== null) item.open()
    }
    function close() {
        if (item !== null) item.close()
    }
}
