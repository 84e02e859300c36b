import QtQuick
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
    // The switch's template with the window style's look written out: a
    // rounded track, dark while on, and a round handle that slides.
    T.Switch {
        id: toggle
        objectName: "offlineSwitch"
        checked: root.workspace.offlineMode
        Accessible.name: root.say("OFFLINE_MODE.TITLE")
        scale: 0.8
        onToggled: root.workspace.offlineMode = checked
        // With no text the style's label only made room for the track.
        implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                implicitIndicatorWidth + spacing + leftPadding + rightPadding)
        implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                                 implicitIndicatorHeight + topPadding + bottomPadding)
        padding: 6
        spacing: 6
        indicator: Rectangle {
            implicitWidth: 56
            implicitHeight: 28
            x: toggle.leftPadding + (toggle.availableWidth - width) / 2
            y: toggle.topPadding + (toggle.availableHeight - height) / 2
            color: "transparent"
            Rectangle {
                objectName: "offlineSwitchTrack"
                anchors.fill: parent
                anchors.topMargin: (parent.height - 16) / 2
                anchors.bottomMargin: (parent.height - 16) / 2
                radius: 8
                color: toggle.checked ? toggle.palette.dark : toggle.palette.midlight
            }
            Rectangle {
                x: Math.max(0, Math.min(parent.width - width, toggle.visualPosition * parent.width - (width / 2)))
                y: (parent.height - height) / 2
                width: 28
                height: 28
                radius: 16
                color: toggle.down ? toggle.palette.light : toggle.palette.window
                border.width: toggle.visualFocus ? 2 : 1
                border.color: toggle.visualFocus ? toggle.palette.highlight
                              : toggle.enabled ? toggle.palette.mid : toggle.palette.midlight
                Behavior on x {
                    enabled: !toggle.down
                    SmoothedAnimation { velocity: 200 }
                }
            }
        }
    }
}
