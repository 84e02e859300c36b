import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The spreadsheet import of employees, students or groups: the school, the
// expected columns, the target group (students), the chosen file and its
// rows, each refused row with its reason, and the progress, the refused
// rows and the report of the import. While it runs the form is disabled
// and the import can be stopped; the screen closes then only where the
// caller says it may (`closesWhileRunning`: its close stops the import).
Rectangle {
    id: root
    objectName: "peopleImport"
    property var admin: null
    property var importer: null
    property var fileDialog: null
    // The heading; the importer's own title unless the caller names it.
    property string title: importer ? importer.title : ""
    property bool closesWhileRunning: false
    // Closes the screen.
    signal closeRequested()
    readonly property bool running: importer !== null && (importer.busy || importer.running)
    radius: 10
    color: Theme.surface

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }
    function openFileDialog() {
        if (fileDialog === null) {
            const component = Qt.createComponent("PeopleImportFileDialog.qml")
            const dialog = component.createObject(root)
            if (dialog === null) {
                console.warn("PeopleImportView: the file chooser could not be made: " + component.errorString())
                return
            }
            dialog.chosen.connect((file) => root.importer.chooseFile(file))
            fileDialog = dialog
        }
        fileDialog.open()
    }

    // The table beneath takes no clicks while the import is open.
    MouseArea { anchors.fill: parent }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        RowLayout {
            id: heading
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: root.title
                color: Theme.text
                font.bold: true
                font.pixelSize: Theme.bodySize + 2
            }
            Button {
                objectName: "peopleImportClose"
                visible: root.closesWhileRunning || !root.running
                text: root.t("COMMON.CLOSE")
                onClicked: root.closeRequested()
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            enabled: !root.running
            Label {
                objectName: "peopleImportTarget"
                text: root.importer ? root.importer.target : ""
                color: Theme.text
                textFormat: Text.PlainText
            }
            Label {
                objectName: "peopleImportError"
                Layout.fillWidth: true
                readonly property string modelError: root.admin ? root.admin.modelError : ""
                visible: text.length > 0
                text: root.importer && root.importer.error.length > 0 ? root.importer.error : modelError
                color: Theme.danger
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Label {
                text: root.importer ? root.importer.hint : ""
                color: Theme.secondaryText
            }
            Label {
                objectName: "peopleImportColumns"
                Layout.fillWidth: true
                text: root.importer ? root.importer.columns : ""
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 2
                wrapMode: Text.Wrap
            }
            RowLayout {
                spacing: 8
                Button {
                    objectName: "peopleImportChoose"
                    text: root.t("UPLOADS.TITLE_UPLOAD")
                    onClicked: root.openFileDialog()
                }
                Label {
                    visible: root.importer !== null && root.importer.students
                    text: root.t("ADMIN.GROUP")
                    color: Theme.text
                }
                ComboBox {
                    objectName: "peopleImportGroup"
                    visible: root.importer !== null && root.importer.students
                    Layout.preferredWidth: 200
                    textRole: "name"
                    valueRole: "id"
                    model: root.importer ? root.importer.groups : []
                    currentIndex: {
                        const list = root.importer ? root.importer.groups : []
                        for (let i = 0; i < list.length; ++i)
                            if (list[i].id === root.importer.groupID)
                                return i
                        return -1
                    }
                    onActivated: root.importer.groupID = currentValue
                }
            }
            Label {
                objectName: "peopleImportFile"
                visible: root.importer !== null && root.importer.hasTable
                text: root.importer ? root.importer.fileName : ""
                color: Theme.text
                textFormat: Text.PlainText
            }
            CheckBox {
                objectName: "peopleImportNoHeader"
                visible: root.importer !== null && root.importer.hasTable
                text: root.t("UPLOADS.NO_COLUMN_HEADERS")
                checked: root.importer ? root.importer.noHeader : true
                onToggled: root.importer.noHeader = checked
            }
            Label {
                objectName: "peopleImportProblem"
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.importer ? root.importer.tableProblem : ""
                color: "#c76a00"
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Button {
                objectName: "peopleImportStart"
                visible: root.importer !== null && root.importer.hasTable
                enabled: root.importer !== null && root.importer.canImport
                text: root.t("UPLOADS.UPLOAD")
                onClicked: root.importer.askImport()
            }
            Label {
                objectName: "peopleImportFailures"
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.importer && root.importer.failureLines.length > 0
                      ? root.t("NATIVE.IMPORT_INVALID") + "\n" + root.importer.failureLines.join("\n") : ""
                color: Theme.danger
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Label {
                objectName: "peopleImportReport"
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.importer ? root.importer.reportText : ""
                color: Theme.text
                wrapMode: Text.Wrap
            }
        }

        ListView {
            objectName: "peopleImportRows"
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

    // The progress of a running import, with its stop; below the heading
    // where Close stays usable while it runs.
    Rectangle {
        anchors.fill: parent
        anchors.topMargin: root.closesWhileRunning ? heading.y + heading.height + 24 : 0
        visible: root.running
        radius: root.radius
        color: Theme.dark ? "#cc000000" : "#ccffffff"
        MouseArea { anchors.fill: parent }
        ColumnLayout {
            objectName: "peopleImportProgress"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 320)
            spacing: 8
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: root.t("UPLOADS.PROCESSING_DATA")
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
            Button {
                objectName: "peopleImportStop"
                Layout.alignment: Qt.AlignHCenter
                text: root.t("ADMIN.IMPORT_STOP")
                onClicked: root.importer.stopImport()
            }
        }
    }

    // The confirmation: the school and the number of rows.
    Rectangle {
        anchors.fill: parent
        visible: root.importer !== null && root.importer.confirmAsked
        radius: root.radius
        color: Theme.dark ? "#99000000" : "#55000000"
        MouseArea { anchors.fill: parent; onClicked: root.importer.cancelImport() }
        Rectangle {
            objectName: "peopleImportConfirm"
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
                    text: root.title
                    color: Theme.text
                    font.bold: true
                }
                Label {
                    objectName: "peopleImportConfirmText"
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
                        objectName: "peopleImportConfirmCancel"
                        text: root.t("COMMON.CANCEL")
                        onClicked: root.importer.cancelImport()
                    }
                    Button {
                        objectName: "peopleImportConfirmButton"
                        text: root.t("UPLOADS.UPLOAD")
                        onClicked: root.importer.startImport()
                    }
                }
            }
        }
    }
}
