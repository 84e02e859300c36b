import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Corvane.Ui

// The Word document templates of the tenant or of one school: the
// explanation, the upload and AI buttons, one row per template (a click
// opens the editor, the delete button asks first), and the editor over the
// list while it is open.
Item {
    id: root
    objectName: "templatesScreen"
    property var admin: null
    property var model: null

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }
    // The administration's back button: an open editor closes first (and
    // asks when something is unsaved).
    function requestBack() {
        if (root.model && root.model.editor)
            root.model.editor.close()
        else
            root.admin.back()
    }

    Connections {
        target: root.model
        function onDeletingChanged() {
            if (root.model.deleteAsked)
                deleteDialog.open()
            else
                deleteDialog.close()
        }
    }

    // The file chooser, made on its first use.
    Loader {
        id: filePicker
        objectName: "templatesFilePickerLoader"
        active: false
        sourceComponent: Component {
            FileDialog {
                objectName: "templatesFilePicker"
                title: root.t("BRANDING.UPLOAD_TEMPLATE")
                nameFilters: ["Word (*.docx)"]
                onAccepted: root.model.upload(selectedFile)
            }
        }
        onLoaded: item.open()
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        contentWidth: availableWidth
        clip: true
        visible: root.model === null || root.model.editor === null

        ColumnLayout {
            width: scroller.availableWidth
            spacing: 10
            enabled: root.model !== null && !root.model.busy

            Label {
                Layout.fillWidth: true
                text: root.t("BRANDING.DOCUMENT_TEMPLATES_SECTION")
                font.pixelSize: Theme.titleSize
                font.bold: true
                color: Theme.text
            }
            Label {
                Layout.fillWidth: true
                text: root.t("BRANDING.DOCUMENT_TEMPLATES_EXPLANATION")
                font.pixelSize: 12
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
            BusyIndicator {
                visible: root.model !== null && root.model.busy
                running: visible
            }
            RowLayout {
                visible: root.model !== null && root.model.error.length > 0
                Layout.fillWidth: true
                Label {
                    objectName: "templatesError"
                    Layout.fillWidth: true
                    text: root.model ? root.model.error : ""
                    color: Theme.danger
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
                Button {
                    objectName: "templatesRetry"
                    text: root.t("DOCUMENT_PREVIEW.RETRY")
                    onClicked: root.model.load()
                }
            }
            RowLayout {
                visible: root.model !== null && root.model.canEdit
                spacing: 8
                Button {
                    objectName: "templatesUpload"
                    text: root.t("BRANDING.UPLOAD_TEMPLATE")
                    onClicked: filePicker.active ? filePicker.item.open() : (filePicker.active = true)
                }
                Button {
                    objectName: "templatesCreateWithAi"
                    text: root.t("ASSISTANTS.AI_EDIT.TITLE")
                    onClicked: root.model.createWithAi()
                }
            }
            Label {
                objectName: "templatesEmpty"
                visible: root.model !== null && root.model.hasScope && root.model.rows.length === 0
                text: root.t("BRANDING.NO_DOCUMENT_TEMPLATES")
                color: Theme.secondaryText
            }
            ColumnRepeater {
                spacing: 10
                model: root.model ? root.model.rows : []
                delegate: Rectangle {
                    id: row
                    required property var modelData
                    required property int index
                    objectName: "templatesRow_" + index
                    Layout.fillWidth: true
                    implicitHeight: rowContent.implicitHeight + 16
                    radius: Theme.radius
                    color: Theme.surface
                    border.color: Theme.separator
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.model.openTemplate(row.index)
                    }
                    RowLayout {
                        id: rowContent
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.margins: 8
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                Layout.fillWidth: true
                                text: row.modelData.name
                                color: Theme.text
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                            }
                            Label {
                                Layout.fillWidth: true
                                visible: text.length > 0
                                text: row.modelData.description
                                font.pixelSize: 12
                                color: Theme.secondaryText
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                            }
                            Label {
                                visible: row.modelData.disabled
                                text: root.t("BRANDING.DISABLE_TEMPLATE")
                                font.pixelSize: 12
                                color: Theme.secondaryText
                            }
                        }
                        Button {
                            objectName: "templatesDelete_" + row.index
                            visible: root.model !== null && root.model.canEdit
                            text: root.t("BRANDING.DELETE_TEMPLATE")
                            palette.active.buttonText: Theme.danger
                            palette.inactive.buttonText: Theme.danger
                            onClicked: root.model.askDelete(row.index)
                        }
                    }
                }
            }
        }
    }

    TemplateEditor {
        anchors.fill: parent
        visible: root.model !== null && root.model.editor !== null
        admin: root.admin
        editor: root.model ? root.model.editor : null
    }

    Dialog {
        id: deleteDialog
        objectName: "templatesDeleteConfirm"
        anchors.centerIn: parent
        width: Math.min(420, root.width - 40)
        modal: true
        title: root.model ? root.model.deleteTitle : ""
        onClosed: if (root.model && root.model.deleteAsked) root.model.cancelDelete()
        contentItem: Label {
            text: root.model ? root.model.deleteMessage : ""
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        footer: DialogButtonBox {
            Button {
                objectName: "templatesDeleteYes"
                text: root.t("BRANDING.DELETE_TEMPLATE")
                palette.active.buttonText: Theme.danger
                palette.inactive.buttonText: Theme.danger
                onClicked: root.model.confirmDelete()
            }
            Button {
                objectName: "templatesDeleteCancel"
                text: root.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }
}
