import QtQuick

// A screen's shortcut on keys that the window's menu also uses: while it
// exists the menu leaves the keys to it.
Shortcut {
    // The keys as text, written as the menu writes them.
    required property string keys

    sequence: keys
    Component.onCompleted: ShortcutClaims.claim(keys)
    Component.onDestruction: ShortcutClaims.release(keys)
}
