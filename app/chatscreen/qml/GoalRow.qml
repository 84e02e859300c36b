import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui

// The chat's goal as a compact strip (GoalRowModel); nothing without a goal.
Rectangle {
    id: root
    required property var goal
    visible: root.goal.hasGoal
    implicitHeight: visible ? column.implicitHeight + 20 : 0
    radius: 10
    color: Qt.rgba(Theme.secondaryText.r, Theme.secondaryText.g, Theme.secondaryText.b, 0.12)

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 10
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Icon {
                objectName: "goalSymbol"
                readonly property string symbol: root.goal.symbol
                name: symbol
                size: 16
                color: root.goal.achieved ? "#2e9d4f" : Theme.accent
                Layout.alignment: Qt.AlignTop
            }
            Label {
                objectName: "goalText"
                text: root.goal.text
                textFormat: Text.PlainText
                // One line while collapsed, the whole text when expanded.
                wrapMode: root.goal.expanded ? Text.Wrap : Text.NoWrap
                maximumLineCount: root.goal.expanded ? 1000 : 1
                elide: root.goal.expanded ? Text.ElideNone : Text.ElideRight
                color: Theme.text
                font.pixelSize: Theme.bodySize - 1
                Layout.fillWidth: true
            }
            Label {
                objectName: "goalProgress"
                text: root.goal.progressText
                visible: text.length > 0
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 1
            }
            ToolButton {
                objectName: "goalMenuButton"
                visible: root.goal.hasMenu
                flat: true
                contentItem: Icon { name: "ellipsis.circle"; size: 16; color: Theme.text }
                background: Rectangle {
                    implicitWidth: 24
                    implicitHeight: 24
                    radius: 6
                    color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, parent.down ? 0.16 : parent.hovered ? 0.08 : 0)
                }
                onClicked: goalMenu.open()
                Menu {
                    id: goalMenu
                    objectName: "goalMenu"
                    y: parent.height
                    MenuItem {
                        objectName: "goalPause"
                        visible: root.goal.canPause
                        height: visible ? implicitHeight : 0
                        text: root.goal.label("DESKTOP_PLAN_GOAL.PAUSE")
                        onTriggered: root.goal.pause()
                    }
                    MenuItem {
                        objectName: "goalResume"
                        visible: root.goal.canResume
                        height: visible ? implicitHeight : 0
                        text: root.goal.label("DESKTOP_PLAN_GOAL.RESUME")
                        onTriggered: root.goal.resume()
                    }
                    MenuItem {
                        objectName: "goalEdit"
                        text: root.goal.label("DESKTOP_PLAN_GOAL.EDIT_GOAL")
                        onTriggered: root.goal.edit()
                    }
                    MenuSeparator {}
                    MenuItem {
                        objectName: "goalClear"
                        text: root.goal.label("DESKTOP_PLAN_GOAL.CLEAR_GOAL")
                        palette.text: Theme.danger
                        onTriggered: root.goal.clear()
                    }
                }
            }
            ToolButton {
                objectName: "goalExpand"
                flat: true
                contentItem: Icon {
                    name: root.goal.expanded ? "chevron.up" : "chevron.down"
                    size: 14
                    color: Theme.text
                }
                background: Rectangle {
                    implicitWidth: 24
                    implicitHeight: 24
                    radius: 6
                    color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, parent.down ? 0.16 : parent.hovered ? 0.08 : 0)
                }
                onClicked: root.goal.expanded = !root.goal.expanded
            }
        }
        ColumnRepeater {
            spacing: 6
            objectName: "goalCriteriaList"
            model: root.goal.expanded ? root.goal.criteria : []
            delegate: RowLayout {
                required property var modelData
                spacing: 6
                Icon {
                    name: modelData.met ? "checkmark.circle.fill" : "circle"
                    size: 14
                    color: modelData.met ? Theme.secondaryText : Theme.text
                }
                Label {
                    text: modelData.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: modelData.met ? Theme.secondaryText : Theme.text
                    font.pixelSize: Theme.bodySize - 1
                    Layout.fillWidth: true
                }
            }
        }
        RowLayout {
            objectName: "goalBlockedReason"
            visible: root.goal.expanded && root.goal.blockedReason.length > 0
            spacing: 6
            Layout.fillWidth: true
            Icon { name: "exclamationmark.bubble"; size: 14; color: "#e07a10" }
            Label {
                objectName: "goalBlockedText"
                text: root.goal.blockedReason
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#e07a10"
                font.pixelSize: Theme.bodySize - 1
                Layout.fillWidth: true
            }
        }
    }

    // The editor sheet lives while the row has an editor, made with it.
    Popup {
        id: sheet
        objectName: "goalEditorSheet"
        parent: T.Overlay.overlay
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        modal: true
        focus: true
        padding: 0
        closePolicy: Popup.CloseOnEscape
        onClosed: if (root.goal.editor !== null) root.goal.editor.cancel()
        contentItem: Loader { id: editorLoader }
    }
    Connections {
        target: root.goal
        function onEditorChanged() {
            if (root.goal.editor !== null) {
                editorLoader.setSource("GoalEditor.qml", {"editor": root.goal.editor})
                sheet.open()
            } else {
                sheet.close()
                editorLoader.source = ""
            }
        }
    }
}
