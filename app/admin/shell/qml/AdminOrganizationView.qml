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

    // The administration's back button: an open school-system link closes
    // first (asking when it holds unsaved edits).
    function requestBack() {
        if (root.records !== null && root.records.schoolSystem !== null)
            root.records.schoolSystem.close()
        else
            root.admin.back()
    }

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
            // The records read again (also with the editor closed after a
            // change made elsewhere).
            Button {
                objectName: "adminRecordsRefresh"
                enabled: root.records && !root.records.loading
                text: root.admin ? root.admin.text("COMMON.REFRESH") : ""
                onClicked: root.records.load()
            }
            Button {
                objectName: "adminRegistryImport"
                visible: root.records && root.records.canImportRegistry
                enabled: root.records && !root.records.busy
                text: root.admin ? root.admin.text("ADMIN.DUO_IMPORT.BUTTON") : ""
                onClicked: root.records.openRegistryImport()
            }
            Button {
                objectName: "adminUpload"
                visible: root.records && root.records.canUpload
                enabled: root.records && !root.records.busy
                text: root.admin ? root.admin.text("UPLOADS.TITLE_UPLOAD") : ""
                onClicked: root.records.openImport()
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
            spacing: 6
            model: root.records ? root.records.rows : []
            // A record's row, then its action rows.
            delegate: Rectangle {
                id: entry
                required property var modelData
                width: ListView.view.width
                height: entryColumn.implicitHeight
                radius: 6
                color: Theme.surface
                Column {
                    id: entryColumn
                    width: parent.width
                    ItemDelegate {
                        id: row
                        focusPolicy: Qt.TabFocus
                        objectName: "adminRecord_" + entry.modelData.id
                        width: parent.width
                        height: Math.max(44, implicitHeight)
                        onClicked: root.records.openRecord(entry.modelData.id)
                        contentItem: ColumnLayout {
                            spacing: 2
                            Label { text: entry.modelData.name; color: Theme.text; textFormat: Text.PlainText }
                            Label {
                                text: entry.modelData.detail
                                color: Theme.secondaryText
                                font.pixelSize: Theme.bodySize - 2
                                textFormat: Text.PlainText
                            }
                        }
                        background: Rectangle {
                            color: row.hovered || row.visualFocus ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.1) : "transparent"
                            radius: 6
                        }
                    }
                    Flow {
                        id: rowActions
                        x: 8
                        width: parent.width - 16
                        height: implicitHeight > 0 ? implicitHeight + 6 : 0
                        spacing: 4
                        Button {
                            objectName: "adminTemplates_" + entry.modelData.id
                            visible: root.records !== null && root.records.formID === "scholen"
                            flat: true
                            text: root.admin ? root.admin.text("BRANDING.DOCUMENT_TEMPLATES_SECTION") : ""
                            onClicked: root.admin.openSchoolDetail("school-templates", entry.modelData.id)
                        }
                        Button {
                            objectName: "adminBranding_" + entry.modelData.id
                            visible: root.records !== null && root.records.formID === "scholen"
                            flat: true
                            text: root.admin ? root.admin.text("BRANDING.TITLE") : ""
                            onClicked: root.admin.openSchoolDetail("school-branding", entry.modelData.id)
                        }
                        Button {
                            objectName: "adminEntreeLink_" + entry.modelData.id
                            visible: entry.modelData.entreeLink.length > 0
                            flat: true
                            text: root.admin ? root.admin.text("FORMS.ENTREE.COPY_LINK") : ""
                            onClicked: root.records.copyEntreeLink(entry.modelData.id)
                        }
                        Button {
                            objectName: "adminEduV_" + entry.modelData.id
                            visible: root.records !== null && root.records.canLinkSchoolSystems
                            flat: true
                            text: root.admin ? root.admin.text("EDUV.TITLE") : ""
                            onClicked: root.records.openSchoolSystem(entry.modelData.id, true)
                        }
                        Button {
                            objectName: "adminSomtoday_" + entry.modelData.id
                            visible: root.records !== null && root.records.canLinkSchoolSystems
                            flat: true
                            text: root.admin ? root.admin.text("SOMTODAY.CONFIG.TITLE") : ""
                            onClicked: root.records.openSchoolSystem(entry.modelData.id, false)
                        }
                        Button {
                            objectName: "adminDelete_" + entry.modelData.id
                            visible: root.records && root.records.canDelete
                            enabled: root.records && !root.records.busy
                            flat: true
                            palette.active.buttonText: Theme.danger
                            palette.inactive.buttonText: Theme.danger
                            text: root.admin ? root.admin.text("COMMON.DELETE") : ""
                            onClicked: root.records.askDelete(entry.modelData.id)
                        }
                    }
                }
            }
        }
    }

    // The confirmation of a deletion, naming the record.
    Rectangle {
        anchors.fill: parent
        visible: root.records !== null && root.records.removingName.length > 0
        color: Theme.dark ? "#99000000" : "#55000000"
        MouseArea { anchors.fill: parent; onClicked: root.records.cancelDelete() }
        Rectangle {
            objectName: "adminDeleteConfirm"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 420)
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
                    text: root.admin ? root.admin.text("COMMON.DELETE") : ""
                    color: Theme.text
                    font.bold: true
                }
                Label {
                    objectName: "adminDeleteName"
                    Layout.fillWidth: true
                    text: root.records ? root.records.removingName : ""
                    color: Theme.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    spacing: 8
                    Button {
                        objectName: "adminDeleteCancel"
                        text: root.admin ? root.admin.text("COMMON.CANCEL") : ""
                        onClicked: root.records.cancelDelete()
                    }
                    Button {
                        objectName: "adminDeleteConfirmButton"
                        text: root.admin ? root.admin.text("COMMON.DELETE") : ""
                        palette.active.buttonText: Theme.danger
                        palette.inactive.buttonText: Theme.danger
                        onClicked: root.records.confirmDelete()
                    }
                }
            }
        }
    }

    // The spreadsheet import, over the list while it is open.
    Rectangle {
        anchors.fill: parent
        visible: root.records !== null && root.records.importer !== null
        color: Theme.dark ? "#99000000" : "#55000000"
        MouseArea { anchors.fill: parent }
    }
    Loader {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 640)
        height: Math.min(parent.height - 32, 720)
        active: root.records !== null && root.records.importer !== null
        sourceComponent: AdminImportView {
            admin: root.admin
            importer: root.records.importer
        }
    }

    // The school-registry import, over the list while it is open.
    Rectangle {
        anchors.fill: parent
        visible: root.records !== null && root.records.registryImporter !== null
        color: Theme.dark ? "#99000000" : "#55000000"
        MouseArea { anchors.fill: parent }
    }
    Loader {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 640)
        height: Math.min(parent.height - 32, 720)
        active: root.records !== null && root.records.registryImporter !== null
        sourceComponent: AdminDuoImportView {
            admin: root.admin
            importer: root.records.registryImporter
        }
    }

    // A school's link to its administration system, over the list while open.
    Rectangle {
        anchors.fill: parent
        visible: root.records !== null && root.records.schoolSystem !== null
        color: Theme.dark ? "#99000000" : "#55000000"
        MouseArea { anchors.fill: parent }
    }
    Loader {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 720)
        height: Math.min(parent.height - 32, 760)
        active: root.records !== null && root.records.schoolSystem !== null
        source: active ? root.records.schoolSystemSource : ""
        onLoaded: {
            item.admin = root.admin
            item.model = root.records.schoolSystem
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
