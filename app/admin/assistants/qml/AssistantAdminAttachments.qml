import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui

// The files and images attached to the assistant: adding files (each upload
// on its own row until it arrives), opening one, and taking one off after
// a question.
ColumnLayout {
    id: section
    objectName: "assistantsAttachments"
    property var admin: null
    property var model: null
    property string removing: ""
    property string removingTitle: ""
    Layout.fillWidth: true
    spacing: 4

    property var picker: null

    function openPicker() {
        if (section.picker === null) {
            const component = Qt.createComponent("AssistantAdminFilePicker.qml")
            const dialog = component.createObject(section)
            if (dialog === null) {
                console.warn("AssistantAdminAttachments: the file chooser could not be made: " + component.errorString())
                return
            }
            dialog.chosen.connect(files => section.model.uploadFiles(files))
            section.picker = dialog
        }
        section.picker.open()
    }

    function t(key) {
        return section.admin ? section.admin.text(key) : ""
    }

    Label {
        text: section.t("TABS.FILES")
        color: Theme.text
        font.bold: true
    }
    Button {
        objectName: "assistantsAddFiles"
        text: section.t("CHAT.ADD_FILES")
        enabled: section.model !== null && section.model.writable && !section.model.busy
        onClicked: section.openPicker()
    }
    Label {
        objectName: "assistantsFilesError"
        Layout.fillWidth: true
        visible: text.length > 0
        text: section.model ? section.model.filesError : ""
        color: Theme.danger
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    AssistantAdminRows {
        spacing: section.spacing
        model: section.model ? section.model.uploads : []
        delegate: ColumnLayout {
            required property var modelData
            objectName: "assistantsUpload_" + modelData.name
            width: parent ? parent.width : 0
            spacing: 2
            Label {
                text: modelData.name
                color: Theme.text
                textFormat: Text.PlainText
            }
            Label {
                objectName: "assistantsUploadPhase_" + modelData.name
                visible: modelData.phase.length > 0
                text: modelData.phase
                color: Theme.secondaryText
                font.pixelSize: 11
            }
            ProgressBar {
                objectName: "assistantsUploadProgress_" + modelData.name
                Layout.fillWidth: true
                visible: modelData.running
                from: 0
                to: 1
                value: modelData.progress
            }
            Label {
                objectName: "assistantsUploadError_" + modelData.name
                Layout.fillWidth: true
                visible: modelData.error.length > 0
                text: modelData.error
                color: Theme.danger
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            RowLayout {
                visible: !modelData.running
                Button {
                    objectName: "assistantsUploadRetry_" + modelData.name
                    text: section.t("DOCUMENT_PREVIEW.RETRY")
                    enabled: section.model !== null && !section.model.busy
                    onClicked: section.model.retryUpload(modelData.id)
                }
                Button {
                    objectName: "assistantsUploadDrop_" + modelData.name
                    text: section.t("COMMON.DELETE")
                    palette.active.buttonText: Theme.danger
                    palette.inactive.buttonText: Theme.danger
                    enabled: section.model !== null && !section.model.busy
                    onClicked: section.model.dropUpload(modelData.id)
                }
            }
        }
    }
    AssistantAdminRows {
        spacing: section.spacing
        model: section.model ? section.model.attachments : []
        delegate: RowLayout {
            required property var modelData
            width: parent ? parent.width : 0
            Button {
                objectName: "assistantsAttachment_" + modelData.name
                Layout.fillWidth: true
                flat: true
                text: modelData.display
                enabled: section.model !== null && section.model.writable && !section.model.busy
                onClicked: section.model.openAttachment(modelData.name)
                contentItem: RowLayout {
                    spacing: 6
                    Icon {
                        name: modelData.image ? "photo" : "doc"
                    }
                    Label {
                        Layout.fillWidth: true
                        text: modelData.display
                        color: Theme.text
                        elide: Text.ElideMiddle
                        textFormat: Text.PlainText
                    }
                }
            }
            Button {
                objectName: "assistantsAttachmentRemove_" + modelData.name
                visible: section.model !== null && section.model.writable
                icon.source: Icons.source("trash", Theme.danger)
                implicitWidth: 44
                implicitHeight: 44
                Accessible.name: section.t("COMMON.DELETE")
                enabled: section.model !== null && !section.model.busy
                onClicked: {
                    section.removing = modelData.name
                    section.removingTitle = modelData.display
                    removeConfirm.open()
                }
            }
        }
    }

    Dialog {
        id: removeConfirm
        objectName: "assistantsAttachmentDialog"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: section.removingTitle
        footer: DialogButtonBox {
            Button {
                objectName: "assistantsAttachmentRemoveConfirm"
                text: section.t("COMMON.DELETE")
                palette.active.buttonText: Theme.danger
                palette.inactive.buttonText: Theme.danger
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button {
                text: section.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        onAccepted: section.model.removeAttachment(section.removing)
        onClosed: section.removing = ""
    }
}
