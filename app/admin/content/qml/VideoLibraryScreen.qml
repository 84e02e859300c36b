import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The video library: the search, the category filter and the new-video
// button; the failure of the last load with a retry; one row per video
// (title and status) opening the editor, with its actions menu (confirm
// media access, delete after confirmation); the editor sheet.
Item {
    id: root
    objectName: "videoLibraryScreen"
    property var admin: null
    property var model: null
    property string menuId: ""

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }

    Connections {
        target: root.model
        function onDeleteChanged() {
            if (root.model.deleteAsked)
                deleteDialog.open()
            else
                deleteDialog.close()
        }
        function onStateChanged() {
            if (root.model.mediaTitle.length > 0)
                mediaDialog.open()
            else
                mediaDialog.close()
            if (root.model.workflowAsked)
                workflowDialog.open()
            else
                workflowDialog.close()
            if (root.model.publishingTitle.length > 0)
                publishDialog.open()
            else
                publishDialog.close()
        }
        function onPickerChanged() {
            if (root.model.pickerOpen)
                folderPicker.open()
            else
                folderPicker.close()
        }
        function onEditorChanged() {
            if (root.model.editor)
                editorSheet.open()
            else
                editorSheet.close()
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
            spacing: 8

            Button {
                objectName: "videoLibraryBack"
                text: root.t("ADMIN.BACK")
                onClicked: root.admin.back()
            }
            Item {
                Layout.fillWidth: true
            }
            TextField {
                objectName: "videoSearch"
                Layout.preferredWidth: 240
                placeholderText: root.t("COMMON.SEARCH")
                text: root.model ? root.model.query : ""
                onTextEdited: root.model.query = text
            }
            ComboBox {
                objectName: "videoCategory"
                Layout.preferredWidth: 200
                model: root.model ? root.model.categories : []
                textRole: "label"
                valueRole: "value"
                ToolTip.visible: hovered
                ToolTip.text: root.t("ADMIN.VIDEOS.VIDEO_FORM.CATEGORIE")
                onActivated: root.model.category = currentValue
            }
            Button {
                objectName: "videoCreate"
                text: "+ " + root.t("ADMIN.VIDEOS.CREATE_NEW")
                enabled: root.model !== null && root.model.canCreate
                onClicked: root.model.createVideo()
            }
            Button {
                objectName: "videoRefresh"
                text: root.t("COMMON.REFRESH")
                enabled: root.model !== null && !root.model.loading
                onClicked: root.model.load()
            }
        }

        RowLayout {
            objectName: "videoWorkflowSection"
            Layout.fillWidth: true
            visible: root.model !== null && root.model.platformSuper
            Label { text: root.t("ADMIN.VIDEOS.WORKFLOW_NEXTCLOUD_FOLDER"); color: Theme.secondaryText }
            TextField {
                objectName: "videoWorkflowFolder"
                Layout.fillWidth: true
                inputMethodHints: Qt.ImhNoPredictiveText
                text: root.model ? root.model.folder : ""
                onTextEdited: root.model.folder = text
            }
            Button {
                objectName: "videoChooseFolder"
                text: root.t("ADMIN.VIDEOS.WORKFLOW_CURRENT_FOLDER")
                enabled: root.model !== null && !root.model.busy
                onClicked: root.model.openFolderPicker()
            }
            Button {
                objectName: "videoStartWorkflow"
                text: root.t("ADMIN.VIDEOS.WORKFLOW_START")
                enabled: root.model !== null && !root.model.busy && root.model.folder.length > 0
                onClicked: root.model.askStartWorkflow()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: root.model !== null && root.model.failure.length > 0
            Label {
                objectName: "videoFailure"
                Layout.fillWidth: true
                text: root.model ? root.model.failure : ""
                color: Theme.danger
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Button {
                objectName: "videoRetry"
                text: root.t("DOCUMENT_PREVIEW.RETRY")
                enabled: root.model !== null && !root.model.loading && !root.model.busy
                onClicked: root.model.load()
            }
        }

        BusyIndicator {
            objectName: "videoLoading"
            Layout.alignment: Qt.AlignHCenter
            visible: root.model !== null && root.model.loading
            running: visible
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: Theme.surface
            border.color: Theme.separator
            radius: Theme.radius
            clip: true

            Label {
                objectName: "videoEmpty"
                anchors.centerIn: parent
                visible: root.model !== null && root.model.showsEmpty
                text: root.t("ADMIN.VIDEOS.EMPTY")
                color: Theme.secondaryText
            }

            ListView {
                id: list
                objectName: "videoList"
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                model: root.model ? root.model.table : null
                delegate: Rectangle {
                    id: row
                    required property int index
                    required property string videoId
                    required property string display
                    required property string status
                    objectName: "videoRow_" + videoId
                    width: list.width
                    height: 52
                    color: index % 2 === 0 ? Theme.surface : Theme.window

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 8
                        spacing: 8

                        MouseArea {
                            objectName: "videoOpen_" + row.videoId
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            enabled: root.model !== null && !root.model.busy
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.model.openVideo(row.videoId)
                            Column {
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 2
                                Label {
                                    text: row.display
                                    color: Theme.text
                                    textFormat: Text.PlainText
                                }
                                Label {
                                    text: row.status
                                    font.pixelSize: 11
                                    color: Theme.secondaryText
                                }
                            }
                        }
                        Button {
                            objectName: "videoActions_" + row.videoId
                            Layout.preferredWidth: 44
                            Layout.preferredHeight: 44
                            text: "…"
                            enabled: root.model !== null && !root.model.busy
                            Accessible.name: root.t("ADMIN.ADMIN_NEWS.ACTIONS")
                            onClicked: {
                                root.menuId = row.videoId
                                rowMenu.popup(this, 0, height)
                            }
                        }
                    }
                }
            }
        }
    }

    Menu {
        id: rowMenu
        MenuItem {
            objectName: "videoPublish"
            visible: root.model !== null && root.model.platformSuper
            height: visible ? implicitHeight : 0
            text: root.t("ADMIN.VIDEOS.WORKFLOW_PUBLISH_APP_YOUTUBE")
            onTriggered: root.model.askPublish(root.menuId)
        }
        MenuItem {
            objectName: "videoConfirmMedia"
            text: root.t("NATIVE.CONTENT_MEDIA.CONFIRM_ACCESS")
            onTriggered: root.model.askConfirmMedia(root.menuId)
        }
        MenuItem {
            objectName: "videoDelete"
            text: root.t("ADMIN.VIDEOS.DELETE_VIDEO")
            onTriggered: root.model.askDelete([root.menuId])
        }
    }

    Dialog {
        id: deleteDialog
        objectName: "videoDeleteDialog"
        anchors.centerIn: parent
        width: Math.min(440, root.width - 40)
        modal: true
        title: root.t("ADMIN.VIDEOS.DELETE_VIDEO")
        onClosed: if (root.model && root.model.deleteAsked) root.model.cancelDelete()
        contentItem: Label {
            text: root.model ? root.model.deletionTitle : ""
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        footer: DialogButtonBox {
            Button {
                objectName: "videoDeleteCancel"
                text: root.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "videoDeleteConfirm"
                text: root.t("COMMON.DELETE")
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: root.model.confirmDelete()
            }
        }
    }

    Dialog {
        id: mediaDialog
        objectName: "videoMediaDialog"
        anchors.centerIn: parent
        width: Math.min(440, root.width - 40)
        modal: true
        title: root.t("NATIVE.CONTENT_MEDIA.CONFIRM_ACCESS")
        onClosed: if (root.model && root.model.mediaTitle.length > 0) root.model.cancelConfirmMedia()
        contentItem: Label {
            text: root.t("NATIVE.CONTENT_MEDIA.CONFIRM_MESSAGE")
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        footer: DialogButtonBox {
            Button {
                text: root.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "videoMediaConfirm"
                text: root.t("NATIVE.CONTENT_MEDIA.CONFIRM")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                onClicked: root.model.confirmMedia()
            }
        }
    }

    Dialog {
        id: workflowDialog
        objectName: "videoWorkflowDialog"
        anchors.centerIn: parent
        width: Math.min(440, root.width - 40)
        modal: true
        title: root.t("ADMIN.VIDEOS.WORKFLOW_START_TITLE")
        onClosed: if (root.model && root.model.workflowAsked) root.model.cancelWorkflow()
        contentItem: Label {
            text: root.t("ADMIN.VIDEOS.WORKFLOW_START_MESSAGE") + "\n" + (root.model ? root.model.folder : "")
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        footer: DialogButtonBox {
            Button {
                text: root.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "videoWorkflowConfirm"
                text: root.t("ADMIN.VIDEOS.WORKFLOW_START")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                onClicked: root.model.confirmWorkflow()
            }
        }
    }

    Dialog {
        id: publishDialog
        objectName: "videoPublishDialog"
        anchors.centerIn: parent
        width: Math.min(440, root.width - 40)
        modal: true
        title: root.t("ADMIN.VIDEOS.WORKFLOW_PUBLISH_APP_YOUTUBE")
        onClosed: if (root.model && root.model.publishingTitle.length > 0) root.model.cancelPublish()
        contentItem: Label {
            text: root.t("ADMIN.VIDEOS.WORKFLOW_PUBLISH_MESSAGE") + "\n" + (root.model ? root.model.publishingTitle : "")
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        footer: DialogButtonBox {
            Button {
                text: root.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "videoPublishConfirm"
                text: root.t("ADMIN.VIDEOS.WORKFLOW_PUBLISH_APP_YOUTUBE")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                onClicked: root.model.confirmPublish()
            }
        }
    }

    Dialog {
        id: folderPicker
        objectName: "videoFolderPicker"
        anchors.centerIn: parent
        width: Math.min(480, root.width - 40)
        height: Math.min(520, root.height - 40)
        modal: true
        title: root.t("ADMIN.VIDEOS.FOLDER_PICKER_TITLE")
        onClosed: if (root.model && root.model.pickerOpen) root.model.closeFolderPicker()
        contentItem: ColumnLayout {
            spacing: 6
            Label {
                Layout.fillWidth: true
                text: root.model ? root.model.pickerPath : ""
                font.bold: true
                color: Theme.text
                elide: Text.ElideMiddle
            }
            Label {
                objectName: "videoFolderError"
                Layout.fillWidth: true
                visible: root.model !== null && root.model.pickerError.length > 0
                text: root.model ? root.model.pickerError : ""
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            Button {
                objectName: "videoFolderRetry"
                visible: root.model !== null && root.model.pickerError.length > 0
                text: root.t("DOCUMENT_PREVIEW.RETRY")
                onClicked: root.model.retryFolder()
            }
            BusyIndicator {
                visible: root.model !== null && root.model.pickerLoading
                running: visible
            }
            Button {
                objectName: "videoFolderUp"
                visible: root.model !== null && root.model.pickerParent.length > 0
                text: "↑ " + root.t("ADMIN.VIDEOS.FOLDER_UP")
                onClicked: root.model.browseFolder(root.model.pickerParent)
            }
            Label {
                objectName: "videoFolderEmpty"
                Layout.fillWidth: true
                visible: root.model !== null && !root.model.pickerLoading && root.model.pickerError.length === 0
                         && root.model.pickerPath.length > 0 && root.model.pickerFolders.length === 0
                text: root.t("ADMIN.VIDEOS.WORKFLOW_NO_SUBFOLDERS")
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
            ListView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: root.model ? root.model.pickerFolders : []
                delegate: ItemDelegate {
                    focusPolicy: Qt.TabFocus
                    required property var modelData
                    objectName: "videoFolderRow_" + modelData.name
                    width: ListView.view.width
                    // No second listing while one runs.
                    enabled: root.model !== null && !root.model.pickerLoading
                    id: folderRow
                    text: modelData.name
                    onClicked: root.model.browseFolder(modelData.path)
                    contentItem: RowLayout {
                        spacing: 8
                        Icon {
                            name: "folder"
                            size: 16
                            color: folderRow.enabled ? Theme.text : Theme.secondaryText
                        }
                        Label {
                            Layout.fillWidth: true
                            text: folderRow.text
                            elide: Text.ElideRight
                            color: folderRow.enabled ? Theme.text : Theme.secondaryText
                        }
                    }
                }
            }
        }
        footer: DialogButtonBox {
            Button {
                text: root.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "videoFolderChoose"
                text: root.t("ADMIN.VIDEOS.FOLDER_CHOOSE")
                enabled: root.model !== null && root.model.canChooseFolder
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                onClicked: root.model.chooseFolder(root.model.pickerPath)
            }
        }
    }

    Popup {
        id: editorSheet
        objectName: "videoEditorSheet"
        anchors.centerIn: parent
        width: Math.min(880, root.width - 24)
        height: Math.min(820, root.height - 24)
        modal: true
        closePolicy: Popup.NoAutoClose
        padding: 0
        contentItem: Loader {
            active: editorSheet.visible && root.model !== null && root.model.editor !== null
            sourceComponent: VideoEditorView {
                admin: root.admin
                editor: root.model.editor
            }
        }
    }
}
