import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Monitoring

// The AI alerts destination of the window: makes its model on first
// appearance (it goes with this item) and shows the alerts, or why there
// are none: offline, or not someone who may monitor.
Item {
    id: screen
    objectName: "aiAlertsScreen"
    required property var workspace
    // Inside the administration: the window's administration, whose tenant
    // and guarded calls the alerts use; null: the signed-in user's alerts.
    property var administration: null
    property QtObject model: null
    readonly property bool offline: screen.workspace !== null && screen.workspace.offlineMode
    readonly property bool showsContent: screen.model !== null && !screen.offline && screen.model.canView
    property bool started: false

    Component.onCompleted: screen.model = ScreenModels.makeModel(screen.administration !== null
                                                                 ? "administrationAlerts" : "aiAlerts", screen)
    onShowsContentChanged: screen.startOnce()
    onModelChanged: screen.startOnce()
    function startOnce() {
        if (screen.showsContent && !screen.started) {
            screen.started = true
            screen.model.load()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.window
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: screen.model === null
        running: visible
    }

    // Offline, or no right to monitor.
    ColumnLayout {
        objectName: screen.offline ? "aiAlertsOffline" : "aiAlertsNoAccess"
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 460)
        visible: screen.model !== null && !screen.showsContent
        spacing: Theme.spacing
        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: screen.offline ? "icloud.slash" : "lock"
            size: 32
            color: Theme.secondaryText
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: screen.model ? screen.model.text("ADMIN.AI_ALERTS.TITLE") : ""
            color: Theme.text
            font.pixelSize: Theme.titleSize
            font.bold: true
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: !screen.model ? "" : screen.offline ? screen.model.text("OFFLINE_MODE.CLOUD_FEATURE_UNAVAILABLE")
                                                     : screen.model.text("ADMIN.AI_ALERTS.PRIVACY_NOTE")
            color: Theme.secondaryText
        }
    }

    ColumnLayout {
        anchors.fill: parent
        visible: screen.showsContent
        spacing: 0

        // The toolbar: the way back to the groups, the filters, the bulk
        // status menu and the refresh.
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 8
            Button {
                objectName: "aiAlertsGroupsBack"
                // Only in the groups' area: the administration has its own way back.
                visible: screen.model !== null && screen.model.showsGroupsBack && screen.administration === null
                text: screen.model ? screen.model.text("SHARED.NAVIGATION.GROEPEN") : ""
                icon.source: Icons.source("chevron.backward", Theme.text)
                onClicked: screen.workspace.navigate("groups", "")
            }
            Label {
                Layout.fillWidth: true
                Layout.minimumWidth: 60
                text: screen.model ? screen.model.text("ADMIN.AI_ALERTS.TITLE") : ""
                color: Theme.text
                font.pixelSize: Theme.titleSize
                font.bold: true
                elide: Text.ElideRight
            }
            TextField {
                objectName: "aiAlertsSearch"
                Layout.preferredWidth: 180
                placeholderText: screen.model ? screen.model.text("COMMON.SEARCH") : ""
                text: screen.model ? screen.model.search : ""
                onTextEdited: screen.model.search = text
            }
            ComboBox {
                id: statusFilter
                objectName: "aiAlertsStatusFilter"
                model: screen.model ? screen.model.statusOptions : []
                textRole: "text"
                valueRole: "value"
                Layout.preferredWidth: 170
                currentIndex: screen.model ? indexOfValue(screen.model.status) : -1
                onActivated: index => screen.model.status = valueAt(index)
                ToolTip.visible: hovered
                ToolTip.text: screen.model ? screen.model.text("ADMIN.AI_ALERTS.FILTER_STATUS") : ""
            }
            ComboBox {
                id: severityFilter
                objectName: "aiAlertsSeverityFilter"
                model: screen.model ? screen.model.severityOptions : []
                textRole: "text"
                valueRole: "value"
                Layout.preferredWidth: 150
                currentIndex: screen.model ? indexOfValue(screen.model.severity) : -1
                onActivated: index => screen.model.severity = valueAt(index)
                ToolTip.visible: hovered
                ToolTip.text: screen.model ? screen.model.text("ADMIN.AI_ALERTS.FILTER_SEVERITY") : ""
            }
            Button {
                id: bulkButton
                objectName: "aiAlertsBulkMenu"
                text: screen.model ? screen.model.bulkLabel : ""
                icon.source: Icons.source("checklist", Theme.text)
                onClicked: bulkMenu.open()
                ToolTip.visible: hovered
                ToolTip.text: screen.model ? screen.model.text("ADMIN.AI_ALERTS.BULK_STATUS") : ""
                MenuOnDemand {
                    id: bulkMenu
                    anchor: bulkButton
                    menu: Component {
                        Menu {
                            objectName: "aiAlertsBulkMenuPopup"
                            y: bulkButton.height
                            MenuItem {
                                objectName: "aiAlertsSelectAll"
                                text: screen.model ? screen.model.text("ADMIN.AI_ALERTS.SELECT_ALL") : ""
                                enabled: screen.model !== null && screen.model.visibleCount > 0
                                onTriggered: screen.model.selectAll()
                            }
                            MenuItem {
                                objectName: "aiAlertsDeselectAll"
                                text: screen.model ? screen.model.text("ADMIN.AI_ALERTS.DESELECT_ALL") : ""
                                enabled: screen.model !== null && screen.model.selectedCount > 0
                                onTriggered: screen.model.deselectAll()
                            }
                            MenuSeparator {}
                            Repeater {
                                model: screen.model ? screen.model.statusOptions.slice(1) : []
                                delegate: MenuItem {
                                    required property var modelData
                                    objectName: "aiAlertsBulk_" + modelData.value
                                    text: screen.model ? screen.model.text("ADMIN.AI_ALERTS.STATUS." + modelData.value.toUpperCase()) : ""
                                    enabled: screen.model !== null && screen.model.selectedCount >= 0 && !screen.model.bulkSaving
                                             && screen.model.bulkStatusEnabled(modelData.value)
                                    onTriggered: screen.model.requestBulk(modelData.value)
                                }
                            }
                        }
                    }
                }
            }
            Button {
                objectName: "aiAlertsRefresh"
                text: screen.model && (screen.model.loading || screen.model.bulkSaving) ? "" : (screen.model ? screen.model.text("COMMON.REFRESH") : "")
                icon.source: Icons.source("arrow.clockwise", Theme.text)
                onClicked: screen.model.load()
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    visible: screen.model !== null && (screen.model.loading || screen.model.bulkSaving)
                    running: visible
                }
            }
        }

        Label {
            objectName: "aiAlertsPrivacyNote"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 6
            text: screen.model ? screen.model.text("ADMIN.AI_ALERTS.PRIVACY_NOTE") : ""
            font.pixelSize: 12
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.separator }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            // The alerts table.
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumWidth: 200
                spacing: 0
                Accessible.name: screen.model ? screen.model.text("ADMIN.AI_ALERTS.OVERVIEW") : ""

                RowLayout {
                    id: header
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    Layout.topMargin: 6
                    spacing: 8
                    readonly property var columns: [
                        { key: "severity", title: "ADMIN.AI_ALERTS.SEVERITY", width: 84, fill: false },
                        { key: "theme", title: "ADMIN.AI_ALERTS.THEME", width: 170, fill: true },
                        { key: "summary", title: "ADMIN.AI_ALERTS.SUMMARY", width: 320, fill: true },
                        { key: "", title: "ADMIN.AI_ALERTS.SCOPE", width: 150, fill: true },
                        { key: "status", title: "ADMIN.AI_ALERTS.FILTER_STATUS", width: 110, fill: false },
                        { key: "created", title: "ADMIN.AI_ALERTS.CREATED", width: 110, fill: false }
                    ]
                    RowRepeater {
                        Layout.fillWidth: true
                        spacing: 8
                        model: header.columns
                        delegate: ToolButton {
                            required property var modelData
                            objectName: "aiAlertsColumn_" + (modelData.key.length > 0 ? modelData.key : "scope")
                            Layout.preferredWidth: modelData.width
                            Layout.minimumWidth: modelData.fill ? 60 : modelData.width
                            Layout.fillWidth: modelData.fill
                            enabled: modelData.key.length > 0
                            contentItem: Label {
                                text: (screen.model ? screen.model.text(modelData.title) : "")
                                      + (screen.model && screen.model.sortColumn === modelData.key
                                         ? (screen.model.sortAscending ? " \u25B2" : " \u25BC") : "")
                                color: Theme.secondaryText
                                font.pixelSize: 12
                                font.bold: true
                                elide: Text.ElideRight
                            }
                            onClicked: screen.model.sortBy(modelData.key)
                        }
                    }
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    ListView {
                        id: table
                        objectName: "aiAlertsTable"
                        anchors.fill: parent
                        clip: true
                        model: screen.model ? screen.model.rows : []
                        delegate: Rectangle {
                            id: row
                            required property var modelData
                            required property int index
                            objectName: "aiAlertsRow_" + modelData.id
                            width: ListView.view.width
                            height: 36
                            color: modelData.selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16)
                                                      : (index % 2 === 0 ? Theme.surface : Theme.window)
                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: 12
                                anchors.rightMargin: 12
                                spacing: 8
                                Item {
                                    Layout.preferredWidth: 84
                                    implicitHeight: badge.implicitHeight
                                    SeverityBadge {
                                        id: badge
                                        anchors.verticalCenter: parent.verticalCenter
                                        severity: row.modelData.severity
                                        label: row.modelData.severityText
                                        accessibleTitle: screen.model ? screen.model.text("ADMIN.AI_ALERTS.SEVERITY") : ""
                                    }
                                }
                                Label {
                                    Layout.preferredWidth: 170
                                    Layout.minimumWidth: 60
                                    Layout.fillWidth: true
                                    text: row.modelData.theme
                                    textFormat: Text.PlainText
                                    font.weight: row.modelData.open ? Font.DemiBold : Font.Normal
                                    color: Theme.text
                                    elide: Text.ElideRight
                                }
                                Label {
                                    Layout.preferredWidth: 320
                                    Layout.minimumWidth: 60
                                    Layout.fillWidth: true
                                    text: row.modelData.summary
                                    textFormat: Text.PlainText
                                    color: Theme.text
                                    elide: Text.ElideRight
                                    ToolTip.text: row.modelData.summary
                                }
                                Label {
                                    Layout.preferredWidth: 150
                                    Layout.minimumWidth: 60
                                    Layout.fillWidth: true
                                    text: row.modelData.scope
                                    textFormat: Text.PlainText
                                    color: Theme.secondaryText
                                    elide: Text.ElideRight
                                }
                                Label {
                                    objectName: "aiAlertsRowStatus"
                                    Layout.preferredWidth: 110
                                    text: row.modelData.statusText
                                    textFormat: Text.PlainText
                                    color: Theme.text
                                    elide: Text.ElideRight
                                }
                                Label {
                                    Layout.preferredWidth: 110
                                    text: row.modelData.created
                                    color: Theme.text
                                }
                            }
                            MouseArea {
                                anchors.fill: parent
                                acceptedButtons: Qt.LeftButton | Qt.RightButton
                                onClicked: mouse => {
                                    if (mouse.button === Qt.RightButton) {
                                        const ids = row.modelData.selected ? screen.model.selection : [row.modelData.id]
                                        rowMenu.ids = ids
                                        rowMenu.popup()
                                        return
                                    }
                                    screen.model.clickRow(row.modelData.id,
                                                          (mouse.modifiers & (Qt.ControlModifier | Qt.ShiftModifier | Qt.MetaModifier)) !== 0)
                                }
                                onDoubleClicked: mouse => {
                                    if (mouse.button === Qt.LeftButton && screen.model.rowHasChat([row.modelData.id]))
                                        screen.model.openChat(row.modelData.id)
                                }
                            }
                        }
                    }

                    // The list's state: the first load, or an empty or failed list.
                    BusyIndicator {
                        objectName: "aiAlertsFirstLoad"
                        anchors.centerIn: parent
                        visible: screen.model !== null && screen.model.loading && !screen.model.loaded
                        running: visible
                    }
                    ColumnLayout {
                        objectName: "aiAlertsEmptyState"
                        anchors.centerIn: parent
                        width: Math.min(parent.width - 40, 420)
                        visible: screen.model !== null && screen.model.loaded && screen.model.alertCount === 0
                        spacing: Theme.spacing
                        Icon {
                            Layout.alignment: Qt.AlignHCenter
                            name: screen.model && screen.model.failed ? "exclamationmark.triangle" : "checkmark.shield"
                            size: 32
                            color: Theme.secondaryText
                        }
                        Label {
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            text: screen.model ? screen.model.text("ADMIN.AI_ALERTS.TITLE") : ""
                            font.bold: true
                            color: Theme.text
                        }
                        Label {
                            objectName: "aiAlertsEmptyText"
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: !screen.model ? "" : screen.model.failed ? screen.model.text("ADMIN.AI_ALERTS.ERROR")
                                                                            : screen.model.text("ADMIN.AI_ALERTS.EMPTY")
                            color: Theme.secondaryText
                        }
                        Button {
                            objectName: "aiAlertsRetry"
                            Layout.alignment: Qt.AlignHCenter
                            visible: screen.model !== null && screen.model.failed
                            text: screen.model ? screen.model.text("GROUPS_DASHBOARD.RETRY") : ""
                            onClicked: screen.model.load()
                        }
                    }
                }
            }

            Rectangle {
                visible: detailPane.visible
                Layout.fillHeight: true
                width: 1
                color: Theme.separator
            }
            AlertDetailPane {
                id: detailPane
                visible: screen.model !== null && screen.model.selectedCount === 1
                Layout.preferredWidth: 380
                Layout.fillHeight: true
                model: screen.model
                onOpenChat: id => screen.model.openChat(id)
            }
        }
    }

    // The menu of the rows it was opened on.
    Menu {
        id: rowMenu
        objectName: "aiAlertsRowMenu"
        property var ids: []
        MenuItem {
            objectName: "aiAlertsRowOpenChat"
            visible: screen.model !== null && screen.model.rowHasChat(rowMenu.ids)
            height: visible ? implicitHeight : 0
            text: screen.model ? screen.model.text("ADMIN.AI_ALERTS.OPEN_CHAT") : ""
            onTriggered: screen.model.openChat(rowMenu.ids[0])
        }
        MenuSeparator {
            visible: screen.model !== null && screen.model.rowHasChat(rowMenu.ids)
            height: visible ? implicitHeight : 0
        }
        Menu {
            title: screen.model ? screen.model.text("ADMIN.AI_ALERTS.BULK_STATUS") : ""
            Repeater {
                model: screen.model ? screen.model.statusOptions.slice(1) : []
                delegate: MenuItem {
                    required property var modelData
                    objectName: "aiAlertsRowStatus_" + modelData.value
                    text: screen.model ? screen.model.text("ADMIN.AI_ALERTS.STATUS." + modelData.value.toUpperCase()) : ""
                    enabled: screen.model !== null && screen.model.rowStatusEnabled(rowMenu.ids, modelData.value)
                    onTriggered: screen.model.requestRowBulk(rowMenu.ids, modelData.value)
                }
            }
        }
    }

    Shortcut {
        sequence: "Ctrl+R"
        enabled: screen.showsContent
        onActivated: screen.model.load()
    }
    Shortcut {
        sequence: "Ctrl+Shift+A"
        enabled: screen.showsContent && screen.model.visibleCount > 0
        onActivated: screen.model.selectAll()
    }

    // The bulk confirmation.
    Dialog {
        id: bulkConfirm
        objectName: "aiAlertsBulkConfirm"
        anchors.centerIn: parent
        modal: true
        title: screen.model ? screen.model.text("ADMIN.AI_ALERTS.BULK_STATUS") : ""
        closePolicy: Popup.CloseOnEscape
        onClosed: if (screen.model && screen.model.pendingBulk.length > 0) screen.model.cancelBulk()
        contentItem: Label {
            objectName: "aiAlertsBulkMessage"
            text: screen.model ? screen.model.pendingBulkMessage : ""
            wrapMode: Text.Wrap
            color: Theme.text
        }
        footer: DialogButtonBox {
            Button {
                objectName: "aiAlertsBulkApply"
                text: screen.model ? screen.model.text("ADMIN.AI_ALERTS.APPLY_TO_SELECTED", { "count": screen.model.selectedCount }) : ""
                highlighted: true
                onClicked: screen.model.confirmBulk()
            }
            Button {
                objectName: "aiAlertsBulkCancel"
                text: screen.model ? screen.model.text("COMMON.CANCEL") : ""
                onClicked: screen.model.cancelBulk()
            }
        }
    }

    // A failure of the model.
    Dialog {
        id: errorDialog
        objectName: "aiAlertsError"
        anchors.centerIn: parent
        modal: true
        title: screen.model ? screen.model.text("COMMON.ERROR") : ""
        closePolicy: Popup.CloseOnEscape
        onClosed: if (screen.model) screen.model.clearError()
        contentItem: Label {
            objectName: "aiAlertsErrorText"
            text: screen.model ? screen.model.error : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.text
        }
        footer: DialogButtonBox {
            Button {
                objectName: "aiAlertsErrorClose"
                text: screen.model ? screen.model.text("COMMON.CLOSE") : ""
                onClicked: screen.model.clearError()
            }
        }
    }

    AlertChatSheet {
        id: chatSheet
        model: screen.model
    }

    // The sheet and dialogs follow the model; a success goes to the
    // window's notice.
    Connections {
        target: screen.model
        function onMessagesChanged() {
            if (screen.model.notice.length > 0) {
                screen.workspace.notice = screen.model.notice
                screen.model.clearNotice()
            }
            if (screen.model.error.length > 0)
                errorDialog.open()
            else
                errorDialog.close()
        }
        function onPendingBulkChanged() {
            if (screen.model.pendingBulk.length > 0)
                bulkConfirm.open()
            else
                bulkConfirm.close()
        }
        function onChatChanged() {
            if (screen.model.chatOpen && !chatSheet.opened)
                chatSheet.open()
            else if (!screen.model.chatOpen && chatSheet.opened)
                chatSheet.close()
        }
    }
}
