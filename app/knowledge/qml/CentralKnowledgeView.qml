import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Dialogs
import Corvane.Ui

// The administrators' list of the tenant's central knowledge: search, add a
// Markdown document, export the bundle, each document with its processing
// state, its place in the shared order and deletion after a confirmation,
// and the editor of one document. Loads each time it is shown; the exported
// file goes when the list does.
Item {
    id: view
    objectName: "centralKnowledgeView"
    required property QtObject knowledge
    // The tenant's schools ({id, name}), for a document shared with some.
    property var schools: []
    property string query: ""
    readonly property var rows: { view.knowledge.documents; return view.knowledge.matching(view.query) }

    Component.onCompleted: view.knowledge.load()
    Component.onDestruction: view.knowledge.discardExport()

    function openEditor(row) {
        editor.working = view.knowledge.editor(row.id, editor)
        if (editor.working !== null)
            editor.open()
    }

    Connections {
        target: view.knowledge
        function onFinished(accepted) {
            if (accepted && deletion.fileId.length > 0)
                deletion.close()
        }
    }

    Rectangle { anchors.fill: parent; color: Theme.window }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacing
            // In a narrow window the title wraps beside the buttons rather
            // than run under them.
            Label {
                objectName: "centralKnowledgeTitle"
                Layout.fillWidth: true
                text: L10n.t("ADMIN.CENTRAL_KNOWLEDGE.TITLE")
                font.pixelSize: Theme.titleSize
                font.bold: true
                color: Theme.text
                wrapMode: Text.Wrap
            }
            Button {
                objectName: "centralKnowledgeAdd"
                icon.source: Icons.source("plus", Theme.text)
                text: L10n.t("ADMIN.CENTRAL_KNOWLEDGE.ADD_MARKDOWN")
                enabled: !view.knowledge.busy && !view.knowledge.adminLoading && view.knowledge.adminError.length === 0
                onClicked: view.openEditor(view.knowledge.draft())
            }
            Button {
                objectName: "centralKnowledgeExport"
                icon.source: Icons.source("square.and.arrow.up", Theme.text)
                text: L10n.t("ADMIN.CENTRAL_KNOWLEDGE.EXPORT_OKF")
                enabled: !view.knowledge.exporting && !view.knowledge.busy && !view.knowledge.adminLoading
                onClicked: view.knowledge.exportBundle()
            }
        }
        TextField {
            objectName: "centralKnowledgeSearch"
            Layout.fillWidth: true
            placeholderText: L10n.t("COMMON.SEARCH")
            onTextChanged: view.query = text
        }
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            visible: view.knowledge.adminLoading
            running: visible
        }
        RowLayout {
            visible: view.knowledge.adminError.length > 0
            Layout.fillWidth: true
            Label {
                objectName: "centralKnowledgeError"
                Layout.fillWidth: true
                text: view.knowledge.adminError
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            Button {
                objectName: "centralKnowledgeRetry"
                text: L10n.t("DOCUMENTATIE.PERSONAL.RETRY")
                onClicked: view.knowledge.load()
            }
        }
        Label {
            objectName: "centralKnowledgeEmpty"
            visible: view.knowledge.documents.length === 0 && !view.knowledge.adminLoading && view.knowledge.adminError.length === 0
            text: L10n.t("ADMIN.CENTRAL_KNOWLEDGE.EMPTY")
            color: Theme.secondaryText
        }
        ListView {
            id: list
            objectName: "centralKnowledgeList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 8
            model: view.rows
            delegate: RowLayout {
                id: row
                required property var modelData
                objectName: "centralDocument-" + modelData.id
                width: list.width
                spacing: 8
                ItemDelegate {
                    focusPolicy: Qt.TabFocus
                    Layout.fillWidth: true
                    Layout.minimumHeight: 44
                    onClicked: view.openEditor(row.modelData)
                    contentItem: ColumnLayout {
                        spacing: 2
                        Label { text: row.modelData.title; textFormat: Text.PlainText; color: Theme.text; elide: Text.ElideRight; Layout.fillWidth: true }
                        Label { text: row.modelData.fileName; textFormat: Text.PlainText; color: Theme.secondaryText; font.pixelSize: Theme.bodySize - 2 }
                        Label {
                            visible: row.modelData.state.length > 0
                            text: row.modelData.state
                            color: Theme.secondaryText
                            font.pixelSize: Theme.bodySize - 2
                        }
                    }
                }
                ToolButton {
                    objectName: "centralMoveUp-" + row.modelData.id
                    Layout.preferredWidth: 44
                    Layout.preferredHeight: 44
                    enabled: !view.knowledge.busy && !row.modelData.first
                    contentItem: Icon { name: "arrow.up"; color: Theme.text }
                    Accessible.name: L10n.t("COMMON.MOVE_UP")
                    onClicked: view.knowledge.move(row.modelData.id, -1)
                }
                ToolButton {
                    objectName: "centralMoveDown-" + row.modelData.id
                    Layout.preferredWidth: 44
                    Layout.preferredHeight: 44
                    enabled: !view.knowledge.busy && !row.modelData.last
                    contentItem: Icon { name: "arrow.down"; color: Theme.text }
                    Accessible.name: L10n.t("COMMON.MOVE_DOWN")
                    onClicked: view.knowledge.move(row.modelData.id, 1)
                }
                ToolButton {
                    objectName: "centralDelete-" + row.modelData.id
                    Layout.preferredWidth: 44
                    Layout.preferredHeight: 44
                    enabled: !view.knowledge.busy
                    contentItem: Icon { name: "trash"; color: Theme.danger }
                    Accessible.name: L10n.t("COMMON.DELETE")
                    onClicked: {
                        deletion.fileId = row.modelData.id
                        deletion.documentTitle = row.modelData.title
                        deletion.open()
                    }
                }
            }
        }
        Label {
            objectName: "centralKnowledgeExported"
            visible: view.knowledge.exportedFile.length > 0
            Layout.fillWidth: true
            text: L10n.t("ADMIN.CENTRAL_KNOWLEDGE.EXPORT_OKF") + ": " + view.knowledge.exportedFile
            color: Theme.text
            elide: Text.ElideMiddle
        }
    }

    Dialog {
        id: deletion
        objectName: "centralDeleteDialog"
        property string fileId: ""
        property string documentTitle: ""
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 420)
        modal: true
        title: L10n.t("ADMIN.CENTRAL_KNOWLEDGE.DELETE_TITLE")
        onClosed: deletion.fileId = ""
        contentItem: Label { text: deletion.documentTitle; textFormat: Text.PlainText; color: Theme.text; wrapMode: Text.Wrap }
        footer: DialogButtonBox {
            Button {
                objectName: "centralDeleteConfirm"
                text: L10n.t("COMMON.DELETE")
                enabled: !view.knowledge.busy
                onClicked: view.knowledge.remove(deletion.fileId)
            }
            Button {
                text: L10n.t("COMMON.CANCEL")
                onClicked: deletion.close()
            }
        }
    }

    Dialog {
        id: editor
        objectName: "centralEditor"
        property QtObject working: null
        anchors.centerIn: parent
        width: Math.min(parent.width - 60, 760)
        height: parent.height - 60
        modal: true
        closePolicy: view.knowledge.busy ? Popup.NoAutoClose : Popup.CloseOnEscape
        onClosed: { if (editor.working) editor.working.destroy(); editor.working = null }
        Connections {
            target: editor.working
            function onSaved(accepted) { if (accepted) editor.close() }
        }
        contentItem: ColumnLayout {
            spacing: 8
            enabled: editor.working !== null && !editor.working.loading && !view.knowledge.busy
            ScrollView {
                id: form
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: availableWidth
                ColumnLayout {
                    width: form.availableWidth
                    spacing: 6
                    BusyIndicator { visible: editor.working !== null && editor.working.loading; running: visible }
                    Label {
                        visible: editor.working !== null && editor.working.loadError.length > 0
                        text: editor.working ? editor.working.loadError : ""
                        color: Theme.danger
                    }
                    Label {
                        visible: view.knowledge.adminError.length > 0
                        Layout.fillWidth: true
                        text: view.knowledge.adminError
                        color: Theme.danger
                        wrapMode: Text.Wrap
                    }
                    Label {
                        objectName: "centralEditorHeading"
                        text: L10n.t("ADMIN.CENTRAL_KNOWLEDGE.EDIT_TITLE")
                        color: Theme.text
                        font.bold: true
                        font.pixelSize: Theme.titleSize
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label { text: L10n.t("ADMIN.CENTRAL_KNOWLEDGE.TITLE_FIELD"); color: Theme.text; font.bold: true }
                        TextField {
                            objectName: "centralEditor-title"
                            Layout.fillWidth: true
                            text: editor.working ? (editor.working.revision, editor.working.text("title")) : ""
                            onTextEdited: editor.working.setText("title", text)
                        }
                    }
                    // A new document's file name; a stored one keeps its own.
                    ColumnLayout {
                        visible: editor.working !== null && editor.working.isNew
                        Layout.fillWidth: true
                        spacing: 2
                        Label { text: L10n.t("ADMIN.CENTRAL_KNOWLEDGE.FILE_NAME"); color: Theme.text; font.bold: true }
                        TextField {
                            objectName: "centralEditor-fileName"
                            Layout.fillWidth: true
                            text: editor.working ? (editor.working.revision, editor.working.fileName) : ""
                            onTextEdited: editor.working.fileName = text
                        }
                    }
                    ColumnRepeater {
                        spacing: 6
                        model: [["type", "TYPE", false], ["description", "DESCRIPTION", false],
                                ["tags", "TAGS", true], ["resource", "RESOURCE", false], ["sourceUrl", "SOURCE_URL", false]]
                        delegate: ColumnLayout {
                            required property var modelData
                            Layout.fillWidth: true
                            spacing: 2
                            Label { text: L10n.t("ADMIN.CENTRAL_KNOWLEDGE." + modelData[1]); color: Theme.text; font.bold: true }
                            TextField {
                                objectName: "centralEditor-" + modelData[0]
                                Layout.fillWidth: true
                                text: editor.working ? (editor.working.revision, modelData[2] ? editor.working.list(modelData[0]) : editor.working.text(modelData[0])) : ""
                                onTextEdited: modelData[2] ? editor.working.setList(modelData[0], text) : editor.working.setText(modelData[0], text)
                            }
                        }
                    }
                    RowLayout {
                        Label { text: L10n.t("ADMIN.CENTRAL_KNOWLEDGE.STATUS"); color: Theme.text; font.bold: true }
                        RowRepeater {
                            model: [["draft", "DRAFT"], ["published", "PUBLISHED"], ["archived", "ARCHIVED"]]
                            delegate: RadioButton {
                                required property var modelData
                                objectName: "centralEditorStatus-" + modelData[0]
                                text: L10n.t("ADMIN.CENTRAL_KNOWLEDGE." + modelData[1])
                                checked: editor.working !== null && editor.working.status === modelData[0]
                                onToggled: editor.working.status = modelData[0]
                            }
                        }
                    }
                    RowLayout {
                        Label { text: L10n.t("ADMIN.CENTRAL_KNOWLEDGE.SCOPE"); color: Theme.text; font.bold: true }
                        RadioButton {
                            objectName: "centralEditorScope-tenant"
                            visible: view.knowledge.canManageTenantScope
                            text: L10n.t("ADMIN.CENTRAL_KNOWLEDGE.WHOLE_TENANT")
                            checked: editor.working !== null && editor.working.tenantScope
                            onToggled: editor.working.tenantScope = true
                        }
                        RadioButton {
                            objectName: "centralEditorScope-schools"
                            text: L10n.t("ADMIN.CENTRAL_KNOWLEDGE.SELECTED_SCHOOLS")
                            checked: editor.working !== null && !editor.working.tenantScope
                            onToggled: editor.working.tenantScope = false
                        }
                    }
                    // One switch per school the administrator may share with.
                    ColumnRepeater {
                        objectName: "centralEditorSchools"
                        visible: editor.working !== null && !editor.working.tenantScope && count > 0
                        spacing: 2
                        model: view.schools.filter(s => view.knowledge.canManageTenantScope
                                                        || view.knowledge.manageableSchoolIDs.indexOf(s.id) >= 0)
                        delegate: PlainCheckBox {
                            required property var modelData
                            objectName: "centralEditorSchool-" + modelData.id
                            text: modelData.name
                            checked: editor.working !== null && (editor.working.revision, editor.working.school(modelData.id))
                            onToggled: editor.working.setSchool(modelData.id, checked)
                        }
                    }
                    // The departments, for every scope.
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label { text: L10n.t("ADMIN.CENTRAL_KNOWLEDGE.DEPARTMENTS"); color: Theme.text; font.bold: true }
                        TextField {
                            objectName: "centralEditor-departments"
                            Layout.fillWidth: true
                            text: editor.working ? (editor.working.revision, editor.working.list("departments")) : ""
                            onTextEdited: editor.working.setList("departments", text)
                        }
                    }
                    CheckBox {
                        objectName: "centralEditorStaff"
                        text: L10n.t("ADMIN.CENTRAL_KNOWLEDGE.SHARE_MEDEWERKERS")
                        checked: editor.working !== null && (editor.working.revision, editor.working.audience("medewerkers"))
                        onToggled: editor.working.setAudience("medewerkers", checked)
                    }
                    CheckBox {
                        visible: editor.working !== null && editor.working.schoolEdition
                        text: L10n.t("ADMIN.CENTRAL_KNOWLEDGE.SHARE_LEERLINGEN")
                        checked: editor.working !== null && (editor.working.revision, editor.working.audience("leerlingen"))
                        onToggled: editor.working.setAudience("leerlingen", checked)
                    }
                    Label {
                        visible: editor.working !== null && editor.working.markdownEditable && !editor.working.bundleChosen
                        text: L10n.t("ADMIN.CENTRAL_KNOWLEDGE.MARKDOWN")
                        color: Theme.text
                        font.bold: true
                    }
                    TextBox {
                        objectName: "centralEditorMarkdown"
                        visible: editor.working !== null && editor.working.markdownEditable && !editor.working.bundleChosen
                        Layout.fillWidth: true
                        Layout.minimumHeight: 260
                        wrapMode: TextEdit.Wrap
                        text: editor.working ? editor.working.markdown : ""
                        onTextChanged: if (editor.working && text !== editor.working.markdown) editor.working.markdown = text
                        Accessible.name: L10n.t("ADMIN.CENTRAL_KNOWLEDGE.MARKDOWN")
                    }
                    Label {
                        visible: editor.working !== null && editor.working.bundleChosen
                        text: "\u2713 " + L10n.t("ADMIN.CENTRAL_KNOWLEDGE.IMPORT_OKF")
                        color: Theme.text
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Button {
                    objectName: "centralEditorImport"
                    visible: editor.working !== null && editor.working.isNew
                    text: L10n.t("ADMIN.CENTRAL_KNOWLEDGE.IMPORT_OKF") + "\u2026"
                    onClicked: bundlePicker.open()
                }
                Item { Layout.fillWidth: true }
                Button {
                    text: L10n.t("COMMON.CANCEL")
                    onClicked: editor.close()
                }
                Button {
                    objectName: "centralEditorSave"
                    highlighted: true
                    text: L10n.t("COMMON.SAVE")
                    enabled: editor.working !== null && editor.working.canSave
                    onClicked: editor.working.save()
                }
            }
        }
    }

    // A central knowledge bundle (a ZIP file) imported in place of a new
    // document.
    FileDialog {
        id: bundlePicker
        nameFilters: ["ZIP (*.zip)"]
        onAccepted: if (editor.working) editor.working.chooseBundle(bundlePicker.selectedFile)
    }
}
