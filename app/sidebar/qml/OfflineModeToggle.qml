import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Controls.impl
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
    ToolTip.visible: hover.hovered
    ToolTip.delay: 600
    ToolTip.text: sidebar.offlineTooltip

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
    // The switch's template with the style's look written out (its
    // indicator and empty label): a layer less in the window's first frame.
    T.Switch {
        id: offlineSwitch
        objectName: "offlineSwitch"
        implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                implicitContentWidth + leftPadding + rightPadding)
        implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                                 implicitContentHeight + topPadding + bottomPadding,
                                 implicitIndicatorHeight + topPadding + bottomPadding)
        padding: 6
        spacing: 6
        indicator: PaddedRectangle {
            implicitWidth: 56
            implicitHeight: 28
            x: offlineSwitch.text ? (offlineSwitch.mirrored ? offlineSwitch.width - width - offlineSwitch.rightPadding : offlineSwitch.leftPadding)
                                  : offlineSwitch.leftPadding + (offlineSwitch.availableWidth - width) / 2
            y: offlineSwitch.topPadding + (offlineSwitch.availableHeight - height) / 2
            radius: 8
            leftPadding: 0
            rightPadding: 0
            padding: (height - 16) / 2
            color: offlineSwitch.checked ? offlineSwitch.palette.dark : offlineSwitch.palette.midlight
            Rectangle {
                x: Math.max(0, Math.min(parent.width - width, offlineSwitch.visualPosition * parent.width - (width / 2)))
                y: (parent.height - height) / 2
                width: 28
                height: 28
                radius: 16
                color: offlineSwitch.down ? offlineSwitch.palette.light : offlineSwitch.palette.window
                border.width: offlineSwitch.visualFocus ? 2 : 1
                border.color: offlineSwitch.visualFocus ? offlineSwitch.palette.highlight
                                                        : offlineSwitch.enabled ? offlineSwitch.palette.mid : offlineSwitch.palette.midlight
                Behavior on x {
                    enabled: !offlineSwitch.down
                    SmoothedAnimation { velocity: 200 }
                }
            }
        }
        contentItem: CheckLabel {
            leftPadding: offlineSwitch.indicator && !offlineSwitch.mirrored ? offlineSwitch.indicator.width + offlineSwitch.spacing : 0
            rightPadding: offlineSwitch.indicator && offlineSwitch.mirrored ? offlineSwitch.indicator.width + offlineSwitch.spacing : 0
            text: offlineSwitch.text
            font: offlineSwitch.font
            color: offlineSwitch.palette.windowText
        }
        checked: root.workspace.offlineMode
        Accessible.name: root.say("OFFLINE_MODE.TITLE")
        scale: 0.8
        onToggled: root.workspace.offlineMode = checked
    }
}
