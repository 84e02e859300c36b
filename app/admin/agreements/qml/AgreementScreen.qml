import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Forms
import Corvane.AdminAgreements

// The data-processing agreement of one tenant, as a page above the tenant's
// editor: the status rows, the agreements stored so far with their PDFs and
// the import, then the form (texts, fields, the start date, the signature
// pad, pictures) with the preview and sign-and-save buttons.
Rectangle {
    id: root
    objectName: "agreementScreen"
    color: Theme.window
    // Set by the page that shows it: the administration workspace and the
    // tenant record's id; the model is made for both.
    property var admin: null
    property string tenantID: ""
    property var model: null
    readonly property bool ready: model !== null
    signal closeRequested()

    function t(key) {
        return root.ready ? root.model.text(key) : (root.admin ? root.admin.text(key) : "")
    }
    onTenantIDChanged: {
        if (root.model === null && root.admin !== null && root.tenantID.length > 0)
            root.model = AgreementPages.open(root.admin, root.tenantID, root)
        if (root.model !== null)
            root.model.load()
    }

    // The page covers the screen below it: clicks and scrolling stop here.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: function (wheel) { wheel.accepted = true }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Button {
                objectName: "agreementBack"
                text: root.t("ADMIN.BACK")
                onClicked: {
                    if (root.ready)
                        root.model.removeLocalFiles()
                    root.closeRequested()
                }
            }
            Label {
                objectName: "agreementTitle"
                Layout.fillWidth: true
                text: root.ready ? root.model.title + " \u2014 " + root.model.tenantTitle : ""
                color: Theme.text
                font.pixelSize: Theme.bodySize + 2
                font.bold: true
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            BusyIndicator {
                objectName: "agreementBusy"
                visible: root.ready && root.model.busy
                running: visible
                Layout.preferredHeight: 24
                Layout.preferredWidth: 24
            }
        }
        Label {
            objectName: "agreementUnavailable"
            visible: !root.ready
            text: root.admin ? AgreementPages.unavailable(root.admin) : ""
            color: Theme.danger
        }
        RowLayout {
            visible: root.ready && root.model.error.length > 0
            spacing: 8
            Label {
                objectName: "agreementError"
                Layout.fillWidth: true
                text: root.ready ? root.model.error : ""
                color: Theme.danger
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Button {
                objectName: "agreementRetry"
                text: root.t("DOCUMENT_PREVIEW.RETRY")
                enabled: root.ready && !root.model.busy
                onClicked: root.model.load()
            }
        }
        Label {
            objectName: "agreementSaved"
            visible: root.ready && root.model.saved
            text: root.t("COMMON.SUCCESS")
            color: Theme.success
        }

        ScrollView {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true
            visible: root.ready

            ColumnLayout {
                width: scroller.availableWidth
                spacing: 10

                // --- the agreements stored so far
                Label {
                    text: root.t("NATIVE_AGREEMENT.SAVED")
                    color: Theme.secondaryText
                    font.bold: true
                }
                ColumnRepeater {
                    spacing: 10
                    model: root.ready ? root.model.documents : []
                    delegate: ColumnLayout {
                        id: documentRow
                        required property var modelData
                        required property int index
                        objectName: "agreementDocument_" + modelData.id
                        Layout.fillWidth: true
                        spacing: 4
                        Label {
                            text: documentRow.modelData.title
                            color: Theme.text
                            textFormat: Text.PlainText
                        }
                        Flow {
                            Layout.fillWidth: true
                            spacing: 6
                            Repeater {
                                model: documentRow.modelData.attachments
                                delegate: Button {
                                    required property var modelData
                                    required property int index
                                    objectName: "agreementAttachment_" + documentRow.index + "_" + index
                                    text: modelData.label
                                    enabled: !root.model.busy
                                    onClicked: root.model.openAttachment(documentRow.index, index)
                                }
                            }
                        }
                    }
                }
                Button {
                    objectName: "agreementImport"
                    text: root.t("NATIVE_AGREEMENT.IMPORT")
                    enabled: root.ready && !root.model.busy
                    onClicked: importPicker.active = true
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    implicitHeight: 1
                    color: Theme.separator
                }

                // --- the form
                ColumnLayout {
                    objectName: "agreementForm"
                    Layout.fillWidth: true
                    Layout.maximumWidth: 720
                    spacing: 10
                    enabled: root.ready && !root.model.busy

                    ColumnRepeater {
                        spacing: 10
                        model: root.ready ? root.model.rows : []
                        delegate: ColumnLayout {
                            id: row
                            required property var modelData
                            required property int index
                            Layout.fillWidth: true
                            visible: modelData.kind.length > 0
                            spacing: 4

                            TextEdit {
                                objectName: "agreementHtml_" + row.index
                                visible: row.modelData.kind === "html"
                                Layout.fillWidth: true
                                readOnly: true
                                selectByMouse: true
                                wrapMode: TextEdit.Wrap
                                textFormat: TextEdit.RichText
                                color: Theme.text
                                text: row.modelData.kind === "html" && root.model.revision >= 0 ? root.model.html(row.index) : ""
                            }

                            Label {
                                visible: row.modelData.kind === "field" || row.modelData.kind === "signature"
                                text: row.modelData.label
                                color: row.modelData.kind === "field" ? Theme.secondaryText : Theme.text
                                font.pixelSize: row.modelData.kind === "field" ? Theme.bodySize - 2 : Theme.bodySize
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                            TextField {
                                objectName: "agreementField_" + row.index
                                visible: row.modelData.kind === "field"
                                Layout.fillWidth: true
                                placeholderText: row.modelData.label
                                inputMethodHints: Qt.ImhNoPredictiveText
                                text: row.modelData.kind === "field" && root.model.revision >= 0 ? root.model.answer(row.index) : ""
                                onTextEdited: root.model.setAnswer(row.index, text)
                            }

                            Button {
                                objectName: "agreementDate_" + row.index
                                visible: row.modelData.kind === "date"
                                text: row.modelData.kind === "date" && root.model.revision >= 0 ? root.model.dateLabel(row.index) : ""
                                onClicked: root.model.chooseStartDate()
                            }

                            Rectangle {
                                visible: row.modelData.kind === "signature"
                                Layout.fillWidth: true
                                implicitHeight: 160
                                color: "white"
                                radius: 4
                                border.color: Theme.secondaryText
                                border.width: 1
                                SignaturePad {
                                    id: pad
                                    objectName: "agreementSignaturePad"
                                    anchors.fill: parent
                                    anchors.margins: 1
                                    enabled: row.modelData.kind === "signature"
                                    Accessible.name: root.t("NATIVE_AGREEMENT.SIGNATURE")
                                    onDrawn: function (png) { root.model.setSignature(png, pad.hasLine) }
                                    onCleared: root.model.setSignature("", false)
                                }
                            }
                            Button {
                                objectName: "agreementClearSignature"
                                visible: row.modelData.kind === "signature"
                                text: root.t("NATIVE_AGREEMENT.CLEAR_SIGNATURE")
                                onClicked: pad.clear()
                            }

                            Image {
                                objectName: "agreementImage_" + row.index
                                visible: row.modelData.kind === "image"
                                source: row.modelData.image
                                fillMode: Image.PreserveAspectFit
                                Layout.fillWidth: true
                                Layout.maximumHeight: 120
                                Layout.preferredHeight: Math.min(120, implicitHeight)
                                horizontalAlignment: Image.AlignHCenter
                                verticalAlignment: Image.AlignVCenter
                            }
                        }
                    }

                    RowLayout {
                        spacing: 8
                        Button {
                            objectName: "agreementPreview"
                            text: root.t("NATIVE_AGREEMENT.PREVIEW")
                            enabled: root.ready && root.model.canPreview
                            onClicked: root.model.preview()
                        }
                        Button {
                            objectName: "agreementSignSave"
                            text: root.t("NATIVE_AGREEMENT.SIGN_SAVE")
                            highlighted: true
                            enabled: root.ready && root.model.canSignAndSave
                            onClicked: root.model.signAndSave()
                        }
                    }
                }
            }
        }
    }

    AgreementDateSheet {
        model: root.model
    }

    // The file picker loads with its dialogs module on first use.
    Loader {
        id: importPicker
        objectName: "agreementImportPicker"
        active: false
        source: "qrc:/Corvane/AdminAgreements/AgreementImportDialog.qml"
        onLoaded: item.open()
        Connections {
            target: importPicker.item
            ignoreUnknownSignals: true
            function onChosen(file) {
                importPicker.active = false
                root.model.importFile(file)
            }
            function onRejected() { importPicker.active = false }
        }
    }
}
