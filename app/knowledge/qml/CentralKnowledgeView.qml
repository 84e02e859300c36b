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
    property string query: ""
    readonly property var rows: { view.knowledge.documents; return view.knowledge.matching(view.query) }

    Component.onCompleted: view.knowledge.load()
    Component.onDestruction: view.knowledge.discardExport()

    function openEditor(row) {
        editor.fileId = row.id
        editor.editable = row.markdownEditable
        titleField.text = row.title
        markdownField.text = ""
        editor.readError = ""
        editor.open()
        if (row.id.length > 0 && row.markdownEditable)
            view.knowledge.readMarkdown(row.id)
    }

    Connections {
        target: view.knowledge
        function onMarkdownRead(fileId, markdown, error) {
            if (fileId !== editor.fileId)
                return
            markdownField.text = markdown
            editor.readError = error
        }
        function onFinished(accepted) {
            if (accepted && editor.saving)
                editor.close()
            if (accepted && deletion.fileId.length > 0)
                deletion.close()
            editor.saving = false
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
            Label {
                Layout.fillWidth: true
                text: L10n.t("ADMIN.CENTRAL_KNOWLEDGE.TITLE")
                font.pixelSize: Theme.titleSize
                font.bold: true
                color: Theme.text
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
                    Layout.fillWidth: true
                    Layout.minimumHeight: 44
                    onClicked: view.openEditor(row.modelData)
                    contentItem: ColumnLayout {
                        spacing: 2
                        Label { text: row.modelData.title; color: Theme.text; elide: Text.ElideRight; Layout.fillWidth: true }
                        Label { text: row.modelData.fileName; color: Theme.secondaryText; font.pixelSize: Theme.bodySize - 2 }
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
        contentItem: Label { text: deletion.documentTitle; color: Theme.text; wrapMode: Text.Wrap }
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
        property string fileId: ""
        property bool editable: true
        property bool saving: false
        property string readError: ""
        anchors.centerIn: parent
        width: Math.min(parent.width - 60, 720)
        height: Math.min(parent.height - 60, 560)
        modal: true
        closePolicy: view.knowledge.busy ? Popup.NoAutoClose : Popup.CloseOnEscape
        contentItem: ColumnLayout {
            spacing: 10
            Label { text: L10n.t("ADMIN.CENTRAL_KNOWLEDGE.DOCUMENT_TITLE"); color: Theme.text; font.bold: true }
            TextField { id: titleField; objectName: "centralEditorTitle"; Layout.fillWidth: true }
            Label { visible: editor.editable; text: L10n.t("ADMIN.CENTRAL_KNOWLEDGE.MARKDOWN"); color: Theme.text; font.bold: true }
            ScrollView {
                visible: editor.editable
                Layout.fillWidth: true
                Layout.fillHeight: true
                TextArea { id: markdownField; objectName: "centralEditorMarkdown"; wrapMode: TextEdit.Wrap }
            }
            Label {
                visible: editor.readError.length > 0 || view.knowledge.adminError.length > 0
                Layout.fillWidth: true
                text: editor.readError.length > 0 ? editor.readError : view.knowledge.adminError
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.fillWidth: true
                Button {
                    objectName: "centralEditorImport"
                    visible: editor.fileId.length === 0
                    text: L10n.t("ADMIN.CENTRAL_KNOWLEDGE.IMPORT_BUNDLE") + "\u2026"
                    enabled: !view.knowledge.busy
                    onClicked: bundlePicker.open()
                }
                Item { Layout.fillWidth: true }
                Button {
                    text: L10n.t("COMMON.CANCEL")
                    enabled: !view.knowledge.busy
                    onClicked: editor.close()
                }
                Button {
                    objectName: "centralEditorSave"
                    highlighted: true
                    text: L10n.t("COMMON.SAVE")
                    enabled: !view.knowledge.busy
                    onClicked: editor.saving = view.knowledge.saveMarkdown(editor.fileId, titleField.text, markdownField.text)
                }
            }
        }
    }

    // A central knowledge bundle (a ZIP file) imported in place of a new
    // document.
    FileDialog {
        id: bundlePicker
        nameFilters: ["ZIP (*.zip)"]
        onAccepted: editor.saving = view.knowledge.importBundleFile(bundlePicker.selectedFile, titleField.text)
    }
}
