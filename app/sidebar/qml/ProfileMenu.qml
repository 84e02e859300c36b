import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui

// The signed-in user's menu at the start of the sidebar's footer: who is
// signed in and where, the school switch, the account screen, the
// settings, the teachers' group selection, theme and language, the version
// and signing out.
// Labels that set their own colour are the template's (the style's Label
// adds only its palette's colours, a layer more for each).
T.ToolButton {
    id: root
    objectName: "profileMenuButton"
    required property var sidebar

    // A text of the sidebar's tables; bindings follow a change of texts.
    function say(key, params) {
        return root.sidebar.textsRevision >= 0 ? root.sidebar.text(key, params === undefined ? {} : params) : ""
    }
    // The tool button's template with the window style's look written out:
    // the style's own button is one more layer for each of the footer's
    // buttons in the window's first frame.
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    padding: 6
    spacing: 6
    background: Rectangle {
        implicitWidth: 40
        implicitHeight: 40
        opacity: root.down ? 1.0 : 0.5
        color: root.down || root.checked || root.highlighted ? Theme.separator : Theme.surface
    }
    flat: true
    implicitHeight: 30
    Accessible.name: root.say("SHARED.NAVIGATION.PROFILE")
    T.ToolTip.visible: hovered && sidebar.email.length > 0
    T.ToolTip.delay: 600
    T.ToolTip.text: sidebar.email
    contentItem: RowLayout {
        spacing: 6
        Icon {
            name: root.sidebar.icon("person.crop.circle.fill")
            size: 18
            color: Theme.secondaryText
        }
        T.Label {
            Layout.fillWidth: true
            text: root.sidebar.profileLabel
            color: Theme.text
            elide: Text.ElideRight
            font.pixelSize: Theme.bodySize - 1
        }
    }
    onClicked: {
        const menu = Qt.createComponent("qrc:/Corvane/Sidebar/ProfilePopup.qml").createObject(root, { button: root })
        menu.popup(root, 0, -menu.implicitHeight)
    }
}
