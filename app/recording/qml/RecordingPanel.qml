import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The recorder: the record button (record after the context sheet, then
// pause and resume), the stop button beside it while recording, the state
// with the time recorded, the input level and what is saved locally, and
// the warnings (silence, little disk space, a microphone that would not
// open with the way to the sound settings). Its look comes from the model.
Item {
    id: panel
    objectName: "recordingPanel"
    required property var model
    readonly property var look: model.recorderLook
    readonly property var recorder: model.recorder
    implicitHeight: recorderRow.implicitHeight + 24
    signal startRequested()

    // A warning: an orange symbol, an optional title and its text.
    component Warning: Rectangle {
        id: warning
        property string icon
        property string title
        property string text
        Layout.alignment: Qt.AlignRight
        Layout.maximumWidth: 320
        Layout.preferredWidth: Math.min(320, warningRow.implicitWidth + 12)
        implicitWidth: Math.min(320, warningRow.implicitWidth + 12)
        implicitHeight: warningRow.implicitHeight + 12
        radius: 6
        color: Qt.rgba(Theme.warning.r, Theme.warning.g, Theme.warning.b, 0.12)
        Accessible.role: Accessible.StaticText
        Accessible.name: (title !== "" ? title + ": " : "") + text
        RowLayout {
            id: warningRow
            anchors.fill: parent
            anchors.margins: 6
            spacing: 6
            Icon {
                Layout.alignment: Qt.AlignTop
                name: warning.icon
                size: 14
                color: Theme.warning
                Accessible.ignored: true
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1
                Label {
                    objectName: warning.objectName + "Title"
                    Layout.fillWidth: true
                    visible: warning.title !== ""
                    text: warning.title
                    font.bold: true
                    font.pixelSize: Theme.bodySize - 2
                    color: Theme.text
                    wrapMode: Text.Wrap
                }
                Label {
                    objectName: warning.objectName + "Text"
                    Layout.fillWidth: true
                    Layout.maximumWidth: 290
                    text: warning.text
                    font.pixelSize: Theme.bodySize - 2
                    color: Theme.text
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    // Red while recording, orange while paused.
    Rectangle {
        objectName: "recorderTint"
        anchors.fill: parent
        color: panel.look.tone === "recording" ? Qt.rgba(Theme.danger.r, Theme.danger.g, Theme.danger.b, 0.06)
             : panel.look.tone === "paused" ? Qt.rgba(Theme.warning.r, Theme.warning.g, Theme.warning.b, 0.07)
             : "transparent"
    }

    RowLayout {
        id: recorderRow
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 16

        Button {
            id: recordButton
            objectName: "recordButton"
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: 44
            implicitHeight: 44
            padding: 0
            enabled: !panel.model.isStarting && !panel.model.generatingMinutes && !panel.model.improving
                     && !panel.model.exporting
            text: panel.model.text(panel.look.buttonKey)
            hoverEnabled: true
            ToolTip.visible: hovered
            ToolTip.text: text + " (Ctrl+Alt+R)"
            Accessible.name: text
            contentItem: Item {
                Icon {
                    objectName: "recordButtonIcon"
                    anchors.centerIn: parent
                    name: panel.look.symbol
                    size: 20
                    color: "white"
                }
            }
            background: Rectangle {
                radius: width / 2
                color: panel.look.tone === "recording" ? Theme.danger : panel.look.tone === "paused" ? Theme.warning : Theme.accent
                opacity: recordButton.enabled ? 1 : 0.5
            }
            onClicked: if (panel.model.pressRecord()) panel.startRequested()
        }
        Button {
            id: stopButton
            objectName: "stopButton"
            Layout.alignment: Qt.AlignVCenter
            visible: panel.model.isRecording
            implicitWidth: 32
            implicitHeight: 32
            padding: 0
            text: panel.model.text("FEATURES.TRANSCRIPTIE.STOP_RECORDING")
            hoverEnabled: true
            ToolTip.visible: hovered
            ToolTip.text: text + " (Ctrl+Alt+.)"
            Accessible.name: text
            contentItem: Item {
                Icon {
                    anchors.centerIn: parent
                    name: "stop.circle"
                    size: 14
                    color: Theme.text
                }
            }
            background: Rectangle {
                radius: width / 2
                color: Theme.window
                border.color: Theme.separator
                border.width: 1
            }
            onClicked: panel.model.stopRecording()
        }

        ColumnLayout {
            Layout.fillWidth: true
            // Long lines wrap rather than push the warnings away.
            Layout.preferredWidth: 200
            Layout.minimumWidth: 120
            Layout.alignment: Qt.AlignVCenter
            spacing: 5
            RowLayout {
                spacing: 8
                Label {
                    objectName: "recorderState"
                    text: panel.model.text(panel.look.statusKey)
                    font.bold: true
                    color: panel.look.tone === "recording" ? Theme.danger : Theme.text
                }
                Label {
                    objectName: "recordingElapsed"
                    visible: panel.model.isRecording
                    text: panel.model.durationText(panel.recorder.elapsed)
                    font.bold: true
                    color: Theme.secondaryText
                }
            }
            // The level: the bar's own gradient from green to red, a short
            // stub while paused or silent.
            Item {
                id: meter
                objectName: "recordingLevel"
                visible: panel.model.isRecording
                Layout.fillWidth: true
                Layout.maximumWidth: 260
                implicitHeight: 6
                Accessible.role: Accessible.ProgressBar
                Accessible.name: panel.model.text("FEATURES.TRANSCRIPTIE.ACTIVE_RECORDING")
                Accessible.description: panel.look.meterText
                Rectangle {
                    anchors.fill: parent
                    radius: 3
                    color: Theme.separator
                }
                Rectangle {
                    objectName: "recordingLevelBar"
                    height: parent.height
                    width: Math.max(4, meter.width * panel.look.meter)
                    radius: 3
                    Behavior on width { NumberAnimation { duration: 80 } }
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0.0; color: Theme.success }
                        GradientStop { position: 0.5; color: Theme.caution }
                        GradientStop { position: 1.0; color: Theme.danger }
                    }
                }
            }
            RowLayout {
                visible: panel.model.isRecording
                spacing: 4
                Icon {
                    name: "externaldrive.connected.to.line.below"
                    size: 12
                    color: Theme.secondaryText
                    Accessible.ignored: true
                }
                Label {
                    objectName: "savedLocally"
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                    text: panel.model.text("DESKTOP_LOCAL_RECORDING.SAVING_LOCALLY") + " · "
                          + panel.model.text("DESKTOP_LOCAL_RECORDING.LOCAL_SIZE", { "size": panel.model.sizeText(panel.recorder.byteCount) })
                    color: Theme.secondaryText
                    font.pixelSize: Theme.bodySize - 2
                }
            }
            Label {
                objectName: "recorderHint"
                Layout.fillWidth: true
                visible: !panel.model.isRecording
                text: panel.model.text("FEATURES.TRANSCRIPTIE.CLICK_TO_START") + " · Ctrl+Alt+R"
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 2
                wrapMode: Text.Wrap
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignVCenter | Qt.AlignRight
            Layout.minimumWidth: 8
            spacing: 6
            Warning {
                objectName: "silenceWarning"
                visible: panel.recorder.silenceWarning
                icon: "mic.slash"
                title: panel.model.text("FEATURES.TRANSCRIPTIE.SILENCE_WARNING_TITLE")
                text: panel.model.text("FEATURES.TRANSCRIPTIE.SILENCE_WARNING")
            }
            // Little room left on the recordings' volume (the recording stops
            // by itself when it is critical).
            Warning {
                objectName: "lowDiskWarning"
                visible: panel.model.isRecording && panel.recorder.diskState === "low"
                icon: "exclamationmark.triangle"
                text: panel.model.text("DESKTOP_LOCAL_RECORDING.LOW_DISK",
                                       { "free": panel.model.sizeText(panel.recorder.freeBytes) })
            }
            // The microphone did not open: where to choose and unmute it
            // (the button under the warning, as the strip is narrow).
            ColumnLayout {
                objectName: "microphoneProblemRow"
                Layout.alignment: Qt.AlignRight
                spacing: 4
                visible: panel.model.microphoneDenied && !panel.model.isRecording
                Warning {
                    objectName: "microphoneProblem"
                    icon: "mic.slash"
                    text: panel.model.text(panel.model.microphoneMissing ? "FEATURES.TRANSCRIPTIE.NO_MICROPHONE"
                                                                         : "FEATURES.TRANSCRIPTIE.MICROPHONE_PERMISSION_REQUIRED")
                }
                Button {
                    objectName: "microphoneSettings"
                    Layout.alignment: Qt.AlignRight
                    text: panel.model.text("NATIVE.TRANSCRIPTION.MIC_SETTINGS")
                    onClicked: panel.model.openSoundSettings()
                }
            }
        }
    }
}
