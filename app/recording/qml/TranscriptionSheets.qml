import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The sheets of the transcription screen: the recording context (for a
// recording or an imported file), rename, export, improve, the minutes
// prompts, the cloud audio picker and the two delete confirmations.
Item {
    id: sheets
    required property var model
    // The screen that opened the sheets: its pending import and deletions
    // and its save dialog.
    required property var host
    anchors.fill: parent

    property alias contextSheet: contextSheet
    property alias renameSheet: renameSheet
    property alias renameField: renameField
    property alias exportSheet: exportSheet
    property alias improveSheet: improveSheet
    property alias improveField: improveField
    property alias promptsSheet: promptsSheet
    property alias cloudSheet: cloudSheet
    property alias deleteDialog: deleteDialog
    property alias deleteLocalDialog: deleteLocalDialog

    function t(key, params) { return sheets.model.text(key, params === undefined ? {} : params) }

    // Recording context.
    Dialog {
        id: contextSheet
        objectName: "recordingContextSheet"
        anchors.centerIn: parent
        modal: true
        width: 480
        title: sheets.t("FEATURES.TRANSCRIPTIE.RECORDING_CONTEXT.TITLE")
        property string choice: "meeting"
        onOpened: {
            choice = sheets.model.lastContext.length > 0 ? sheets.model.lastContext : "meeting"
            keywords.text = sheets.model.lastKeywords
        }
        ColumnLayout {
            width: parent.width
            spacing: Theme.spacing
            // The file to be processed, as it is named on the disk.
            RowLayout {
                objectName: "contextFileLine"
                visible: sheets.host.pendingImport.length > 0
                Layout.fillWidth: true
                spacing: 6
                Icon { name: "waveform"; color: Theme.secondaryText }
                Label {
                    objectName: "contextFileName"
                    Layout.fillWidth: true
                    text: {
                        // A name that is not UTF-8 stays percent-encoded.
                        let path = sheets.host.pendingImport
                        try {
                            path = decodeURIComponent(path)
                        } catch (malformed) {
                        }
                        return path.substring(path.lastIndexOf("/") + 1)
                    }
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    color: Theme.secondaryText
                }
            }
            Label {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                color: Theme.secondaryText
                text: sheets.t("FEATURES.TRANSCRIPTIE.RECORDING_CONTEXT.DESCRIPTION")
            }
            ColumnRepeater {
                spacing: Theme.spacing
                model: ["single_speaker", "meeting", "lecture"]
                delegate: ColumnLayout {
                    id: contextOption
                    required property string modelData
                    Layout.fillWidth: true
                    spacing: 0
                    RadioButton {
                        objectName: "context-" + contextOption.modelData
                        text: sheets.t(sheets.model.contextTextKey(contextOption.modelData, false))
                        checked: contextSheet.choice === contextOption.modelData
                        onClicked: contextSheet.choice = contextOption.modelData
                    }
                    Label {
                        objectName: "context-" + contextOption.modelData + "-description"
                        Layout.fillWidth: true
                        Layout.leftMargin: Theme.spacing * 3
                        wrapMode: Text.Wrap
                        color: Theme.secondaryText
                        text: sheets.t(sheets.model.contextTextKey(contextOption.modelData, true))
                    }
                }
            }
            Label {
                text: sheets.t("FEATURES.TRANSCRIPTIE.RECORDING_CONTEXT.KEYWORDS_LABEL")
                font.bold: true
                color: Theme.text
            }
            // Grows from three to six lines; the whole text is kept (the
            // recording's prompt takes the first 4,000 characters).
            TextArea {
                id: keywords
                objectName: "contextKeywords"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(Math.max(contentHeight, 3 * font.pixelSize * 1.35),
                                                 6 * font.pixelSize * 1.35) + topPadding + bottomPadding
                wrapMode: TextEdit.Wrap
                Accessible.name: sheets.t("FEATURES.TRANSCRIPTIE.RECORDING_CONTEXT.KEYWORDS_FIELD_LABEL")
                placeholderText: sheets.t("FEATURES.TRANSCRIPTIE.RECORDING_CONTEXT.KEYWORDS_PLACEHOLDER")
                background: Rectangle { color: Theme.surface; border.color: Theme.separator; radius: 4 }
            }
            Label {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 2
                text: sheets.t("FEATURES.TRANSCRIPTIE.RECORDING_CONTEXT.KEYWORDS_HINT")
            }
        }
        footer: DialogButtonBox {
            Button {
                objectName: "contextStart"
                text: sheets.host.pendingImport.length > 0 ? sheets.t("DESKTOP_LOCAL_RECORDING.PROCESS")
                                                             : sheets.t("FEATURES.TRANSCRIPTIE.RECORDING_CONTEXT.START_RECORDING")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button {
                objectName: "contextCancel"
                text: sheets.t("SHARED.CONFIRM_DIALOG.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        onAccepted: {
            if (sheets.host.pendingImport.length > 0) {
                sheets.model.importAudioFile(sheets.host.pendingImport, choice, keywords.text)
                sheets.host.pendingImport = ""
            } else {
                sheets.model.startRecording(choice, keywords.text)
            }
        }
        onRejected: sheets.host.pendingImport = ""
    }

    // Rename.
    Dialog {
        id: renameSheet
        objectName: "renameSheet"
        anchors.centerIn: parent
        modal: true
        width: 420
        title: sheets.t("FEATURES.TRANSCRIPTIE.HISTORY_EDIT_TITLE")
        // The transcript the sheet was opened on.
        property string recordId: ""
        readonly property string trimmed: renameField.text.trim()
        readonly property string problem: trimmed.length === 0 ? sheets.t("FEATURES.TRANSCRIPTIE.HISTORY_TITLE_REQUIRED")
                                          : sheets.model.graphemeCount(trimmed) > 120 ? sheets.t("FEATURES.TRANSCRIPTIE.HISTORY_TITLE_MAX") : ""
        ColumnLayout {
            width: parent.width
            Label { text: sheets.t("FEATURES.TRANSCRIPTIE.HISTORY_TITLE_LABEL"); color: Theme.text }
            TextField {
                id: renameField
                objectName: "renameField"
                Layout.fillWidth: true
            }
            Label {
                objectName: "renameProblem"
                visible: renameSheet.problem.length > 0
                text: renameSheet.problem
                color: Theme.danger
            }
        }
        footer: DialogButtonBox {
            Button {
                objectName: "renameSave"
                text: sheets.t("FEATURES.TRANSCRIPTIE.SAVE")
                enabled: renameSheet.problem.length === 0
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button {
                text: sheets.t("FEATURES.TRANSCRIPTIE.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        onAccepted: if (problem.length === 0 && recordId.length > 0) sheets.model.renameTranscript(recordId, trimmed)
    }

    // Export: the format chosen in an export menu and whether the headers
    // go with it; once exported, the screen asks where to save it.
    Dialog {
        id: exportSheet
        objectName: "exportSheet"
        anchors.centerIn: parent
        modal: true
        width: 460
        property string format: "word"
        property bool minutes: false
        property bool includeHeaders: true
        readonly property string formatName: format === "pdf" ? "PDF" : "Word"
        onOpened: includeHeaders = true
        title: sheets.t("MESSAGE.EXPORT_CONFIRM_TITLE_FORMAT", { "format": formatName })
        ColumnLayout {
            width: parent.width
            spacing: Theme.spacing
            Label {
                objectName: "exportMessage"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                color: Theme.secondaryText
                text: sheets.t("MESSAGE.EXPORT_CONFIRM_MESSAGE", { "program": exportSheet.formatName })
            }
            Label { text: sheets.t("DOCUMENT_EXPORT.OPTIONS"); font.bold: true; color: Theme.secondaryText }
            Switch {
                objectName: "exportHeaders"
                text: sheets.t("DOCUMENT_EXPORT.INCLUDE_HEADERS")
                checked: exportSheet.includeHeaders
                onToggled: exportSheet.includeHeaders = checked
            }
            Label {
                objectName: "exportWithoutHeaders"
                visible: !exportSheet.includeHeaders
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 2
                text: sheets.t("DOCUMENT_EXPORT.WITHOUT_HEADERS")
            }
        }
        footer: DialogButtonBox {
            Button {
                objectName: "exportConfirm"
                text: sheets.t("MESSAGE.EXPORT")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button {
                text: sheets.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        onAccepted: sheets.host.exportThenSave(minutes, format, includeHeaders)
    }

    // Improve with AI.
    Dialog {
        id: improveSheet
        objectName: "improveSheet"
        anchors.centerIn: parent
        modal: true
        width: 480
        // Which text the instruction reworks: the minutes or the transcript.
        property bool minutes: false
        // The instruction without its outer white space and line breaks.
        readonly property string instruction: improveField.text.trim()
        title: sheets.t(minutes ? "FEATURES.TRANSCRIPTIE.IMPROVE_WITH_AI" : "FEATURES.TRANSCRIPTIE.IMPROVE_TRANSCRIPTION_TITLE")
        ColumnLayout {
            width: parent.width
            spacing: Theme.spacing
            Label {
                objectName: "improveDescription"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                color: Theme.secondaryText
                text: sheets.t(improveSheet.minutes ? "FEATURES.TRANSCRIPTIE.MEETING_MINUTES" : "FEATURES.TRANSCRIPTIE.IMPROVE_TRANSCRIPTION_DESCRIPTION")
            }
            Label {
                text: sheets.t("FEATURES.TRANSCRIPTIE.IMPROVE_TRANSCRIPTION_INSTRUCTION")
                font.bold: true
                color: Theme.text
            }
            TextArea {
                Accessible.name: sheets.t("FEATURES.TRANSCRIPTIE.IMPROVE_TRANSCRIPTION_INSTRUCTION")
                id: improveField
                objectName: "improveInstruction"
                Layout.fillWidth: true
                Layout.preferredHeight: 110
                wrapMode: TextEdit.Wrap
                placeholderText: sheets.t("FEATURES.TRANSCRIPTIE.IMPROVE_TRANSCRIPTION_PLACEHOLDER")
                background: Rectangle { color: Theme.surface; border.color: Theme.separator; radius: 4 }
            }
        }
        footer: DialogButtonBox {
            Button {
                objectName: "improveConfirm"
                text: sheets.t("FEATURES.TRANSCRIPTIE.IMPROVE_WITH_AI")
                // At least 3 characters as the user sees them (code points).
                enabled: Array.from(improveSheet.instruction).length >= 3
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button {
                text: sheets.t("FEATURES.TRANSCRIPTIE.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        onAccepted: sheets.model.improve(minutes, instruction, sheets.model.chosenModel())
    }

    // Minutes prompts: the built-in ones (read only) and the user's own.
    // Everything stays in the sheet until its Save, which is offered only
    // while every own prompt has a name and a text.
    Dialog {
        id: promptsSheet
        objectName: "promptsSheet"
        anchors.centerIn: parent
        modal: true
        width: 560
        height: 560
        title: sheets.t("FEATURES.TRANSCRIPTIE.SYSTEM_PROMPTS")
        property var working: []
        property string chosen: ""
        // Typed names and texts by prompt id, applied at the Save.
        property var edits: ({})
        property string viewing: ""
        property var deleting: null
        onOpened: {
            working = sheets.model.prompts.map(p => Object.assign({}, p))
            chosen = sheets.model.selectedPromptId
            edits = ({})
            viewing = ""
            deleting = null
        }
        function edit(id, key, value) {
            const copy = Object.assign({}, edits)
            copy[id] = Object.assign({}, copy[id] || {})
            copy[id][key] = value
            edits = copy
        }
        function merged() {
            return working.map(p => Object.assign({}, p, edits[p.id] || {}))
        }
        function blank(text) { return String(text).replace(/^[ \t]+|[ \t]+$/g, "").length === 0 }
        readonly property bool complete: merged().every(p => p.isDefault || (!blank(p.name) && !blank(p.prompt)))
        function remove(id) {
            working = working.filter(p => p.id !== id)
            if (chosen === id) chosen = "default_standard_meeting"
            if (viewing === id) viewing = ""
        }
        ColumnLayout {
            anchors.fill: parent
            spacing: Theme.spacing
            Label {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                color: Theme.secondaryText
                text: sheets.t("FEATURES.TRANSCRIPTIE.PROMPTS_DESCRIPTION")
            }
            ListView {
                id: promptList
                objectName: "promptList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                spacing: Theme.spacing
                model: promptsSheet.working
                delegate: ColumnLayout {
                    id: promptRow
                    required property var modelData
                    required property int index
                    objectName: "prompt-" + modelData.id
                    width: promptList.width
                    RowLayout {
                        RadioButton {
                            objectName: "promptChoose"
                            checked: promptsSheet.chosen === promptRow.modelData.id
                            onClicked: promptsSheet.chosen = promptRow.modelData.id
                        }
                        Label {
                            visible: promptRow.modelData.isDefault
                            Layout.fillWidth: true
                            text: promptRow.modelData.name + " · " + sheets.t("FEATURES.TRANSCRIPTIE.DEFAULT_PROMPT")
                            color: Theme.text
                        }
                        Button {
                            objectName: "promptView"
                            visible: promptRow.modelData.isDefault
                            text: promptsSheet.viewing === promptRow.modelData.id ? sheets.t("FEATURES.TRANSCRIPTIE.CLOSE")
                                                                                   : sheets.t("FEATURES.TRANSCRIPTIE.VIEW_PROMPT")
                            onClicked: promptsSheet.viewing = promptsSheet.viewing === promptRow.modelData.id
                                       ? "" : promptRow.modelData.id
                        }
                        TextField {
                            objectName: "promptName"
                            visible: !promptRow.modelData.isDefault
                            Layout.fillWidth: true
                            placeholderText: sheets.t("FEATURES.TRANSCRIPTIE.PROMPT_NAME")
                            text: promptRow.modelData.name
                            onTextChanged: promptsSheet.edit(promptRow.modelData.id, "name", text)
                        }
                        Button {
                            objectName: "promptDelete"
                            visible: !promptRow.modelData.isDefault
                            text: sheets.t("FEATURES.TRANSCRIPTIE.DELETE_PROMPT")
                            onClicked: promptsSheet.deleting = promptsSheet.merged()[promptRow.index]
                        }
                    }
                    TextArea {
                        objectName: "promptViewText"
                        visible: promptRow.modelData.isDefault && promptsSheet.viewing === promptRow.modelData.id
                        Layout.fillWidth: true
                        Layout.preferredHeight: 120
                        readOnly: true
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        text: promptRow.modelData.prompt
                        background: Rectangle { color: Theme.surface; border.color: Theme.separator; radius: 4 }
                    }
                    TextArea {
                        objectName: "promptText"
                        visible: !promptRow.modelData.isDefault
                        Layout.fillWidth: true
                        Layout.preferredHeight: 70
                        wrapMode: TextEdit.Wrap
                        placeholderText: sheets.t("FEATURES.TRANSCRIPTIE.PROMPT_TEXT")
                        text: promptRow.modelData.prompt
                        onTextChanged: promptsSheet.edit(promptRow.modelData.id, "prompt", text)
                        background: Rectangle { color: Theme.surface; border.color: Theme.separator; radius: 4 }
                    }
                }
            }
            Button {
                objectName: "promptAdd"
                text: sheets.t("FEATURES.TRANSCRIPTIE.ADD_CUSTOM_PROMPT")
                onClicked: {
                    const copy = promptsSheet.merged()
                    copy.push({ "id": sheets.model.newPromptId(), "name": sheets.t("FEATURES.TRANSCRIPTIE.NEW_PROMPT_NAME"),
                                "prompt": "", "isDefault": false, "createdAt": new Date() })
                    promptsSheet.edits = ({})
                    promptsSheet.working = copy
                }
            }
            Label {
                objectName: "promptsIncomplete"
                Layout.fillWidth: true
                visible: !promptsSheet.complete
                text: sheets.t("FEATURES.TRANSCRIPTIE.PROMPT_INCOMPLETE")
                color: Theme.danger
                wrapMode: Text.Wrap
            }
        }
        // The question before an own prompt leaves the list.
        Rectangle {
            anchors.fill: parent
            z: 3
            visible: promptsSheet.deleting !== null
            color: Theme.dark ? "#cc000000" : "#aaffffff"
            MouseArea { anchors.fill: parent }
            ColumnLayout {
                objectName: "promptDeleteQuestion"
                anchors.centerIn: parent
                width: parent.width - 40
                spacing: 12
                Label {
                    Layout.fillWidth: true
                    text: sheets.t("FEATURES.TRANSCRIPTIE.DELETE_PROMPT_CONFIRM_TITLE")
                    color: Theme.text
                    font.bold: true
                    wrapMode: Text.Wrap
                }
                Label {
                    objectName: "promptDeleteMessage"
                    Layout.fillWidth: true
                    text: promptsSheet.deleting !== null
                          ? sheets.t("FEATURES.TRANSCRIPTIE.DELETE_PROMPT_CONFIRM_MESSAGE", { "name": promptsSheet.deleting.name }) : ""
                    color: Theme.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    Button {
                        objectName: "promptDeleteCancel"
                        text: sheets.t("FEATURES.TRANSCRIPTIE.CANCEL")
                        onClicked: promptsSheet.deleting = null
                    }
                    Button {
                        objectName: "promptDeleteConfirm"
                        palette.active.buttonText: Theme.danger
                        palette.inactive.buttonText: Theme.danger
                        text: sheets.t("FEATURES.TRANSCRIPTIE.DELETE")
                        onClicked: {
                            const id = promptsSheet.deleting.id
                            promptsSheet.deleting = null
                            promptsSheet.remove(id)
                        }
                    }
                }
            }
        }
        footer: DialogButtonBox {
            Button {
                objectName: "promptsSave"
                text: sheets.t("FEATURES.TRANSCRIPTIE.SAVE")
                enabled: promptsSheet.complete
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button {
                text: sheets.t("FEATURES.TRANSCRIPTIE.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        onAccepted: if (complete) sheets.model.savePrompts(merged(), chosen, true)
    }

    // Cloud audio files: the user's audio and video files of the library,
    // searched by name, with whether each has a transcription and its date;
    // Load (or a double click on a row) brings its transcription in.
    Dialog {
        id: cloudSheet
        objectName: "cloudAudioSheet"
        anchors.centerIn: parent
        modal: true
        width: 620
        title: sheets.t("FEATURES.TRANSCRIPTIE.SELECT_AUDIO_FILE")
        property var files: null
        property string chosen: ""
        // Spaces and tabs around the query do not count; line breaks do.
        readonly property string query: cloudSearch.text.replace(/^[ \t]+|[ \t]+$/g, "").toLowerCase()
        onOpened: { files = null; chosen = ""; cloudSearch.text = ""; sheets.model.loadCloudAudioFiles() }
        function loadFile(id) {
            if (files === null || files.find(f => f.id === id) === undefined) return
            chosen = id
            accept()
        }
        Connections {
            target: sheets.model
            function onCloudAudioFilesLoaded(files) { cloudSheet.files = files }
        }
        ColumnLayout {
            anchors.fill: parent
            spacing: 12
            TextField {
                id: cloudSearch
                objectName: "cloudSearch"
                Layout.fillWidth: true
                placeholderText: sheets.t("COMMON.SEARCH")
            }
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 300
                BusyIndicator { anchors.centerIn: parent; visible: cloudSheet.files === null; running: visible }
                Column {
                    objectName: "cloudEmpty"
                    anchors.centerIn: parent
                    visible: cloudSheet.files !== null && cloudSheet.files.length === 0
                    spacing: 8
                    Icon { anchors.horizontalCenter: parent.horizontalCenter; name: "waveform"; size: 32; color: Theme.secondaryText }
                    Label { text: sheets.t("NATIVE.TRANSCRIPTION.NO_AUDIO_FILES"); color: Theme.secondaryText }
                }
                ColumnLayout {
                    anchors.fill: parent
                    visible: cloudSheet.files !== null && cloudSheet.files.length > 0
                    spacing: 0
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 8
                        Layout.rightMargin: 8
                        Label {
                            Layout.fillWidth: true
                            text: sheets.t("FEATURES.TRANSCRIPTIE.HISTORY_TITLE_LABEL")
                            font.bold: true
                            color: Theme.secondaryText
                        }
                        Label {
                            Layout.preferredWidth: 150
                            text: sheets.t("FEATURES.TRANSCRIPTIE.CREATED_AT")
                            font.bold: true
                            color: Theme.secondaryText
                        }
                    }
                    Rectangle { Layout.fillWidth: true; height: 1; color: Theme.separator }
                    ListView {
                        id: cloudList
                        objectName: "cloudFileList"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        model: cloudSheet.files === null ? []
                               : cloudSheet.files.filter(f => cloudSheet.query.length === 0
                                                         || f.name.toLowerCase().indexOf(cloudSheet.query) >= 0)
                        delegate: ItemDelegate {
                            focusPolicy: Qt.TabFocus
                            required property var modelData
                            objectName: "cloudFile-" + modelData.id
                            width: cloudList.width
                            highlighted: cloudSheet.chosen === modelData.id
                            Accessible.name: modelData.name
                            contentItem: RowLayout {
                                spacing: 8
                                Icon {
                                    objectName: "cloudFileIcon"
                                    name: modelData.hasTranscript ? "text.bubble" : "waveform"
                                    color: Theme.secondaryText
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: modelData.name
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: Theme.text
                                }
                                Label {
                                    Layout.preferredWidth: 150
                                    text: modelData.dateText
                                    elide: Text.ElideRight
                                    color: Theme.secondaryText
                                }
                            }
                            onClicked: cloudSheet.chosen = modelData.id
                            onDoubleClicked: cloudSheet.loadFile(modelData.id)
                        }
                    }
                }
            }
        }
        footer: DialogButtonBox {
            Button {
                text: sheets.t("SHARED.CONFIRM_DIALOG.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "cloudLoad"
                text: sheets.t("FEATURES.TRANSCRIPTIE.LOAD")
                enabled: cloudSheet.chosen.length > 0
                highlighted: true
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: {
            if (files === null) return
            const file = files.find(f => f.id === chosen)
            if (file !== undefined) sheets.model.loadTranscription(file.id, file.name)
        }
    }

    Dialog {
        id: deleteDialog
        objectName: "deleteTranscriptDialog"
        anchors.centerIn: parent
        modal: true
        width: 420
        title: sheets.t("FEATURES.TRANSCRIPTIE.DELETE_CONFIRM_TITLE")
        Label {
            width: parent.width
            wrapMode: Text.Wrap
            color: Theme.text
            text: sheets.t("FEATURES.TRANSCRIPTIE.DELETE_CONFIRM_MESSAGE")
        }
        footer: DialogButtonBox {
            Button {
                objectName: "deleteConfirm"
                text: sheets.t("FEATURES.TRANSCRIPTIE.DELETE")
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: deleteDialog.accept()
            }
            Button {
                text: sheets.t("FEATURES.TRANSCRIPTIE.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        onAccepted: if (sheets.host.pendingDelete !== null) sheets.model.deleteTranscript(sheets.host.pendingDelete.id)
        onClosed: sheets.host.pendingDelete = null
    }

    Dialog {
        id: deleteLocalDialog
        objectName: "deleteLocalDialog"
        anchors.centerIn: parent
        modal: true
        width: 420
        title: sheets.t("DESKTOP_LOCAL_RECORDING.DELETE_TITLE")
        Label {
            width: parent.width
            wrapMode: Text.Wrap
            color: Theme.text
            objectName: "deleteLocalMessage"
            text: sheets.t("DESKTOP_LOCAL_RECORDING.DELETE_MESSAGE",
                           { "details": sheets.host.pendingLocalDelete !== null ? sheets.host.pendingLocalDelete.details : "" })
        }
        footer: DialogButtonBox {
            Button {
                objectName: "deleteLocalConfirm"
                text: sheets.t("DESKTOP_LOCAL_RECORDING.DELETE")
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: deleteLocalDialog.accept()
            }
            Button {
                text: sheets.t("FEATURES.TRANSCRIPTIE.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        onAccepted: if (sheets.host.pendingLocalDelete !== null) sheets.model.deleteLocalRecording(sheets.host.pendingLocalDelete.id)
        onClosed: sheets.host.pendingLocalDelete = null
    }
}
