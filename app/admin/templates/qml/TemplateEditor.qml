import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// One document template: its details and audience, its form as raw JSON
// with a preview, the stored document shown as pages, and the AI section.
// Closing with unsaved changes asks first.
Rectangle {
    id: root
    objectName: "templateEditor"
    property var admin: null
    property var editor: null
    color: Theme.window

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }

    // A closed editor leaves no question open behind it.
    onEditorChanged: {
        if (root.editor === null) {
            leaveDialog.close()
            applyDialog.close()
        }
    }

    Connections {
        target: root.editor
        function onAskingChanged() {
            if (root.editor.leaveAsked) leaveDialog.open(); else leaveDialog.close()
            if (root.editor.applyAsked) applyDialog.open(); else applyDialog.close()
        }
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        contentWidth: availableWidth
        clip: true
        visible: root.editor !== null && root.editor.pagesSource.toString().length === 0
                 && root.editor.formPreview === null

        ColumnLayout {
            width: scroller.availableWidth
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    text: root.t("BRANDING.EDIT_TEMPLATE_DETAILS")
                    font.pixelSize: Theme.titleSize
                    font.bold: true
                    color: Theme.text
                }
                Button {
                    objectName: "templateClose"
                    text: root.t("COMMON.CLOSE")
                    enabled: root.editor !== null && !root.editor.busy
                    onClicked: root.editor.close()
                }
            }
            BusyIndicator {
                visible: root.editor !== null && root.editor.busy
                running: visible
            }
            Label {
                objectName: "templateError"
                Layout.fillWidth: true
                visible: root.editor !== null && root.editor.error.length > 0
                text: root.editor ? root.editor.error : ""
                color: Theme.danger
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Button {
                objectName: "templateRetry"
                visible: root.editor !== null && !root.editor.hasScope && !root.editor.loading
                text: root.t("DOCUMENT_PREVIEW.RETRY")
                onClicked: root.editor.load()
            }

            ColumnLayout {
                id: content
                Layout.fillWidth: true
                spacing: 10
                visible: root.editor !== null && root.editor.hasScope
                enabled: root.editor !== null && !root.editor.busy

                // The details.
                ColumnLayout {
                    Layout.fillWidth: true
                    visible: root.editor !== null && root.editor.hasTemplate
                    enabled: root.editor !== null && root.editor.canEdit
                    spacing: 6
                    Label { text: root.t("BRANDING.METADATA.TITLE"); font.pixelSize: 12; color: Theme.secondaryText }
                    TextField {
                        objectName: "templateName"
                        Layout.fillWidth: true
                        text: root.editor ? root.editor.name : ""
                        onTextEdited: root.editor.name = text
                    }
                    Label { text: root.t("BRANDING.METADATA.DESCRIPTION"); font.pixelSize: 12; color: Theme.secondaryText }
                    TextBox {
                        objectName: "templateDescription"
                        Layout.fillWidth: true
                        wrapMode: TextEdit.Wrap
                        text: root.editor ? root.editor.description : ""
                        onTextChanged: if (root.editor && text !== root.editor.description) root.editor.description = text
                    }
                    Label { text: root.t("BRANDING.METADATA.TYPE"); font.pixelSize: 12; color: Theme.secondaryText }
                    ComboBox {
                        objectName: "templateVisualType"
                        Layout.preferredWidth: 260
                        model: root.editor ? root.editor.visualTypes : []
                        textRole: "label"
                        valueRole: "key"
                        currentIndex: root.editor ? root.editor.visualTypeIndex : -1
                        onActivated: root.editor.visualType = currentValue
                    }
                    Switch {
                        objectName: "templateEnabled"
                        text: root.t("BRANDING.ENABLE_TEMPLATE")
                        checked: root.editor ? root.editor.enabled : true
                        onToggled: root.editor.enabled = checked
                    }
                    ColumnLayout {
                        visible: root.editor !== null && root.editor.isSchool
                        spacing: 4
                        Label { text: root.t("BRANDING.AUDIENCE.LABEL"); font.pixelSize: 12; color: Theme.secondaryText }
                        ComboBox {
                            objectName: "templateAudienceMode"
                            Layout.preferredWidth: 260
                            textRole: "label"
                            valueRole: "mode"
                            model: [
                                { mode: "school", label: root.t("BRANDING.AUDIENCE.SCHOOL") },
                                { mode: "people", label: root.t("BRANDING.AUDIENCE.PEOPLE") },
                                { mode: "departments", label: root.t("BRANDING.AUDIENCE.DEPARTMENTS") }
                            ]
                            currentIndex: root.editor ? indexOfValue(root.editor.audienceMode) : 0
                            onActivated: root.editor.setAudienceMode(currentValue)
                        }
                        ColumnRepeater {
                            spacing: 4
                            model: root.editor ? root.editor.audienceItems : []
                            delegate: Switch {
                                required property var modelData
                                required property int index
                                objectName: "templateAudience_" + index
                                text: modelData.name
                                checked: modelData.selected
                                onToggled: root.editor.setAudienceSelected(modelData.id, checked)
                            }
                        }
                    }
                }

                // The form.
                ColumnLayout {
                    Layout.fillWidth: true
                    visible: root.editor !== null && root.editor.hasTemplate
                    spacing: 6
                    Switch {
                        id: formOpen
                        objectName: "templateFormOpen"
                        visible: root.editor !== null && root.editor.canEdit
                        text: root.t("BRANDING.EDIT_TEMPLATE_FORM")
                        checked: false
                    }
                    ConfigurationFields {
                        objectName: "templateFieldsEditor"
                        Layout.fillWidth: true
                        visible: formOpen.checked && formOpen.visible
                        admin: root.admin
                        editor: root.editor ? root.editor.fieldsEditor : null
                    }
                    ConfigurationFields {
                        objectName: "templateSurveyEditor"
                        Layout.fillWidth: true
                        visible: formOpen.checked && formOpen.visible
                        admin: root.admin
                        editor: root.editor ? root.editor.surveyEditor : null
                    }
                    Button {
                        objectName: "templateFormPreview"
                        text: root.t("NATIVE.SURVEY_AUTHOR.PREVIEW")
                        onClicked: root.editor.openFormPreview()
                    }
                }

                // The AI section.
                ColumnLayout {
                    Layout.fillWidth: true
                    visible: root.editor !== null && root.editor.canEdit
                    spacing: 6
                    Label {
                        text: root.t("ASSISTANTS.AI_EDIT.TITLE")
                        font.bold: true
                        color: Theme.text
                        Layout.topMargin: 8
                    }
                    Label {
                        Layout.fillWidth: true
                        text: root.t("ASSISTANTS.AI_EDIT.HINT")
                        font.pixelSize: 12
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                    }
                    Label { text: root.t("ASSISTANTS.AI_EDIT.REQUEST"); font.pixelSize: 12; color: Theme.secondaryText }
                    TextBox {
                        objectName: "templateAiRequest"
                        Layout.fillWidth: true
                        wrapMode: TextEdit.Wrap
                        text: root.editor ? root.editor.request : ""
                        onTextChanged: if (root.editor && text !== root.editor.request) root.editor.request = text
                    }
                    Button {
                        objectName: "templateAiGenerate"
                        text: root.t("ASSISTANTS.AI_EDIT.GENERATE")
                        enabled: root.editor !== null && root.editor.canGenerate
                        onClicked: root.editor.generate()
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        visible: root.editor !== null && root.editor.hasProposal
                        spacing: 4
                        Label { text: root.t("ASSISTANTS.AI_EDIT.PROPOSAL"); font.bold: true; color: Theme.text }
                        TextEdit {
                            objectName: "templateProposalName"
                            Layout.fillWidth: true
                            readOnly: true
                            selectByMouse: true
                            text: root.editor ? root.editor.proposalName : ""
                            color: Theme.text
                            font.bold: true
                            wrapMode: TextEdit.Wrap
                        }
                        TextEdit {
                            Layout.fillWidth: true
                            readOnly: true
                            selectByMouse: true
                            text: root.editor ? root.editor.proposalDescription : ""
                            color: Theme.secondaryText
                            wrapMode: TextEdit.Wrap
                        }
                        ColumnRepeater {
                            spacing: 4
                            model: root.editor ? root.editor.proposalParagraphs : []
                            delegate: TextEdit {
                                required property string modelData
                                Layout.fillWidth: true
                                readOnly: true
                                selectByMouse: true
                                text: modelData
                                color: Theme.text
                                wrapMode: TextEdit.Wrap
                            }
                        }
                        Button {
                            objectName: "templateAiApply"
                            text: root.t("AI_AUTHORING.APPLY")
                            onClicked: root.editor.askApply()
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        visible: root.editor !== null && root.editor.savingAi
                        spacing: 6
                        ConfigurationFields {
                            objectName: "templateDraftEditor"
                            Layout.fillWidth: true
                            admin: root.admin
                            editor: root.editor ? root.editor.draftEditor : null
                        }
                        RowLayout {
                            Button {
                                objectName: "templateDraftPreview"
                                text: root.t("BRANDING.PREVIEW_TEMPLATE")
                                onClicked: root.editor.previewDraft()
                            }
                            Button {
                                objectName: "templateDraftSave"
                                text: root.t("BRANDING.METADATA.SAVE")
                                onClicked: root.editor.saveDraft()
                            }
                        }
                    }
                }

                RowLayout {
                    visible: root.editor !== null && root.editor.hasTemplate
                    spacing: 8
                    Layout.topMargin: 8
                    Layout.bottomMargin: 16
                    Button {
                        objectName: "templateSave"
                        visible: root.editor !== null && root.editor.canEdit
                        text: root.t("BRANDING.METADATA.SAVE")
                        enabled: root.editor !== null && root.editor.canSave
                        onClicked: root.editor.save()
                    }
                    Button {
                        objectName: "templatePreview"
                        text: root.t("BRANDING.PREVIEW_TEMPLATE")
                        onClicked: root.editor.previewTemplate()
                    }
                }
            }
        }
    }

    // The document's pages: the PDF view loads with the first document shown.
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        visible: root.editor !== null && root.editor.pagesSource.toString().length > 0
        Button {
            objectName: "templatePagesClose"
            text: root.t("COMMON.CLOSE")
            onClicked: root.editor.closePages()
        }
        Loader {
            objectName: "templatePages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            active: root.editor !== null && root.editor.pagesSource.toString().length > 0
            source: "TemplatePages.qml"
            onLoaded: item.source = Qt.binding(function() { return root.editor ? root.editor.pagesSource : "" })
        }
    }

    // The form as a user fills it in.
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        visible: root.editor !== null && root.editor.formPreview !== null
        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: root.editor && root.editor.formPreview ? root.editor.formPreview.title : ""
                font.pixelSize: Theme.titleSize
                font.bold: true
                color: Theme.text
                textFormat: Text.PlainText
            }
            Button {
                objectName: "templateFormPreviewClose"
                text: root.t("COMMON.CLOSE")
                onClicked: root.editor.closeFormPreview()
            }
        }
        Label {
            objectName: "templateFormPreviewError"
            Layout.fillWidth: true
            visible: text.length > 0
            text: root.editor && root.editor.formPreview ? root.editor.formPreview.error : ""
            color: Theme.danger
            wrapMode: Text.Wrap
        }
        Loader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            active: root.editor !== null && root.editor.formPreview !== null
            source: "TemplateFormView.qml"
            onLoaded: item.form = Qt.binding(function() {
                return root.editor && root.editor.formPreview ? root.editor.formPreview.form : null
            })
        }
    }

    Dialog {
        id: leaveDialog
        objectName: "templateLeave"
        anchors.centerIn: parent
        width: Math.min(420, root.width - 40)
        modal: true
        title: root.t("SHARED.WORKFLOW.UNSAVED_EDITOR_CHANGES_TITLE")
        onClosed: if (root.editor && root.editor.leaveAsked) root.editor.cancelLeave()
        footer: DialogButtonBox {
            Button {
                objectName: "templateLeaveClose"
                text: root.t("COMMON.CLOSE")
                palette.active.buttonText: Theme.danger
                palette.inactive.buttonText: Theme.danger
                onClicked: root.editor.leave()
            }
            Button {
                objectName: "templateLeaveCancel"
                text: root.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }

    Dialog {
        id: applyDialog
        objectName: "templateApply"
        anchors.centerIn: parent
        width: Math.min(420, root.width - 40)
        modal: true
        title: root.t("AI_AUTHORING.APPLY")
        onClosed: if (root.editor && root.editor.applyAsked) root.editor.cancelApply()
        footer: DialogButtonBox {
            Button {
                objectName: "templateApplyYes"
                text: root.t("AI_AUTHORING.APPLY")
                onClicked: root.editor.apply()
            }
            Button {
                objectName: "templateApplyCancel"
                text: root.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }
}
