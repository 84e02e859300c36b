import QtQuick
import QtQuick.Templates as T
import Corvane.Ui

// The menu bar from the menu model.
//
// The menus' titles are there from the start, as the bar's items. The
// commands' keys are bound right after the window's first frame, so the
// window does not wait for them. The menus behind the titles and their
// items (hundreds of objects, none on screen until a menu opens) are made
// when the bar is first reached: the pointer moving over a title, a click
// on one, the keyboard's focus in the bar. A session that never opens a
// menu never makes them. The titles follow the model's menu ids and titles
// (the interface language): a change of what the items say or enable (the
// focused window's state, the voice item's label) fills the same menus and
// keys anew instead of making the bar again.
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
    property bool keysMade: false
    // While the session is being restored the keys wait for the frame after
    // it (which the restore's window would otherwise wait for), a second at
    // most.
    property bool holdKeys: false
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

    // Until the keys are made only a change of the titles matters to the
    // bar (the items are read fresh when they are made).
    Connections {
        target: bar.menuModel
        function onMenusChanged() { if (bar.keysMade || bar.itemsMade) bar.sync() }
        function onTitlesChanged() { if (!bar.keysMade && !bar.itemsMade) bar.sync() }
    }

    function sync() {
        // The titles are read once: a list property is read again at each
        // access of one of its elements.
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
        }
        if (keysMade) bindKeys()
        if (!same || !itemsMade) return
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

    // The commands' keys, bound by the bar for the window (a menu's items
    // show them): they work from the start, whether a menu was made or not.
    // Each follows its item's enabled state (a submenu's too), and gives its
    // keys up while a shown screen claims them (ShortcutClaims).
    property var keys: []
    property string boundKeys: ""
    function makeKeys() {
        if (keysMade) return
        keysMade = true
        bindKeys()
        if (itemsWanted) makeItems()
    }
    function bindKeys() {
        const entries = []
        const collect = (items, enabled) => {
            for (let i = 0; i < items.length; ++i) {
                const entry = items[i]
                if (entry.separator) continue
                if (entry.children.length > 0)
                    collect(entry.children, enabled && entry.enabled)
                else if (entry.shortcut.length > 0)
                    entries.push({ command: entry.command, keys: entry.shortcut, enabled: enabled && entry.enabled })
            }
        }
        const list = menuModel.menus
        for (let i = 0; i < list.length; ++i)
            collect(list[i].items, true)
        const bound = JSON.stringify(entries.map(entry => [entry.command, entry.keys]))
        if (bound === boundKeys) {
            for (let i = 0; i < entries.length; ++i)
                keys[i].enabled = entries[i].enabled
            return
        }
        // Given up at once: a destroyed object goes only when the event loop
        // gets to it, and meanwhile its keys and the new ones on the same
        // keys would be ambiguous (neither fires).
        for (let i = 0; i < keys.length; ++i) {
            keys[i].enabled = false
            keys[i].keys = ""
            keys[i].destroy()
        }
        const made = []
        for (let i = 0; i < entries.length; ++i)
            made.push(keyComponent.createObject(bar, { objectName: "menuKeys-" + entries[i].command,
                                                       command: entries[i].command, keys: entries[i].keys,
                                                       enabled: entries[i].enabled }))
        keys = made
        boundKeys = bound
    }
    Component {
        id: keyComponent
        Shortcut {
            property string command
            property string keys
            sequence: ShortcutClaims.claimed(keys) ? "" : keys
            context: Qt.WindowShortcut
            onActivated: bar.menuModel.trigger(command)
        }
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
    // the keys follow once that frame is through.
    Connections {
        target: bar.Window.window
        enabled: !bar.keysMade && !bar.holdKeys
        function onAfterAnimating() { Qt.callLater(bar.makeKeys) }
    }
    Timer {
        interval: 1000
        running: !bar.keysMade
        onTriggered: bar.makeKeys()
    }

    // The menus when the bar is first reached: the pointer moves over a
    // title (before it presses it), or the keyboard's focus comes into the
    // bar. A pointer that only rests where the window opened under it has
    // not reached the bar: where it was first seen is kept, and only a
    // position other than that counts. A title pressed without the pointer
    // moving there (a touch) opens its menu once the menus are made.
    property point pointerRest: Qt.point(NaN, NaN)
    function pointerOver(title, position) {
        const at = title.mapToItem(bar, position.x, position.y)
        if (isNaN(pointerRest.x))
            pointerRest = at
        else if (at.x !== pointerRest.x || at.y !== pointerRest.y)
            reached()
    }
    // Reached while the window starts, the menus wait for the keys, which
    // wait for its first frame.
    property bool itemsWanted: false
    function reached() {
        if (keysMade) makeItems()
        else itemsWanted = true
    }
    // The bar took the press for opening the title's menu, which was not
    // there yet: a title's trigger toggles the bar between open and closed,
    // so the first one here may only close what it holds for open.
    function openWhenMade(title) {
        makeItems()
        for (let i = 0; i < 2 && title.menu !== null && !title.menu.visible; ++i)
            title.triggered()
    }
    onActiveFocusChanged: if (activeFocus) reached()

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
            // The menus come when the pointer first moves over a title, or
            // with a click that came without it (a tap, assistive
            // technology's press); not while a title is held down, which
            // the bar would lose as its titles are added again.
            property bool pressedBare: false
            onPressedChanged: if (pressed) pressedBare = !bar.itemsMade
            onClicked: {
                if (pressedBare || !bar.itemsMade) Qt.callLater(bar.openWhenMade, title)
                pressedBare = false
            }
            HoverHandler {
                enabled: !bar.itemsMade
                onHoveredChanged: if (hovered && !title.pressed) bar.pointerOver(title, point.position)
                onPointChanged: if (hovered && !title.pressed) bar.pointerOver(title, point.position)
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
