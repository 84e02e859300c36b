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

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            // The session's icon: the waveform in the accent colour while
            // live, struck through otherwise.
            Icon {
                objectName: "voiceSessionIcon"
                name: panel.live ? "waveform" : "waveform.slash"
                size: 24
                color: panel.live ? Theme.accent : Theme.secondaryText
                Layout.preferredWidth: 28
                Accessible.ignored: true
            }
            Label {
                objectName: "voiceTitle"
                Layout.fillWidth: true
                text: panel.controller.title
                font.pixelSize: 17
                font.bold: true
                color: Theme.text
                elide: Text.ElideRight
                maximumLineCount: 2
                wrapMode: Text.Wrap
            }
        }
        // Screen readers hear the status through its accessible name.
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            BusyIndicator {
                objectName: "voiceConnectingIndicator"
                visible: panel.controller.isConnecting
                running: visible
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
            }
            Label {
                objectName: "voiceStatus"
                Layout.fillWidth: true
                text: panel.controller.status
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        // The microphone meter while the conversation is live: the gauge
        // is the root of the level, empty while muted.
        RowLayout {
            objectName: "voiceLevel"
            Layout.fillWidth: true
            spacing: 8
            visible: panel.live
            Accessible.role: Accessible.ProgressBar
            Accessible.name: panel.texts.LEVEL
            Accessible.description: panel.controller.meterText
            Icon {
                objectName: "voiceLevelIcon"
                name: panel.session !== null && panel.session.muted ? "mic.slash" : "mic"
                color: Theme.secondaryText
                Layout.preferredWidth: 16
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 8
                radius: 4
                color: Theme.separator
                Rectangle {
                    objectName: "voiceLevelBar"
                    anchors.left: parent.left
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    radius: 4
                    width: parent.width * panel.controller.meterValue
                    clip: true
                    Behavior on width { NumberAnimation { duration: 150 } }
                    // Green, yellow and orange across the whole gauge: a
                    // louder voice reaches further into the warm colours.
                    Rectangle {
                        objectName: "voiceLevelGradient"
                        width: parent.parent.width
                        height: parent.height
                        radius: 4
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0.0; color: Theme.success }
                            GradientStop { position: 0.5; color: Theme.caution }
                            GradientStop { position: 1.0; color: Theme.warning }
                        }
                    }
                }
            }
        }
        // The tool the assistant is running, connected or not.
        RowLayout {
            objectName: "voiceToolRow"
            Layout.fillWidth: true
            spacing: 8
            visible: panel.controller.toolLabel !== ""
            Accessible.role: Accessible.StaticText
            Accessible.name: panel.controller.toolLabel
            BusyIndicator {
                running: parent.visible
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
            }
            Label {
                objectName: "voiceToolLabel"
                Layout.fillWidth: true
                text: panel.controller.toolLabel
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
        }
        ScrollView {
            id: transcriptArea
            objectName: "voiceTranscriptArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: availableWidth
            // The newest words stay in sight.
            function followTranscript() {
                Qt.callLater(function() {
                    const flick = transcriptArea.contentItem
                    flick.contentY = Math.max(0, flick.contentHeight - flick.height)
                })
            }
            Connections {
                target: panel.session
                ignoreUnknownSignals: true
                function onChanged() { transcriptArea.followTranscript() }
            }
            // The words' new height comes with the layout, which may come
            // after the follow above: it follows that too.
            Connections {
                target: transcriptArea.contentItem
                function onContentHeightChanged() { transcriptArea.followTranscript() }
            }
            ColumnLayout {
                width: transcriptArea.availableWidth
                spacing: 10
                Label {
                    objectName: "voiceSpeakHint"
                    Layout.fillWidth: true
                    visible: panel.live && panel.session.userTranscript === "" && panel.session.assistantTranscript === ""
                    text: panel.texts.SPEAK_HINT
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
                Label {
                    objectName: "voiceUserTranscript"
                    Layout.alignment: Qt.AlignRight
                    Layout.maximumWidth: transcriptArea.availableWidth
                    visible: text !== ""
                    text: panel.session !== null ? panel.session.userTranscript : ""
                    color: Theme.text
                    wrapMode: Text.Wrap
                    leftPadding: 10
                    rightPadding: 10
                    topPadding: 7
                    bottomPadding: 7
                    background: Rectangle {
                        radius: 10
                        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.14)
                    }
                    Accessible.name: panel.texts.YOU + ": " + text
                }
                Label {
                    objectName: "voiceAssistantTranscript"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: panel.session !== null ? panel.session.assistantTranscript : ""
                    color: Theme.text
                    wrapMode: Text.Wrap
                    Accessible.name: panel.controller.title + ": " + text
                }
            }
        }
        // The microphone: while a first conversation connects, that it
        // opens then; when it would not open (or there is none), what to do
        // and the way to the desktop's sound settings.
        RowLayout {
            objectName: "voiceMicPrompt"
            Layout.fillWidth: true
            spacing: 6
            visible: panel.controller.microphone === "undetermined" && panel.controller.isConnecting
            Accessible.role: Accessible.StaticText
            Accessible.name: panel.texts.MIC_PROMPT
            Icon {
                name: "mic"
                color: Theme.secondaryText
                Layout.preferredWidth: 16
                Accessible.ignored: true
            }
            Label {
                Layout.fillWidth: true
                text: panel.texts.MIC_PROMPT
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
        }
        ColumnLayout {
            objectName: "voiceMicDenied"
            Layout.fillWidth: true
            spacing: 6
            visible: panel.controller.microphone === "denied"
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Icon {
                    name: "mic.slash"
                    color: Theme.text
                    Layout.preferredWidth: 16
                    Accessible.ignored: true
                }
                Label {
                    objectName: "voiceMicDeniedTitle"
                    Layout.fillWidth: true
                    text: panel.controller.microphoneMissing ? panel.texts.NO_MICROPHONE : panel.texts.MIC_REQUIRED
                    font.bold: true
                    color: Theme.text
                    wrapMode: Text.Wrap
                }
            }
            Label {
                objectName: "voiceMicDeniedText"
                Layout.fillWidth: true
                visible: !panel.controller.microphoneMissing
                text: panel.texts.MIC_DENIED
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
            Button {
                objectName: "voiceMicSettingsButton"
                flat: true
                text: panel.texts.MIC_SETTINGS
                onClicked: panel.controller.openMicrophoneSettings()
            }
        }
        // The last notice or error, apart from the status line.
        Label {
            objectName: "voiceNotice"
            Layout.fillWidth: true
            visible: text !== ""
            text: panel.controller.noticeText
            color: Theme.danger
            wrapMode: Text.Wrap
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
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
            Item { Layout.fillWidth: true }
            // Exactly one of End (while live or connecting) and Start.
            Button {
                objectName: "voiceEndButton"
                visible: panel.live || panel.controller.isConnecting
                text: panel.texts.END
                onClicked: panel.controller.stop()
            }
            Button {
                objectName: "voiceRetryButton"
                visible: !panel.live && !panel.controller.isConnecting
                enabled: panel.controller.canRetry
                text: panel.texts.START
                onClicked: panel.controller.retry()
            }
            Shortcut {
                objectName: "voiceEndShortcut"
                sequence: "Escape"
                enabled: panel.live || panel.controller.isConnecting
                onActivated: panel.controller.stop()
            }
            Shortcut {
                objectName: "voiceStartShortcut"
                sequences: ["Return", "Enter"]
                enabled: !panel.live && !panel.controller.isConnecting && panel.controller.canRetry
                onActivated: panel.controller.retry()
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

    // A link of this window asks here.
    LinkQuestionHost {
        anchors.fill: parent
    }
}
