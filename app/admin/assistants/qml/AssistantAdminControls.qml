import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// How the assistant speaks in a live voice conversation, which tools it
// offers and with whom it is shared.
ColumnLayout {
    id: section
    objectName: "assistantsControls"
    property var admin: null
    property var model: null
    readonly property var controls: model ? model.controls : ({})
    Layout.fillWidth: true
    spacing: 6

    function t(key) {
        return section.admin ? section.admin.text(key) : ""
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: section.controls.voice === true
        spacing: 4
        Label {
            text: section.t("DIALOGS.CHATBOT_FORM.VOICE_SETTINGS")
            color: Theme.text
            font.bold: true
        }
        RowLayout {
            Button {
                objectName: "assistantsVoiceGptLive"
                text: "GPT-Live 1"
                onClicked: section.model.selectVoiceModel("gpt-live-1")
            }
            Button {
                objectName: "assistantsVoiceGeminiLive"
                text: "Firebase AI Logic Live"
                onClicked: section.model.selectVoiceModel("gemini-live")
            }
        }
        AssistantAdminPicker {
            objectName: "assistantsGeminiVoice"
            title: section.t("DIALOGS.CHATBOT_FORM.GEMINI_VOICE_LABEL")
            options: section.controls.voices || []
            value: section.controls.geminiVoice || ""
            onChosen: value => section.model.selectGeminiVoice(value)
        }
        AssistantAdminPicker {
            objectName: "assistantsGeminiLanguage"
            title: section.t("DIALOGS.CHATBOT_FORM.GEMINI_LANGUAGE_LABEL")
            options: section.controls.languages || []
            value: section.controls.geminiLanguage || ""
            onChosen: value => section.model.selectGeminiLanguage(value)
        }
    }

    Label {
        text: section.t("NATIVE_POLICY_TOOL.TITLE")
        color: Theme.text
        font.bold: true
    }
    Label {
        Layout.fillWidth: true
        // What "inherit" means here; no tool row knows of a block above.
        text: section.t("ADMIN.FEATURES.STUDENT_LEVEL_DESCRIPTION")
        color: Theme.secondaryText
        font.pixelSize: Theme.bodySize - 2
        wrapMode: Text.Wrap
    }
    AssistantAdminRows {
        model: section.controls.tools || []
        delegate: AssistantAdminPicker {
            required property var modelData
            width: parent ? parent.width : 0
            objectName: "assistantsTool_" + modelData.id
            title: modelData.label
            options: section.controls.toolModes || []
            value: modelData.mode
            onChosen: value => section.model.setToolMode(modelData.id, value)
        }
    }

    Label {
        text: section.t("ASSISTANTS.SHARED_WITH")
        color: Theme.text
        font.bold: true
    }
    Switch {
        objectName: "assistantsBoardShare"
        Layout.fillWidth: true
        visible: section.controls.boardShown === true
        text: section.t("ASSISTANTS.SHARED_WITH_ORGANIZATION")
        checked: section.controls.boardShared === true
        onToggled: section.model.setBoardShared(checked)
    }
    BusyIndicator {
        visible: section.controls.recipientsLoading === true
        running: visible
    }
    Button {
        objectName: "assistantsRecipientsRetry"
        visible: section.controls.showsRetry === true
        text: section.t("DOCUMENT_PREVIEW.RETRY")
        enabled: section.controls.canRetry === true
        onClicked: section.model.retryRecipients()
    }
    // Counted, not listed: a change of the values redraws each group in
    // place, so that an open group stays open.
    AssistantAdminRows {
        model: (section.controls.audiences || []).length
        delegate: AssistantAdminGroup {
            id: audience
            required property int index
            width: parent ? parent.width : 0
            readonly property var entry: (section.controls.audiences || [])[index] || ({})
            objectName: "assistantsAudience_" + (entry.collection || "")
            title: entry.label || ""
            Label {
                Layout.fillWidth: true
                visible: text.length > 0
                text: audience.entry.error || ""
                color: Theme.danger
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            AssistantAdminRows {
                spacing: 4
                model: audience.entry.rows || []
                delegate: Switch {
                    required property var modelData
                    objectName: "assistantsShare_" + audience.entry.collection + "_" + modelData.id
                    width: parent ? parent.width : 0
                    text: modelData.name
                    checked: modelData.on
                    enabled: modelData.enabled
                    onToggled: section.model.setShared(audience.entry.collection, modelData.id, checked)
                }
            }
        }
    }
}
