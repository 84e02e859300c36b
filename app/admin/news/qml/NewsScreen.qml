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
                objectName: "newsCreateWithAi"
                text: root.t("ADMIN.ADMIN_NEWS.CREATE_WITH_AI")
                enabled: root.model !== null && root.model.canStart && !root.model.busy && !root.model.loading
                onClicked: root.model.createWithAi()
            }
            Button {
                objectName: "newsNew"
                text: root.t("ADMIN.NIEUWS.NEW_NEWS")
                enabled: root.model !== null && !root.model.busy && !root.model.loading
                onClicked: root.model.openNew()
            }
            Button {
                objectName: "newsRefresh"
                text: root.t("DOCUMENT_PREVIEW.RETRY")
                enabled: root.model !== null && !root.model.busy && !root.model.loading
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
                    // The item's texts: a click opens it in the editor.
                    AbstractButton {
                        id: openButton
                        objectName: "newsEdit_" + row.modelData.id
                        Layout.fillWidth: true
                        implicitHeight: texts.implicitHeight
                        enabled: !row.modelData.locked
                        hoverEnabled: true
                        onClicked: root.model.openEdit(row.modelData.id)
                        contentItem: ColumnLayout {
                            id: texts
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
                                text: row.modelData.caption
                                color: Theme.secondaryText
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                            }
                            Label {
                                Layout.fillWidth: true
                                visible: row.modelData.errorText.length > 0
                                text: row.modelData.errorText
                                font.pixelSize: 12
                                color: Theme.danger
                                wrapMode: Text.Wrap
                                textFormat: Text.PlainText
                            }
                        }
                    }
                    BusyIndicator {
                        visible: row.modelData.locked
                        running: visible
                        Layout.preferredWidth: 28
                        Layout.preferredHeight: 28
                    }
                    ToolButton {
                        objectName: "newsActions_" + row.modelData.id
                        text: "\u22EF"
                        font.pixelSize: 20
                        Layout.preferredWidth: 44
                        Layout.preferredHeight: 44
                        enabled: !row.modelData.locked
                        Accessible.name: root.t("ADMIN.ADMIN_NEWS.ACTIONS")
                        ToolTip.visible: hovered
                        ToolTip.text: root.t("ADMIN.ADMIN_NEWS.ACTIONS")
                        onClicked: actionMenu.open()
                        Menu {
                            id: actionMenu
                            // Below the button, its right edges level.
                            x: parent.width - width
                            y: parent.height
                            Instantiator {
                                model: row.modelData.actions
                                delegate: MenuItem {
                                    required property var modelData
                                    objectName: "newsAction_" + row.modelData.id + "_" + modelData.value
                                    text: modelData.label
                                    palette.windowText: modelData.destructive ? Theme.danger : Theme.text
                                    onTriggered: root.model.ask(row.modelData.id, modelData.value)
                                }
                                onObjectAdded: (index, item) => actionMenu.insertItem(index, item)
                                onObjectRemoved: (index, item) => actionMenu.removeItem(item)
                            }
                        }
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
        objectName: "newsConfirm"
        anchors.centerIn: parent
        width: Math.min(420, root.width - 40)
        modal: true
        title: root.model ? root.model.pendingTitle : ""
        onClosed: if (root.model && root.model.pendingAction.length > 0) root.model.cancel()
        header: Label {
            text: confirmDialog.title
            // Shown even for an item without a title.
            topPadding: 16
            leftPadding: 16
            rightPadding: 16
            height: Math.max(implicitHeight, 40)
            font.bold: true
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        contentItem: Label {
            objectName: "newsConfirmMessage"
            visible: text.length > 0
            text: root.model ? root.model.pendingMessage : ""
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        footer: DialogButtonBox {
            Button {
                objectName: "newsConfirmYes"
                text: root.model ? root.model.pendingConfirmLabel : ""
                palette.buttonText: root.model && root.model.pendingAction === "delete" ? Theme.danger : Theme.text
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
