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
        id: page
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 16
        spacing: 8

        // The toolbar. The search gives up room first (down to what a name
        // needs); where the buttons' texts still do not fit beside it (a
        // narrow window, a long language), the buttons show their symbols
        // and keep their texts as tooltips.
        RowLayout {
            id: toolbar
            objectName: "accountsToolbar"
            Layout.fillWidth: true
            spacing: 8
            readonly property int searchLeast: 160
            // The room the screen gives, not the row's own width (which its
            // buttons widen).
            readonly property bool compact: root.width - 32 < searchLeast + 5 * spacing + statisticsButton.fullWidth
                                            + exportButton.fullWidth + actionsButton.fullWidth + refreshButton.fullWidth

            TextField {
                objectName: "accountsSearch"
                Layout.fillWidth: true
                Layout.minimumWidth: toolbar.searchLeast
                Layout.maximumWidth: 280
                placeholderText: root.t("COMMON.SEARCH")
                text: root.model ? root.model.query : ""
                onTextEdited: root.model.query = text
            }
            RowLayout {
                objectName: "accountsButtons"
                Layout.fillWidth: true
            }
            AdminToolbarButton {
                id: statisticsButton
                objectName: "accountsStatistics"
                compact: toolbar.compact
                symbol: "chart.bar"
                text: root.t("COMMON.SESSION_STATISTICS")
                onClicked: root.model.openStatistics("")
            }
            AdminToolbarButton {
                id: exportButton
                objectName: "accountsExport"
                compact: toolbar.compact
                symbol: "square.and.arrow.up"
                text: root.t("MESSAGE.EXPORT")
                onClicked: root.model.openBulk()
            }
            AdminToolbarButton {
                id: actionsButton
                objectName: "accountsActions"
                compact: toolbar.compact
                symbol: "ellipsis.circle"
                text: root.t("SHARED.ACCOUNTS.ACTIONS.ACTIONS_LABEL")
                enabled: root.model !== null && root.model.selectedCount > 0
                onClicked: root.openMenu(root.model.idsFor(-1), this, 0, height)
            }
            AdminToolbarButton {
                id: refreshButton
                objectName: "accountsRefresh"
                compact: toolbar.compact
                symbol: "arrow.clockwise"
                text: root.t("COMMON.REFRESH")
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

            TableHeaderRow {
                id: header
                objectName: "accountsHeader"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 1
                titles: root.model ? root.model.headers : []
                baseWidths: root.widths
                sortColumn: root.model ? root.model.sortColumn : -1
                sortAscending: root.model ? root.model.sortAscending : true
                namePrefix: "accountsHeader_"
                shift: table.contentX - table.originX
                onSortRequested: column => root.model.sortBy(column)
            }

            // One item a row, its cells laid out under the headers: a
            // search that narrows takes away the rows that leave and keeps
            // the others as they are, a sort reads the shown rows again in
            // place.
            ListView {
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
                flickableDirection: Flickable.AutoFlickDirection
                contentWidth: Math.max(width, header.totalWidth)
                reuseItems: true
                // Rows are made for the rows in sight only: a search or its
                // clearing then makes or reads again a screenful, no more.
                cacheBuffer: 0
                // Rows are chosen by clicks: no current row of the list's own.
                currentIndex: -1
                keyNavigationEnabled: false
                readonly property color selectedColor: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.18)
                // Every column but the login state's icon (3) shows a text.
                readonly property var textColumns: [0, 1, 2, 4, 5]
                ScrollBar.vertical: ScrollBar {}

                delegate: Rectangle {
                    id: accountRow
                    required property int index
                    required property string accountId
                    required property var cells
                    required property bool anonymous
                    required property bool accountEnabled
                    required property bool selected
                    width: table.contentWidth
                    height: 34
                    color: selected ? table.selectedColor : (index % 2 === 0 ? Theme.surface : Theme.window)

                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                        onDoubleClicked: mouse => {
                            if (mouse.button !== Qt.LeftButton || root.model.busy)
                                return
                            const id = root.model.primaryFor(accountRow.index)
                            if (id.length > 0)
                                root.model.openInspection(id)
                        }
                        onClicked: mouse => {
                            table.forceActiveFocus()
                            if (mouse.button === Qt.RightButton) {
                                if (!root.model.isSelected(accountRow.accountId))
                                    root.model.clickRow(accountRow.index, false, false)
                                root.openMenu(root.model.idsFor(accountRow.index), accountRow, mouse.x, mouse.y)
                                return
                            }
                            root.model.clickRow(accountRow.index, (mouse.modifiers & Qt.ControlModifier) !== 0,
                                                (mouse.modifiers & Qt.ShiftModifier) !== 0)
                        }
                    }

                    Repeater {
                        model: table.textColumns
                        delegate: Label {
                            id: textCell
                            required property int modelData
                            readonly property int column: modelData
                            readonly property int row: accountRow.index
                            readonly property string display: accountRow.cells[column] ?? ""
                            // The name's cell gives room to the anonymous mark.
                            readonly property bool marked: column === 0 && accountRow.anonymous
                            objectName: "accountCell_" + accountRow.accountId + "_" + column
                            x: header.offsets[column] + 8
                            width: marked ? Math.min(nameWidth.advanceWidth + 1, header.widths[column] - 16)
                                          : header.widths[column] - 16
                            height: accountRow.height
                            verticalAlignment: Text.AlignVCenter
                            text: display
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: column >= 4 ? Theme.secondaryText : Theme.text

                            // The name's own width, read only beside the mark.
                            TextMetrics {
                                id: nameWidth
                                font: textCell.font
                                text: textCell.marked ? textCell.display : ""
                            }
                            Label {
                                visible: textCell.marked
                                x: textCell.width + 6
                                width: Math.max(0, header.widths[0] - 16 - x)
                                height: parent.height
                                verticalAlignment: Text.AlignVCenter
                                text: visible ? root.t("SHARED.ACCOUNTS.STATUS.ANONYMOUS") : ""
                                font.pixelSize: 11
                                color: Theme.secondaryText
                                elide: Text.ElideRight
                            }
                        }
                    }
                    Icon {
                        readonly property int column: 3
                        readonly property int row: accountRow.index
                        readonly property string display: accountRow.cells[3] ?? ""
                        objectName: "accountCell_" + accountRow.accountId + "_3"
                        x: header.offsets[3] + 8
                        anchors.verticalCenter: parent.verticalCenter
                        name: accountRow.accountEnabled ? "checkmark.circle.fill" : "nosign"
                        color: accountRow.accountEnabled ? "#2e9d4f" : Theme.danger
                        size: 16
                        Accessible.name: display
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
