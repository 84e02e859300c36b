import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui

// The editor of one assistant: its texts and settings, the AI edit, its
// voice, tools and sharing, copy and delete; Close and Save below.
ColumnLayout {
    id: editor
    objectName: "assistantsAdminEditor"
    property var admin: null
    property var model: null
    readonly property bool busy: model !== null && model.busy
    readonly property bool loaded: model !== null && !model.editorLoading && model.editorError.length === 0
    readonly property bool editable: model !== null && model.writable && !busy
    spacing: 8

    function t(key) {
        return editor.admin ? editor.admin.text(key) : ""
    }

    Label {
        Layout.fillWidth: true
        text: editor.model ? editor.model.editorTitle : ""
        color: Theme.text
        font.pixelSize: Theme.titleSize
        font.bold: true
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
    BusyIndicator {
        visible: editor.model !== null && editor.model.editorLoading
        running: visible
    }
    Label {
        objectName: "assistantsEditorLoadError"
        Layout.fillWidth: true
        visible: editor.model !== null && editor.model.editorError.length > 0
        text: editor.model ? editor.model.editorError : ""
        color: Theme.danger
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    Button {
        objectName: "assistantsEditorRetry"
        visible: editor.model !== null && editor.model.editorError.length > 0
        text: editor.t("DOCUMENT_PREVIEW.RETRY")
        enabled: editor.model !== null && !editor.model.editorLoading && !editor.busy
        onClicked: editor.model.retryEditor()
    }
    // The messages of a save, copy, delete or AI request.
    Label {
        objectName: "assistantsEditorError"
        Layout.fillWidth: true
        visible: editor.model !== null && editor.model.error.length > 0
        text: editor.model ? editor.model.error : ""
        color: Theme.danger
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    ScrollView {
        id: scroll
        Layout.fillWidth: true
        Layout.fillHeight: true
        visible: editor.loaded
        clip: true
        contentWidth: availableWidth

        ColumnLayout {
            width: scroll.availableWidth - 12
            spacing: 10

            ColumnLayout {
                Layout.fillWidth: true
                enabled: editor.editable
                spacing: 6
                AssistantAdminRows {
                    model: editor.model ? editor.model.fields : []
                    delegate: ColumnLayout {
                        required property var modelData
                        width: parent ? parent.width : 0
                        spacing: 2
                        Label {
                            text: modelData.label
                            color: Theme.secondaryText
                        }
                        TextBox {
                            objectName: "assistantsEditorField_" + modelData.key
                            Layout.fillWidth: true
                            Layout.preferredHeight: Math.min(Math.max(contentHeight + 16, modelData.minLines * 20 + 16),
                                                             modelData.maxLines * 20 + 16)
                            wrapMode: TextEdit.Wrap
                            text: modelData.value
                            onTextChanged: if (activeFocus) editor.model.setField(modelData.key, text)
                        }
                    }
                }
                AssistantAdminSettings {
                    admin: editor.admin
                    model: editor.model
                }
            }
            AssistantAdminAttachments {
                admin: editor.admin
                model: editor.model
            }
            AssistantAdminAiEdit {
                visible: editor.model !== null && editor.model.ai.available === true
                admin: editor.admin
                model: editor.model
            }
            AssistantAdminControls {
                enabled: editor.editable
                admin: editor.admin
                model: editor.model
            }
            RowLayout {
                Button {
                    objectName: "assistantsEditorCopy"
                    visible: editor.model !== null && editor.model.copyable
                    text: editor.t("ASSISTANTS.COPY_ASSISTANT_TOOLTIP")
                    enabled: editor.model !== null && editor.model.canCopy
                    onClicked: copyConfirm.open()
                }
                Button {
                    objectName: "assistantsEditorDelete"
                    visible: editor.model !== null && editor.model.deletable
                    text: editor.t("ADMIN.ASSISTENTEN.DELETE_ASSISTANT")
                    palette.active.buttonText: Theme.danger
                    palette.inactive.buttonText: Theme.danger
                    enabled: !editor.busy
                    onClicked: deleteConfirm.open()
                }
            }
        }
    }
    RowLayout {
        Layout.fillWidth: true
        Item {
            Layout.fillWidth: true
        }
        Button {
            objectName: "assistantsEditorClose"
            text: editor.t("COMMON.CLOSE")
            enabled: !editor.busy
            onClicked: editor.model.requestClose()
        }
        Button {
            objectName: "assistantsEditorSave"
            text: editor.busy ? "" : editor.t("COMMON.SAVE")
            enabled: editor.model !== null && editor.model.canSaveEditor
            onClicked: saveConfirm.open()
            BusyIndicator {
                anchors.centerIn: parent
                height: parent.height - 8
                visible: editor.busy
                running: visible
            }
        }
    }

    Dialog {
        id: saveConfirm
        objectName: "assistantsSaveDialog"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: editor.model ? editor.model.saveQuestion : ""
        footer: DialogButtonBox {
            Button {
                objectName: "assistantsSaveConfirm"
                text: editor.t("COMMON.SAVE")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button {
                text: editor.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        onAccepted: editor.model.saveEditor()
    }
    Dialog {
        id: copyConfirm
        objectName: "assistantsCopyDialog"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: editor.t("ASSISTANTS.COPY_CONFIRMATION.TITLE")
        footer: DialogButtonBox {
            Button {
                objectName: "assistantsCopyPublic"
                text: editor.t("ASSISTANTS.VISIBILITY.PUBLIC")
                onClicked: {
                    copyConfirm.close()
                    editor.model.copyAssistant("openbaar")
                }
            }
            Button {
                objectName: "assistantsCopyPersonal"
                text: editor.t("ASSISTANTS.VISIBILITY.PERSONAL")
                onClicked: {
                    copyConfirm.close()
                    editor.model.copyAssistant("persoonlijk")
                }
            }
            Button {
                text: editor.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }
    Dialog {
        id: deleteConfirm
        objectName: "assistantsDeleteConfirm"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: editor.t("ADMIN.ASSISTENTEN.DELETE_ASSISTANT")
        footer: DialogButtonBox {
            Button {
                objectName: "assistantsDeleteConfirmButton"
                text: editor.t("ADMIN.ASSISTENTEN.DELETE_ASSISTANT")
                palette.active.buttonText: Theme.danger
                palette.inactive.buttonText: Theme.danger
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: {
                    deleteConfirm.close()
                    editor.model.deleteAssistant()
                }
            }
            Button {
                text: editor.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }
    Dialog {
        objectName: "assistantsCloseDialog"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        visible: editor.model !== null && editor.model.confirmClose
        closePolicy: Popup.NoAutoClose
        title: editor.t("GROUP_PAGE.AI_POLICY.UNSAVED")
        footer: DialogButtonBox {
            Button {
                objectName: "assistantsCloseConfirm"
                text: editor.t("COMMON.CLOSE")
                palette.active.buttonText: Theme.danger
                palette.inactive.buttonText: Theme.danger
                onClicked: editor.model.closeEditor()
            }
            Button {
                objectName: "assistantsCloseCancel"
                text: editor.t("COMMON.CANCEL")
                onClicked: editor.model.cancelClose()
            }
        }
    }
}
