import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The recorder: record (after the context sheet), pause and stop, the time
// recorded, the input level and the silence warning.
Item {
    id: panel
    objectName: "recordingPanel"
    required property var model
    implicitHeight: recorderLayout.implicitHeight + Theme.spacing * 4
    signal startRequested()

    ColumnLayout {
        id: recorderLayout
        anchors.fill: parent
        anchors.margins: Theme.spacing * 2
        spacing: Theme.spacing

        Label {
            objectName: "recorderState"
            text: panel.model.isRecording ? panel.model.text(panel.model.isPaused ? "FEATURES.TRANSCRIPTIE.RECORDING_PAUSED"
                                                                                   : "FEATURES.TRANSCRIPTIE.RECORDING_IN_PROGRESS")
                                          : panel.model.text("FEATURES.TRANSCRIPTIE.READY_TO_RECORD")
            font.bold: true
            color: panel.model.isRecording && !panel.model.isPaused ? Theme.danger : Theme.text
        }

        RowLayout {
            spacing: Theme.spacing
            Button {
                objectName: "recordButton"
                enabled: panel.model.isRecording || !panel.model.isWorking
                text: panel.model.isRecording ? panel.model.text("FEATURES.TRANSCRIPTIE.STOP_RECORDING")
                                              : panel.model.text("FEATURES.TRANSCRIPTIE.START_RECORDING")
                ToolTip.visible: hovered
                ToolTip.text: panel.model.isRecording ? "Ctrl+Alt+." : "Ctrl+Alt+R"
                onClicked: panel.model.isRecording ? panel.model.stopRecording() : panel.startRequested()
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
                text: panel.model.durationText(panel.model.recorder.elapsed)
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
                objectName: "savedLocally"
                Layout.fillWidth: true
                elide: Text.ElideRight
                visible: panel.model.isRecording
                text: panel.model.text("DESKTOP_LOCAL_RECORDING.SAVING_LOCALLY") + " · "
                      + panel.model.text("DESKTOP_LOCAL_RECORDING.LOCAL_SIZE", { "size": panel.model.sizeText(panel.model.recorder.byteCount) })
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 2
            }
            Label {
                objectName: "silenceWarning"
                visible: panel.model.isRecording && panel.model.recorder.silenceWarning
                text: panel.model.text("FEATURES.TRANSCRIPTIE.SILENCE_WARNING")
                color: Theme.secondaryText
            }
            // Little room left on the recordings' volume (the recording stops
            // by itself when it is critical).
            Label {
                objectName: "lowDiskWarning"
                visible: panel.model.isRecording && panel.model.recorder.diskState === "low"
                text: panel.model.text("DESKTOP_LOCAL_RECORDING.LOW_DISK",
                                       { "free": panel.model.sizeText(panel.model.recorder.freeBytes) })
                color: Theme.danger
            }
        }

        // The microphone did not open: where to choose and unmute it.
        RowLayout {
            objectName: "microphoneProblem"
            visible: panel.model.microphoneDenied && !panel.model.isRecording
            spacing: Theme.spacing
            Label {
                objectName: "microphoneProblemText"
                text: panel.model.text(panel.model.microphoneMissing ? "FEATURES.TRANSCRIPTIE.NO_MICROPHONE"
                                                                     : "FEATURES.TRANSCRIPTIE.MICROPHONE_PERMISSION_REQUIRED")
                color: Theme.danger
            }
            Button {
                objectName: "microphoneSettings"
                text: panel.model.text("NATIVE.TRANSCRIPTION.MIC_SETTINGS")
                onClicked: panel.model.openSoundSettings()
            }
        }
    }
}
