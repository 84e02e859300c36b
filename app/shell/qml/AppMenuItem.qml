import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui

// An item of the menu bar's menus: its command goes to the menu model. Keys
// that a shown screen claimed for itself are left to that screen.
MenuItem {
    required property QtObject menuModel
    property string command
    property string keys
    action: Action {
        shortcut: ShortcutClaims.claimed(keys) ? "" : keys
        onTriggered: menuModel.trigger(command)
    }
}
