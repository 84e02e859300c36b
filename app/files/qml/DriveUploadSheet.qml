import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The choice of the linked drive for an upload. One link is shown alone;
// two or more are a choice, the first chosen when the sheet opens. Upload
// hands the chosen link's id on, then closes the sheet.
Dialog {
    id: sheet
    required property var files
    // The links as they were when the sheet was asked for.
    property var links: []
    property string selection: ""
    signal upload(string linkId)
    modal: true
    width: 480
    title: files.text("BESTANDSBEHEER.DRIVE_UPLOAD")

    onAboutToShow: if (sheet.selection.length === 0 && sheet.links.length > 0) sheet.selection = sheet.links[0].id
    onClosed: sheet.selection = ""

    function chosen() {
        for (let i = 0; i < sheet.links.length; ++i) {
            if (sheet.links[i].id === sheet.selection) return sheet.links[i]
        }
        return null
    }

    ColumnLayout {
        width: parent.width
        spacing: 8
        Label {
            visible: sheet.links.length >= 2
            text: sheet.files.text("BESTANDSBEHEER.DRIVE_DIALOG.CHOOSE_FOLDER")
            color: Theme.secondaryText
        }
        ColumnRepeater {
            spacing: 8
            model: sheet.links
            RowLayout {
                id: linkRow
                required property var modelData
                required property int index
                objectName: "driveLink_" + modelData.id
                Layout.fillWidth: true
                spacing: 8
                RadioButton {
                    objectName: "driveChoice_" + linkRow.index
                    visible: sheet.links.length >= 2
                    checked: sheet.selection === linkRow.modelData.id
                    onClicked: sheet.selection = linkRow.modelData.id
                }
                Icon { name: linkRow.modelData.icon; size: 18; color: Theme.secondaryText }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 1
                    Label { text: linkRow.modelData.title; color: Theme.text; elide: Text.ElideRight; Layout.fillWidth: true }
                    Label {
                        visible: linkRow.modelData.folder.length > 0
                        text: linkRow.modelData.folder
                        color: Theme.secondaryText
                        font.pixelSize: Theme.bodySize - 2
                        elide: Text.ElideMiddle
                        Layout.fillWidth: true
                    }
                }
            }
        }
    }
    footer: DialogButtonBox {
        Button {
            objectName: "driveUploadConfirm"
            text: sheet.files.text("BESTANDSBEHEER.DRIVE_UPLOAD")
            enabled: sheet.chosen() !== null
            onClicked: {
                const link = sheet.chosen()
                if (link === null) return
                sheet.upload(link.id)
                sheet.close()
            }
        }
        Button {
            objectName: "driveUploadCancel"
            text: sheet.files.text("COMMON.CANCEL")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}
