import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvane.Ui

// The sheet that chooses files of the cloud library (CloudFilePickerModel):
// a title and search field, the categories (unless documents only), the
// list with multiple selection, and the confirm and cancel buttons.
Popup {
    id: sheet
    required property var picker
    required property var texts

    objectName: "cloudFilePicker"
    modal: true
    visible: sheet.picker.shown
    anchors.centerIn: T.Overlay.overlay
    width: 620
    height: 520
    padding: 0
    clip: true
    closePolicy: Popup.CloseOnEscape
    onClosed: sheet.picker.cancel()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 16
            Layout.bottomMargin: 8
            Label {
                Layout.fillWidth: true
                text: sheet.picker.title
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: Theme.text
                elide: Text.ElideRight
            }
            TextField {
                objectName: "pickerSearch"
                Layout.preferredWidth: 200
                placeholderText: sheet.picker.text("COMMON.SEARCH")
                text: sheet.picker.search
                onTextEdited: sheet.picker.search = text
            }
        }

        RowLayout {
            objectName: "pickerCategories"
            visible: !sheet.picker.documentsOnly
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            spacing: 0
            RowRepeater {
                Layout.fillWidth: true
                spacing: 0
                model: sheet.picker.categories
                delegate: Button {
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    objectName: "pickerCategory_" + modelData.id
                    text: modelData.label
                    checkable: true
                    checked: modelData.on
                    highlighted: modelData.on
                    onClicked: sheet.picker.category = modelData.id
                }
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }

        // Why the row's preview did not open, next to the list it was asked from.
        RowLayout {
            objectName: "pickerNotice"
            visible: sheet.picker.notice.length > 0
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 8
            Layout.topMargin: 8
            spacing: 8
            Icon { name: "exclamationmark.triangle"; size: 14; color: Theme.danger }
            Label {
                objectName: "pickerNoticeText"
                Layout.fillWidth: true
                text: sheet.picker.notice
                color: Theme.text
                wrapMode: Text.Wrap
            }
            ToolButton {
                objectName: "pickerNoticeClose"
                contentItem: Icon { name: "xmark"; size: 12; color: Theme.secondaryText }
                Accessible.name: sheet.picker.text("COMMON.CLOSE")
                onClicked: sheet.picker.notice = ""
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                anchors.centerIn: parent
                visible: sheet.picker.waiting
                running: visible
            }
            ColumnLayout {
                objectName: "pickerFailed"
                anchors.centerIn: parent
                visible: !sheet.picker.waiting && sheet.picker.failed
                Icon { Layout.alignment: Qt.AlignHCenter; name: "exclamationmark.triangle"; size: 28; color: Theme.danger }
                Label { text: sheet.picker.failure; color: Theme.text; Layout.alignment: Qt.AlignHCenter }
            }
            ColumnLayout {
                objectName: "pickerEmpty"
                anchors.centerIn: parent
                visible: !sheet.picker.waiting && !sheet.picker.failed && pickerRows.count === 0
                Icon { Layout.alignment: Qt.AlignHCenter; name: "folder"; size: 28; color: Theme.secondaryText }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: sheet.picker.text("MEDIA.NO_FILES_FOUND")
                    color: Theme.text
                    font.weight: Font.DemiBold
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: sheet.picker.text("MEDIA.CAN_UPLOAD_FILES")
                    color: Theme.secondaryText
                }
            }
            ListView {
                id: pickerRows
                objectName: "pickerRows"
                anchors.fill: parent
                anchors.margins: 8
                visible: !sheet.picker.waiting && !sheet.picker.failed
                clip: true
                model: sheet.picker.rows
                focus: true
                Keys.onSpacePressed: (event) => { event.accepted = sheet.picker.previewSelection() }
                Keys.onReturnPressed: if (sheet.picker.selectedCount > 0) sheet.picker.confirm()
                Keys.onEnterPressed: if (sheet.picker.selectedCount > 0) sheet.picker.confirm()
                delegate: ItemDelegate {
                    id: pickerRow
                    focusPolicy: Qt.TabFocus
                    required property var modelData
                    objectName: "pickerRow_" + modelData.id
                    width: ListView.view.width
                    highlighted: modelData.checked
                    onClicked: sheet.picker.toggle(modelData.id)
                    Component.onCompleted: sheet.picker.rowShown(modelData.id)
                    contentItem: RowLayout {
                        spacing: 10
                        CheckBox {
                            objectName: "pickerCheck"
                            checked: pickerRow.modelData.checked
                            onClicked: sheet.picker.toggle(pickerRow.modelData.id)
                        }
                        Item {
                            Layout.preferredWidth: 32
                            Layout.preferredHeight: 32
                            Icon {
                                anchors.centerIn: parent
                                visible: !thumbnail.active
                                name: pickerRow.modelData.isImage ? "photo" : pickerRow.modelData.symbol
                                size: 22
                                color: Theme.secondaryText
                            }
                            Loader {
                                id: thumbnail
                                anchors.fill: parent
                                active: pickerRow.modelData.isImage && sheet.picker.storedFiles !== null
                                Component.onCompleted: if (active) setSource("qrc:/Corvane/Rendering/CloudThumbnail.qml",
                                    { "files": sheet.picker.storedFiles, "storagePath": pickerRow.modelData.storagePath, "size": 32 })
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                Layout.fillWidth: true
                                text: pickerRow.modelData.name
                                color: Theme.text
                                elide: Text.ElideMiddle
                            }
                            Label {
                                visible: pickerRow.modelData.created.length > 0
                                text: pickerRow.modelData.created
                                color: Theme.secondaryText
                                font.pixelSize: 11
                            }
                        }
                        ToolButton {
                            objectName: "pickerPreview"
                            flat: true
                            ToolTip.visible: hovered
                            ToolTip.text: pickerRow.modelData.previewTip
                            Accessible.name: pickerRow.modelData.previewTip
                            onClicked: sheet.picker.preview(pickerRow.modelData.id)
                            contentItem: Icon { name: "eye"; color: Theme.secondaryText }
                        }
                    }
                }
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 8
            Label {
                Layout.fillWidth: true
                text: sheet.picker.text("MEDIA.CENTRAL_STORAGE_DESCRIPTION")
                color: Theme.secondaryText
                font.pixelSize: 11
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Button {
                objectName: "pickerCancel"
                text: sheet.texts.text("COMMON.CANCEL")
                onClicked: sheet.picker.cancel()
            }
            Button {
                objectName: "pickerConfirm"
                highlighted: true
                enabled: sheet.picker.selectedCount > 0
                text: sheet.picker.confirmText
                onClicked: sheet.picker.confirm()
            }
        }
    }
}
