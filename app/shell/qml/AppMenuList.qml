import QtQuick
import QtQuick.Controls.Basic

// The list of a bar menu's items, as the style makes it.
ListView {
    required property Menu menu
    objectName: "menuList"
    implicitHeight: contentHeight
    model: menu.contentModel
    interactive: Window.window ? contentHeight + menu.topPadding + menu.bottomPadding > Window.window.height
                               : false
    clip: true
    currentIndex: menu.currentIndex
    ScrollIndicator.vertical: ScrollIndicator {}
}
