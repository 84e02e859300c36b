import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Corvane.Ui

// The transcription screen: the list column, the recorder panel over the
// selected transcript, the toolbar (audio file, cloud files, prompts), the
// drop target for audio files, the toast and the sheets.
Item {
    id: screen
    objectName: "transcriptionScreen"
    required property var model
    // What the context sheet starts: a recording, or the import of a file.
    property string pendingImport: ""
    property var pendingDelete: null
    property var pendingLocalDelete: null
    property var exportRecord: null

    function t(key, params) { return screen.model.text(key, params === undefined ? {} : params) }
    function askRecording() {
        screen.pendingImport = ""
        contextSheet.open()
    }
    // The rename sheet for the record it was opened on, selected or not.
    function askRename(record) {
        renameSheet.recordId = record.id
        renameField.text = record.title
        renameSheet.open()
    }
    function askImport(url) {
        screen.pendingImport = url.toString()
        contextSheet.open()
    }
    // Dropped files: the first file goes to the context sheet when it is
    // audio the import takes; anything else is refused at once.
    function dropFiles(urls) {
        if (screen.model.isWorking || urls.length === 0) return false
        if (!screen.model.acceptsAudioFile(urls[0].toString())) return false
        screen.askImport(urls[0])
        return true
    }

    Component.onCompleted: screen.model.start()

    // Ctrl+Alt+R starts a recording, and pauses or resumes a running one.
    Shortcut {
        sequence: "Ctrl+Alt+R"
        onActivated: if (screen.model.pressRecord()) screen.askRecording()
    }
    Shortcut {
        sequences: [StandardKey.Open]
        enabled: screen.visible && screen.model.accessAllowed !== false
        onActivated: if (!screen.model.isWorking) openDialog.open()
    }
    Shortcut {
        sequence: "Ctrl+Alt+."
        onActivated: if (screen.model.isRecording) screen.model.stopRecording()
    }
    Component.onDestruction: if (screen.model.isRecording) screen.model.stopRecording()

    Rectangle {
        anchors.fill: parent
        color: Theme.window
    }

    // Closed mode refuses transcription.
    ColumnLayout {
        objectName: "transcriptionUnavailable"
        anchors.centerIn: parent
        visible: screen.model.accessAllowed === false
        spacing: Theme.spacing
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: screen.t("FEATURES.TRANSCRIPTIE.TITLE")
            font.pixelSize: Theme.titleSize
            font.bold: true
            color: Theme.text
        }
        Icon {
            objectName: "transcriptionUnavailableIcon"
            Layout.alignment: Qt.AlignHCenter
            name: "lock"
            size: 40
            color: Theme.secondaryText
            Accessible.ignored: true
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: screen.t("NATIVE.TRANSCRIPTION.UNAVAILABLE")
            color: Theme.secondaryText
        }
    }

    ColumnLayout {
        anchors.fill: parent
        visible: screen.model.accessAllowed !== false
        spacing: 0

        // Toolbar.
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: Theme.spacing
            spacing: Theme.spacing
            Label {
                text: screen.t("FEATURES.TRANSCRIPTIE.TITLE")
                font.pixelSize: Theme.titleSize
                font.bold: true
                color: Theme.text
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "chooseAudioFile"
                text: screen.t("FEATURES.TRANSCRIPTIE.SELECT_AUDIO_FILE")
                enabled: !screen.model.isWorking
                onClicked: openDialog.open()
            }
            Button {
                objectName: "chooseCloudAudio"
                text: screen.t("SHARED.NAVIGATION.BESTANDSBEHEER")
                enabled: !screen.model.isWorking
                onClicked: cloudSheet.open()
            }
            Button {
                objectName: "openPrompts"
                text: screen.t("FEATURES.TRANSCRIPTIE.CONFIGURE_PROMPT")
                enabled: !screen.model.isWorking
                onClicked: promptsSheet.open()
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0
            TranscriptListColumn {
                Layout.preferredWidth: 300
                Layout.fillHeight: true
                model: screen.model
                onDeleteTranscriptRequested: (record) => { screen.pendingDelete = record; deleteDialog.open() }
                onRenameTranscriptRequested: (record) => screen.askRename(record)
                onDeleteLocalRequested: (recording) => { screen.pendingLocalDelete = recording; deleteLocalDialog.open() }
                onExportTranscriptRequested: (record, format) => {
                    screen.exportRecord = record
                    exportSheet.minutes = false
                    exportSheet.format = format
                    exportSheet.open()
                }
            }
            Rectangle { Layout.fillHeight: true; implicitWidth: 1; color: Theme.separator }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0
                RecordingPanel {
                    Layout.fillWidth: true
                    model: screen.model
                    onStartRequested: screen.askRecording()
                }
                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }
                TranscriptDetailColumn {
                    id: detailColumn
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    model: screen.model
                    onRenameRequested: (record) => screen.askRename(record)
                    onExportRequested: (record, minutes, format) => {
                        screen.exportRecord = record
                        exportSheet.minutes = minutes
                        exportSheet.format = format
                        exportSheet.open()
                    }
                    onImproveRequested: (record) => { improveField.text = ""; improveSheet.minutes = screen.model.tab === "minutes"; improveSheet.open() }
                    onDeleteRequested: (record) => { screen.pendingDelete = record; deleteDialog.open() }
                    onStartRequested: screen.askRecording()
                    onChooseFileRequested: openDialog.open()
                }
            }
        }
    }

    // Audio files dropped on the screen.
    DropArea {
        id: drop
        objectName: "transcriptionDrop"
        anchors.fill: parent
        keys: ["text/uri-list"]
        onDropped: (event) => { if (screen.dropFiles(event.urls)) event.accept() }
    }
    // While a file is dragged over the screen: a dashed frame with the
    // instruction; it never takes the drop or a click itself.
    Item {
        objectName: "dropHighlight"
        anchors.fill: parent
        anchors.margins: 8
        visible: drop.containsDrag
        enabled: false
        Canvas {
            id: dashes
            anchors.fill: parent
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.strokeStyle = Theme.accent
                ctx.lineWidth = 3
                ctx.setLineDash([8])
                ctx.beginPath()
                ctx.roundedRect(1.5, 1.5, width - 3, height - 3, 12, 12)
                ctx.stroke()
            }
        }
        Row {
            anchors.centerIn: parent
            spacing: Theme.spacing
            Icon { anchors.verticalCenter: parent.verticalCenter; name: "waveform"; size: 24; color: Theme.accent }
            Label {
                objectName: "dropHighlightText"
                text: screen.t("UPLOAD.DRAG_DROP")
                color: Theme.accent
                font.pixelSize: Theme.titleSize
            }
        }
    }

    // The toast: the model's last notice, for a few seconds.
    Rectangle {
        id: toast
        objectName: "transcriptionToast"
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: Theme.spacing * 3
        visible: screen.model.noticeText.length > 0
        width: Math.min(toastText.implicitWidth + Theme.spacing * 4, screen.width - 40)
        height: toastText.implicitHeight + Theme.spacing * 2
        radius: Theme.radius
        color: screen.model.noticeIsError ? Theme.danger : Theme.text
        Accessible.role: Accessible.AlertMessage
        Accessible.name: screen.model.noticeText
        Label {
            id: toastText
            objectName: "transcriptionToastText"
            anchors.centerIn: parent
            width: parent.width - Theme.spacing * 4
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: screen.model.noticeText
            color: Theme.surface
        }
        MouseArea {
            anchors.fill: parent
            onClicked: screen.model.clearNotice()
        }
        // 3.5 s, an error 7 s; a new notice starts its own time.
        Timer {
            id: toastTimer
            objectName: "transcriptionToastTimer"
            running: toast.visible
            interval: screen.model.noticeIsError ? 7000 : 3500
            onTriggered: screen.model.clearNotice()
        }
        Connections {
            target: screen.model
            function onNoticeChanged() { if (toast.visible) toastTimer.restart() }
        }
    }

    // The document just exported (saved, or left unsaved): open it from here.
    property string exportedPath: ""
    // An export whose file goes to the save dialog once it is made.
    property bool awaitingSave: false
    function exportThenSave(minutes, format, includeHeaders) {
        screen.awaitingSave = true
        screen.model.exportForSaving(minutes, format, includeHeaders)
    }
    Connections {
        target: screen.model
        function onExported(path) {
            if (!screen.awaitingSave) {
                screen.exportedPath = path
                return
            }
            screen.awaitingSave = false
            saveDialog.exportedFile = path
            saveDialog.defaultSuffix = path.substring(path.lastIndexOf(".") + 1)
            saveDialog.selectedFile = screen.model.suggestedExportUrl(path)
            saveDialog.answered = false
            saveDialog.open()
        }
        function onWorkFinished() { if (!screen.model.exporting) screen.awaitingSave = false }
    }
    Rectangle {
        objectName: "exportedBar"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Theme.spacing * 2
        visible: screen.exportedPath.length > 0
        width: exportedRow.implicitWidth + Theme.spacing * 2
        height: exportedRow.implicitHeight + Theme.spacing * 2
        radius: Theme.radius
        color: Theme.surface
        border.color: Theme.separator
        RowLayout {
            id: exportedRow
            anchors.centerIn: parent
            spacing: Theme.spacing
            Label {
                objectName: "exportedName"
                text: screen.exportedPath.substring(screen.exportedPath.lastIndexOf("/") + 1)
                color: Theme.text
            }
            Button {
                objectName: "exportedOpen"
                text: screen.t("COMMON.OPEN")
                onClicked: Qt.openUrlExternally("file://" + screen.exportedPath.split("/").map(encodeURIComponent).join("/"))
            }
            Button {
                objectName: "exportedClose"
                text: screen.t("COMMON.CLOSE")
                onClicked: screen.exportedPath = ""
            }
        }
    }

    FileDialog {
        id: openDialog
        objectName: "transcriptionOpenDialog"
        fileMode: FileDialog.OpenFile
        nameFilters: [screen.t("FEATURES.TRANSCRIPTIE.AUDIO_RECORDING") + " (*.mp3 *.mp4 *.mpeg *.mpga *.m4a *.wav *.webm *.ogg *.flac *.aac)"]
        onAccepted: if (screen.model.acceptsAudioFile(selectedFile.toString())) screen.askImport(selectedFile)
    }

    FileDialog {
        id: saveDialog
        objectName: "transcriptionSaveDialog"
        fileMode: FileDialog.SaveFile
        // Saved: the copy is shown; cancelled: the exported file itself.
        property string exportedFile: ""
        // One answer per opening (a close after Save is no cancel).
        property bool answered: true
        onAccepted: {
            if (answered) return
            answered = true
            const target = selectedFile.toString()
            if (screen.model.saveExportedFile(exportedFile, target))
                screen.exportedPath = decodeURIComponent(target.replace(/^file:\/\//, ""))
        }
        onRejected: {
            if (answered) return
            answered = true
            screen.exportedPath = exportedFile
        }
    }

    TranscriptionSheets {
        id: sheets
        model: screen.model
        host: screen
    }
    property alias contextSheet: sheets.contextSheet
    property alias renameSheet: sheets.renameSheet
    property alias renameField: sheets.renameField
    property alias exportSheet: sheets.exportSheet
    property alias improveSheet: sheets.improveSheet
    property alias improveField: sheets.improveField
    property alias promptsSheet: sheets.promptsSheet
    property alias cloudSheet: sheets.cloudSheet
    property alias deleteDialog: sheets.deleteDialog
    property alias deleteLocalDialog: sheets.deleteLocalDialog
    property alias saveDialogRef: saveDialog
}
