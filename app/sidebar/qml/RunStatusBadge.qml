import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui

// The mark of a chat's agent run: a small spinner while it runs, an orange
// dot with a faint ring while it waits for the user, an accent dot when it
// is done and a red exclamation mark when it failed.
Item {
    id: root
    objectName: "runStatusBadge"
    // "running", "waiting", "done" or "error".
    property string state
    // The state's text, also the spoken label.
    property string tip
    // The symbol of a failed run, as the icon map names it.
    property string errorIcon: "xmark.octagon"
    implicitWidth: 14
    implicitHeight: 14
    Accessible.name: tip

    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered && tip.length > 0
    ToolTip.text: tip

    BusyIndicator {
        anchors.centerIn: parent
        visible: root.state === "running"
        running: visible
        width: 14
        height: 14
        padding: 0
    }
    Rectangle {
        anchors.centerIn: parent
        visible: root.state === "waiting"
        width: 8
        height: 8
        radius: 4
        color: "#f59e0b"
        Rectangle {
            anchors.centerIn: parent
            width: 8
            height: 8
            radius: 4
            color: "transparent"
            border.width: 3
            border.color: "#59f59e0b"
        }
    }
    Rectangle {
        anchors.centerIn: parent
        visible: root.state === "done"
        width: 7
        height: 7
        radius: 3.5
        color: Theme.accent
    }
    Icon {
        anchors.centerIn: parent
        visible: root.state === "error"
        name: root.errorIcon
        size: 12
        color: Theme.danger
    }
}
