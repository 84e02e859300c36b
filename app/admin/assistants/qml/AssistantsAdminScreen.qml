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
                focusPolicy: Qt.TabFocus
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
        width: Math.min(root.width - 40, 720)
        height: root.height - 40
        closePolicy: Popup.NoAutoClose
        visible: root.model !== null && root.model.editorOpen

        AssistantAdminEditor {
            anchors.fill: parent
            admin: root.admin
            model: root.model
        }
    }
}
