import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui

// The AI edit: a change described in plain words, the backend's proposal
// beside the values it was made from, and its apply after a confirmation.
ColumnLayout {
    id: section
    objectName: "assistantsAiEdit"
    property var admin: null
    property var model: null
    readonly property var ai: model ? model.ai : ({})
    readonly property bool busy: model !== null && model.busy
    Layout.fillWidth: true
    spacing: 6

    function t(key) {
        return section.admin ? section.admin.text(key) : ""
    }

    Label {
        text: section.t("ASSISTANTS.AI_EDIT.TITLE")
        color: Theme.text
        font.bold: true
    }
    Label {
        Layout.fillWidth: true
        text: section.t("ASSISTANTS.AI_EDIT.HINT")
        color: Theme.secondaryText
        font.pixelSize: Theme.bodySize - 2
        wrapMode: Text.Wrap
    }
    Label {
        text: section.t("ASSISTANTS.AI_EDIT.REQUEST")
        color: Theme.secondaryText
    }
    TextBox {
        objectName: "assistantsAiRequest"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(Math.max(contentHeight + 16, 64), 150)
        wrapMode: TextEdit.Wrap
        enabled: !section.busy
        text: section.model ? section.model.aiRequest : ""
        onTextChanged: if (activeFocus) section.model.setAiRequest(text)
    }
    Button {
        objectName: "assistantsAiGenerate"
        text: section.busy ? "" : section.t("ASSISTANTS.AI_EDIT.GENERATE")
        enabled: section.ai.canGenerate === true
        onClicked: section.model.generateProposal()
        BusyIndicator {
            anchors.centerIn: parent
            height: parent.height - 8
            visible: section.busy
            running: visible
        }
    }
    ColumnLayout {
        objectName: "assistantsAiProposal"
        Layout.fillWidth: true
        visible: section.ai.showsProposal === true
        spacing: 4
        TextEdit {
            Layout.fillWidth: true
            visible: text.length > 0
            text: section.ai.explanation || ""
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            color: Theme.text
            textFormat: TextEdit.PlainText
        }
        AssistantAdminRows {
            spacing: 4
            // Counted, so that an open group stays open while the values change.
            model: (section.ai.fields || []).length
            delegate: AssistantAdminGroup {
                id: field
                required property int index
                width: parent ? parent.width : 0
                readonly property var modelData: (section.ai.fields || [])[index] || ({})
                objectName: "assistantsAiField_" + (modelData.key || "")
                title: modelData.label || ""
                Label {
                    text: section.t("ASSISTANTS.AI_EDIT.CURRENT")
                    color: Theme.secondaryText
                    font.pixelSize: Theme.bodySize - 2
                }
                TextEdit {
                    Layout.fillWidth: true
                    text: field.modelData.current || ""
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    color: Theme.text
                    textFormat: TextEdit.PlainText
                }
                Label {
                    text: section.t("ASSISTANTS.AI_EDIT.PROPOSAL")
                    color: Theme.secondaryText
                    font.pixelSize: Theme.bodySize - 2
                }
                TextEdit {
                    objectName: "assistantsAiProposed_" + (field.modelData.key || "")
                    Layout.fillWidth: true
                    text: field.modelData.proposed || ""
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    color: Theme.text
                    textFormat: TextEdit.PlainText
                }
            }
        }
        AssistantAdminRows {
            spacing: 4
            model: section.ai.settings || []
            delegate: Label {
                required property var modelData
                width: parent ? parent.width : 0
                text: modelData
                color: Theme.text
                textFormat: Text.PlainText
            }
        }
        AssistantAdminGroup {
            objectName: "assistantsAiSources"
            title: section.t("ASSISTANTS.AI_EDIT.SOURCES")
            AssistantAdminRows {
                spacing: 4
                model: section.ai.sources || []
                delegate: ColumnLayout {
                    required property var modelData
                    width: parent ? parent.width : 0
                    spacing: 0
                    Label {
                        text: modelData.name
                        color: Theme.text
                        textFormat: Text.PlainText
                    }
                    Label {
                        text: modelData.caption
                        color: Theme.secondaryText
                        font.pixelSize: Theme.bodySize - 2
                    }
                }
            }
        }
        Label {
            objectName: "assistantsAiConflict"
            Layout.fillWidth: true
            visible: section.ai.conflict === true
            text: section.t("ASSISTANTS.AI_EDIT.CONFLICT")
            color: Theme.danger
            wrapMode: Text.Wrap
        }
        Button {
            objectName: "assistantsAiApply"
            text: section.t("AI_AUTHORING.APPLY")
            enabled: section.ai.canApply === true
            onClicked: applyConfirm.open()
        }
    }

    Dialog {
        id: applyConfirm
        objectName: "assistantsAiApplyDialog"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: section.t("ASSISTANTS.AI_EDIT.TITLE")
        footer: DialogButtonBox {
            Button {
                objectName: "assistantsAiApplyConfirm"
                text: section.t("AI_AUTHORING.APPLY")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button {
                text: section.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        onAccepted: section.model.applyProposal()
    }
}
