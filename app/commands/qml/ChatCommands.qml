import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Commands

// The local commands of the open chat above its composer: one approval
// card per command that waits for the user, and the commands panel, opened
// from a card's link or the chat's commands button once it has commands.
ColumnLayout {
    id: root
    required property var coordinator
    required property string chatId
    // The chat's inspector (its work folder, its commands tab); may be null.
    property var inspector: null
    readonly property alias list: commandList
    spacing: Theme.spacing

    CommandList {
        id: commandList
        coordinator: root.coordinator
        chatId: root.chatId
    }

    ColumnRepeater {
        spacing: Theme.spacing
        model: commandList.cards
        CommandApprovalCard {
            required property var modelData
            objectName: "approvalCard"
            card: modelData
            list: commandList
            inspector: root.inspector
            Layout.fillWidth: true
            Layout.maximumWidth: 720
        }
    }
    Button {
        objectName: "commandsPanelButton"
        visible: commandList.count > 0
        flat: true
        text: (commandList.panelOpen ? "\u25BE " : "\u25B8 ") + commandList.panelTitle + " (" + commandList.count + ")"
        onClicked: commandList.panelOpen = !commandList.panelOpen
    }
    CommandsPanel {
        objectName: "commandsPanel"
        visible: commandList.panelOpen
        list: commandList
        inspector: root.inspector
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(contentHeight + 8, 480)
    }
    // Takes what room is left when the view is given more than it needs.
    Item { Layout.fillHeight: true }
}
