import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The school-registry import: the board's locations that are no school of
// the tenant yet, to tick and add after a confirmation. While it loads or
// imports the list is disabled and the screen cannot be closed.
Rectangle {
    id: root
    objectName: "adminDuoImport"
    property var admin: null
    property var importer: null
    readonly property bool working: importer !== null && (importer.loading || importer.busy)
    radius: 10
    color: Theme.surface

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: root.admin ? root.admin.text("ADMIN.DUO_IMPORT.TITLE") : ""
                color: Theme.text
                font.bold: true
                font.pixelSize: Theme.bodySize + 2
            }
            Button {
                objectName: "adminDuoClose"
                visible: root.importer !== null && !root.importer.busy
                text: root.admin ? root.admin.text("COMMON.CLOSE") : ""
                onClicked: root.admin.organization.closeRegistryImport()
            }
        }
        Label {
            objectName: "adminDuoDescription"
            Layout.fillWidth: true
            text: root.importer ? root.importer.description : ""
            color: Theme.text
            wrapMode: Text.Wrap
        }
        RowLayout {
            visible: root.working
            BusyIndicator { running: root.working; implicitWidth: 28; implicitHeight: 28 }
            Label {
                objectName: "adminDuoProgress"
                visible: root.importer !== null && root.importer.busy
                text: root.importer ? root.importer.progressText : ""
                color: Theme.secondaryText
            }
        }
        Label {
            objectName: "adminDuoError"
            Layout.fillWidth: true
            visible: text.length > 0
            text: root.importer ? root.importer.error : ""
            color: Theme.danger
            wrapMode: Text.Wrap
        }
        RowLayout {
            enabled: !root.working
            spacing: 8
            Button {
                objectName: "adminDuoRefresh"
                text: root.admin ? root.admin.text("EDUV.REFRESH") : ""
                onClicked: root.importer.load()
            }
            Button {
                objectName: "adminDuoAdd"
                enabled: root.importer !== null && root.importer.selectedCount > 0
                text: root.admin ? root.admin.text("ADMIN.DUO_IMPORT.ADD_BUTTON") : ""
                onClicked: root.importer.askAdd()
            }
        }
        Label {
            objectName: "adminDuoEmpty"
            visible: root.importer !== null && root.importer.showsEmpty
            text: root.admin ? root.admin.text("ADMIN.DUO_IMPORT.NO_SCHOOLS") : ""
            color: Theme.secondaryText
        }
        ListView {
            objectName: "adminDuoRows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            enabled: !root.working
            clip: true
            spacing: 2
            model: root.importer ? root.importer.rows : []
            delegate: CheckDelegate {
                required property var modelData
                objectName: "adminDuoRow_" + modelData.id
                width: ListView.view.width
                checked: modelData.selected
                enabled: modelData.enabled
                onToggled: root.importer.toggle(modelData.id)
                contentItem: ColumnLayout {
                    spacing: 1
                    Label { text: modelData.name; color: Theme.text; textFormat: Text.PlainText }
                    Label { text: modelData.detail; color: Theme.secondaryText; textFormat: Text.PlainText }
                    Label {
                        text: modelData.place
                        color: Theme.secondaryText
                        font.pixelSize: Theme.bodySize - 2
                        textFormat: Text.PlainText
                    }
                }
            }
        }
    }

    // The confirmation: the tenant and the number of schools.
    Rectangle {
        anchors.fill: parent
        visible: root.importer !== null && root.importer.confirmAsked
        radius: root.radius
        color: Theme.dark ? "#99000000" : "#55000000"
        MouseArea { anchors.fill: parent; onClicked: root.importer.cancelAdd() }
        Rectangle {
            objectName: "adminDuoConfirm"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 380)
            height: duoConfirmColumn.implicitHeight + 32
            radius: 10
            color: Theme.surface
            MouseArea { anchors.fill: parent }
            ColumnLayout {
                id: duoConfirmColumn
                anchors.fill: parent
                anchors.margins: 16
                spacing: 12
                Label {
                    text: root.admin ? root.admin.text("ADMIN.DUO_IMPORT.TITLE") : ""
                    color: Theme.text
                    font.bold: true
                }
                Label {
                    objectName: "adminDuoConfirmText"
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
                        objectName: "adminDuoConfirmCancel"
                        text: root.admin ? root.admin.text("COMMON.CANCEL") : ""
                        onClicked: root.importer.cancelAdd()
                    }
                    Button {
                        objectName: "adminDuoConfirmButton"
                        text: root.admin ? root.admin.text("UPLOADS.UPLOAD") : ""
                        onClicked: root.importer.runImport()
                    }
                }
            }
        }
    }
}
