import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Admin

// The login accounts of the administered tenant: the toolbar with the
// search, the actions of the selection and the refresh; the failure of the
// last load; the table with its sortable headers, its row menu and the
// delete confirmation.
Item {
    id: root
    objectName: "accountsScreen"
    property var admin: null
    property var model: null
    // The ids the open row menu acts on and what it offers.
    property var menuIds: []
    property var menuInfo: ({})

    readonly property var widths: [170, 200, 110, 90, 120, 150]

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }

    function openMenu(ids, item, x, y) {
        if (!root.model || root.model.busy)
            return
        const info = root.model.menuFor(ids)
        if (!info.shown)
            return
        root.menuIds = ids
        root.menuInfo = info
        accountMenu.popup(item, x, y)
    }

    // The confirmation shows while the model holds ids to delete.
    Connections {
        target: root.model
        function onDeleteChanged() {
            if (root.model.deleteAsked)
                deleteDialog.open()
            else
                deleteDialog.close()
        }
    }

    Shortcut {
        sequence: "Ctrl+R"
        onActivated: root.model.load()
    }
    Shortcut {
        sequences: [StandardKey.Delete]
        enabled: root.model !== null && !root.model.busy
        onActivated: root.model.askDeleteSelection()
    }
    Shortcut {
        sequences: [StandardKey.SelectAll]
        enabled: root.model !== null && !root.model.busy
        onActivated: root.model.selectAll()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 16
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            TextField {
                objectName: "accountsSearch"
                Layout.preferredWidth: 280
                placeholderText: root.t("COMMON.SEARCH")
                text: root.model ? root.model.query : ""
                onTextEdited: root.model.query = text
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "accountsStatistics"
                text: root.t("COMMON.SESSION_STATISTICS")
                ToolTip.visible: hovered
                ToolTip.text: text
                onClicked: root.model.openStatistics("")
            }
            Button {
                objectName: "accountsExport"
                text: root.t("MESSAGE.EXPORT")
                ToolTip.visible: hovered
                ToolTip.text: text
                onClicked: root.model.openBulk()
            }
            Button {
                objectName: "accountsActions"
                text: root.t("SHARED.ACCOUNTS.ACTIONS.ACTIONS_LABEL")
                ToolTip.visible: hovered
                ToolTip.text: text
                enabled: root.model !== null && root.model.selectedCount > 0
                onClicked: root.openMenu(root.model.idsFor(-1), this, 0, height)
            }
            Button {
                objectName: "accountsRefresh"
                text: root.t("COMMON.REFRESH")
                ToolTip.visible: hovered
                ToolTip.text: text
                onClicked: root.model.load()
            }
        }

        Label {
            objectName: "accountsFailure"
            Layout.fillWidth: true
            visible: root.model !== null && root.model.failure.length > 0
            text: root.model ? root.model.failure : ""
            color: Theme.danger
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: Theme.surface
            border.color: Theme.separator
            radius: Theme.radius
            clip: true

            AdminTableHeader {
                id: header
                objectName: "accountsHeader"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 1
                syncView: table
                tableScreen: root.model
                cellName: "accountsHeader"
            }

            TableView {
                id: table
                objectName: "accountsTable"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: header.bottom
                anchors.bottom: parent.bottom
                anchors.margins: 1
                clip: true
                enabled: root.model !== null && !root.model.busy
                model: root.model ? root.model.table : null
                boundsBehavior: Flickable.StopAtBounds
                columnWidthProvider: column => {
                    const fixed = root.widths.reduce((a, b) => a + b, 0)
                    const extra = Math.max(0, (table.width - fixed) / root.widths.length)
                    return root.widths[column] + extra
                }
                ScrollBar.vertical: ScrollBar {}

                delegate: Rectangle {
                    id: cell
                    objectName: "accountCell_" + accountId + "_" + column
                    required property int row
                    required property int column
                    required property var display
                    required property string accountId
                    required property bool anonymous
                    required property bool accountEnabled
                    required property bool selected
                    implicitHeight: 34
                    color: selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.18)
                                    : (row % 2 === 0 ? Theme.surface : Theme.window)

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 8
                        spacing: 6
                        Icon {
                            visible: cell.column === 3
                            name: cell.accountEnabled ? "checkmark.circle.fill" : "nosign"
                            color: cell.accountEnabled ? "#2e9d4f" : Theme.danger
                            size: 16
                            Accessible.name: String(cell.display)
                        }
                        Label {
                            visible: cell.column !== 3
                            Layout.fillWidth: cell.column !== 0 || !cell.anonymous
                            text: String(cell.display)
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: cell.column >= 4 ? Theme.secondaryText : Theme.text
                        }
                        Label {
                            visible: cell.column === 0 && cell.anonymous
                            Layout.fillWidth: true
                            text: root.t("SHARED.ACCOUNTS.STATUS.ANONYMOUS")
                            font.pixelSize: 11
                            color: Theme.secondaryText
                        }
                        Item {
                            visible: cell.column === 3
                            Layout.fillWidth: true
                        }
                    }

                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                        onDoubleClicked: mouse => {
                            if (mouse.button !== Qt.LeftButton || root.model.busy)
                                return
                            const id = root.model.primaryFor(cell.row)
                            if (id.length > 0)
                                root.model.openInspection(id)
                        }
                        onClicked: mouse => {
                            table.forceActiveFocus()
                            if (mouse.button === Qt.RightButton) {
                                if (!root.model.isSelected(cell.accountId))
                                    root.model.clickRow(cell.row, false, false)
                                root.openMenu(root.model.idsFor(cell.row), cell, mouse.x, mouse.y)
                                return
                            }
                            root.model.clickRow(cell.row, (mouse.modifiers & Qt.ControlModifier) !== 0,
                                                (mouse.modifiers & Qt.ShiftModifier) !== 0)
                        }
                    }
                }
            }

            BusyIndicator {
                objectName: "accountsLoading"
                anchors.centerIn: parent
                visible: root.model !== null && root.model.loading
                running: visible
            }
            AdminTableEmpty {
                objectName: "accountsEmpty"
                anchors.centerIn: parent
                visible: root.model !== null && root.model.showsEmpty
                iconName: "person.crop.circle"
                text: root.t("SHARED.ACCOUNTS.NO_DATA")
            }
        }
    }

    Menu {
        id: accountMenu
        objectName: "accountsMenu"

        MenuItem {
            objectName: "accountsMenuInspect"
            visible: root.menuInfo.single !== undefined && root.menuInfo.single.length > 0
            height: visible ? implicitHeight : 0
            text: root.t("SHARED.ACCOUNTS.ACTIONS.ACTIONS_LABEL") + "\u2026"
            onTriggered: root.model.openInspection(root.menuInfo.single)
        }
        MenuItem {
            objectName: "accountsMenuStatistics"
            visible: root.menuInfo.single !== undefined && root.menuInfo.single.length > 0
            height: visible ? implicitHeight : 0
            text: root.t("COMMON.SESSION_STATISTICS") + "\u2026"
            onTriggered: root.model.openStatistics(root.menuInfo.single)
        }
        MenuItem {
            objectName: "accountsMenuCopyId"
            visible: root.menuInfo.single !== undefined && root.menuInfo.single.length > 0
            height: visible ? implicitHeight : 0
            text: root.t("SHARED.ACCOUNTS.ACTIONS.COPY_ID")
            onTriggered: root.model.copyID(root.menuInfo.single)
        }
        MenuItem {
            objectName: "accountsMenuResetLink"
            visible: root.menuInfo.single !== undefined && root.menuInfo.single.length > 0
            height: visible ? implicitHeight : 0
            enabled: root.menuInfo.resetEnabled === true
            text: root.t("LOGIN.SEND_RESET_LINK")
            onTriggered: root.model.sendResetLink(root.menuInfo.single)
        }
        MenuSeparator {
            visible: root.menuInfo.single !== undefined && root.menuInfo.single.length > 0
            height: visible ? implicitHeight : 0
        }
        Menu {
            id: permissionsMenu
            title: root.t("SHARED.ACCOUNTS.ACTIONS.PERMISSIONS")
            enabled: root.menuInfo.permissionsEnabled === true
            Repeater {
                model: root.model ? root.model.roles : []
                MenuItem {
                    required property var modelData
                    objectName: "accountsMenuRole_" + modelData.id
                    text: modelData.name
                    onTriggered: {
                        root.model.applyAction(root.menuIds, "role", modelData.id)
                        accountMenu.close()
                    }
                }
            }
        }
        Menu {
            title: root.t("SHARED.ACCOUNTS.ACTIONS.LOGIN_STATUS")
            MenuItem {
                objectName: "accountsMenuSetActive"
                text: root.t("SHARED.ACCOUNTS.ACTIONS.SET_ACTIVE")
                onTriggered: root.model.applyAction(root.menuIds, "enabled", "Yes")
            }
            MenuItem {
                objectName: "accountsMenuSetInactive"
                text: root.t("SHARED.ACCOUNTS.ACTIONS.SET_INACTIVE")
                onTriggered: root.model.applyAction(root.menuIds, "enabled", "No")
            }
        }
        Menu {
            title: root.t("ADMIN.CHANGE_INTERFACE_MODE")
            MenuItem {
                objectName: "accountsMenuModeBasic"
                text: root.t("ADMIN.INTERFACE_MODE_BASIC")
                onTriggered: root.model.applyAction(root.menuIds, "interfaceMode", "basic")
            }
            MenuItem {
                objectName: "accountsMenuModeAdvanced"
                text: root.t("ADMIN.INTERFACE_MODE_ADVANCED")
                onTriggered: root.model.applyAction(root.menuIds, "interfaceMode", "advanced")
            }
        }
        MenuSeparator {}
        MenuItem {
            objectName: "accountsMenuDelete"
            enabled: root.menuInfo.deleteEnabled === true
            text: root.t("SHARED.ACCOUNTS.ACTIONS.DELETE_ACCOUNT")
            onTriggered: root.model.askDelete(root.menuIds)
        }
    }

    // The inspection of one account, over the table.
    Popup {
        id: inspectionSheet
        objectName: "accountsInspectionSheet"
        anchors.centerIn: parent
        width: Math.min(root.width - 40, 900)
        height: root.height - 40
        modal: true
        visible: root.model !== null && root.model.inspection !== null
        closePolicy: Popup.CloseOnEscape
        onClosed: if (root.model) root.model.closeInspection()
        padding: 0
        background: Rectangle {
            color: Theme.window
            radius: Theme.radius
            border.color: Theme.separator
        }
        contentItem: Loader {
            active: root.model !== null && root.model.inspection !== null
            sourceComponent: AccountInspection {
                admin: root.admin
                inspection: root.model.inspection
                onCloseRequested: root.model.closeInspection()
            }
        }
    }

    // The session statistics of one account or of all.
    Popup {
        objectName: "accountsStatisticsSheet"
        anchors.centerIn: parent
        width: Math.min(root.width - 40, 700)
        height: root.height - 40
        modal: true
        visible: root.model !== null && root.model.statistics !== null
        closePolicy: Popup.CloseOnEscape
        onClosed: if (root.model) root.model.closeStatistics()
        padding: 0
        background: Rectangle {
            color: Theme.window
            radius: Theme.radius
            border.color: Theme.separator
        }
        contentItem: Loader {
            active: root.model !== null && root.model.statistics !== null
            sourceComponent: AccountStatistics {
                admin: root.admin
                statistics: root.model.statistics
                onCloseRequested: root.model.closeStatistics()
            }
        }
    }

    // The export and bulk actions page.
    Popup {
        objectName: "accountsBulkSheet"
        anchors.centerIn: parent
        width: Math.min(root.width - 40, 800)
        height: root.height - 40
        modal: true
        visible: root.model !== null && root.model.bulk !== null
        closePolicy: Popup.CloseOnEscape
        onClosed: if (root.model) root.model.closeBulk()
        padding: 0
        background: Rectangle {
            color: Theme.window
            radius: Theme.radius
            border.color: Theme.separator
        }
        contentItem: Loader {
            active: root.model !== null && root.model.bulk !== null
            sourceComponent: AccountBulk {
                admin: root.admin
                bulk: root.model.bulk
                modelBusy: root.model.busy
                onCloseRequested: root.model.closeBulk()
            }
        }
    }

    Dialog {
        id: deleteDialog
        objectName: "accountsDeleteDialog"
        anchors.centerIn: parent
        modal: true
        width: 420
        title: root.t("SHARED.ACCOUNTS.DIALOGS.DELETE_TITLE")
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onClosed: if (root.model && root.model.deleteAsked) root.model.cancelDelete()
        contentItem: Label {
            objectName: "accountsDeleteMessage"
            text: root.model ? root.model.deleteMessage : ""
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        footer: DialogButtonBox {
            Button {
                objectName: "accountsDeleteCancel"
                text: root.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: root.model.cancelDelete()
            }
            Button {
                objectName: "accountsDeleteConfirm"
                text: root.t("SHARED.ACCOUNTS.ACTIONS.DELETE_ACCOUNT")
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: root.model.confirmDelete()
            }
        }
    }
}
