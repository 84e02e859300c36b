import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The environments: each tenant with its key and state, and for platform
// administrators the switch between active and inactive.
Item {
    id: root
    objectName: "adminTenants"
    property var admin: null
    readonly property var tenants: admin ? admin.tenantList : null

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12
        visible: root.tenants !== null

        Label {
            objectName: "adminTenantsTitle"
            text: root.tenants ? root.tenants.title : ""
            color: Theme.text
            font.pixelSize: Theme.bodySize + 2
            font.bold: true
        }
        BusyIndicator {
            objectName: "adminTenantsLoading"
            visible: root.tenants && root.tenants.loading
            running: visible
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            objectName: "adminTenantsError"
            Layout.fillWidth: true
            visible: root.tenants && root.tenants.error.length > 0
            text: root.tenants ? root.tenants.error : ""
            color: Theme.danger
            wrapMode: Text.Wrap
        }
        Button {
            visible: root.tenants && root.tenants.error.length > 0
            text: root.admin ? root.admin.text("DOCUMENT_PREVIEW.RETRY") : ""
            onClicked: root.tenants.load()
        }
        Label {
            objectName: "adminTenantsEmpty"
            visible: root.tenants && root.tenants.showsEmpty
            text: root.admin ? root.admin.text("ADMIN.TENANTS.EMPTY") : ""
            color: Theme.secondaryText
        }

        ListView {
            objectName: "adminTenantList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 2
            model: root.tenants ? root.tenants.rows : []
            delegate: Rectangle {
                id: row
                required property var modelData
                objectName: "adminTenant_" + modelData.id
                width: ListView.view.width
                height: 72
                radius: 6
                color: Theme.surface
                Column {
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.right: stateLabel.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Label {
                        width: parent.width
                        text: row.modelData.title
                        color: Theme.text
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                    }
                    Label {
                        width: parent.width
                        text: row.modelData.detail
                        color: Theme.secondaryText
                        font.pixelSize: Theme.bodySize - 2
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                    }
                    Label {
                        objectName: "adminTenantCounts_" + row.modelData.id
                        width: parent.width
                        visible: text.length > 0
                        text: row.modelData.counts.length > 0 ? row.modelData.counts : row.modelData.countError
                        color: row.modelData.counts.length > 0 ? Theme.secondaryText : Theme.danger
                        font.pixelSize: Theme.bodySize - 2
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                    }
                }
                Label {
                    id: stateLabel
                    objectName: "adminTenantState_" + row.modelData.id
                    anchors.right: toggle.visible ? toggle.left : parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.state
                    color: row.modelData.active ? "#2e9d4f" : Theme.secondaryText
                }
                Button {
                    id: toggle
                    objectName: "adminTenantToggle_" + row.modelData.id
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.tenants && root.tenants.canSwitchActive
                    enabled: root.tenants && !root.tenants.busy
                    text: row.modelData.action
                    onClicked: root.tenants.setActive(row.modelData.id, !row.modelData.active)
                }
            }
        }
    }
}
