import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The records of one organisation form (schools, subjects): a searchable
// list whose rows open the editor sheet, and the new-record button.
Item {
    id: root
    objectName: "adminOrganization"
    property var admin: null
    readonly property var records: admin ? admin.organization : null

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12
        visible: root.records !== null

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            TextField {
                objectName: "adminRecordsSearch"
                Layout.fillWidth: true
                placeholderText: root.admin ? root.admin.text("COMMON.SEARCH") : ""
                text: root.records ? root.records.query : ""
                onTextEdited: root.records.query = text
            }
            Button {
                objectName: "adminNewRecord"
                visible: root.records && root.records.canCreate
                enabled: root.records && !root.records.busy
                text: "+"
                implicitWidth: 44
                implicitHeight: 44
                Accessible.name: root.admin && root.records
                                 ? root.admin.text(root.records.formID === "scholen" ? "FORMS.NEW_SCHOOL" : "ADMIN.VAKKEN.NEW_VAK") : ""
                onClicked: root.records.openNew()
            }
        }

        BusyIndicator {
            objectName: "adminRecordsLoading"
            visible: root.records && root.records.loading
            running: visible
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            objectName: "adminRecordsError"
            Layout.fillWidth: true
            visible: root.records && root.records.loadError.length > 0
            text: root.records ? root.records.loadError : ""
            color: Theme.danger
            wrapMode: Text.Wrap
        }
        Button {
            visible: root.records && root.records.loadError.length > 0
            text: root.admin ? root.admin.text("DOCUMENT_PREVIEW.RETRY") : ""
            onClicked: root.records.load()
        }
        Label {
            objectName: "adminRecordsEmpty"
            visible: root.records && root.records.showsEmpty
            text: root.admin ? root.admin.text("ADMIN.VAKKEN.NO_DATA") : ""
            color: Theme.secondaryText
        }

        ListView {
            objectName: "adminRecordList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 2
            model: root.records ? root.records.rows : []
            delegate: ItemDelegate {
                id: row
                required property var modelData
                objectName: "adminRecord_" + modelData.id
                width: ListView.view.width
                height: Math.max(44, implicitHeight)
                onClicked: root.records.openRecord(modelData.id)
                contentItem: ColumnLayout {
                    spacing: 2
                    Label { text: row.modelData.name; color: Theme.text; textFormat: Text.PlainText }
                    Label {
                        text: row.modelData.detail
                        color: Theme.secondaryText
                        font.pixelSize: Theme.bodySize - 2
                        textFormat: Text.PlainText
                    }
                }
                background: Rectangle {
                    color: row.hovered ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.1) : Theme.surface
                    radius: 6
                }
            }
        }
    }

    // The editor sheet, over the list while a record is open.
    Rectangle {
        anchors.fill: parent
        visible: root.records && root.records.editorOpen
        color: Theme.dark ? "#99000000" : "#55000000"
        MouseArea { anchors.fill: parent }
    }
    Loader {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 560)
        height: Math.min(parent.height - 32, 720)
        active: root.records !== null && root.records.editorOpen
        sourceComponent: AdminOrganizationEditor {
            admin: root.admin
            records: root.records
        }
    }
}
