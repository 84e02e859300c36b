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
    // How far above the bottom of `window`'s content the highest shown item
    // registered for it starts; 0 without one. An item gives its window as
    // its `noticeWindow`.
    function bottomClearance(window) {
        let clearance = 0
        for (let i = 0; i < entries.length; ++i) {
            const item = entries[i]
            if (!item || !item.visible || item.noticeWindow !== window || window === null) continue
            const top = item.mapToItem(null, 0, 0).y
            clearance = Math.max(clearance, window.height - top)
        }
        return clearance
    }
}
