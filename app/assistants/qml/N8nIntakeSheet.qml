import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Forms

// The intake of an automation workflow: its title and description, the
// form, the button that picks files for its file fields, the uploads still
// under way or failed (each failed one with Retry and Delete), any error in
// red, and Cancel and Start. The form is disabled while the start runs;
// Cancel stays usable.
Rectangle {
    id: root
    objectName: "n8nIntakeSheet"
    required property var intake
    signal closeRequested()
    readonly property var files: root.intake.hasFileFields && root.intake.fields ? root.intake.fields.files : null
    // The model's error, else the file service's.
    readonly property string shownError: root.intake.error.length > 0 ? root.intake.error
                                         : (root.files ? root.files.error : "")
    implicitWidth: 560
    // Tall enough for everything up to 620, then the form scrolls.
    implicitHeight: Math.max(360, Math.min(620, sheetLayout.implicitHeight + 40))
    radius: 12
    color: Theme.surface
    border.color: Theme.separator

    ColumnLayout {
        id: sheetLayout
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12

        RowLayout {
            spacing: 8
            Icon {
                name: "point.3.connected.trianglepath.dotted"
                size: 20
                color: Theme.text
            }
            Label {
                objectName: "n8nIntakeTitle"
                Layout.fillWidth: true
                text: root.intake.title
                color: Theme.text
                font.pixelSize: Theme.titleSize - 2
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
        }
        Label {
            Layout.fillWidth: true
            visible: text.length > 0
            text: root.intake.description
            color: Theme.secondaryText
            font.pixelSize: Theme.bodySize
            wrapMode: Text.Wrap
        }

        ScrollView {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: availableWidth
            ColumnLayout {
                id: content
                width: scroller.availableWidth
                spacing: 12
                enabled: !root.intake.starting

                BusyIndicator {
                    objectName: "n8nIntakeLoading"
                    Layout.alignment: Qt.AlignHCenter
                    visible: root.intake.loading
                    running: visible
                }
                FormFields {
                    objectName: "n8nIntakeForm"
                    Layout.fillWidth: true
                    visible: root.intake.hasFields
                    form: root.intake.fields
                }
                // Files for the form's file fields, picked apart from any
                // one field; each upload then shows on its row below.
                Button {
                    id: addFiles
                    objectName: "n8nIntakeAddFiles"
                    text: L10n.t("CHAT.ADD_FILES")
                    visible: root.files !== null
                    enabled: !root.intake.starting && !(root.files && root.files.uploading)
                    onClicked: {
                        fileChooser.active = true
                        fileChooser.item.open()
                    }
                    contentItem: RowLayout {
                        spacing: 6
                        Icon {
                            name: "paperclip"
                            size: 14
                            color: addFiles.enabled ? Theme.text : Theme.secondaryText
                        }
                        Label {
                            text: addFiles.text
                            color: addFiles.enabled ? Theme.text : Theme.secondaryText
                        }
                    }
                }
                Loader {
                    id: fileChooser
                    active: false
                    sourceComponent: Component {
                        FormUploadDialog {
                            objectName: "n8nIntakeFileChooser"
                            form: root.intake.fields
                        }
                    }
                }
                ColumnRepeater {
                    Layout.fillWidth: true
                    spacing: 8
                    model: root.files ? root.files.uploads : []
                    delegate: RowLayout {
                        id: uploadRow
                        required property var modelData
                        objectName: "n8nIntakeUpload-" + modelData.id
                        Layout.fillWidth: true
                        spacing: 10
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 3
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 8
                                Label {
                                    Layout.fillWidth: true
                                    text: uploadRow.modelData.name
                                    color: Theme.text
                                    elide: Text.ElideMiddle
                                }
                                Label {
                                    objectName: "n8nIntakeUploadPhase-" + uploadRow.modelData.id
                                    text: uploadRow.modelData.phase
                                    color: uploadRow.modelData.error.length > 0 ? Theme.danger : Theme.secondaryText
                                    font.pixelSize: Theme.bodySize - 2
                                }
                            }
                            ProgressBar {
                                objectName: "n8nIntakeUploadProgress-" + uploadRow.modelData.id
                                Layout.fillWidth: true
                                visible: uploadRow.modelData.error.length === 0
                                from: 0
                                to: 1
                                value: uploadRow.modelData.progress
                            }
                            Label {
                                objectName: "n8nIntakeUploadError-" + uploadRow.modelData.id
                                Layout.fillWidth: true
                                visible: uploadRow.modelData.error.length > 0
                                text: uploadRow.modelData.error
                                color: Theme.danger
                                font.pixelSize: Theme.bodySize - 2
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                            }
                        }
                        Button {
                            objectName: "n8nIntakeUploadRetry-" + uploadRow.modelData.id
                            visible: uploadRow.modelData.error.length > 0
                            text: L10n.t("COMMON.RETRY")
                            onClicked: root.files.retryUpload(uploadRow.modelData.id)
                        }
                        Button {
                            objectName: "n8nIntakeUploadDelete-" + uploadRow.modelData.id
                            visible: uploadRow.modelData.error.length > 0
                            text: L10n.t("COMMON.DELETE")
                            onClicked: root.files.removeUpload(uploadRow.modelData.id)
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: root.shownError.length > 0
            spacing: 6
            Icon {
                name: "exclamationmark.triangle.fill"
                size: 14
                color: Theme.danger
            }
            TextEdit {
                objectName: "n8nIntakeError"
                Layout.fillWidth: true
                text: root.shownError
                color: Theme.danger
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.pixelSize: Theme.bodySize
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            Button {
                objectName: "n8nIntakeCancel"
                text: L10n.t("COMMON.CANCEL")
                onClicked: root.closeRequested()
            }
            Button {
                objectName: "n8nIntakeStart"
                enabled: root.intake.canStart
                id: startButton
                text: L10n.t("ADMIN.N8N_WORKFLOW.START")
                highlighted: true
                onClicked: root.intake.start()
                // While the start runs, a small spinner in place of the text.
                Binding {
                    target: startButton.contentItem
                    property: "opacity"
                    value: root.intake.starting ? 0 : 1
                }
                BusyIndicator {
                    objectName: "n8nIntakeStarting"
                    anchors.centerIn: parent
                    visible: root.intake.starting
                    running: visible
                    width: parent.height - 8
                    height: width
                }
            }
        }
    }
}
