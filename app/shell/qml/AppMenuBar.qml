import QtQuick
import QtQuick.Templates as T
import Corvane.Ui

// The menu bar from the menu model.
//
// The menus' titles are there from the start, as the bar's items; the
// menus behind them and their items (hundreds of objects, none on screen
// until a menu opens) are made right after the window's first frame, so
// the window does not wait for them. The titles follow the model's menu
// ids and titles (the interface language): a change of what the items say
// or enable (the focused window's state, the voice item's label) fills the
// same menus anew instead of making the bar again.
//
// The bar and its titles are the templates with the style's look written
// out (its sizes, the row of titles and the bar's colour).
T.MenuBar {
    id: bar
    objectName: "menuBar"
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    contentItem: Row {
        spacing: bar.spacing
        Repeater { model: bar.contentModel }
    }
    background: Rectangle {
        implicitHeight: 40
        color: Theme.surface
    }
    required property QtObject menuModel
    property bool itemsMade: false
    // While the session is being restored the items wait for the frame
    // after it (which the restore's window would otherwise wait for), a
    // second at most.
    property bool holdItems: false
    // [{ id, title }] of the menus shown.
    property var heads: []
    // Per title, the items its menu was last filled with (as JSON text): a
    // change of the menus (the focus, a run that starts or ends) fills only
    // the menus whose items changed again.
    property var filled: []

    // The menus' and items' types come with them: the window's first frame
    // needs neither their files nor the controls they use (the window's
    // files compile without them). One property for the five: each
    // property of the bar is a member of its type, made with the window.
    property var parts: null

    Component.onCompleted: sync()

    // Until the items are made only a change of the titles matters to the
    // bar (the items are read fresh when they are made).
    Connections {
        target: bar.menuModel
        function onMenusChanged() { if (bar.itemsMade) bar.sync() }
        function onTitlesChanged() { if (!bar.itemsMade) bar.sync() }
    }

    function sync() {
        // Until the items are made only the titles are read, once: a list
        // property is read again at each access of one of its elements.
        const read = menuModel.titles
        const next = []
        for (let i = 0, count = read.length; i < count; ++i)
            next.push(read[i])
        let same = next.length === heads.length
        for (let i = 0; same && i < next.length; ++i)
            same = next[i].id === heads[i].id && next[i].title === heads[i].title
        if (!same) {
            heads = next
            makeTitles()
            return
        }
        if (!itemsMade) return
        const list = menuModel.menus
        for (let i = 0; i < titles.length; ++i) {
            const title = titles[i]
            if (!title.menu) continue
            const items = JSON.stringify(list[i].items)
            if (filled[i] === items) continue
            clear(title.menu)
            fill(title.menu, list[i].items)
            filled[i] = items
        }
    }

    function makeItems() {
        if (itemsMade) return
        parts = {
            barMenu: Qt.createComponent("qrc:/Corvane/Shell/AppBarMenu.qml"),
            menuList: Qt.createComponent("qrc:/Corvane/Shell/AppMenuList.qml"),
            menu: Qt.createComponent("qrc:/Corvane/Shell/AppSubmenu.qml"),
            separator: Qt.createComponent("qrc:/Corvane/Shell/AppMenuSeparator.qml"),
            item: Qt.createComponent("qrc:/Corvane/Shell/AppMenuItem.qml")
        }
        itemsMade = true
        for (let i = 0; i < titles.length; ++i)
            makeMenu(titles[i], i)
    }

    // The titles anew for new heads: the old ones go with their menus; the
    // new ones get theirs at once once the items are made.
    function makeTitles() {
        for (let i = 0; i < titles.length; ++i) {
            if (titles[i].menu) titles[i].menu.destroy()
            bar.removeItem(titles[i])
        }
        const made = []
        for (let i = 0; i < heads.length; ++i) {
            const title = titleComponent.createObject(bar, { menuId: heads[i].id, objectName: "menuTitle-" + heads[i].id,
                                                               text: heads[i].title })
            made.push(title)
            if (itemsMade) makeMenu(title, i)
            bar.insertItem(i, title)
        }
        titles = made
    }

    // The menu behind a title in the bar, with its items.
    function makeMenu(title, index) {
        const list = menuModel.menus
        if (title.menu || index >= list.length) return
        const menu = parts.barMenu.createObject(bar, { objectName: "menu-" + title.menuId, title: title.text })
        fill(menu, list[index].items)
        filled[index] = JSON.stringify(list[index].items)
        title.menu = menu
        // The bar hears that a title's menu closed (an item used, a press
        // outside it, Escape) only for a title that had its menu when it was
        // added; without that it takes the menu for still open, and the next
        // click on the title only "closes" it. A title added before its menu
        // is added again.
        for (let i = 0; i < bar.count; ++i) {
            if (bar.itemAt(i) !== title) continue
            bar.takeItem(i)
            bar.insertItem(i, title)
            break
        }
    }

    // afterAnimating comes on the GUI thread just before a frame is drawn;
    // the items follow once that frame is through.
    Connections {
        target: bar.Window.window
        enabled: !bar.itemsMade && !bar.holdItems
        function onAfterAnimating() { Qt.callLater(bar.makeItems) }
    }
    Timer {
        interval: 1000
        running: !bar.itemsMade
        onTriggered: bar.makeItems()
    }

    // A submenu's own item belongs to its menu, which lets it go; the
    // submenus, items and dividers made here go with them.
    function clear(menu) {
        while (menu.count > 0) {
            const first = menu.itemAt(0)
            if (first && first.subMenu) {
                const sub = menu.takeMenu(0)
                clear(sub)
                sub.destroy()
            } else {
                const item = menu.takeItem(0)
                if (item) item.destroy()
            }
        }
    }

    function fill(menu, items) {
        // The menu's background holds the list, so it goes with the menu
        // (a list without a parent would be the script engine's to
        // collect, with the items in it); without one, the bar does.
        if (menu.listWanted === true) {
            menu.contentItem = parts.menuList.createObject(menu.background !== null ? menu.background : bar, { menu: menu })
            menu.listWanted = false
        }
        for (let i = 0; i < items.length; ++i) {
            const entry = items[i]
            if (entry.separator) {
                menu.addItem(parts.separator.createObject(bar))
            } else if (entry.children.length > 0) {
                const sub = parts.menu.createObject(bar, { title: entry.label, enabled: entry.enabled })
                fill(sub, entry.children)
                menu.addMenu(sub)
            } else {
                const item = parts.item.createObject(bar, { menuModel: bar.menuModel, command: entry.command,
                                                               keys: entry.shortcut })
                item.text = entry.label
                item.enabled = entry.enabled
                menu.addItem(item)
            }
        }
    }

    // The titles, made by makeTitles; their menus come with the items
    // (makeMenu). Each is the bar item's template with the style's look
    // written out (its padding, a text and the highlight behind it), one
    // layer less than the style's item with its icon label; the template
    // keeps the clicks, the keys and what it tells assistive technology.
    // Made from a component, not by an instantiator over the heads: the
    // window is made with six, and the instantiator's model gave each an
    // item, a context and attached objects of its own.
    property var titles: []
    Component {
        id: titleComponent
        T.MenuBarItem {
            id: title
            property string menuId
            implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                    implicitContentWidth + leftPadding + rightPadding)
            implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                                     implicitContentHeight + topPadding + bottomPadding)
            padding: 6
            leftPadding: 12
            rightPadding: 16
            // The window's button text (its palette's roles per state) read
            // from the theme as the window sets them: asked for its own
            // palette, each title made one, and the window's palette was
            // then handed down to each of them at every role it sets.
            contentItem: Text {
                text: title.text
                font: title.font
                color: title.enabled ? Theme.text : Theme.disabledText
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
            // Lit while pressed, under the pointer, with its menu open or
            // while the keys walk the bar: the template keeps the last
            // title highlighted after its menu closed (Escape, a click
            // elsewhere), which must not stay lit.
            readonly property bool lit: title.down || title.hovered || (title.menu !== null && title.menu.visible)
                                        || (title.highlighted && bar.activeFocus)
            background: Rectangle {
                implicitWidth: 40
                implicitHeight: 40
                color: title.lit ? Theme.separator : "transparent"
            }
        }
    }
}
