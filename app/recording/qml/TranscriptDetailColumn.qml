import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Rendering

// The selected transcript: header (title, date, duration, rename), the
// player bar for its audio, the transcript and minutes tabs with their
// actions, the speaker segments that seek the player, and the Markdown
// editor while a tab is edited.
Item {
    id: detail
    objectName: "transcriptDetailColumn"
    required property var model
    readonly property var record: model.selectedTranscript
    readonly property bool hasRecord: record.id !== undefined
    readonly property bool onMinutes: model.tab === "minutes"
    readonly property var segments: hasRecord ? model.segmentsOf(record.id) : []
    // The tab being edited ("" when none) and its working copy.
    property string editing: ""
    property string draft: ""
    property int partIndex: 0
    readonly property var player: playerLoader.item

    signal renameRequested(var record)
    // The export of the text or the minutes, as "word" or "pdf".
    signal exportRequested(var record, bool minutes, string format)
    signal improveRequested(var record)
    signal deleteRequested(var record)
    signal startRequested()
    signal chooseFileRequested()

    onRecordChanged: {
        if (editing.length > 0 && (!hasRecord || record.id !== editedId)) editing = ""
        if (!hasRecord || record.id !== editedId)
            partIndex = hasRecord ? model.preferredPartIndex(record.audioURLs) : 0
    }
    property string editedId: ""

    function startEditing() {
        detail.editedId = detail.record.id
        detail.draft = detail.onMinutes ? detail.record.minutes : detail.record.text
        detail.editing = detail.model.tab
    }
    function playSegment(start) {
        if (detail.player === null) return
        detail.partIndex = detail.model.preferredPartIndex(detail.record.audioURLs)
        detail.player.playFrom(start)
    }

    Connections {
        target: detail.model
        function onEditSaved(ok) { if (ok) detail.editing = "" }
    }

    // Nothing selected: start a recording or choose a file.
    ColumnLayout {
        objectName: "transcriptPlaceholder"
        anchors.centerIn: parent
        // Within the column, its line wrapping where the column is narrow.
        width: Math.min(implicitWidth, parent.width - 2 * Theme.spacing)
        visible: !detail.hasRecord
        spacing: Theme.spacing
        Label {
            objectName: "transcriptPlaceholderText"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: detail.model.text("FEATURES.TRANSCRIPTIE.CLICK_TO_START")
            color: Theme.secondaryText
        }
        // Side by side where the column has room for both, one above the
        // other where it has not (a narrow window, a long language).
        GridLayout {
            Layout.alignment: Qt.AlignHCenter
            columns: placeholderRecord.implicitWidth + placeholderChooseFile.implicitWidth + columnSpacing
                     <= detail.width - 2 * Theme.spacing ? 2 : 1
            Button {
                id: placeholderRecord
                objectName: "placeholderRecord"
                Layout.fillWidth: true
                text: detail.model.text("FEATURES.TRANSCRIPTIE.START_RECORDING")
                enabled: !detail.model.isWorking
                onClicked: detail.startRequested()
            }
            Button {
                id: placeholderChooseFile
                objectName: "placeholderChooseFile"
                Layout.fillWidth: true
                text: detail.model.text("FEATURES.TRANSCRIPTIE.SELECT_AUDIO_FILE")
                enabled: !detail.model.isWorking
                onClicked: detail.chooseFileRequested()
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.spacing * 2
        visible: detail.hasRecord
        spacing: Theme.spacing * 1.5

        // Header.
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "transcriptTitle"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    text: detail.hasRecord ? detail.record.displayTitle : ""
                    font.pixelSize: Theme.titleSize
                    font.bold: true
                    color: Theme.text
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                RowLayout {
                    spacing: 8
                    Label {
                        objectName: "transcriptDetails"
                        visible: text.length > 0
                        text: detail.hasRecord ? detail.record.longDateText
                                                 + (detail.record.duration > 0 ? " · " + detail.model.text("FEATURES.TRANSCRIPTIE.DURATION") + " " + detail.record.durationText : "")
                                               : ""
                        color: Theme.secondaryText
                    }
                    // The state of the transcript: a run on it, its local
                    // recording's failure, else its stored status.
                    Rectangle {
                        id: statusBadge
                        objectName: "transcriptStatusBadge"
                        readonly property var local: {
                            if (!detail.hasRecord) return null
                            const rows = detail.model.localRecordings
                            for (let i = 0; i < rows.length; ++i)
                                if (rows[i].id === detail.record.id) return rows[i]
                            return null
                        }
                        readonly property bool running: local !== null && local.processing === true
                        readonly property bool failed: local !== null && !running && local.lastError.length > 0
                        readonly property string status: detail.hasRecord ? String(detail.record.status) : ""
                        readonly property color tint: running ? Theme.secondaryText
                                                      : failed || status === "recording" ? Theme.danger
                                                      : status === "exported" ? "#8e44ad" : Theme.accent
                        visible: detail.hasRecord && (running || failed || status.length > 0)
                        implicitWidth: badgeText.implicitWidth + 12
                        implicitHeight: badgeText.implicitHeight + 2
                        radius: height / 2
                        color: Qt.rgba(tint.r, tint.g, tint.b, 0.15)
                        Label {
                            id: badgeText
                            objectName: "transcriptStatusText"
                            anchors.centerIn: parent
                            text: statusBadge.running ? detail.model.text("DESKTOP_LOCAL_RECORDING.STATUS_PROCESSING")
                                  : statusBadge.failed ? statusBadge.local.statusText
                                  : detail.model.text("FEATURES.TRANSCRIPTIE.STATUS_" + statusBadge.status.toUpperCase())
                            color: statusBadge.tint
                            font.pixelSize: Theme.bodySize - 2
                        }
                    }
                }
            }
            Button {
                objectName: "renameTranscript"
                text: detail.model.text("FEATURES.TRANSCRIPTIE.HISTORY_EDIT_TITLE")
                enabled: !detail.model.isWorking
                onClicked: detail.renameRequested(detail.record)
            }
        }

        // Player bar.
        Loader {
            id: playerLoader
            active: detail.hasRecord && detail.record.audioURLs.length > 0
            source: active ? "TranscriptAudioPlayer.qml" : ""
            onLoaded: item.source = detail.record.audioURLs[Math.min(detail.partIndex, detail.record.audioURLs.length - 1)]
            Binding {
                target: playerLoader.item
                when: playerLoader.item !== null && detail.hasRecord && detail.record.audioURLs.length > 0
                property: "source"
                value: detail.hasRecord && detail.record.audioURLs.length > 0
                       ? detail.record.audioURLs[Math.min(detail.partIndex, detail.record.audioURLs.length - 1)] : ""
            }
        }
        RowLayout {
            id: audioBar
            objectName: "audioPlayerBar"
            // The player's duration once known, else the transcript's own.
            readonly property real shownDuration: detail.player !== null && detail.player.duration > 0
                                                  ? detail.player.duration : (detail.hasRecord ? detail.record.duration : 0)
            Layout.fillWidth: true
            visible: detail.player !== null
            spacing: Theme.spacing
            Button {
                objectName: "playPause"
                text: detail.player !== null && detail.player.playing ? detail.model.text("NATIVE.TRANSCRIPTION.PAUSE")
                                                                       : detail.model.text("NATIVE.TRANSCRIPTION.PLAY")
                onClicked: detail.player.toggle()
            }
            Label {
                objectName: "playerPosition"
                text: detail.player !== null ? detail.model.playbackTimeText(detail.player.position) : ""
                color: Theme.secondaryText
            }
            Slider {
                objectName: "playerSlider"
                Layout.fillWidth: true
                from: 0
                to: Math.max(audioBar.shownDuration, 1)
                value: detail.player !== null ? detail.player.position : 0
                Accessible.name: detail.model.text("FEATURES.TRANSCRIPTIE.AUDIO_RECORDING")
                onMoved: detail.player.seek(value)
            }
            Label {
                objectName: "playerDuration"
                text: detail.model.playbackTimeText(audioBar.shownDuration)
                color: Theme.secondaryText
            }
            Label {
                visible: partPicker.visible
                text: detail.model.text("FEATURES.TRANSCRIPTIE.PART")
                color: Theme.secondaryText
            }
            // One option per part, "2 / 3"; another part stops the playing
            // one (its source changes) and plays from its start.
            ComboBox {
                id: partPicker
                objectName: "playerPart"
                visible: detail.hasRecord && detail.record.audioURLs.length > 1
                model: detail.hasRecord ? detail.record.audioURLs.map((url, i) => (i + 1) + " / " + detail.record.audioURLs.length) : []
                currentIndex: detail.partIndex
                onActivated: (index) => detail.partIndex = index
            }
        }

        // A run on this transcript's recording: a spinner, its phase
        // ("Finishing the recording Uploading 40 %") and, while converting or
        // uploading with a known share, a bar.
        RowLayout {
            id: progressLine
            objectName: "transcriptProgress"
            readonly property var run: {
                if (!detail.hasRecord) return null
                const rows = detail.model.localRecordings
                for (let i = 0; i < rows.length; ++i)
                    if (rows[i].id === detail.record.id && rows[i].phase !== undefined) return rows[i]
                return null
            }
            visible: run !== null
            spacing: 10
            Accessible.name: progressText.text
            BusyIndicator {
                running: progressLine.visible
                implicitWidth: 18
                implicitHeight: 18
                padding: 0
            }
            Label {
                id: progressText
                objectName: "transcriptProgressText"
                text: progressLine.run === null ? ""
                      : detail.model.text("FEATURES.TRANSCRIPTIE.FINALIZING_RECORDING") + " " + progressLine.run.progressText
                color: Theme.secondaryText
            }
            ProgressBar {
                objectName: "transcriptProgressBar"
                visible: progressLine.run !== null && progressLine.run.phase !== "processing"
                         && progressLine.run.progress !== undefined && progressLine.run.progress !== null
                Layout.preferredWidth: 140
                from: 0
                to: 1
                value: visible ? progressLine.run.progress : 0
            }
        }

        // Tabs and actions; the actions wrap on a narrow window.
        RowLayout {
            Layout.fillWidth: true
            spacing: 4
            Button {
                objectName: "tabTranscript"
                text: detail.model.text("FEATURES.TRANSCRIPTIE.TRANSCRIPTION")
                highlighted: !detail.onMinutes
                enabled: detail.editing.length === 0
                onClicked: detail.model.tab = "transcript"
            }
            Button {
                objectName: "tabMinutes"
                text: detail.model.text("FEATURES.TRANSCRIPTIE.MEETING_MINUTES")
                highlighted: detail.onMinutes
                enabled: detail.editing.length === 0
                onClicked: detail.model.tab = "minutes"
            }
            Item { Layout.fillWidth: true }
        }
        Flow {
            id: actions
            objectName: "transcriptActions"
            Layout.fillWidth: true
            visible: detail.editing.length === 0
            spacing: 4
            readonly property string shown: detail.hasRecord ? (detail.onMinutes ? detail.record.minutes : detail.record.text) : ""
            readonly property bool shownEmpty: actions.shown.trim().length === 0
            readonly property bool transcriptEmpty: !detail.hasRecord || String(detail.record.text).trim().length === 0
            Button {
                objectName: "minutesButton"
                visible: detail.onMinutes
                text: detail.model.text("FEATURES.TRANSCRIPTIE.GENERATE_MINUTES")
                enabled: !detail.model.isWorking && !actions.transcriptEmpty
                onClicked: detail.model.generateMinutes(detail.model.chosenModel())
            }
            Button {
                id: editButton
                objectName: "editTab"
                text: detail.model.text("FEATURES.TRANSCRIPTIE.EDIT")
                enabled: detail.hasRecord && !detail.model.isWorking && !detail.record.processing
                         && !(detail.onMinutes && actions.shownEmpty)
                onClicked: detail.startEditing()
            }
            Shortcut {
                sequence: "Ctrl+E"
                enabled: actions.visible && editButton.enabled
                onActivated: detail.startEditing()
            }
            Button {
                objectName: "improveTab"
                text: detail.model.text("FEATURES.TRANSCRIPTIE.IMPROVE_WITH_AI")
                enabled: !detail.model.isWorking && actions.shown.trim().length > 0
                onClicked: detail.improveRequested(detail.record)
            }
            Button {
                id: copyButton
                objectName: "copyTab"
                text: detail.model.text("FEATURES.TRANSCRIPTIE.COPY")
                enabled: !actions.shownEmpty
                onClicked: detail.model.copyToClipboard(actions.shown)
            }
            Shortcut {
                sequence: "Ctrl+Shift+C"
                enabled: actions.visible && copyButton.enabled
                onActivated: detail.model.copyToClipboard(actions.shown)
            }
            Button {
                objectName: "exportTab"
                text: detail.model.text("FEATURES.TRANSCRIPTIE.EXPORT")
                enabled: !detail.model.isWorking && actions.shown.trim().length > 0
                onClicked: exportMenu.popup(0, height)
                Menu {
                    id: exportMenu
                    MenuItem {
                        objectName: "exportMenuWord"
                        text: "Word"
                        onTriggered: detail.exportRequested(detail.record, detail.onMinutes, "word")
                    }
                    MenuItem {
                        objectName: "exportMenuPdf"
                        text: "PDF"
                        onTriggered: detail.exportRequested(detail.record, detail.onMinutes, "pdf")
                    }
                }
            }
            // Clears the transcript's text and keeps the record, its title,
            // minutes and audio; no confirmation.
            Button {
                objectName: "clearTranscript"
                visible: !detail.onMinutes
                text: detail.model.text("FEATURES.TRANSCRIPTIE.CLEAR")
                ToolTip.text: detail.model.text("FEATURES.TRANSCRIPTIE.CLEAR_TRANSCRIPTION")
                ToolTip.visible: hovered
                Accessible.name: detail.model.text("FEATURES.TRANSCRIPTIE.CLEAR_TRANSCRIPTION")
                enabled: !detail.model.isWorking && !actions.shownEmpty
                onClicked: detail.model.clearTranscript()
            }
            // Held while its recording is still transcribed, with the reason
            // on hover: the wrapper hears the hover a disabled button does not.
            Item {
                implicitWidth: deleteButton.implicitWidth
                implicitHeight: deleteButton.implicitHeight
                HoverHandler { id: deleteHover }
                ToolTip.visible: deleteHover.hovered && deleteButton.refusal !== ""
                ToolTip.text: deleteButton.refusal
                Button {
                    id: deleteButton
                    objectName: "deleteTranscript"
                    anchors.fill: parent
                    readonly property string refusal: detail.hasRecord && detail.model.transcribingIds.indexOf(detail.record.id) >= 0
                                                      ? detail.model.text("FEATURES.TRANSCRIPTIE.DELETE_WHILE_TRANSCRIBING") : ""
                    text: detail.model.text("FEATURES.TRANSCRIPTIE.DELETE")
                    Accessible.description: refusal
                    enabled: detail.hasRecord && !detail.model.isWorking && detail.record.id !== detail.model.activeRecordingId
                             && refusal === ""
                    onClicked: detail.deleteRequested(detail.record)
                }
            }
        }

        // The Markdown editor while a tab is edited.
        ColumnLayout {
            id: editorBox
            objectName: "markdownEditor"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: detail.editing.length > 0
            spacing: Theme.spacing
            // The formats put Markdown markers around the selection (or an
            // example word); they and Save wait while the model works, the
            // text stays editable.
            RowLayout {
                id: formatRow
                Layout.fillWidth: true
                readonly property bool locked: detail.model.isWorking
                function apply(format, level) {
                    const out = detail.model.markdownFormat(editor.text, editor.selectionStart, editor.selectionEnd,
                                                            format, level)
                    editor.text = out.text
                    editor.cursorPosition = out.caret
                    editor.forceActiveFocus()
                }
                spacing: 4
                Repeater {
                    model: [["bold", 1, "FEATURES.TRANSCRIPTIE.FORMAT_BOLD", "B"],
                            ["italic", 1, "FEATURES.TRANSCRIPTIE.FORMAT_ITALIC", "I"],
                            ["heading", 1, "FEATURES.TRANSCRIPTIE.FORMAT_H1", "H1"],
                            ["heading", 2, "FEATURES.TRANSCRIPTIE.FORMAT_H2", "H2"],
                            ["heading", 3, "FEATURES.TRANSCRIPTIE.FORMAT_H3", "H3"]]
                    delegate: Button {
                        required property var modelData
                        objectName: "format-" + modelData[3]
                        text: modelData[3]
                        font.bold: true
                        font.italic: modelData[0] === "italic"
                        enabled: !formatRow.locked
                        focusPolicy: Qt.NoFocus
                        ToolTip.visible: hovered
                        ToolTip.text: detail.model.text(modelData[2])
                        Accessible.name: detail.model.text(modelData[2])
                        onClicked: formatRow.apply(modelData[0], modelData[1])
                    }
                }
                Shortcut {
                    sequences: [StandardKey.Bold]
                    enabled: editorBox.visible && !formatRow.locked
                    onActivated: formatRow.apply("bold", 1)
                }
                Shortcut {
                    sequences: [StandardKey.Italic]
                    enabled: editorBox.visible && !formatRow.locked
                    onActivated: formatRow.apply("italic", 1)
                }
                Label {
                    Layout.leftMargin: 8
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                    text: detail.model.text("FEATURES.TRANSCRIPTIE.MARKDOWN_HELP")
                    color: Theme.secondaryText
                    font.pixelSize: Theme.bodySize - 2
                    font.italic: true
                }
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                TextArea {
                    id: editor
                    objectName: "markdownEditorText"
                    text: detail.draft
                    onTextChanged: detail.draft = text
                    wrapMode: TextEdit.Wrap
                    Accessible.name: detail.model.text(detail.editing === "minutes" ? "FEATURES.TRANSCRIPTIE.MEETING_MINUTES"
                                                                                     : "FEATURES.TRANSCRIPTIE.TRANSCRIPTION")
                    background: Rectangle { color: Theme.surface; border.color: Theme.separator; radius: 6 }
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Button {
                    objectName: "editorCancel"
                    text: detail.model.text("FEATURES.TRANSCRIPTIE.CANCEL")
                    onClicked: detail.editing = ""
                }
                Shortcut {
                    sequence: "Escape"
                    enabled: editorBox.visible
                    onActivated: detail.editing = ""
                }
                Button {
                    id: editorSave
                    objectName: "editorSave"
                    text: detail.model.text("FEATURES.TRANSCRIPTIE.SAVE")
                    enabled: !formatRow.locked
                    highlighted: true
                    onClicked: detail.model.saveEdits(detail.draft, detail.editing === "minutes")
                }
                Shortcut {
                    sequences: [StandardKey.Save]
                    enabled: editorBox.visible && editorSave.enabled
                    onActivated: detail.model.saveEdits(detail.draft, detail.editing === "minutes")
                }
            }
        }

        // The tab's content.
        ScrollView {
            id: contentScroll
            objectName: "transcriptContent"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: detail.editing.length === 0
            clip: true
            contentWidth: availableWidth

            // A plain column: the segments' delegates come and go with the
            // tab, which a layout being arranged does not survive.
            Column {
                width: contentScroll.availableWidth
                spacing: Theme.spacing * 1.5

                // An empty tab (nothing but white space): what happens to the
                // recording, or the offer to make minutes.
                Label {
                    id: tabPlaceholder
                    objectName: "tabPlaceholder"
                    readonly property bool active: detail.hasRecord && detail.model.activeRecordingId === detail.record.id
                    visible: detail.hasRecord && (detail.onMinutes ? String(detail.record.minutes).trim().length === 0
                                                                     && detail.model.streamedMinutes.trim().length === 0
                                                                   : String(detail.record.text).trim().length === 0)
                    width: parent.width
                    wrapMode: Text.Wrap
                    color: Theme.secondaryText
                    text: detail.onMinutes ? (detail.model.generatingMinutes ? detail.model.text("FEATURES.TRANSCRIPTIE.GENERATING_MINUTES")
                                                                             : detail.model.text("FEATURES.TRANSCRIPTIE.GENERATE_MINUTES_PROMPT"))
                          : tabPlaceholder.active
                            ? detail.model.text(detail.model.isPaused ? "FEATURES.TRANSCRIPTIE.RECORDING_PAUSED" : "FEATURES.TRANSCRIPTIE.RECORDING_IN_PROGRESS")
                              + "\n" + detail.model.text("DESKTOP_LOCAL_RECORDING.SAVING_LOCALLY")
                          : detail.hasRecord && detail.record.processing
                            ? detail.model.text("FEATURES.TRANSCRIPTIE.FINALIZING_RECORDING") + "\n" + detail.model.text("DESKTOP_LOCAL_RECORDING.UPLOADED")
                          : detail.model.text("FEATURES.TRANSCRIPTIE.NO_TRANSCRIPTION_YET")
                }
                Button {
                    objectName: "minutesPlaceholderGenerate"
                    visible: tabPlaceholder.visible && detail.onMinutes && !detail.model.generatingMinutes
                    text: detail.model.text("FEATURES.TRANSCRIPTIE.GENERATE_MINUTES")
                    enabled: !detail.model.isWorking && detail.hasRecord && String(detail.record.text).trim().length > 0
                    onClicked: detail.model.generateMinutes(detail.model.chosenModel())
                }

                // Speaker segments: a click on the time plays from there.
                Repeater {
                    objectName: "segmentsView"
                    model: !detail.onMinutes ? detail.segments : []
                    delegate: Column {
                        id: segment
                        required property var modelData
                        required property int index
                        objectName: "segment-" + index
                        width: parent !== null ? parent.width : 0
                        spacing: 2
                        readonly property bool current: detail.player !== null && modelData.start !== undefined
                                                        && detail.player.position >= modelData.start
                                                        && detail.player.position < modelData.end
                        RowLayout {
                            spacing: Theme.spacing
                            Label {
                                objectName: "segmentSpeaker-" + segment.index
                                text: segment.modelData.speaker
                                font.bold: true
                                // blue, orange, green, purple, pink, teal, brown, indigo
                                color: ["#2463eb", "#ea580c", "#16a34a", "#9333ea", "#db2777", "#0d9488", "#92400e", "#4f46e5"][
                                           detail.model.speakerColorIndex(segment.modelData.speaker || "")]
                            }
                            Button {
                                objectName: "segmentTime-" + segment.index
                                visible: segment.modelData.start !== undefined
                                flat: true
                                enabled: detail.player !== null
                                text: segment.modelData.start !== undefined
                                      ? detail.model.playbackTimeText(segment.modelData.start) + " – " + detail.model.playbackTimeText(segment.modelData.end) : ""
                                Accessible.name: detail.model.text("NATIVE.TRANSCRIPTION.PLAY_FROM_HERE") + " "
                                                 + detail.model.playbackTimeText(segment.modelData.start)
                                ToolTip.visible: hovered
                                ToolTip.text: detail.model.text("NATIVE.TRANSCRIPTION.PLAY_FROM_HERE")
                                onClicked: detail.playSegment(segment.modelData.start)
                            }
                        }
                        TextEdit {
                            width: segment.width
                            text: segment.modelData.text
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.Wrap
                            color: Theme.text
                            font.pixelSize: Theme.bodySize
                            Rectangle {
                                anchors.fill: parent
                                anchors.margins: -2
                                z: -1
                                visible: segment.current
                                color: Theme.separator
                                radius: 3
                            }
                        }
                    }
                }

                // Text without speakers, and the minutes, as Markdown: the
                // answers' one renderer (web links only, asked first where
                // the text hides the target; a picture is its link, HTML
                // its characters, so nothing is fetched from outside).
                MarkdownView {
                    objectName: "transcriptMarkdown"
                    width: parent.width
                    visible: source.length > 0
                    source: !detail.hasRecord ? ""
                          : detail.onMinutes ? (detail.model.generatingMinutes && detail.model.streamedMinutes.length > 0 ? detail.model.streamedMinutes : detail.record.minutes)
                          : (detail.segments.length === 0 ? detail.record.text : "")
                }
            }
        }
    }
}
