import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui

// The offline-mode switch at the top of the sidebar's footer. It cannot be
// turned on while the local store is not on disk or the organisation does
// not allow offline work; turning it off is always possible.
// Labels that set their own colour are the template's (the style's Label
// adds only its palette's colours, a layer more for each).
RowLayout {
    id: root
    objectName: "offlineModeToggle"
    required property var workspace
    required property var sidebar

    // A text of the sidebar's tables; bindings follow a change of texts.
    function say(key, params) {
        return root.sidebar.textsRevision >= 0 ? root.sidebar.text(key, params === undefined ? {} : params) : ""
    }
    enabled: sidebar.offlineToggleEnabled

    HoverHandler { id: hover }
    T.ToolTip.visible: hover.hovered
    T.ToolTip.delay: 600
    T.ToolTip.text: sidebar.offlineTooltip

    Icon {
        name: root.sidebar.icon(root.workspace.offlineMode ? "icloud.slash" : "icloud")
        size: 14
        color: Theme.secondaryText
    }
    T.Label {
        Layout.fillWidth: true
        text: root.say("OFFLINE_MODE.TITLE")
        color: Theme.text
        font.pixelSize: Theme.bodySize - 1
        elide: Text.ElideRight
    }
    Switch {
        objectName: "offlineSwitch"
        checked: root.workspace.offlineMode
        Accessible.name: root.say("OFFLINE_MODE.TITLE")
        scale: 0.8
        onToggled: root.workspace.offlineMode = checked
    }
}
