import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The spreadsheet import of schools or subjects: the target, the expected
// columns, the chosen file and its rows, what is wrong with it, and the
// progress and report of the import. While the import runs the form is
// disabled and cannot be closed.
Rectangle {
    id: root
    objectName: "adminImport"
    property var admin: null
    property var importer: null
    property var fileDialog: null
    readonly property bool running: importer !== null && importer.busy
    radius: 10
    color: Theme.surface

    function openFileDialog() {
        if (fileDialog === null) {
            const component = Qt.createComponent("AdminImportFileDialog.qml")
            const dialog = component.createObject(root)
            if (dialog === null) {
                console.warn("AdminImportView: the file chooser could not be made: " + component.errorString())
                return
            }
            dialog.chosen.connect((file) => root.importer.chooseFile(file))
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
                text: root.importer ? root.importer.title : ""
                color: Theme.text
                font.bold: true
                font.pixelSize: Theme.bodySize + 2
            }
            Button {
                objectName: "adminImportClose"
                visible: !root.running
                text: root.admin ? root.admin.text("COMMON.CLOSE") : ""
                onClicked: root.admin.organization.closeImport()
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            enabled: !root.running
            Label {
                objectName: "adminImportTarget"
                text: root.importer ? root.importer.target : ""
                color: Theme.text
                textFormat: Text.PlainText
            }
            Label {
                objectName: "adminImportError"
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.importer ? root.importer.error : ""
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            Label {
                text: root.importer ? root.importer.hint : ""
                color: Theme.secondaryText
            }
            Label {
                objectName: "adminImportColumns"
                Layout.fillWidth: true
                text: root.importer ? root.importer.columns : ""
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 2
                wrapMode: Text.Wrap
            }
            Button {
                objectName: "adminImportChoose"
                text: root.admin ? root.admin.text("UPLOADS.TITLE_UPLOAD") : ""
                onClicked: root.openFileDialog()
            }
            Label {
                objectName: "adminImportFile"
                visible: root.importer !== null && root.importer.hasTable
                text: root.importer ? root.importer.fileName : ""
                color: Theme.text
                textFormat: Text.PlainText
            }
            CheckBox {
                objectName: "adminImportNoHeader"
                visible: root.importer !== null && root.importer.hasTable
                text: root.admin ? root.admin.text("UPLOADS.NO_COLUMN_HEADERS") : ""
                checked: root.importer ? root.importer.noHeader : true
                onToggled: root.importer.noHeader = checked
            }
            Label {
                objectName: "adminImportProblem"
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.importer ? root.importer.tableProblem : ""
                color: "#c76a00"
                wrapMode: Text.Wrap
            }
            Button {
                objectName: "adminImportStart"
                visible: root.importer !== null && root.importer.hasTable
                enabled: root.importer !== null && root.importer.canImport
                text: root.admin ? root.admin.text("UPLOADS.UPLOAD") : ""
                onClicked: root.importer.askImport()
            }
            Label {
                objectName: "adminImportFailures"
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.importer ? root.importer.failuresText : ""
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            Label {
                objectName: "adminImportReport"
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.importer ? root.importer.reportText : ""
                color: Theme.text
                wrapMode: Text.Wrap
            }
        }

        ListView {
            objectName: "adminImportRows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: root.importer ? root.importer.rowLines : []
            delegate: Label {
                required property string modelData
                width: ListView.view.width
                text: modelData
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 2
                textFormat: Text.PlainText
                elide: Text.ElideRight
            }
        }
    }

    // The progress of a running import.
    Rectangle {
        anchors.fill: parent
        visible: root.running
        radius: root.radius
        color: Theme.dark ? "#cc000000" : "#ccffffff"
        MouseArea { anchors.fill: parent }
        ColumnLayout {
            objectName: "adminImportProgress"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 320)
            spacing: 8
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: root.admin ? root.admin.text("UPLOADS.PROCESSING_DATA") : ""
                color: Theme.text
            }
            ProgressBar {
                Layout.fillWidth: true
                from: 0
                to: root.importer ? Math.max(root.importer.total, 1) : 1
                value: root.importer ? root.importer.completed : 0
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: root.importer ? root.importer.completed + " / " + root.importer.total : ""
                color: Theme.secondaryText
            }
        }
    }

    // The confirmation: the target and the number of rows.
    Rectangle {
        anchors.fill: parent
        visible: root.importer !== null && root.importer.confirmAsked
        radius: root.radius
        color: Theme.dark ? "#99000000" : "#55000000"
        MouseArea { anchors.fill: parent; onClicked: root.importer.cancelImport() }
        Rectangle {
            objectName: "adminImportConfirm"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 380)
            height: confirmColumn.implicitHeight + 32
            radius: 10
            color: Theme.surface
            MouseArea { anchors.fill: parent }
            ColumnLayout {
                id: confirmColumn
                anchors.fill: parent
                anchors.margins: 16
                spacing: 12
                Label {
                    text: root.importer ? root.importer.title : ""
                    color: Theme.text
                    font.bold: true
                }
                Label {
                    objectName: "adminImportConfirmText"
                    Layout.fillWidth: true
                    text: root.importer ? root.importer.confirmText : ""
                    color: Theme.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    spacing: 8
                    Button {
                        objectName: "adminImportConfirmCancel"
                        text: root.admin ? root.admin.text("COMMON.CANCEL") : ""
                        onClicked: root.importer.cancelImport()
                    }
                    Button {
                        objectName: "adminImportConfirmButton"
                        text: root.admin ? root.admin.text("UPLOADS.UPLOAD") : ""
                        onClicked: root.importer.startImport()
                    }
                }
            }
        }
    }
}
