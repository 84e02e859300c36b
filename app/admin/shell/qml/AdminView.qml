import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Admin

// The administration area: its heading with the way back to the overview,
// the tenant switch and the search field, the message bar, and the screen
// of the selected route.
Item {
    id: root
    objectName: "adminView"
    readonly property var admin: AdminHub.workspace ? AdminHub.workspace : null
    // The window's workspace, for routes whose screen is the window's own.
    property var workspace: null

    Connections {
        target: root.admin
        function onSelectionChanged() {
            if (root.admin.screen === "weeklyReports" && root.workspace !== null) {
                root.admin.showOverview()
                root.workspace.navigate("weeklyReports", "")
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.window
    }

    ColumnLayout {
        anchors.fill: parent
        visible: root.admin !== null
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 12

            Button {
                objectName: "adminBack"
                visible: root.admin !== null && root.admin.screen !== "overview"
                text: root.admin ? root.admin.text("ADMIN.BACK") : ""
                // A screen with unsaved edits asks first.
                onClicked: screenLoader.item && typeof screenLoader.item.requestBack === "function"
                           ? screenLoader.item.requestBack() : root.admin.back()
            }
            Label {
                objectName: "adminTitle"
                Layout.fillWidth: true
                text: root.admin ? root.admin.selectionTitle : ""
                color: Theme.text
                font.pixelSize: Theme.titleSize
                font.bold: true
                elide: Text.ElideRight
            }
            Label {
                objectName: "adminSubtitle"
                visible: root.admin !== null && !root.admin.canSwitchTenant
                text: root.admin ? root.admin.subtitle : ""
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize
            }
            ComboBox {
                id: tenantSwitch
                objectName: "adminTenantSwitch"
                visible: root.admin !== null && root.admin.canSwitchTenant
                Layout.preferredWidth: 220
                model: root.admin ? root.admin.tenants : []
                textRole: "title"
                valueRole: "key"
                currentIndex: {
                    if (!root.admin)
                        return -1
                    const list = root.admin.tenants
                    for (let i = 0; i < list.length; ++i)
                        if (list[i].key === root.admin.tenantKey)
                            return i
                    return -1
                }
                onActivated: index => root.admin.switchTenant(root.admin.tenants[index].key)
            }
            TextField {
                objectName: "adminSearchField"
                visible: root.admin !== null && root.admin.screen === "overview"
                Layout.preferredWidth: 260
                placeholderText: root.admin ? root.admin.text("COMMON.SEARCH") : ""
                text: root.admin ? root.admin.query : ""
                onTextEdited: root.admin.query = text
            }
        }

        // The message bar of the administration model: its error, else its
        // notice, with the close that clears both.
        Rectangle {
            objectName: "adminMessageBar"
            readonly property bool failed: root.admin !== null && root.admin.modelError.length > 0
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            visible: root.admin !== null && (failed || root.admin.modelNotice.length > 0)
            implicitHeight: visible ? messageRow.implicitHeight + 12 : 0
            radius: Theme.radius
            color: Theme.surface
            border.color: Theme.separator
            RowLayout {
                id: messageRow
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 6
                spacing: 8
                Icon {
                    name: parent.parent.failed ? "exclamationmark.triangle.fill" : "checkmark.circle.fill"
                    size: 16
                    color: parent.parent.failed ? Theme.danger : "#2e9d4f"
                }
                TextEdit {
                    objectName: parent.parent.failed ? "adminError" : "adminNotice"
                    Layout.fillWidth: true
                    text: !root.admin ? "" : parent.parent.failed ? root.admin.modelError : root.admin.modelNotice
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    color: parent.parent.failed ? Theme.danger : "#2e9d4f"
                }
                ToolButton {
                    objectName: "adminMessageClose"
                    Accessible.name: root.admin ? root.admin.text("COMMON.CLOSE") : ""
                    contentItem: Icon {
                        name: "xmark"
                        size: 14
                        color: Theme.secondaryText
                    }
                    onClicked: root.admin.clearMessages()
                }
            }
        }

        Loader {
            id: screenLoader
            objectName: "adminScreen"
            Layout.fillWidth: true
            Layout.fillHeight: true
            readonly property string screen: root.admin ? root.admin.screen : ""
            source: screen === "overview" ? "qrc:/Corvane/Admin/AdminOverview.qml"
                  : screen === "organization" ? "qrc:/Corvane/Admin/AdminOrganizationView.qml"
                  : screen === "tenants" ? "qrc:/Corvane/Admin/AdminTenantsView.qml"
                  : screen === "centralKnowledge" ? "qrc:/Corvane/Admin/AdminCentralKnowledge.qml"
                  : screen === "registered" ? root.admin.screenSource
                  : screen === "unavailable" ? "qrc:/Corvane/Admin/AdminUnavailable.qml" : ""
            onLoaded: {
                item.admin = root.admin
                // A screen that shows the window's own views gets its workspace.
                if (item.workspace !== undefined)
                    item.workspace = Qt.binding(function() { return root.workspace })
                // An area's registered screen also gets its model.
                if (screen === "registered")
                    item.model = root.admin.screenModel
            }
            // Two routes may share one view (the employees and the
            // students): a new route's model gets a view of its own.
            function followModel() {
                if (item && screen === "registered" && item.model !== root.admin.screenModel) {
                    active = false
                    active = true
                }
            }
            Connections {
                target: root.admin
                function onSelectionChanged() { Qt.callLater(screenLoader.followModel) }
            }
        }
    }
}
