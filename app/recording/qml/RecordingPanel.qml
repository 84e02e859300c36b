import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The recorder: record, pause and stop, the time recorded, the recordings
// kept on this computer (retry, delete) and the saved transcripts.
Item {
    id: panel
    objectName: "recordingPanel"
    required property var model

    function clock(seconds) {
        const s = Math.floor(seconds)
        const m = Math.floor(s / 60)
        return m + ":" + String(s % 60).padStart(2, "0")
    }

    Component.onCompleted: panel.model.start()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.spacing * 3
        spacing: Theme.spacing * 2

        Label {
            text: panel.model.text("SHARED.NAVIGATION.TRANSCRIPTIE")
            font.pixelSize: Theme.titleSize
            font.bold: true
            color: Theme.text
        }

        RowLayout {
            spacing: Theme.spacing
            Button {
                objectName: "recordButton"
                enabled: !panel.model.isStarting
                text: panel.model.isRecording ? panel.model.text("FEATURES.TRANSCRIPTIE.STOP_RECORDING")
                                              : panel.model.text("FEATURES.TRANSCRIPTIE.START_RECORDING")
                onClicked: panel.model.isRecording ? panel.model.stopRecording() : panel.model.startRecording("meeting", "")
            }
            Button {
                objectName: "pauseButton"
                visible: panel.model.isRecording
                text: panel.model.isPaused ? panel.model.text("FEATURES.TRANSCRIPTIE.RESUME_RECORDING")
                                           : panel.model.text("FEATURES.TRANSCRIPTIE.PAUSE_RECORDING")
                onClicked: panel.model.isPaused ? panel.model.resumeRecording() : panel.model.pauseRecording()
            }
            Label {
                objectName: "recordingElapsed"
                visible: panel.model.isRecording
                text: panel.clock(panel.model.recorder.elapsed)
                color: Theme.text
            }
            Rectangle {
                objectName: "recordingLevel"
                visible: panel.model.isRecording
                Layout.preferredWidth: 80
                Layout.preferredHeight: 6
                radius: 3
                color: Theme.separator
                Rectangle {
                    width: parent.width * panel.model.recorder.level
                    height: parent.height
                    radius: 3
                    color: Theme.accent
                }
            }
            Label {
                objectName: "silenceWarning"
                visible: panel.model.isRecording && panel.model.recorder.silenceWarning
                text: panel.model.text("FEATURES.TRANSCRIPTIE.SILENCE_WARNING")
                color: Theme.secondaryText
            }
        }

        Label {
            objectName: "recordingNotice"
            visible: panel.model.noticeText.length > 0
            text: panel.model.noticeText
            color: panel.model.noticeIsError ? Theme.danger : Theme.secondaryText
            Layout.fillWidth: true
            wrapMode: Text.Wrap
        }

        Label {
            visible: localList.count > 0
            text: panel.model.text("FEATURES.TRANSCRIPTIE.LOCAL_RECORDINGS")
            font.bold: true
            color: Theme.text
        }
        ListView {
            id: localList
            objectName: "localRecordingList"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, 200)
            clip: true
            model: panel.model.localRecordings
            delegate: RowLayout {
                required property var modelData
                objectName: "localRecording-" + modelData.id
                width: localList.width
                spacing: Theme.spacing
                Label {
                    Layout.fillWidth: true
                    text: modelData.title + " · " + panel.clock(modelData.seconds)
                    color: Theme.text
                    elide: Text.ElideRight
                }
                Label {
                    objectName: "localRecordingStatus"
                    text: modelData.lastError.length > 0 ? panel.model.text("DESKTOP_LOCAL_RECORDING.UPLOAD_FAILED")
                                                         : (modelData.busy ? "…" : "")
                    color: Theme.secondaryText
                }
                Button {
                    objectName: "retryRecording"
                    visible: !modelData.busy && modelData.status !== "recording"
                    text: panel.model.text("FEATURES.TRANSCRIPTIE.RETRY")
                    onClicked: panel.model.uploadLocalRecording(modelData.id)
                }
                Button {
                    objectName: "deleteRecording"
                    visible: !modelData.busy
                    text: panel.model.text("FEATURES.TRANSCRIPTIE.DELETE")
                    onClicked: panel.model.deleteLocalRecording(modelData.id)
                }
            }
        }

        Label {
            text: panel.model.text("FEATURES.TRANSCRIPTIE.TRANSCRIPTS")
            font.bold: true
            color: Theme.text
        }
        ListView {
            id: transcriptList
            objectName: "transcriptList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: panel.model.transcripts
            delegate: ItemDelegate {
                required property var modelData
                objectName: "transcript-" + modelData.id
                width: transcriptList.width
                highlighted: panel.model.selection === modelData.id
                text: (modelData.title.length > 0 ? modelData.title : panel.model.text("FEATURES.TRANSCRIPTIE.HISTORY_DEFAULT_TITLE"))
                      + (modelData.text.length > 0 ? " — " + modelData.text.substring(0, 80) : "")
                onClicked: panel.model.selection = modelData.id
            }
        }
    }
}
