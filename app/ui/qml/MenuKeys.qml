pragma Singleton
import QtQuick

// The keys that open a focused item's own menu, as the right button does:
// the menu key, or Shift+F10 on keyboards without one.
QtObject {
    function opensMenu(event) {
        return event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier) !== 0)
    }
}
