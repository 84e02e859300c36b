import QtQuick
import QtQuick.Templates as T
import Corvane.Ui

// The help button at the end of the sidebar's footer: news, the manual in
// the browser, the logbook, the keyboard shortcuts and, where allowed,
// support. The entries are the model's, read each time the menu opens.
T.ToolButton {
    id: root
    objectName: "helpMenuButton"
    required property var sidebar

    // A text of the sidebar's tables; bindings follow a change of texts.
    function say(key, params) {
        return root.sidebar.textsRevision >= 0 ? root.sidebar.text(key, params === undefined ? {} : params) : ""
    }
    // The tool button's template with the window style's look written out:
    // the style's own button is one more layer for each of the footer's
    // buttons in the window's first frame.
    spacing: 6
    background: Rectangle {
        implicitWidth: 40
        implicitHeight: 40
        opacity: root.down ? 1.0 : 0.5
        color: root.down || root.checked || root.highlighted ? Theme.separator : Theme.surface
    }
    flat: true
    implicitWidth: 28
    implicitHeight: 28
    padding: 4
    Accessible.name: root.say("SHARED.NAVIGATION.HELP")
    T.ToolTip.visible: hovered
    T.ToolTip.delay: 600
    T.ToolTip.text: root.say("SHARED.NAVIGATION.HELP")
    contentItem: Icon {
        name: root.sidebar.icon("questionmark.circle")
        size: 18
        color: Theme.secondaryText
    }
    onClicked: {
        const menu = Qt.createComponent("qrc:/Corvane/Sidebar/HelpPopup.qml").createObject(root, { button: root })
        menu.popup(root, 0, -menu.implicitHeight)
    }
}
