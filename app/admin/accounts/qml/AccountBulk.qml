import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Inspector

// One change for many accounts and their export: the search, select all,
// the action with its value and the run (after asking), the export in the
// chosen format (a CSV file to open or keep a copy of, or an office
// document in the preview), and one tick per shown account.
Item {
    id: root
    objectName: "accountBulk"
    property var admin: null
    // An AccountBulkModel.
    property var bulk: null
    property var fileDialog: null
    // The administration model's busy flag: while a bulk action (or any
    // other operation of the model) runs, the page waits too.
    property bool modelBusy: false
    readonly property bool idle: root.bulk !== null && !root.bulk.loading && !root.modelBusy
    readonly property bool deleting: root.bulk !== null && root.bulk.action === "delete"
    signal closeRequested()

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }

    function chooseExportFile() {
        if (fileDialog === null) {
            const component = Qt.createComponent("AccountExportFileDialog.qml")
            const dialog = component.createObject(root)
            if (dialog === null) {
                console.warn("AccountBulk: the file chooser could not be made: " + component.errorString())
                return
            }
            dialog.chosen.connect((file) => root.bulk.saveExportTo(file))
            fileDialog = dialog
        }
        fileDialog.open()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: root.t("NATIVE.PEOPLE_ACTIONS")
                font.pixelSize: Theme.titleSize
                font.bold: true
            }
            Button {
                objectName: "bulkClose"
                visible: root.idle
                text: root.t("COMMON.CLOSE")
                onClicked: root.closeRequested()
            }
        }
        Label {
            objectName: "bulkError"
            Layout.fillWidth: true
            visible: root.bulk !== null && root.bulk.error.length > 0
            text: root.bulk ? root.bulk.error : ""
            textFormat: Text.PlainText
            color: Theme.danger
            wrapMode: Text.Wrap
        }
        BusyIndicator {
            visible: root.bulk !== null && root.bulk.loading
            running: visible
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            TextField {
                objectName: "bulkSearch"
                Layout.preferredWidth: 220
                placeholderText: root.t("COMMON.SEARCH")
                text: root.bulk ? root.bulk.query : ""
                onTextEdited: root.bulk.query = text
            }
            Button {
                objectName: "bulkSelectAll"
                text: root.t("ADMIN.AI_ALERTS.SELECT_ALL")
                enabled: root.idle
                onClicked: root.bulk.selectAll()
            }
            Label {
                objectName: "bulkSelectedCount"
                text: root.bulk ? String(root.bulk.selectedCount) : ""
                color: Theme.secondaryText
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            ComboBox {
                objectName: "bulkAction"
                Layout.preferredWidth: 200
                model: root.bulk ? root.bulk.actions : []
                textRole: "title"
                valueRole: "id"
                currentIndex: {
                    if (!root.bulk)
                        return -1
                    const list = root.bulk.actions
                    for (let i = 0; i < list.length; ++i)
                        if (list[i].id === root.bulk.action)
                            return i
                    return -1
                }
                onActivated: index => root.bulk.action = root.bulk.actions[index].id
            }
            ComboBox {
                objectName: "bulkValue"
                Layout.preferredWidth: 200
                visible: root.bulk !== null && root.bulk.values.length > 0
                model: root.bulk ? root.bulk.values : []
                textRole: "title"
                valueRole: "id"
                currentIndex: {
                    if (!root.bulk)
                        return -1
                    const list = root.bulk.values
                    for (let i = 0; i < list.length; ++i)
                        if (list[i].id === root.bulk.value)
                            return i
                    return -1
                }
                onActivated: index => root.bulk.value = root.bulk.values[index].id
            }
            Button {
                objectName: "bulkRun"
                readonly property bool destructive: root.deleting
                text: root.t("COMMON.SAVE")
                palette.buttonText: destructive ? Theme.danger : Theme.text
                enabled: root.idle && root.bulk.canRun
                onClicked: root.bulk.askRun()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            ComboBox {
                objectName: "bulkFormat"
                Layout.preferredWidth: 160
                model: root.bulk ? root.bulk.formats : []
                textRole: "label"
                valueRole: "value"
                enabled: root.idle
                currentIndex: {
                    if (!root.bulk)
                        return -1
                    const list = root.bulk.formats
                    for (let i = 0; i < list.length; ++i)
                        if (list[i].value === root.bulk.format)
                            return i
                    return -1
                }
                onActivated: index => root.bulk.format = root.bulk.formats[index].value
            }
            Button {
                objectName: "bulkExport"
                text: root.t("TRANSCRIPTIE.EXPORT")
                enabled: root.idle && root.bulk.canExport
                onClicked: root.bulk.exportSelected()
            }
            Button {
                objectName: "bulkExportOpen"
                visible: root.bulk !== null && root.bulk.exportedFile.length > 0
                text: root.t("DOCUMENT_EXPORT.OPEN")
                onClicked: root.bulk.openExport()
            }
            Button {
                objectName: "bulkExportSave"
                visible: root.bulk !== null && root.bulk.exportedFile.length > 0
                enabled: root.idle
                text: root.t("NATIVE.ACCOUNT_EXPORT_SAVE_COPY")
                onClicked: root.chooseExportFile()
            }
            Item {
                Layout.fillWidth: true
            }
        }
        Label {
            objectName: "bulkExported"
            Layout.fillWidth: true
            visible: root.bulk !== null && root.bulk.exportedFile.length > 0
            text: root.bulk ? root.bulk.exportedFile : ""
            textFormat: Text.PlainText
            color: Theme.secondaryText
            elide: Text.ElideMiddle
        }
        Label {
            objectName: "bulkFilesError"
            Layout.fillWidth: true
            visible: root.bulk !== null && root.bulk.files !== null && root.bulk.files.error.length > 0
            text: root.bulk && root.bulk.files ? root.bulk.files.error : ""
            textFormat: Text.PlainText
            color: Theme.danger
            wrapMode: Text.Wrap
        }

        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            enabled: root.idle
            model: root.bulk ? root.bulk.rows : []
            ScrollBar.vertical: ScrollBar {}
            delegate: CheckDelegate {
                id: tick
                required property var modelData
                objectName: "bulkRow_" + modelData.id
                width: ListView.view ? ListView.view.width : 0
                checked: modelData.selected
                onToggled: root.bulk.setSelected(modelData.id, checked)
                contentItem: Column {
                    leftPadding: tick.indicator ? tick.indicator.width + 8 : 0
                    Label {
                        text: tick.modelData.title
                        textFormat: Text.PlainText
                        color: Theme.text
                    }
                    Label {
                        text: tick.modelData.email
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: Theme.secondaryText
                    }
                }
            }
        }
    }

    // The exported document in the files area's quick-look preview.
    Popup {
        id: previewPopup
        objectName: "bulkPreview"
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 960)
        height: parent.height - 80
        modal: true
        focus: true
        padding: 0
        visible: root.bulk !== null && root.bulk.files !== null && root.bulk.files.preview !== null
        closePolicy: Popup.CloseOnEscape
        onClosed: if (root.bulk && root.bulk.files) root.bulk.files.closePreview()
        background: Rectangle { color: Theme.window; radius: 10; border.color: Theme.separator }
        Loader {
            anchors.fill: parent
            active: previewPopup.visible
            sourceComponent: FilePreviewPane {
                files: root.bulk.files.preview
                preview: root.bulk.files.preview.preview
            }
        }
    }

    Dialog {
        id: confirmDialog
        objectName: "bulkConfirmDialog"
        anchors.centerIn: parent
        width: 420
        modal: true
        title: root.bulk ? root.bulk.confirmTitle : ""
        closePolicy: Popup.CloseOnEscape
        onClosed: if (root.bulk && root.bulk.confirmAsked) root.bulk.cancelRun()
        contentItem: Label {
            objectName: "bulkConfirmMessage"
            text: root.bulk ? root.bulk.confirmMessage : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                objectName: "bulkConfirmCancel"
                text: root.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: root.bulk.cancelRun()
            }
            Button {
                objectName: "bulkConfirm"
                readonly property bool destructive: root.deleting
                text: root.t("COMMON.SAVE")
                palette.buttonText: destructive ? Theme.danger : Theme.text
                DialogButtonBox.buttonRole: destructive ? DialogButtonBox.DestructiveRole : DialogButtonBox.AcceptRole
                onClicked: root.bulk.confirmRun()
            }
        }
    }
    Connections {
        target: root.bulk
        function onChanged() {
            if (root.bulk.confirmAsked && !confirmDialog.opened)
                confirmDialog.open()
            else if (!root.bulk.confirmAsked && confirmDialog.opened)
                confirmDialog.close()
        }
    }
}
