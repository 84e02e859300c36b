pragma Singleton
import QtQuick

// What a window's transient notice must not cover (the composers with their
// buttons): each registers while it exists, and the notice sits above the
// highest of them that shows in its window.
QtObject {
    // The registered items.
    property var entries: []

    function add(item) {
        entries = entries.concat([item])
    }
    function remove(item) {
        entries = entries.filter(entry => entry !== item)
    }
    // Where `window`'s notice goes: `clearance`, how far above the bottom of
    // the window's content the highest shown item registered for it starts
    // (0 without one), and `left` and `width`, the column of the window that
    // item stands in (the whole window without one), so the notice stays
    // over the column it belongs to, not over the sidebar beside it. An
    // item gives its window as its `noticeWindow`.
    function placement(window) {
        let clearance = 0
        let left = 0
        let width = window !== null ? window.width : 0
        let highest = null
        for (let i = 0; i < entries.length; ++i) {
            const item = entries[i]
            if (!item || !item.visible || item.noticeWindow !== window || window === null) continue
            const top = item.mapToItem(null, 0, 0).y
            if (highest === null || window.height - top > clearance) {
                clearance = window.height - top
                highest = item
            }
        }
        if (highest !== null && highest.width > 0) {
            left = highest.mapToItem(null, 0, 0).x
            width = highest.width
        }
        return { clearance: clearance, left: left, width: width }
    }
}
