import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The platform's central news: the search, the live list with each item's
// status and e-mail state, and per item its actions behind a confirmation.
Item {
    id: root
    objectName: "newsScreen"
    property var admin: null
    property var model: null

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }

    Connections {
        target: root.model
        function onPendingChanged() {
            if (root.model.pendingAction.length > 0)
                confirmDialog.open()
            else
                confirmDialog.close()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 16
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            TextField {
                objectName: "newsSearch"
                Layout.preferredWidth: 280
                placeholderText: root.t("COMMON.SEARCH")
                text: root.model ? root.model.query : ""
                onTextEdited: root.model.query = text
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "newsNew"
                text: root.t("ADMIN.NIEUWS.NEW_NEWS")
                enabled: root.model !== null && !root.model.busy && !root.model.loading
                onClicked: root.model.openNew()
            }
            Button {
                objectName: "newsRefresh"
                text: root.t("COMMON.REFRESH")
                onClicked: root.model.load()
            }
        }
        Label {
            objectName: "newsError"
            Layout.fillWidth: true
            visible: root.model !== null && root.model.error.length > 0
            text: root.model ? root.model.error : ""
            color: Theme.danger
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        BusyIndicator {
            visible: root.model !== null && root.model.loading
            running: visible
        }
        Label {
            objectName: "newsEmpty"
            visible: root.model !== null && root.model.showsEmpty
            text: root.t("ADMIN.ADMIN_NEWS.EMPTY")
            color: Theme.secondaryText
        }

        ListView {
            id: list
            objectName: "newsList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 6
            enabled: root.model !== null && !root.model.busy
            model: root.model ? root.model.rows : []
            delegate: Rectangle {
                id: row
                required property var modelData
                objectName: "newsRow_" + modelData.id
                width: list.width
                implicitHeight: content.implicitHeight + 16
                radius: Theme.radius
                color: Theme.surface
                border.color: Theme.separator
                RowLayout {
                    id: content
                    anchors.fill: parent
                    anchors.margins: 8
                    spacing: 8
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            text: row.modelData.title
                            font.bold: true
                            color: Theme.text
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                        }
                        Label {
                            objectName: "newsState_" + row.modelData.id
                            Layout.fillWidth: true
                            text: row.modelData.date + " · " + row.modelData.status + " · " + row.modelData.email
                            color: Theme.secondaryText
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                        }
                    }
                    Button {
                        objectName: "newsEdit_" + row.modelData.id
                        enabled: !row.modelData.locked
                        text: root.t("COMMON.EDIT")
                        onClicked: root.model.openEdit(row.modelData.id)
                    }
                    Button {
                        objectName: "newsToggle_" + row.modelData.id
                        enabled: !row.modelData.locked
                        text: root.t(row.modelData.published ? "LESSONS.DRAFT" : "LESSONS.VISIBLE_TO_STUDENTS")
                        onClicked: root.model.ask(row.modelData.id, row.modelData.published ? "draft" : "publish")
                    }
                    Button {
                        objectName: "newsTest_" + row.modelData.id
                        enabled: row.modelData.published && !row.modelData.locked
                        text: root.t("ADMIN.ADMIN_NEWS.SEND_TEST")
                        onClicked: root.model.ask(row.modelData.id, "testen")
                    }
                    Button {
                        objectName: "newsSend_" + row.modelData.id
                        enabled: row.modelData.published && !row.modelData.locked
                        text: root.t("ADMIN.ADMIN_NEWS.SEND_FINAL")
                        onClicked: root.model.ask(row.modelData.id, "verzenden")
                    }
                    Button {
                        objectName: "newsLinkedIn_" + row.modelData.id
                        text: "LinkedIn"
                        onClicked: root.model.ask(row.modelData.id, "linkedin")
                    }
                    Button {
                        objectName: "newsDelete_" + row.modelData.id
                        enabled: !row.modelData.locked
                        text: root.t("COMMON.DELETE")
                        palette.buttonText: Theme.danger
                        onClicked: root.model.ask(row.modelData.id, "delete")
                    }
                }
            }
        }
    }

    // The editor of a new or listed item, over the list while it is open.
    Loader {
        anchors.fill: parent
        active: root.model !== null && root.model.editor !== null
        z: 2
        sourceComponent: NewsEditor {
            admin: root.admin
            editor: root.model.editor
        }
    }

    Dialog {
        id: confirmDialog
        anchors.centerIn: parent
        width: Math.min(420, root.width - 40)
        modal: true
        title: root.t("ADMIN.ADMIN_NEWS.ACTIONS")
        onClosed: if (root.model && root.model.pendingAction.length > 0) root.model.cancel()
        contentItem: Label {
            text: root.model ? root.model.pendingQuestion : ""
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        footer: DialogButtonBox {
            Button {
                objectName: "newsConfirmYes"
                text: root.t("COMMON.YES")
                onClicked: root.model.confirm()
            }
            Button {
                objectName: "newsConfirmCancel"
                text: root.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }
}
