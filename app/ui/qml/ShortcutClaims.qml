pragma Singleton
import QtQuick

// The key sequences that a shown screen takes for itself. The window's menu
// gives up the keys of a claimed sequence while the screen that claimed them
// exists: two enabled shortcuts on the same keys are ambiguous, and then
// neither fires.
QtObject {
    // Keys as the menu writes them ("Ctrl+Shift+N") -> number of claims.
    property var counts: ({})

    function claim(keys) {
        const next = Object.assign({}, counts)
        next[keys] = (next[keys] || 0) + 1
        counts = next
    }
    function release(keys) {
        const next = Object.assign({}, counts)
        if ((next[keys] || 0) <= 1)
            delete next[keys]
        else
            next[keys] -= 1
        counts = next
    }
    function claimed(keys) {
        return (counts[keys] || 0) > 0
    }
}
