import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Corvane.Ui
import Corvane.Assistants

// The assistant editor: the steps of one form (purpose, instructions, the
// AI edit, files and images, model, permissions, owner, tools), the status
// line and Save. Every value lives in `model` (an AssistantEditorModel);
// the window keeps only which file library sheet is open.
Window {
    id: root
    objectName: "assistantEditorWindow"
    required property QtObject model
    readonly property var draft: model.draft
    readonly property var steps: model.steps
    function has(step) { return steps.indexOf(step) >= 0 }

    width: 720
    height: 780
    minimumWidth: 640
    minimumHeight: 620
    modality: Qt.WindowModal
    color: Theme.window
    title: model.title

    Component.onCompleted: model.load()
    Connections {
        target: root.model
        function onSaved() { root.close() }
    }
    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: !closeGuard.asking
        onActivated: root.close()
    }
    // Closing with unsaved edits (Escape, Cancel, the close button) asks first.
    UnsavedCloseGuard {
        id: closeGuard
        dirty: root.model.dirty
        canSave: root.model.canSave
        onSaveRequested: root.model.save()
    }

    // One step of the form: a header, its rows and a footer.
    component Step: ColumnLayout {
        id: step
        property string header: ""
        property string footer: ""
        default property alias rows: box.data
        Layout.fillWidth: true
        spacing: 6
        Label {
            visible: step.header.length > 0
            text: step.header
            color: Theme.secondaryText
            font.bold: true
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: box.implicitHeight + 24
            radius: 10
            color: Theme.surface
            border.color: Theme.separator
            ColumnLayout {
                id: box
                anchors.fill: parent
                anchors.margins: 12
                spacing: 10
            }
        }
        Label {
            Layout.fillWidth: true
            visible: step.footer.length > 0
            text: step.footer
            color: Theme.secondaryText
            font.pixelSize: Theme.bodySize - 1
            wrapMode: Text.Wrap
        }
    }

    // A choice out of a list of {value, label}; a value outside it shows
    // no row chosen.
    component Choice: RowLayout {
        id: choice
        property string label: ""
        property var options: []
        property string value: ""
        signal chosen(string value)
        Layout.fillWidth: true
        Label {
            Layout.preferredWidth: 200
            text: choice.label
            color: Theme.text
            wrapMode: Text.Wrap
        }
        ComboBox {
            id: combo
            objectName: choice.objectName + "Box"
            Layout.fillWidth: true
            model: choice.options
            textRole: "label"
            valueRole: "value"
            currentIndex: {
                for (let i = 0; i < choice.options.length; ++i)
                    if (choice.options[i].value === choice.value) return i
                return -1
            }
            displayText: currentIndex >= 0 ? choice.options[currentIndex].label : ""
            onActivated: (index) => choice.chosen(choice.options[index].value)
        }
    }

    // The files or images of the draft: a header with the library button
    // and the rows with their remove buttons. The whole block takes dropped
    // files and uploads them.
    component Attachments: Item {
        id: block
        property string kind: "files"
        readonly property var names: kind === "images" ? root.draft.images : root.draft.files
        objectName: "assistantEditorAttachments-" + kind
        Layout.fillWidth: true
        implicitHeight: blockColumn.implicitHeight
        Rectangle {
            anchors.fill: parent
            anchors.margins: -4
            visible: drop.containsDrag
            radius: 8
            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.08)
            border.color: Theme.accent
        }
        DropArea {
            id: drop
            objectName: "assistantEditorDrop-" + block.kind
            anchors.fill: parent
            onDropped: (event) => {
                if (event.hasUrls) root.model.uploadDropped(block.kind, event.urls)
                event.accept()
            }
        }
        ColumnLayout {
            id: blockColumn
            width: parent.width
            spacing: 6
            RowLayout {
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    text: L10n.t(block.kind === "images" ? "DIALOGS.CHATBOT_FORM.IMAGES_TITLE" : "DIALOGS.CHATBOT_FORM.FILES_TITLE")
                    color: Theme.text
                }
                Button {
                    objectName: "assistantEditorChoose-" + block.kind
                    text: L10n.t(block.kind === "images" ? "DIALOGS.CHATBOT_FORM.SELECT_IMAGES" : "DIALOGS.CHATBOT_FORM.SELECT_FILES")
                    onClicked: librarySheet.openFor(block.kind, block.names)
                }
            }
            Label {
                Layout.fillWidth: true
                visible: block.names.length === 0
                text: L10n.t(block.kind === "images" ? "DIALOGS.CHATBOT_FORM.ASSISTANT_IMAGES_HINT"
                                                     : "DIALOGS.CHATBOT_FORM.SELECT_FILES_ASSISTANT")
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 1
                wrapMode: Text.Wrap
            }
            Column {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: block.names
                    delegate: RowLayout {
                        required property string modelData
                        width: parent ? parent.width : 0
                        Icon {
                            name: block.kind === "images" ? "photo" : "doc.text"
                            size: 16
                            color: Theme.secondaryText
                        }
                        Label {
                            objectName: "assistantEditorAttachment-" + modelData
                            Layout.fillWidth: true
                            text: root.model.shownName(modelData)
                            color: Theme.text
                            elide: Text.ElideMiddle
                        }
                        ToolButton {
                            text: "−"
                            ToolTip.visible: hovered
                            ToolTip.text: L10n.t("COMMON.DELETE")
                            Accessible.name: L10n.t("COMMON.DELETE") + " " + root.model.shownName(modelData)
                            onClicked: root.model.removeAttachment(block.kind, modelData)
                        }
                    }
                }
            }
        }
    }

    component Toggle: Switch {
        property string field: ""
        Layout.fillWidth: true
        checked: root.draft[field] === true
        onToggled: root.model.set(field, checked)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                objectName: "assistantEditorLoading"
                anchors.centerIn: parent
                visible: root.model.loading
                BusyIndicator {
                    Layout.alignment: Qt.AlignHCenter
                    running: parent.visible
                }
                Label {
                    text: L10n.t("DIALOGS.CHATBOT_FORM.FORM_LOADING")
                    color: Theme.secondaryText
                }
            }

            ScrollView {
                id: scroll
                objectName: "assistantEditorForm"
                anchors.fill: parent
                visible: !root.model.loading
                contentWidth: availableWidth
                clip: true

                ColumnLayout {
                    width: scroll.availableWidth - 40
                    x: 20
                    spacing: 18

                    Item { implicitHeight: 4 }

                    // 1. Purpose.
                    Step {
                        objectName: "assistantEditorStep-purpose"
                        header: L10n.t("DIALOGS.CHATBOT_FORM.STEP_PURPOSE")
                        footer: L10n.t("DIALOGS.CHATBOT_FORM.PURPOSE_INTRO")
                        Label { text: L10n.t("DIALOGS.CHATBOT_FORM.NAME_LABEL"); color: Theme.text }
                        TextField {
                            objectName: "assistantEditorName"
                            Layout.fillWidth: true
                            placeholderText: L10n.t("DIALOGS.CHATBOT_FORM.ASSISTANT_NAME_HINT")
                            text: root.draft.name
                            onTextEdited: root.model.set("name", text)
                        }
                        Label {
                            text: L10n.t(root.draft.voice ? "DIALOGS.CHATBOT_FORM.DESCRIPTION_OPTIONAL"
                                                          : "DIALOGS.CHATBOT_FORM.DESCRIPTION_LABEL")
                            color: Theme.text
                        }
                        ScrollView {
                            Layout.fillWidth: true
                            Layout.preferredHeight: Math.min(Math.max(summary.implicitHeight, 2 * 22 + 12), 4 * 22 + 12)
                            TextBox {
                                id: summary
                                objectName: "assistantEditorSummary"
                                placeholderText: L10n.t("DIALOGS.CHATBOT_FORM.ASSISTANT_DESCRIPTION_HINT")
                                wrapMode: TextEdit.Wrap
                                text: root.draft.summary
                                onTextChanged: if (text !== root.draft.summary) root.model.set("summary", text)
                            }
                        }
                        Switch {
                            objectName: "assistantEditorVoice"
                            visible: !root.model.isRole
                            Layout.fillWidth: true
                            text: L10n.t("DIALOGS.CHATBOT_FORM.VOICE_ASSISTANT_LABEL")
                            checked: root.draft.voice
                            onToggled: root.model.set("voice", checked)
                        }
                        Label {
                            visible: !root.model.isRole
                            Layout.fillWidth: true
                            text: L10n.t("DIALOGS.CHATBOT_FORM.VOICE_ASSISTANT_USAGE_HINT")
                            color: Theme.secondaryText
                            font.pixelSize: Theme.bodySize - 1
                            wrapMode: Text.Wrap
                        }
                    }

                    // 2. Instructions, and the opening question or the voice.
                    Step {
                        objectName: "assistantEditorStep-instructions"
                        header: L10n.t("DIALOGS.CHATBOT_FORM.STEP_INSTRUCTIONS")
                        footer: L10n.t("DIALOGS.CHATBOT_FORM.INSTRUCTIONS_INTRO")
                        Label { text: L10n.t("DIALOGS.CHATBOT_FORM.ASSISTANT_SYSTEM_PROMPT_LABEL"); color: Theme.text }
                        ScrollView {
                            Layout.fillWidth: true
                            Layout.preferredHeight: Math.max(140, Math.min(prompt.implicitHeight, 320))
                            TextBox {
                                id: prompt
                                objectName: "assistantEditorPrompt"
                                wrapMode: TextEdit.Wrap
                                placeholderText: L10n.t(root.model.placeholderKey)
                                Accessible.name: L10n.t("DIALOGS.CHATBOT_FORM.ASSISTANT_SYSTEM_PROMPT_LABEL")
                                text: root.draft.systemPrompt
                                onTextChanged: if (text !== root.draft.systemPrompt) root.model.set("systemPrompt", text)
                            }
                        }
                        Label {
                            Layout.fillWidth: true
                            text: L10n.t("DIALOGS.CHATBOT_FORM.ASSISTANT_SYSTEM_PROMPT_HINT")
                            color: Theme.secondaryText
                            font.pixelSize: Theme.bodySize - 2
                            wrapMode: Text.Wrap
                        }
                        Label {
                            visible: !root.draft.voice
                            text: L10n.t("DIALOGS.CHATBOT_FORM.ASSISTANT_START_QUESTION_LABEL")
                            color: Theme.text
                        }
                        TextField {
                            objectName: "assistantEditorFirstPrompt"
                            visible: !root.draft.voice
                            Layout.fillWidth: true
                            placeholderText: L10n.t("DIALOGS.CHATBOT_FORM.PROMPT_SUGGESTION_PLACEHOLDER")
                            ToolTip.visible: hovered
                            ToolTip.text: L10n.t("DIALOGS.CHATBOT_FORM.ASSISTANT_START_QUESTION_HINT")
                            text: root.draft.firstPrompt
                            onTextEdited: root.model.set("firstPrompt", text)
                        }
                        // The voice settings of a voice assistant.
                        Choice {
                            objectName: "assistantEditorVoiceModel"
                            visible: root.draft.voice
                            label: L10n.t("DIALOGS.CHATBOT_FORM.VOICE_MODEL_LABEL")
                            options: root.model.voiceOptions.voiceModels
                            value: root.draft.voiceModel
                            onChosen: (value) => root.model.set("voiceModel", value)
                        }
                        Choice {
                            objectName: "assistantEditorLanguage"
                            visible: root.draft.voice
                            label: L10n.t("DIALOGS.CHATBOT_FORM.LANGUAGE_LABEL")
                            options: root.model.voiceOptions.languages
                            value: root.draft.language
                            onChosen: (value) => root.model.set("language", value)
                        }
                        Choice {
                            objectName: "assistantEditorGeminiVoice"
                            visible: root.draft.voice && root.draft.voiceModel === "gemini-live"
                            label: L10n.t("DIALOGS.CHATBOT_FORM.GEMINI_VOICE_LABEL")
                            options: root.model.voiceOptions.geminiVoices.map(v => ({ value: v, label: v }))
                            value: root.draft.geminiVoice
                            onChosen: (value) => root.model.set("geminiVoice", value)
                        }
                        Choice {
                            objectName: "assistantEditorGeminiLanguage"
                            visible: root.draft.voice && root.draft.voiceModel === "gemini-live"
                            label: L10n.t("DIALOGS.CHATBOT_FORM.GEMINI_LANGUAGE_LABEL")
                            options: root.model.voiceOptions.geminiLanguages.map(v => ({ value: v, label: v }))
                            value: root.draft.geminiLanguage
                            onChosen: (value) => root.model.set("geminiLanguage", value)
                        }
                        Choice {
                            objectName: "assistantEditorVoiceName"
                            visible: root.draft.voice && root.draft.voiceModel !== "gemini-live"
                            label: L10n.t("DIALOGS.CHATBOT_FORM.VOICE_LABEL")
                            options: root.model.voiceOptions.realtimeVoices
                            value: root.draft.voiceName
                            onChosen: (value) => root.model.set("voiceName", value)
                        }
                    }

                    // 3. The AI edit of a stored assistant.
                    Step {
                        objectName: "assistantEditorStep-aiEdit"
                        visible: root.has("aiEdit")
                        header: L10n.t("ASSISTANTS.AI_EDIT.TITLE")
                        footer: L10n.t("ASSISTANTS.AI_EDIT.HINT")
                        TextBox {
                            id: aiRequest
                            objectName: "assistantEditorAiRequest"
                            Layout.fillWidth: true
                            Layout.preferredHeight: Math.max(2 * 22 + 12, Math.min(implicitHeight, 5 * 22 + 12))
                            wrapMode: TextEdit.Wrap
                            placeholderText: L10n.t("ASSISTANTS.AI_EDIT.REQUEST")
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            Label {
                                objectName: "assistantEditorAiExplanation"
                                Layout.fillWidth: true
                                visible: text.length > 0
                                text: root.model.aiExplanation
                                color: Theme.secondaryText
                                wrapMode: Text.Wrap
                            }
                            Item { Layout.fillWidth: true; visible: root.model.aiExplanation.length === 0 }
                            BusyIndicator {
                                running: root.model.aiBusy
                                visible: running
                                implicitWidth: 22
                                implicitHeight: 22
                            }
                            Button {
                                objectName: "assistantEditorAiDiscard"
                                visible: root.model.aiPending
                                text: L10n.t("ASSISTANTS.AI_EDIT.DISCARD")
                                onClicked: root.model.discardAiEdit()
                            }
                            Button {
                                objectName: "assistantEditorAiAccept"
                                visible: root.model.aiPending
                                text: L10n.t("ASSISTANTS.AI_EDIT.ACCEPT")
                                onClicked: root.model.acceptAiEdit()
                            }
                            Button {
                                objectName: "assistantEditorAiGenerate"
                                text: L10n.t("ASSISTANTS.AI_EDIT.GENERATE")
                                enabled: !root.model.aiBusy && aiRequest.text.trim().length > 0
                                onClicked: root.model.requestAiEdit(aiRequest.text)
                            }
                        }
                        Connections {
                            target: root.model
                            function onStateChanged() {
                                if (!root.model.aiBusy && root.model.aiPending && root.model.error.length === 0)
                                    aiRequest.text = ""
                            }
                        }
                    }

                    // 4. Files and images.
                    Step {
                        objectName: "assistantEditorStep-options"
                        header: L10n.t("DIALOGS.CHATBOT_FORM.STEP_OPTIONS")
                        footer: L10n.t(root.draft.voice ? "DIALOGS.CHATBOT_FORM.VOICE_OPTIONS_INTRO"
                                                        : "DIALOGS.CHATBOT_FORM.OPTIONS_INTRO")
                        Attachments { kind: "files" }
                        Attachments { kind: "images"; visible: !root.draft.voice }
                    }

                    // 5. The model.
                    Step {
                        objectName: "assistantEditorStep-model"
                        visible: root.has("model")
                        header: L10n.t("DIALOGS.CHATBOT_FORM.ASSISTANT_MODEL_SETTINGS_TITLE")
                        footer: L10n.t("DIALOGS.CHATBOT_FORM.ASSISTANT_MODEL_SETTINGS_HINT")
                        Choice {
                            objectName: "assistantEditorModel"
                            label: L10n.t("DIALOGS.CHATBOT_FORM.LANGUAGE_MODEL_LABEL")
                            options: root.model.modelRows.map(m => ({ value: m.identifier, label: m.label }))
                            value: root.draft.model
                            onChosen: (value) => root.model.set("model", value)
                        }
                    }

                    // 6. What the chat's users may do.
                    Step {
                        objectName: "assistantEditorStep-permissions"
                        visible: root.has("permissions")
                        header: L10n.t("DIALOGS.CHATBOT_FORM.ASSISTANT_PERMISSIONS_TITLE")
                        footer: L10n.t("DIALOGS.CHATBOT_FORM.SOURCE_TEXT_HINT_ASSISTANT")
                        Toggle { field: "canViewFiles"; text: L10n.t("DIALOGS.CHATBOT_FORM.USER_CAN_VIEW_FILES") }
                        Toggle { field: "canViewImages"; text: L10n.t("DIALOGS.CHATBOT_FORM.USER_CAN_VIEW_IMAGES") }
                        Toggle { field: "canAddFiles"; text: L10n.t("DIALOGS.CHATBOT_FORM.USER_CAN_ADD_FILES") }
                        Toggle { field: "canAddImages"; text: L10n.t("DIALOGS.CHATBOT_FORM.USER_CAN_ADD_IMAGES") }
                        Choice {
                            objectName: "assistantEditorSourceText"
                            label: L10n.t("DIALOGS.CHATBOT_FORM.SOURCE_TEXT_LABEL")
                            options: [{ value: "automatisch", label: L10n.t("DIALOGS.CHATBOT_FORM.SOURCE_TEXT_AUTO") },
                                      { value: "volledig_vereist", label: L10n.t("DIALOGS.CHATBOT_FORM.SOURCE_TEXT_FULL") }]
                            value: root.draft.sourceText
                            onChosen: (value) => root.model.set("sourceText", value)
                        }
                    }

                    // 7. Owner and visibility.
                    Step {
                        id: ownershipStep
                        objectName: "assistantEditorStep-ownership"
                        visible: root.has("ownership")
                        header: L10n.t("ASSISTANTS.OWNERSHIP.LABEL")
                        readonly property var allowed: root.model.ownerships.length > 0 ? root.model.ownerships : ["personal"]
                        Choice {
                            objectName: "assistantEditorOwnership"
                            visible: !(ownershipStep.allowed.length === 1 && ownershipStep.allowed[0] === "personal")
                            label: L10n.t("ASSISTANTS.OWNERSHIP.LABEL")
                            options: root.model ? root.model.ownershipRows.map(o => ({ value: o.value, label: L10n.t(o.labelKey) })) : []
                            value: root.draft.ownership
                            onChosen: (value) => root.model.set("ownership", value)
                        }
                        Label {
                            visible: !(ownershipStep.allowed.length === 1 && ownershipStep.allowed[0] === "personal")
                            Layout.fillWidth: true
                            objectName: "assistantEditorOwnershipHint"
                            text: root.model ? L10n.t(root.model.ownershipHintKey) : ""
                            color: Theme.secondaryText
                            font.pixelSize: Theme.bodySize - 2
                            wrapMode: Text.Wrap
                        }
                        Label {
                            visible: root.model.showsVisibility
                            text: L10n.t("ASSISTANTS.VISIBILITY.LABEL")
                            color: Theme.text
                        }
                        RadioButton {
                            objectName: "assistantEditorVisibility-openbaar"
                            visible: root.model.showsVisibility
                            text: L10n.t("ASSISTANTS.VISIBILITY.PUBLIC")
                            checked: root.draft.visibility === "openbaar"
                            onClicked: root.model.set("visibility", "openbaar")
                        }
                        RadioButton {
                            objectName: "assistantEditorVisibility-persoonlijk"
                            visible: root.model.showsVisibility
                            text: L10n.t("ASSISTANTS.VISIBILITY.PERSONAL")
                            checked: root.draft.visibility === "persoonlijk"
                            onClicked: root.model.set("visibility", "persoonlijk")
                        }
                        Label {
                            visible: root.model.showsVisibility
                            Layout.fillWidth: true
                            text: L10n.t(root.draft.visibility === "openbaar" ? "ASSISTANTS.VISIBILITY.PUBLIC_HINT"
                                                                              : "ASSISTANTS.VISIBILITY.PERSONAL_HINT")
                            color: Theme.secondaryText
                            font.pixelSize: Theme.bodySize - 2
                            wrapMode: Text.Wrap
                        }
                    }

                    // 8. Tools, by group.
                    Step {
                        objectName: "assistantEditorStep-tools"
                        header: L10n.t("DIALOGS.CHATBOT_FORM.STEP_TOOLS")
                        footer: L10n.t(root.draft.voice ? "DIALOGS.CHATBOT_FORM.VOICE_TOOLS_INTRO"
                                                        : "DIALOGS.CHATBOT_FORM.TOOLS_INTRO")
                        Column {
                            Layout.fillWidth: true
                            spacing: 6
                            Repeater {
                                model: root.model.toolGroups
                                delegate: Column {
                                    required property var modelData
                                    width: parent ? parent.width : 0
                                    spacing: 4
                                    Label {
                                        text: modelData.title
                                        color: Theme.secondaryText
                                        font.bold: true
                                    }
                                    Repeater {
                                        model: modelData.tools
                                        delegate: RowLayout {
                                            required property var modelData
                                            width: parent ? parent.width : 0
                                            Icon {
                                                name: modelData.icon
                                                size: 16
                                                color: Theme.secondaryText
                                            }
                                            Switch {
                                                objectName: "assistantEditorTool-" + modelData.id
                                                Layout.fillWidth: true
                                                text: modelData.label
                                                checked: modelData.on
                                                ToolTip.visible: hovered && modelData.help.length > 0
                                                ToolTip.text: modelData.help
                                                onToggled: root.model.setTool(modelData.id, checked)
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }

                    // 9. The closing note of an assistant.
                    Label {
                        visible: root.has("closing")
                        Layout.fillWidth: true
                        text: L10n.t("DIALOGS.CHATBOT_FORM.AFTER_SAVE_MANAGE")
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                    }
                    Item { implicitHeight: 8 }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.separator
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 10
            Label {
                objectName: "assistantEditorStatus"
                Layout.fillWidth: true
                text: root.model.error.length > 0 ? "⚠ " + root.model.error
                      : (!root.model.complete ? L10n.t("DIALOGS.CHATBOT_FORM.MISSING_FIELDS") : "")
                color: root.model.error.length > 0 ? Theme.danger : Theme.secondaryText
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
            Button {
                objectName: "assistantEditorCancel"
                text: L10n.t("COMMON.CANCEL")
                onClicked: root.close()
            }
            Button {
                objectName: "assistantEditorSave"
                text: L10n.t(root.model.isRole ? "COMMON.SAVE" : "DIALOGS.CHATBOT_FORM.SAVE_ASSISTANT")
                enabled: root.model.canSave
                onClicked: root.model.save()
            }
        }
    }

    FileLibrarySheet {
        id: librarySheet
        parent: root.contentItem
        onSaved: (names) => root.model.setAttachments(librarySheet.kind, names)
    }

    // A link of this window asks here.
    LinkQuestionHost {
        anchors.fill: parent
    }
}
