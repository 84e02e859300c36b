import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Admin

// The administration area: the sidebar of sections beside the heading
// (the way back, the tenant and school pickers, the search field), the
// message bar and the screen of the selected route; the lock message for
// who may not administer; the progress shown while a tenant is installed.
Item {
    id: root
    objectName: "adminView"
    readonly property var admin: AdminHub.workspace ? AdminHub.workspace : null
    // The window's workspace, for routes whose screen is the window's own.
    property var workspace: null
    // The sidebar is always beside the panels. Where they keep room enough
    // beside its full width (the widest panels, such as the AI policy
    // editor, need about 980 pixels) it names its entries; in a narrower
    // area it is a rail of their symbols.
    // A teacher's own lesson groups are the one page: no sidebar, no way back.
    readonly property bool showsSidebar: !(admin !== null && admin.ownLessonGroups)
    readonly property bool compactSidebar: width < 1200

    Rectangle {
        anchors.fill: parent
        color: Theme.window
    }

    // Who may not administer sees why, and nothing of the area.
    Loader {
        objectName: "adminLocked"
        anchors.centerIn: parent
        active: root.admin === null
        sourceComponent: ColumnLayout {
            spacing: 10
            Icon { Layout.alignment: Qt.AlignHCenter; name: "lock"; size: 40; color: Theme.secondaryText }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: L10n.t("ADMIN.TITLE")
                color: Theme.text
                font.pixelSize: Theme.titleSize
                font.bold: true
            }
            Label {
                objectName: "adminNoAccess"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: 420
                horizontalAlignment: Text.AlignHCenter
                text: L10n.t("NATIVE.ADMIN.NO_ACCESS")
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
        }
    }

    RowLayout {
        anchors.fill: parent
        visible: root.admin !== null
        spacing: 0

        // The sections and the panel wait while another tenant is installed.
        // The sidebar comes and goes as a whole (made or dropped), so the
        // row only ever sees its width change.
        AdminSectionList {
            objectName: "adminSectionList"
            visible: root.showsSidebar
            compact: root.compactSidebar
            Layout.preferredWidth: root.compactSidebar ? 52 : 220
            Layout.fillHeight: true
            admin: root.admin
            enabled: root.admin !== null && !root.admin.switchingTenant
        }
        Rectangle {
            visible: root.showsSidebar
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            color: Theme.separator
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 16
                spacing: 12

                Button {
                    objectName: "adminBack"
                    visible: root.admin !== null && root.admin.screen !== "overview" && !root.admin.ownLessonGroups
                    enabled: root.admin !== null && !root.admin.switchingTenant
                    text: root.admin ? root.admin.text("ADMIN.BACK") : ""
                    // A screen with unsaved edits asks first.
                    onClicked: screenLoader.item && typeof screenLoader.item.requestBack === "function"
                               ? screenLoader.item.requestBack() : root.admin.back()
                }
                // The title keeps its width up to the search field's; the
                // search field gives way first in a narrow window.
                Label {
                    objectName: "adminTitle"
                    Layout.fillWidth: true
                    // A title of a usual length shows whole: the search
                    // beside it gives up its room first.
                    Layout.minimumWidth: Math.min(implicitWidth, 240)
                    text: root.admin ? root.admin.selectionTitle : ""
                    color: Theme.text
                    font.pixelSize: Theme.titleSize
                    font.bold: true
                    elide: Text.ElideRight
                }
                Label {
                    objectName: "adminSubtitle"
                    // Not beside the school picker that already names the
                    // same school (a narrow window has no room for both).
                    visible: root.admin !== null && !root.admin.canSwitchTenant
                             && !(schoolPicker.visible && schoolPicker.currentText === text)
                    text: root.admin ? root.admin.subtitle : ""
                    color: Theme.secondaryText
                    font.pixelSize: Theme.bodySize
                }
                // The administered tenant, for who may switch; shown once the
                // list is in.
                ComboBox {
                    id: tenantSwitch
                    objectName: "adminTenantSwitch"
                    visible: root.admin !== null && root.admin.canSwitchTenant && root.admin.tenants.length > 0
                    enabled: root.admin !== null && !root.admin.switchingTenant
                    Layout.preferredWidth: 220
                    Layout.minimumWidth: 160
                    Accessible.name: root.admin ? root.admin.text("ADMIN.POLICY_COMMON.ENVIRONMENT") : ""
                    ToolTip.visible: hovered
                    ToolTip.text: Accessible.name
                    ToolTip.delay: 600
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
                // The school whose data the panels show.
                ComboBox {
                    id: schoolPicker
                    objectName: "adminSchoolPicker"
                    visible: root.admin !== null && root.admin.showsSchoolPicker
                    enabled: root.admin !== null && !root.admin.switchingTenant
                    Layout.preferredWidth: 220
                    Layout.minimumWidth: 160
                    Accessible.name: root.admin ? root.admin.schoolPickerLabel : ""
                    ToolTip.visible: hovered
                    ToolTip.text: Accessible.name
                    ToolTip.delay: 600
                    model: root.admin ? root.admin.schoolChoices : []
                    textRole: "name"
                    valueRole: "id"
                    currentIndex: {
                        if (!root.admin)
                            return -1
                        const list = root.admin.schoolChoices
                        for (let i = 0; i < list.length; ++i)
                            if (list[i].id === root.admin.schoolID)
                                return i
                        return -1
                    }
                    onActivated: index => root.admin.schoolID = root.admin.schoolChoices[index].id
                }
                TextField {
                    objectName: "adminSearchField"
                    visible: root.admin !== null && root.admin.screen === "overview"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 260
                    Layout.maximumWidth: 260
                    Layout.minimumWidth: 140
                    placeholderText: root.admin ? root.admin.text("COMMON.SEARCH") : ""
                    text: root.admin ? root.admin.query : ""
                    onTextEdited: root.admin.query = text
                }
            }

            // The message bar of the administration model: its error, else its
            // notice, with the close that clears both.
            AdminMessageBar {
                objectName: "adminMessageBar"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                error: root.admin ? root.admin.modelError : ""
                notice: root.admin ? root.admin.modelNotice : ""
                closeName: root.admin ? root.admin.text("COMMON.CLOSE") : ""
                onClosed: root.admin.clearMessages()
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
                    shownAdmin = root.admin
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
                // A new workspace (the interface language switched) on the
                // same screen: the screen is made anew over it, not left
                // over the one that went.
                property var shownAdmin: null
                Connections {
                    target: root
                    function onAdminChanged() { Qt.callLater(screenLoader.followAdmin) }
                }
                function followAdmin() {
                    if (item && root.admin !== null && shownAdmin !== root.admin) {
                        active = false
                        active = true
                    }
                }
                enabled: root.admin !== null && !root.admin.switchingTenant
            }
        }
    }

    // While another tenant is installed: a large progress indicator.
    BusyIndicator {
        objectName: "adminSwitching"
        anchors.centerIn: parent
        width: 64
        height: 64
        visible: running
        running: root.admin !== null && root.admin.switchingTenant
    }
}
