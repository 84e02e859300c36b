import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui
import Corvane.Commands

// The inspector beside an open chat: the one panel the chat's inspector
// state chooses (changes, commands, progress, files or browser), at least
// 360 by 300 points. Each panel has its slot below; a panel built elsewhere
// plugs in by naming its view in its slot's `view`.
Item {
    id: root
    objectName: "inspectorView"
    required property var inspector
    // The run coordinator, for the commands panel.
    property var coordinator: null
    implicitWidth: 360
    implicitHeight: 300
    clip: true

    Rectangle {
        anchors.fill: parent
        color: Theme.window
    }

    Item {
        id: content
        anchors.fill: parent

        // The change review of the chat's agent turns.
        InspectorSlot {
            objectName: "changesSlot"
            panel: "changes"
            inspector: root.inspector
            placeholder: root.inspector.text("LOCAL_CHANGES.TITLE")
            view: "qrc:/Corvane/Review/ChangeReviewHost.qml"
        }
        // The chat's local commands under its folder's command safety.
        InspectorSlot {
            objectName: "commandsSlot"
            panel: "commands"
            inspector: root.inspector
            component: Component {
                Item {
                    CommandList {
                        id: commandList
                        coordinator: root.coordinator
                        chatId: root.inspector.chatId
                    }
                    CommandsPanel {
                        objectName: "inspectorCommands"
                        anchors.fill: parent
                        list: commandList
                        inspector: root.inspector
                    }
                }
            }
        }
        // The agent's tasks and activity.
        InspectorSlot {
            objectName: "progressSlot"
            panel: "progress"
            inspector: root.inspector
            view: "qrc:/Corvane/Inspector/ProgressPanel.qml"
        }
        // The work folder's files and the preview of one.
        InspectorSlot {
            objectName: "filesSlot"
            panel: "files"
            inspector: root.inspector
            view: "qrc:/Corvane/Inspector/WorkspaceFilesPanel.qml"
        }
        // The built-in browser.
        InspectorSlot {
            objectName: "browserSlot"
            panel: "browser"
            inspector: root.inspector
            placeholder: root.inspector.text("DESKTOP_BROWSER.TITLE")
            view: "qrc:/Corvane/Browser/BrowserPanelHost.qml"
        }
    }
}
