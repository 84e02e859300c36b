import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Rendering

// The records of one inspection view: the running request, its failure
// with a retry, one row per record as its page shows it, the next part and
// the empty text. A chat's answers are drawn by the Markdown view (its
// HTML shown as text, no work-folder file opened).
ListView {
    id: list
    property var admin: null
    property var inspection: null
    readonly property string page: inspection ? (inspection.inChat ? "messages" : inspection.page) : ""

    function t(key) {
        return list.admin ? list.admin.text(key) : ""
    }

    clip: true
    spacing: 6
    model: list.inspection ? list.inspection.records : []
    ScrollBar.vertical: ScrollBar {}

    header: Column {
        width: list.width
        spacing: 6
        BusyIndicator {
            objectName: "inspectionLoading"
            visible: list.inspection !== null && list.inspection.loading
            running: visible
        }
        Label {
            objectName: "inspectionError"
            width: parent.width
            visible: list.inspection !== null && list.inspection.error.length > 0
            text: list.inspection ? list.inspection.error : ""
            textFormat: Text.PlainText
            color: Theme.danger
            wrapMode: Text.Wrap
        }
        Label {
            objectName: "inspectionFilesError"
            width: parent.width
            visible: list.inspection !== null && list.inspection.files !== null && list.inspection.files.error.length > 0
            text: list.inspection && list.inspection.files ? list.inspection.files.error : ""
            textFormat: Text.PlainText
            color: Theme.danger
            wrapMode: Text.Wrap
        }
        Button {
            objectName: "inspectionRetry"
            visible: list.inspection !== null && list.inspection.error.length > 0
            enabled: list.inspection !== null && !list.inspection.busy
            text: list.t("DOCUMENT_PREVIEW.RETRY")
            onClicked: list.inspection.reload()
        }
        Label {
            objectName: "inspectionEmpty"
            visible: list.inspection !== null && list.inspection.showsEmpty
            text: list.t("SHARED.ACCOUNTS.NO_DATA")
            color: Theme.secondaryText
        }
    }

    footer: Button {
        objectName: "inspectionMore"
        visible: list.inspection !== null && list.inspection.hasMore
        enabled: list.inspection !== null && !list.inspection.loading
        text: list.t("SYSTEM_LOGBOOK.MORE")
        onClicked: list.inspection.loadMore()
    }

    delegate: Rectangle {
        id: row
        required property var modelData
        required property int index
        objectName: "inspectionRecord_" + modelData.id
        width: list.width
        implicitHeight: content.implicitHeight + 16
        radius: Theme.radius
        color: Theme.surface
        border.color: Theme.separator

        ColumnLayout {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 8
            spacing: 4

            // A chat's message: the question, the answer as Markdown, the date.
            TextEdit {
                visible: list.page === "messages" && row.modelData.prompt.length > 0
                Layout.fillWidth: true
                text: row.modelData.prompt
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.bold: true
                color: Theme.text
            }
            MarkdownView {
                objectName: "inspectionResponse_" + row.modelData.id
                visible: list.page === "messages"
                Layout.fillWidth: true
                source: visible ? row.modelData.response : ""
            }

            // A chat: its title and date, opening its messages.
            ItemDelegate {
                focusPolicy: Qt.TabFocus
                objectName: "inspectionChat_" + row.modelData.id
                visible: list.page === "chats"
                Layout.fillWidth: true
                contentItem: Column {
                    Label {
                        text: row.modelData.title
                        textFormat: Text.PlainText
                        color: Theme.text
                    }
                    Label {
                        text: row.modelData.createdAt
                        font.pixelSize: 11
                        color: Theme.secondaryText
                    }
                }
                onClicked: list.inspection.openChat(row.modelData.id)
            }

            // A file: its name, status, type and date (opening its
            // preview), and its deletion.
            RowLayout {
                visible: list.page === "files"
                Layout.fillWidth: true
                ItemDelegate {
                    focusPolicy: Qt.TabFocus
                    objectName: "inspectionOpenFile_" + row.modelData.id
                    Layout.fillWidth: true
                    enabled: row.modelData.available && list.inspection !== null && !list.inspection.busy
                    onClicked: list.inspection.openFile(row.modelData.id)
                    contentItem: Column {
                        Label {
                            text: row.modelData.name
                            textFormat: Text.PlainText
                            color: row.modelData.available ? Theme.text : Theme.secondaryText
                        }
                        Label {
                            visible: row.modelData.statusText.length > 0
                            text: row.modelData.statusText
                            font.pixelSize: 11
                            color: Theme.secondaryText
                        }
                        Label {
                            text: row.modelData.contentType
                            font.pixelSize: 11
                            color: Theme.secondaryText
                        }
                        Label {
                            text: row.modelData.createdAt
                            font.pixelSize: 11
                            color: Theme.secondaryText
                        }
                    }
                }
                ToolButton {
                    objectName: "inspectionDeleteFile_" + row.modelData.id
                    enabled: list.inspection !== null && !list.inspection.busy
                    Accessible.name: list.t("COMMON.DELETE")
                    contentItem: Icon {
                        name: "trash"
                        size: 16
                        color: Theme.danger
                    }
                    onClicked: list.inspection.askDeleteFile(row.modelData.id)
                }
            }

            // E-learning progress: title, tree, counts and the steps.
            Label {
                visible: list.page === "progress"
                text: row.modelData.title
                textFormat: Text.PlainText
                font.bold: true
                color: Theme.text
            }
            Label {
                visible: list.page === "progress" && row.modelData.tree.length > 0
                text: row.modelData.tree
                textFormat: Text.PlainText
                color: Theme.secondaryText
            }
            Label {
                objectName: "inspectionCounts_" + row.modelData.id
                visible: list.page === "progress"
                text: row.modelData.counts
                color: Theme.secondaryText
            }
            ColumnRepeater {
                spacing: 4
                model: list.page === "progress" ? row.modelData.nodes : []
                RowLayout {
                    required property var modelData
                    spacing: 6
                    Icon {
                        name: parent.modelData.done ? "checkmark.circle.fill" : "circle"
                        size: 14
                        color: parent.modelData.done ? "#2e9d4f" : Theme.secondaryText
                    }
                    Label {
                        text: parent.modelData.title
                        textFormat: Text.PlainText
                        color: Theme.text
                    }
                    Label {
                        visible: parent.modelData.completedAt.length > 0
                        text: parent.modelData.completedAt
                        font.pixelSize: 11
                        color: Theme.secondaryText
                    }
                }
            }

            Label {
                visible: list.page === "messages"
                text: row.modelData.createdAt
                font.pixelSize: 11
                color: Theme.secondaryText
            }
        }
    }
}
