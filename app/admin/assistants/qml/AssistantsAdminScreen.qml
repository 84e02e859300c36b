import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The organisation's assistants of the selected school with a search over
// the loaded names, and the editor of one of them in a sheet.
Item {
    id: root
    objectName: "assistantsAdminScreen"
    property var admin: null
    property var model: null

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            TextField {
                objectName: "assistantsAdminSearch"
                Layout.preferredWidth: 280
                placeholderText: root.t("COMMON.SEARCH")
                text: root.model ? root.model.search : ""
                onTextEdited: root.model.search = text
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "assistantsAdminNew"
                text: root.t("ADMIN.ASSISTENTEN.NEW_ASSISTANT")
                enabled: root.model !== null && !root.model.loading && !root.model.busy
                onClicked: root.model.newAssistant()
            }
        }
        Label {
            objectName: "assistantsAdminError"
            Layout.fillWidth: true
            visible: root.model !== null && root.model.listError.length > 0
            text: root.model ? root.model.listError : ""
            color: Theme.danger
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        Button {
            objectName: "assistantsAdminRetry"
            visible: root.model !== null && root.model.listError.length > 0
            text: root.t("DOCUMENT_PREVIEW.RETRY")
            enabled: !root.model.loading && !root.model.busy
            onClicked: root.model.load()
        }
        Label {
            objectName: "assistantsAdminNotice"
            visible: root.model !== null && root.model.notice.length > 0
            text: root.model ? root.model.notice : ""
            color: "#1a7f37"
            textFormat: Text.PlainText
        }
        BusyIndicator {
            visible: root.model !== null && root.model.loading
            running: visible
        }
        ListView {
            id: list
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.maximumWidth: 760
            clip: true
            model: root.model ? root.model.rows : []
            delegate: ItemDelegate {
                required property var modelData
                objectName: "assistantsAdminRow_" + modelData.id
                width: list.width
                enabled: !root.model.loading && !root.model.busy
                onClicked: root.model.openEditor(modelData.id)
                contentItem: ColumnLayout {
                    spacing: 0
                    Label {
                        text: modelData.name
                        color: Theme.text
                        textFormat: Text.PlainText
                    }
                    Label {
                        text: modelData.state
                        color: Theme.secondaryText
                        font.pixelSize: Theme.bodySize - 2
                    }
                }
            }
            footer: Button {
                objectName: "assistantsAdminMore"
                visible: root.model !== null && root.model.hasMore
                text: root.t("COMMON.LOAD_MORE")
                enabled: root.model !== null && !root.model.loading && !root.model.busy
                onClicked: root.model.loadMore()
            }
        }
    }

    Popup {
        id: sheet
        modal: true
        anchors.centerIn: parent
        width: Math.min(root.width - 40, 640)
        height: Math.min(root.height - 40, 640)
        closePolicy: Popup.NoAutoClose
        visible: root.model !== null && root.model.editorOpen

        ColumnLayout {
            objectName: "assistantsAdminEditor"
            anchors.fill: parent
            spacing: 8
            Label {
                Layout.fillWidth: true
                text: root.model ? root.model.editorTitle : ""
                color: Theme.text
                font.pixelSize: Theme.titleSize
                font.bold: true
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            BusyIndicator {
                visible: root.model !== null && root.model.editorLoading
                running: visible
            }
            Label {
                objectName: "assistantsEditorError"
                Layout.fillWidth: true
                visible: root.model !== null && (root.model.editorError.length > 0 || root.model.error.length > 0)
                text: root.model ? (root.model.editorError.length > 0 ? root.model.editorError : root.model.error) : ""
                color: Theme.danger
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: root.model !== null && !root.model.editorLoading && root.model.editorError.length === 0
                clip: true
                ColumnLayout {
                    width: sheet.availableWidth - 16
                    spacing: 6
                    enabled: root.model !== null && root.model.writable && !root.model.busy
                    Repeater {
                        model: root.model ? root.model.fields : []
                        delegate: ColumnLayout {
                            required property var modelData
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                text: modelData.label
                                color: Theme.text
                            }
                            TextArea {
                                objectName: "assistantsEditorField_" + modelData.key
                                Layout.fillWidth: true
                                Layout.preferredHeight: modelData.multiline ? 90 : implicitHeight
                                wrapMode: TextEdit.Wrap
                                text: modelData.value
                                onTextChanged: if (activeFocus) root.model.setField(modelData.key, text)
                            }
                        }
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Button {
                    objectName: "assistantsEditorDelete"
                    visible: root.model !== null && root.model.deletable
                    text: root.t("ADMIN.ASSISTENTEN.DELETE_ASSISTANT")
                    palette.buttonText: Theme.danger
                    enabled: !root.model.busy
                    onClicked: deleteConfirm.open()
                }
                Button {
                    objectName: "assistantsEditorCopy"
                    visible: root.model !== null && root.model.canCopy
                    text: root.t("ASSISTANTS.COPY_ASSISTANT_TOOLTIP")
                    onClicked: copyMenu.popup()
                    Menu {
                        id: copyMenu
                        MenuItem {
                            objectName: "assistantsCopyPublic"
                            text: root.t("ASSISTANTS.VISIBILITY.PUBLIC")
                            onTriggered: root.model.copyAssistant("openbaar")
                        }
                        MenuItem {
                            objectName: "assistantsCopyPersonal"
                            text: root.t("ASSISTANTS.VISIBILITY.PERSONAL")
                            onTriggered: root.model.copyAssistant("persoonlijk")
                        }
                    }
                }
                Item {
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "assistantsEditorClose"
                    text: root.t("COMMON.CLOSE")
                    enabled: root.model !== null && !root.model.busy
                    onClicked: root.model.closeEditor()
                }
                Button {
                    objectName: "assistantsEditorSave"
                    text: root.t("COMMON.SAVE")
                    enabled: root.model !== null && root.model.canSaveEditor
                    onClicked: root.model.saveEditor()
                }
            }
        }
    }

    Dialog {
        id: deleteConfirm
        objectName: "assistantsDeleteConfirm"
        anchors.centerIn: parent
        modal: true
        title: root.t("ADMIN.ASSISTENTEN.DELETE_ASSISTANT")
        footer: DialogButtonBox {
            Button {
                objectName: "assistantsDeleteConfirmButton"
                text: root.t("ADMIN.ASSISTENTEN.DELETE_ASSISTANT")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button {
                text: root.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        onAccepted: root.model.deleteAssistant()
    }
}
