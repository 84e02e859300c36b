import QtQuick
import QtQuick.Controls.Basic

// A menu of the menu bar or inside one: as wide as its widest item (the
// style's menu keeps 200 pixels whatever it holds, and cut longer items
// short), with submenu items whose arrow is no picture file.
Menu {
    id: menu
    readonly property real widestItem: {
        let widest = 0
        for (let i = 0; i < menu.count; ++i) {
            const item = menu.itemAt(i)
            if (item) widest = Math.max(widest, item.implicitWidth)
        }
        return widest
    }
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, widestItem + leftPadding + rightPadding)
    delegate: AppSubmenuItem {}
}
