import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.GroupChats

// The "groupChats" destination: the offline placeholder, or the chat list
// beside the open chat. The screen makes its one model when it comes on
// screen and drops it with itself; the destination's payload is the chat
// to open.
Item {
    id: root
    objectName: "groupChatsScreen"
    required property var workspace
    property var model: null
    readonly property string chatId: workspace.destination === "groupChats" ? workspace.destinationPayload : ""
    // Both polls run while the content shows.
    readonly property bool live: model !== null && !workspace.offlineMode && visible

    Component.onCompleted: model = ScreenModels.makeModel("groupChats", root)
    onChatIdChanged: if (model !== null) model.selectChat(chatId)
    onLiveChanged: {
        if (model === null)
            return
        if (live) {
            model.selectChat(chatId)
            model.startPolling()
        } else {
            model.stopPolling()
        }
    }
    Component.onDestruction: if (model !== null) model.stopPolling()

    Rectangle { anchors.fill: parent; color: Theme.window }

    Column {
        objectName: "groupChatsOffline"
        visible: root.workspace.offlineMode
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 420)
        spacing: Theme.spacing
        Icon { anchors.horizontalCenter: parent.horizontalCenter; name: "icloud.slash"; size: 40; color: Theme.secondaryText }
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.model !== null ? root.model.text("GROUP_CHAT.PANEL_TITLE") : ""
            color: Theme.text
            font.pixelSize: Theme.titleSize
            font.bold: true
        }
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.model !== null ? root.model.text("OFFLINE_MODE.CLOUD_FEATURE_UNAVAILABLE") : ""
            color: Theme.secondaryText
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: root.model === null && !root.workspace.offlineMode
        running: visible
    }

    Loader {
        anchors.fill: parent
        active: root.model !== null && !root.workspace.offlineMode
        sourceComponent: GroupChatsContent {
            model: root.model
            workspace: root.workspace
            chatId: root.chatId
        }
    }
}
