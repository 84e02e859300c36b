import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Inspector

// One account looked into: the pages the backend offers (progress, chats,
// files), the records of the chosen page with the way to the next part,
// a chat's messages, a file in the quick-look preview, and the deletion of
// a file record after asking.
// Everything the account wrote is shown as plain text.
Item {
    id: root
    objectName: "accountInspection"
    property var admin: null
    // An AccountInspectionModel.
    property var inspection: null
    signal closeRequested()

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8
        visible: root.inspection !== null && root.inspection.chatView === null

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Label {
                objectName: "inspectionTitle"
                Layout.fillWidth: true
                text: root.inspection ? root.inspection.title : ""
                textFormat: Text.PlainText
                font.pixelSize: Theme.titleSize
                font.bold: true
                elide: Text.ElideRight
            }
            Button {
                objectName: "inspectionCopyId"
                visible: root.inspection !== null && root.inspection.copyOffered
                text: root.t("SHARED.ACCOUNTS.ACTIONS.COPY_ID")
                onClicked: root.inspection.copyAccountID()
            }
            Button {
                objectName: "inspectionClose"
                visible: root.inspection === null || !root.inspection.busy
                text: root.t("COMMON.CLOSE")
                onClicked: root.closeRequested()
            }
        }

        RowLayout {
            spacing: 6
            visible: root.inspection !== null && root.inspection.pages.length > 0
            Label {
                text: root.t("SHARED.ACCOUNTS.ACTIONS.ACTIONS_LABEL")
                color: Theme.secondaryText
            }
            RowRepeater {
                spacing: 6
                model: root.inspection ? root.inspection.pages : []
                Button {
                    required property var modelData
                    objectName: "inspectionPage_" + modelData.page
                    text: modelData.label
                    checkable: true
                    checked: root.inspection !== null && root.inspection.page === modelData.page
                    enabled: root.inspection !== null && !root.inspection.busy
                    onClicked: root.inspection.page = modelData.page
                }
            }
        }

        InspectionRecords {
            Layout.fillWidth: true
            Layout.fillHeight: true
            admin: root.admin
            inspection: root.inspection
        }
    }

    // A chat's messages, over the list it was opened from.
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8
        visible: root.inspection !== null && root.inspection.chatView !== null

        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "inspectionChatBack"
                visible: root.inspection !== null && root.inspection.chatView !== null && !root.inspection.chatView.loading
                text: "\u2039 " + root.t("SHARED.ACCOUNTS.ACTIONS.HISTORY")
                onClicked: root.inspection.closeChat()
            }
            Label {
                objectName: "inspectionChatTitle"
                Layout.fillWidth: true
                text: root.inspection && root.inspection.chatView ? root.inspection.chatView.title : ""
                textFormat: Text.PlainText
                font.pixelSize: Theme.titleSize
                font.bold: true
                elide: Text.ElideRight
            }
        }
        InspectionRecords {
            Layout.fillWidth: true
            Layout.fillHeight: true
            admin: root.admin
            inspection: root.inspection ? root.inspection.chatView : null
        }
    }

    // The opened file in the files area's quick-look preview; closing it
    // lets go of the local copy.
    Popup {
        id: previewPopup
        objectName: "inspectionPreview"
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 960)
        height: parent.height - 80
        modal: true
        focus: true
        padding: 0
        visible: root.inspection !== null && root.inspection.files !== null && root.inspection.files.preview !== null
        closePolicy: Popup.CloseOnEscape
        onClosed: if (root.inspection && root.inspection.files) root.inspection.files.closePreview()
        background: Rectangle { color: Theme.window; radius: 10; border.color: Theme.separator }
        Loader {
            anchors.fill: parent
            active: previewPopup.visible
            sourceComponent: FilePreviewPane {
                files: root.inspection.files.preview
                preview: root.inspection.files.preview.preview
            }
        }
    }

    Dialog {
        id: deleteFileDialog
        objectName: "inspectionDeleteDialog"
        anchors.centerIn: parent
        width: 380
        modal: true
        title: root.t("COMMON.DELETE")
        closePolicy: Popup.CloseOnEscape
        onClosed: if (root.inspection && root.inspection.deleteAsked) root.inspection.cancelDeleteFile()
        contentItem: Label {
            objectName: "inspectionDeleteName"
            text: root.inspection ? root.inspection.deleteName : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                objectName: "inspectionDeleteCancel"
                text: root.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: root.inspection.cancelDeleteFile()
            }
            Button {
                objectName: "inspectionDeleteConfirm"
                text: root.t("COMMON.DELETE")
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: root.inspection.confirmDeleteFile()
            }
        }
    }
    Connections {
        target: root.inspection
        function onChanged() {
            if (root.inspection.deleteAsked && !deleteFileDialog.opened)
                deleteFileDialog.open()
            else if (!root.inspection.deleteAsked && deleteFileDialog.opened)
                deleteFileDialog.close()
        }
    }
}
