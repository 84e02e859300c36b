import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Corvane.Ui

// The floating panel of a live voice conversation: the status line (also
// the accessible announcement), the microphone level, the running
// transcript and the controls. Everything it shows is read from the
// controller and its session.
Window {
    id: panel
    required property var controller
    readonly property var session: controller.session
    readonly property var texts: controller.texts
    readonly property bool live: session !== null && session.connected

    objectName: "liveVoicePanel"
    flags: Qt.Tool | Qt.WindowStaysOnTopHint | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    width: 360
    height: 440
    minimumWidth: 300
    minimumHeight: 340
    title: texts.TITLE
    color: Theme.window

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        Label {
            objectName: "voiceTitle"
            Layout.fillWidth: true
            text: panel.controller.title
            font.pixelSize: 17
            font.bold: true
            color: Theme.text
            elide: Text.ElideRight
        }
        // Screen readers hear the status through its accessible name.
        Label {
            objectName: "voiceStatus"
            Layout.fillWidth: true
            text: panel.controller.status
            color: panel.session !== null && panel.session.error !== "" || panel.controller.notice !== ""
                   ? Theme.danger : Theme.secondaryText
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Rectangle {
            objectName: "voiceLevel"
            Layout.fillWidth: true
            Layout.preferredHeight: 8
            radius: 4
            color: Theme.separator
            Accessible.name: panel.texts.LEVEL
            Rectangle {
                objectName: "voiceLevelBar"
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                radius: 4
                width: parent.width * (panel.session !== null ? panel.session.inputLevel : 0)
                color: Theme.accent
            }
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            ColumnLayout {
                width: panel.width - 32
                spacing: 8
                Label {
                    objectName: "voiceUserTranscript"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: panel.session !== null ? panel.session.userTranscript : ""
                    color: Theme.text
                    wrapMode: Text.Wrap
                    Accessible.name: panel.texts.YOU + ": " + text
                }
                Label {
                    objectName: "voiceAssistantTranscript"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: panel.session !== null ? panel.session.assistantTranscript : ""
                    color: Theme.accent
                    wrapMode: Text.Wrap
                    Accessible.name: panel.texts.ASSISTANT + ": " + text
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Button {
                objectName: "voiceMuteButton"
                visible: panel.live
                text: panel.session !== null && panel.session.muted ? panel.texts.UNMUTE : panel.texts.MUTE
                onClicked: panel.controller.toggleMute()
            }
            // The mute button's shortcut, there while the conversation is live.
            Shortcut {
                objectName: "voiceMuteShortcut"
                sequence: "Ctrl+Shift+M"
                enabled: panel.live
                onActivated: panel.controller.toggleMute()
            }
            Button {
                objectName: "voiceRetryButton"
                visible: panel.controller.canRetry
                text: panel.texts.RETRY
                onClicked: panel.controller.retry()
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "voiceEndButton"
                text: panel.texts.END
                onClicked: panel.controller.stop()
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Button {
                objectName: "voiceTextChatButton"
                flat: true
                text: panel.texts.TEXT_CHAT
                onClicked: panel.controller.switchToTextChat()
            }
            Button {
                objectName: "voiceShowChatButton"
                flat: true
                text: panel.texts.SHOW_CHAT
                onClicked: panel.controller.showChat()
            }
        }
    }
}
