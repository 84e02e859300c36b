import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Corvane.Ui
import Corvane.History

// The chat history: the toolbar (view, search and the actions on the
// selection), the filter bar, the table of chats or an empty state, and
// the status bar with the counts, the notice and this month's usage.
// Every label, list and enabled state comes from the model.
Item {
    id: root
    objectName: "historyScreen"
    required property QtObject model
    readonly property var rows: model.rows
    // The chats waiting for the delete confirmation; the ids the row menu
    // acts on.
    property var deleting: []
    property var menuIds: []
    property var menuEntries: []
    property string renamingId: ""

    function t(key, params) { return root.model.text(key, params === undefined ? {} : params) }
    function isSelected(id) { return root.model.selection.indexOf(id) >= 0 }
    function selectedCloudChat() {
        if (root.model.selection.length !== 1)
            return null
        for (let i = 0; i < root.rows.length; ++i)
            if (root.rows[i].id === root.model.selection[0] && !root.rows[i].offline)
                return root.rows[i]
        return null
    }
    function openMenu(id, item, x, y) {
        root.menuIds = root.isSelected(id) ? root.model.selection : [id]
        root.menuEntries = root.model.menuFor(root.menuIds)
        if (root.menuEntries.length > 0)
            rowMenu.popup(item, x, y)
    }
    function askExport(id, format) {
        const labels = { "word": "Word", "powerpoint": "PowerPoint", "pdf": "PDF" }
        exportSheet.request = { "id": id, "format": format, "label": labels[format] }
        exportSheet.open()
    }
    function startRename(id) {
        root.renamingId = id
        renameField.text = root.model.storedTitle(id)
        renameDialog.open()
    }
    function askDelete(ids) {
        if (ids.length === 0)
            return
        root.deleting = ids
        deleteDialog.open()
    }
    function run(entry, ids) {
        switch (entry.action) {
        case "open": root.model.open(ids[0]); break
        case "rename": root.startRename(ids[0]); break
        case "pin": root.model.setPinned(ids, true); break
        case "unpin": root.model.setPinned(ids, false); break
        case "archive": root.model.setArchived(ids, true); break
        case "restore": root.model.setArchived(ids, false); break
        case "keep": root.model.keep(ids); break
        case "move": root.model.move(ids, entry.value); break
        case "reveal": root.model.reveal(ids[0]); break
        case "export": root.askExport(ids[0], entry.value); break
        case "delete": root.askDelete(ids); break
        }
    }

    Connections {
        target: root.model
        function onExportReady(suggestedName) {
            saveDialog.currentFile = "file:///" + suggestedName
            saveDialog.open()
        }
    }

    Rectangle { anchors.fill: parent; color: Theme.window }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Toolbar: the title, active or archived chats, the search field
        // and the actions on the selection.
        GridLayout {
            id: toolbar
            Layout.fillWidth: true
            Layout.margins: Theme.spacing
            columnSpacing: Theme.spacing
            rowSpacing: Theme.spacing
            // Title, scope and search, then the actions on the selection: in
            // one row where they fit, else the actions on a row of their own,
            // so every action stays in the window.
            columns: root.width - 2 * Theme.spacing < heading.implicitWidth + actions.implicitWidth + Theme.spacing ? 1 : 2
            RowLayout {
                id: heading
                Layout.fillWidth: true
                spacing: Theme.spacing
            Label {
                id: historyTitle
                objectName: "historyTitle"
                text: root.t("SHARED.NAVIGATION.HISTORY")
                color: Theme.text
                font.pixelSize: Theme.titleSize
                font.bold: true
            }
            Item { Layout.preferredWidth: Theme.spacing }
            Button {
                id: scopeActive
                objectName: "historyScopeActive"
                text: root.t("NATIVE.HISTORY.ACTIVE")
                checkable: true
                checked: root.model.scope === "active"
                onClicked: root.model.scope = "active"
                Accessible.name: root.t("HISTORY.VIEW_MODE.ARIA_LABEL")
                ToolTip.visible: hovered
                ToolTip.text: root.t(root.model.scope === "archived" ? "DESKTOP_PROJECTS.HISTORY.SHOW_ACTIVE_TOOLTIP"
                                                                     : "DESKTOP_PROJECTS.HISTORY.SHOW_ARCHIVED_TOOLTIP")
            }
            Button {
                id: scopeArchived
                objectName: "historyScopeArchived"
                text: root.model.archivedCount > 0 ? root.t("NATIVE.HISTORY.ARCHIVED_WITH_COUNT", { "count": String(root.model.archivedCount) })
                                                   : root.t("DESKTOP_PROJECTS.HISTORY.ARCHIVED")
                checkable: true
                checked: root.model.scope === "archived"
                onClicked: root.model.scope = "archived"
                Accessible.name: root.t("HISTORY.VIEW_MODE.ARIA_LABEL")
                ToolTip.visible: hovered
                ToolTip.text: root.t(root.model.scope === "archived" ? "DESKTOP_PROJECTS.HISTORY.SHOW_ACTIVE_TOOLTIP"
                                                                     : "DESKTOP_PROJECTS.HISTORY.SHOW_ARCHIVED_TOOLTIP")
            }
            Item { Layout.fillWidth: true }
            TextField {
                id: searchField
                objectName: "historySearch"
                Layout.preferredWidth: 240
                placeholderText: root.t("HISTORY.SEARCH_HISTORY")
                text: root.model.search
                onTextEdited: root.model.search = text
            }
            }
            RowLayout {
                id: actions
                Layout.alignment: Qt.AlignRight
                spacing: Theme.spacing
            Button {
                id: archiveButton
                objectName: "historyBulkArchive"
                readonly property bool archived: root.model.selectionAllArchived
                enabled: root.model.selectedCount > 0 && !root.model.busy
                text: root.t(archived ? "DESKTOP_PROJECTS.HISTORY.RESTORE" : "DESKTOP_PROJECTS.HISTORY.ARCHIVE")
                icon.source: Icons.source(archived ? "arrow.uturn.backward" : "archivebox", Theme.text)
                icon.width: 16
                icon.height: 16
                ToolTip.visible: hovered
                ToolTip.text: text
                onClicked: root.model.setArchived(root.model.selection, !archived)
            }
            Button {
                id: moveButton
                objectName: "historyBulkMove"
                visible: root.model.projectOptions.length > 0
                enabled: root.model.selection.length > 0
                text: root.t("DESKTOP_PROJECTS.HISTORY.MOVE_TO_PROJECT")
                icon.source: Icons.source("shippingbox", Theme.text)
                icon.width: 16
                icon.height: 16
                ToolTip.visible: hovered
                ToolTip.text: text
                onClicked: moveMenu.popup(moveButton, 0, moveButton.height)
            }
            Button {
                id: exportButton
                objectName: "historyBulkExport"
                enabled: root.selectedCloudChat() !== null && !root.model.exporting && !root.model.workspace.offlineMode
                text: root.t("HISTORY.CARD.TOOLTIPS.EXPORT_CHAT")
                icon.source: Icons.source("square.and.arrow.up", Theme.text)
                icon.width: 16
                icon.height: 16
                ToolTip.visible: hovered
                ToolTip.text: text
                onClicked: exportMenu.popup(exportButton, 0, exportButton.height)
            }
            Button {
                id: deleteButton
                objectName: "historyBulkDelete"
                enabled: root.model.selection.length > 0 && !root.model.busy
                text: root.t("HISTORY.MULTI_SELECT.DELETE_SELECTED_TOOLTIP")
                icon.source: Icons.source("trash", enabled ? Theme.danger : Theme.disabledText)
                icon.width: 16
                icon.height: 16
                ToolTip.visible: hovered
                ToolTip.text: text
                palette.active.buttonText: Theme.danger
                palette.inactive.buttonText: Theme.danger
                onClicked: root.askDelete(root.model.selection)
            }
            }
        }

        // Filter bar.
        RowLayout {
            objectName: "historyFilterBar"
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacing
            Layout.rightMargin: Theme.spacing
            Layout.bottomMargin: Theme.spacing
            spacing: Theme.spacing
            component Choice: ComboBox {
                required property var options
                required property string current
                signal chosen(string value)
                model: options
                textRole: "label"
                valueRole: "value"
                implicitWidth: 170
                // The choices give way on a narrow screen, so the bar stays
                // in the window.
                Layout.fillWidth: true
                Layout.maximumWidth: 170
                Layout.minimumWidth: 110
                currentIndex: {
                    for (let i = 0; i < options.length; ++i)
                        if (options[i].value === current)
                            return i
                    return 0
                }
                onActivated: index => chosen(options[index].value)
            }
            Choice {
                objectName: "historyDateFilter"
                ToolTip.visible: hovered
                ToolTip.text: root.t("HISTORY.FILTER_BY_DATE")
                Accessible.name: root.t("HISTORY.FILTER_BY_DATE")
                options: root.model.dateOptions
                current: root.model.dateRange
                onChosen: value => root.model.dateRange = value
            }
            Choice {
                objectName: "historyPlaceFilter"
                ToolTip.visible: hovered
                ToolTip.text: root.t("NATIVE.HISTORY.PLACE")
                Accessible.name: root.t("NATIVE.HISTORY.PLACE")
                options: root.model.placeOptions
                current: root.model.place
                onChosen: value => root.model.place = value
            }
            Choice {
                objectName: "historyModelFilter"
                ToolTip.visible: hovered
                ToolTip.text: root.t("SHARED.SIDENAV.MODEL")
                Accessible.name: root.t("SHARED.SIDENAV.MODEL")
                options: root.model.modelOptions
                current: root.model.modelFilter
                onChosen: value => root.model.modelFilter = value
            }
            Choice {
                objectName: "historyAssistantFilter"
                ToolTip.visible: hovered
                ToolTip.text: root.t("NATIVE.HISTORY.ASSISTANT")
                Accessible.name: root.t("NATIVE.HISTORY.ASSISTANT")
                options: root.model.assistantOptions
                current: root.model.assistant
                onChosen: value => root.model.assistant = value
            }
            CheckBox {
                objectName: "historyPinnedOnly"
                text: root.t("DESKTOP_PROJECTS.HISTORY.PINNED")
                checked: root.model.pinnedOnly
                onToggled: root.model.pinnedOnly = checked
            }
            CheckBox {
                objectName: "historyOfflineOnly"
                visible: root.model.offersOfflineFilter
                text: root.t("NATIVE.HISTORY.OFFLINE_ONLY")
                checked: root.model.offlineOnly
                onToggled: root.model.offlineOnly = checked
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "historyClearFilters"
                visible: root.model.hasActiveFilters
                flat: true
                text: root.t("COMMON.CLEAR_FILTER")
                onClicked: root.model.clearFilters()
            }
        }

        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.separator }

        // Column headers: a click sorts by the column, a second click turns
        // the direction round.
        Row {
            id: header
            objectName: "historyHeader"
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacing
            readonly property var columns: [
                { "key": "title", "label": root.t("ADMIN.MODELLEN.COLUMNS.TITLE"), "width": 0.30 },
                { "key": "place", "label": root.t("NATIVE.HISTORY.PLACE"), "width": 0.14 },
                { "key": "model", "label": root.t("SHARED.SIDENAV.MODEL"), "width": 0.13 },
                { "key": "assistant", "label": root.t("NATIVE.HISTORY.ASSISTANT"), "width": 0.12 },
                { "key": "created", "label": root.t("HISTORY.CARD.LABELS.CREATED_ON"), "width": 0.09 },
                { "key": "modified", "label": root.t("HISTORY.CARD.LABELS.LAST_UPDATED"), "width": 0.13 },
                { "key": "expires", "label": root.t("NATIVE.HISTORY.EXPIRES"), "width": 0.09 }
            ]
            // A label longer than its column ends in an ellipsis and shows
            // whole in its tooltip; the sort arrow stays beside it.
            Repeater {
                model: header.columns
                ItemDelegate {
                    id: column
                    focusPolicy: Qt.TabFocus
                    required property var modelData
                    readonly property bool sorted: root.model.sortKey === modelData.key
                    objectName: "historyColumn-" + modelData.key
                    width: (root.width - 2 * Theme.spacing) * modelData.width
                    height: 28
                    leftPadding: 0
                    rightPadding: 6
                    text: modelData.label + (sorted ? (root.model.sortAscending ? " \u25B4" : " \u25BE") : "")
                    font.bold: true
                    contentItem: Item {
                        implicitHeight: columnLabel.implicitHeight
                        Label {
                            id: columnLabel
                            objectName: "historyColumnLabel-" + column.modelData.key
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, parent.width - (sortArrow.visible ? sortArrow.implicitWidth : 0))
                            text: column.modelData.label
                            font: column.font
                            color: Theme.text
                            elide: Text.ElideRight
                        }
                        Label {
                            id: sortArrow
                            anchors.verticalCenter: parent.verticalCenter
                            x: columnLabel.width
                            visible: column.sorted
                            text: root.model.sortAscending ? " \u25B4" : " \u25BE"
                            font: column.font
                            color: Theme.text
                        }
                    }
                    Accessible.name: text
                    HoverHandler { id: columnHover }
                    ToolTip.visible: columnHover.hovered && columnLabel.truncated
                    ToolTip.text: modelData.label
                    onClicked: root.model.sortBy(modelData.key)
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: table
                objectName: "historyTable"
                anchors.fill: parent
                clip: true
                visible: !(root.model.loaded && root.rows.length === 0)
                model: root.rows
                Accessible.name: root.t("SHARED.NAVIGATION.HISTORY")
                ScrollBar.vertical: ScrollBar {}
                delegate: Rectangle {
                    id: rowItem
                    required property var modelData
                    required property int index
                    objectName: "historyRow-" + modelData.id
                    width: table.width
                    height: 34
                    color: modelData.selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.18)
                                              : (index % 2 === 0 ? Theme.surface : Theme.window)
                    Row {
                        anchors.fill: parent
                        anchors.leftMargin: Theme.spacing
                        // Title cell: kind symbol, title, pin and offline badges.
                        Row {
                            width: (root.width - 2 * Theme.spacing) * 0.30
                            height: parent.height
                            spacing: 6
                            Icon {
                                objectName: "historyRowKind"
                                anchors.verticalCenter: parent.verticalCenter
                                readonly property string tip: root.t(rowItem.modelData.kind === "assistant" ? "HISTORY.CARD.TOOLTIPS.ASSISTANT_CHAT"
                                                                   : rowItem.modelData.kind === "role" ? "HISTORY.CARD.TOOLTIPS.ROLE_CHAT"
                                                                   : rowItem.modelData.kind === "lesson" ? "HISTORY.CARD.TOOLTIPS.LESSON_CHAT"
                                                                   : "HISTORY.CARD.TOOLTIPS.CHAT")
                                name: rowItem.modelData.kind === "assistant" ? "sparkles"
                                    : rowItem.modelData.kind === "role" ? "person.text.rectangle"
                                    : rowItem.modelData.kind === "lesson" ? "graduationcap"
                                    : "bubble.left.and.bubble.right"
                                color: Theme.secondaryText
                                size: 14
                                Accessible.name: tip
                                HoverHandler { id: kindHover }
                                ToolTip.visible: kindHover.hovered
                                ToolTip.text: tip
                            }
                            Label {
                                objectName: "historyRowTitle"
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - 70
                                text: rowItem.modelData.title
                                textFormat: Text.PlainText
                                color: Theme.text
                                elide: Text.ElideRight
                            }
                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: rowItem.modelData.pinned
                                name: "pin.fill"
                                color: Theme.secondaryText
                                size: 12
                                Accessible.name: root.t("DESKTOP_PROJECTS.HISTORY.PINNED")
                                HoverHandler { id: pinHover }
                                ToolTip.visible: pinHover.hovered
                                ToolTip.text: root.t("DESKTOP_PROJECTS.HISTORY.PINNED")
                            }
                            Icon {
                                objectName: "historyRowOffline"
                                anchors.verticalCenter: parent.verticalCenter
                                visible: rowItem.modelData.offline
                                name: "icloud.slash"
                                color: Theme.secondaryText
                                size: 12
                                Accessible.name: root.t("OFFLINE_MODE.CHAT_BADGE")
                                HoverHandler { id: offlineHover }
                                ToolTip.visible: offlineHover.hovered
                                ToolTip.text: root.t("OFFLINE_MODE.CHAT_BADGE")
                            }
                        }
                        // Place cell: a project's or a work folder's name.
                        Row {
                            width: (root.width - 2 * Theme.spacing) * 0.14
                            height: parent.height
                            spacing: 4
                            HoverHandler { id: placeHover }
                            ToolTip.visible: placeHover.hovered && rowItem.modelData.placeTip.length > 0
                            ToolTip.text: rowItem.modelData.placeTip
                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: rowItem.modelData.place.length > 0
                                name: rowItem.modelData.placeIsProject ? "shippingbox" : "folder"
                                color: Theme.secondaryText
                                size: 12
                            }
                            Label {
                                objectName: "historyRowPlace"
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - 20
                                text: rowItem.modelData.place
                                color: Theme.secondaryText
                                elide: Text.ElideRight
                            }
                        }
                        Repeater {
                            model: [
                                { "key": "model", "text": rowItem.modelData.model, "width": 0.13, "tip": rowItem.modelData.modelIdentifier },
                                { "key": "assistant", "text": rowItem.modelData.assistant, "width": 0.12, "tip": "" },
                                { "key": "created", "text": rowItem.modelData.created, "width": 0.09, "tip": "" },
                                { "key": "modified", "text": rowItem.modelData.modified, "width": 0.13, "tip": "" },
                                { "key": "expires", "text": rowItem.modelData.expires, "width": 0.09, "tip": rowItem.modelData.expires.length > 0 ? root.t("HISTORY.CARD.TOOLTIPS.AUTO_DELETE") : "" }
                            ]
                            Label {
                                required property var modelData
                                objectName: "historyCell-" + modelData.key
                                width: (root.width - 2 * Theme.spacing) * modelData.width
                                height: rowItem.height
                                verticalAlignment: Text.AlignVCenter
                                text: modelData.text
                                color: Theme.secondaryText
                                elide: Text.ElideRight
                                // A cut text shows whole in the tooltip, unless
                                // the cell has a tip of its own.
                                ToolTip.visible: hover.hovered && (modelData.tip.length > 0 || truncated)
                                ToolTip.text: modelData.tip.length > 0 ? modelData.tip : modelData.text
                                HoverHandler { id: hover }
                            }
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                        onClicked: mouse => {
                            if (mouse.button === Qt.RightButton) {
                                root.openMenu(rowItem.modelData.id, rowItem, mouse.x, mouse.y)
                                return
                            }
                            root.model.select(rowItem.modelData.id, (mouse.modifiers & (Qt.ControlModifier | Qt.ShiftModifier)) !== 0)
                            rowItem.ListView.view.forceActiveFocus()
                        }
                        onDoubleClicked: root.model.open(rowItem.modelData.id)
                    }
                }
                Keys.onDeletePressed: root.askDelete(root.model.selection)
                Keys.onReturnPressed: if (root.model.selection.length === 1) root.model.open(root.model.selection[0])
            }

            // Empty states: no archived chats, no results, no chats.
            Column {
                objectName: "historyEmpty"
                anchors.centerIn: parent
                width: Math.min(parent.width - 80, 420)
                spacing: Theme.spacing
                visible: root.model.loaded && root.rows.length === 0
                readonly property string kind: root.model.scope === "archived" && root.model.search.length === 0 && !root.model.hasActiveFilters ? "archived"
                                             : (root.model.search.length > 0 || root.model.hasActiveFilters) ? "noResults" : "noChats"
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: parent.kind === "archived" ? "archivebox" : parent.kind === "noResults" ? "magnifyingglass" : "clock.arrow.circlepath"
                    color: Theme.secondaryText
                    size: 36
                }
                Label {
                    objectName: "historyEmptyTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: Theme.text
                    font.pixelSize: Theme.titleSize
                    text: parent.kind === "archived" ? root.t("DESKTOP_PROJECTS.HISTORY.NO_ARCHIVED")
                        : parent.kind === "noResults" ? root.t("HISTORY.NO_RESULTS.TITLE") : root.t("HISTORY.NO_CHATS.TITLE")
                }
                Label {
                    objectName: "historyEmptyMessage"
                    width: parent.width
                    visible: parent.kind !== "archived"
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: Theme.secondaryText
                    text: parent.kind === "noResults" ? root.t("HISTORY.NO_RESULTS.MESSAGE") : root.t("HISTORY.NO_CHATS.MESSAGE")
                }
                Button {
                    objectName: "historyEmptyAction"
                    anchors.horizontalCenter: parent.horizontalCenter
                    // Clearing is offered only for filters; the search text stays.
                    visible: parent.kind === "noChats" || (parent.kind === "noResults" && root.model.hasActiveFilters)
                    text: parent.kind === "noResults" ? root.t("COMMON.CLEAR_FILTER") : root.t("HISTORY.NO_CHATS.START_CHAT")
                    highlighted: parent.kind === "noChats"
                    onClicked: {
                        if (parent.kind === "noResults") {
                            root.model.clearFilters()
                        } else {
                            root.model.workspace.startNewChat()
                        }
                    }
                }
            }
        }

        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.separator }

        // Status bar.
        RowLayout {
            objectName: "historyStatusBar"
            Layout.fillWidth: true
            Layout.preferredHeight: 30
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            spacing: Theme.spacing
            Label {
                objectName: "historyChatCount"
                text: root.t("DESKTOP_PROJECTS.CHAT_COUNT", { "count": String(root.rows.length) })
                color: Theme.secondaryText
            }
            Label {
                objectName: "historySelectedCount"
                visible: root.model.selection.length >= 2
                text: root.t("NATIVE.HISTORY.SELECTED", { "count": String(root.model.selection.length) })
                color: Theme.secondaryText
            }
            BusyIndicator {
                objectName: "historyProgress"
                visible: root.model.busy || root.model.exporting || !root.model.loaded
                running: visible
                implicitWidth: 16
                implicitHeight: 16
            }
            Label {
                objectName: "historyExporting"
                visible: root.model.exporting
                text: root.t("DOCUMENT_EXPORT.GENERATING")
                color: Theme.secondaryText
            }
            Label {
                objectName: "historyNotice"
                visible: root.model.notice.length > 0
                text: root.model.notice
                color: Theme.text
            }
            Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
            RowRepeater {
                spacing: Theme.spacing
                model: root.model.usage.chats === undefined ? [] : [
                    { "name": "historyUsageChats", "key": "NATIVE.HISTORY.USAGE_CHATS", "value": root.model.usage.chats, "limit": root.model.usage.chatLimit, "icon": "bubble.left", "tooltipKey": root.model.usage.chatsTooltipKey },
                    { "name": "historyUsageImages", "key": "NATIVE.HISTORY.USAGE_IMAGES", "value": root.model.usage.images, "limit": root.model.usage.imageLimit, "icon": "photo", "tooltipKey": "NATIVE.HISTORY.USAGE_IMAGES.TOOLTIP" }
                ]
                RowLayout {
                    required property var modelData
                    objectName: modelData.name
                    spacing: 6
                    Icon { name: parent.modelData.icon; color: Theme.secondaryText; size: 12 }
                    Label {
                        objectName: parent.modelData.name + "Label"
                        text: parent.modelData.value + " " + root.t(parent.modelData.key + ".TITLE") + " " + parent.modelData.limit
                        color: Theme.secondaryText
                        font.family: "monospace"
                        ToolTip.visible: gaugeHover.hovered
                        ToolTip.text: root.t(parent.modelData.key + ".SUBTITLE", { "limit": String(parent.modelData.limit) }) + " \u00B7 " + root.t(parent.modelData.tooltipKey)
                        HoverHandler { id: gaugeHover }
                    }
                    ProgressBar {
                        Layout.preferredWidth: 60
                        from: 0
                        to: parent.modelData.limit
                        value: Math.min(parent.modelData.value, parent.modelData.limit)
                        palette.highlight: parent.modelData.value >= parent.modelData.limit ? Theme.danger : Theme.accent
                    }
                }
            }
            Button {
                objectName: "historyLoadMore"
                visible: root.model.reachedLimit
                flat: true
                text: root.t("HISTORY.LOAD_MORE.MORE")
                onClicked: root.model.loadMore()
            }
        }
    }

    Menu {
        id: rowMenu
        objectName: "historyRowMenu"
        width: 320
        Repeater {
            model: root.menuEntries
            MenuItem {
                required property var modelData
                objectName: "historyMenu-" + modelData.action + (modelData.value ? "-" + modelData.value : "")
                text: modelData.separator === true ? "" : modelData.label
                enabled: modelData.enabled && modelData.separator !== true
                height: modelData.separator === true ? 9 : implicitHeight
                palette.windowText: modelData.destructive === true ? Theme.danger : Theme.text
                onTriggered: root.run(modelData, root.menuIds)
            }
        }
    }

    Menu {
        id: moveMenu
        objectName: "historyMoveMenu"
        Repeater {
            model: root.model.projectOptions
            MenuItem {
                required property var modelData
                objectName: "historyMoveTo-" + modelData.value
                text: modelData.label
                onTriggered: root.model.move(root.model.selection, modelData.value)
            }
        }
        MenuItem {
            objectName: "historyMoveToNone"
            text: root.t("DESKTOP_PROJECTS.HISTORY.NO_PROJECT")
            onTriggered: root.model.move(root.model.selection, "")
        }
    }

    Menu {
        id: exportMenu
        objectName: "historyExportMenu"
        Repeater {
            model: [
                { "format": "word", "key": "MESSAGE.EXPORT_TO_WORD" },
                { "format": "powerpoint", "key": "MESSAGE.EXPORT_TO_POWERPOINT" },
                { "format": "pdf", "key": "MESSAGE.EXPORT_TO_PDF" }
            ]
            MenuItem {
                required property var modelData
                objectName: "historyExportAs-" + modelData.format
                text: root.t(modelData.key)
                onTriggered: {
                    const chat = root.selectedCloudChat()
                    if (chat !== null)
                        root.askExport(chat.id, modelData.format)
                }
            }
        }
    }

    HistoryExportSheet {
        id: exportSheet
        model: root.model
        anchors.centerIn: parent
        onExportChosen: includeHeaders => {
            if (exportSheet.request !== null)
                root.model.startExport(exportSheet.request.id, exportSheet.request.format, includeHeaders)
        }
    }

    FileDialog {
        id: saveDialog
        objectName: "historySaveDialog"
        fileMode: FileDialog.SaveFile
        onAccepted: root.model.saveExport(selectedFile)
        onRejected: root.model.discardExport()
    }

    Dialog {
        id: renameDialog
        objectName: "historyRenameDialog"
        anchors.centerIn: parent
        modal: true
        width: 400
        title: root.t("HISTORY.CARD.TOOLTIPS.EDIT_TITLE")
        TextField {
            id: renameField
            objectName: "historyRenameField"
            width: parent.width
            placeholderText: root.t("ADMIN.MODELLEN.COLUMNS.TITLE")
        }
        footer: DialogButtonBox {
            Button {
                objectName: "historyRenameSave"
                text: root.t("COMMON.SAVE")
                enabled: renameField.text.replace(/^[ \t]+|[ \t]+$/g, "").length > 0
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button { text: root.t("COMMON.CANCEL"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        }
        // A dialog closes before it reports its answer: the chat is let go
        // of once the answer has used it.
        onAccepted: {
            root.model.rename(root.renamingId, renameField.text)
            root.renamingId = ""
        }
        onRejected: root.renamingId = ""
    }

    Dialog {
        id: deleteDialog
        objectName: "historyDeleteDialog"
        anchors.centerIn: parent
        modal: true
        width: 440
        title: root.deleting.length > 0 ? root.model.deleteTitle(root.deleting) : ""
        Label {
            width: parent.width
            wrapMode: Text.Wrap
            text: root.deleting.length > 0 ? root.model.deleteMessage(root.deleting) : ""
            color: Theme.text
        }
        footer: DialogButtonBox {
            Button {
                objectName: "historyDeleteConfirm"
                text: root.t("COMMON.DELETE")
                palette.active.buttonText: Theme.danger
                palette.inactive.buttonText: Theme.danger
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button { text: root.t("COMMON.CANCEL"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        }
        onAccepted: {
            root.model.deleteChats(root.deleting)
            root.deleting = []
        }
        onRejected: root.deleting = []
    }

    readonly property string errorText: root.model.error
    onErrorTextChanged: if (root.errorText.length > 0) errorAlert.open()

    Dialog {
        id: errorAlert
        objectName: "historyErrorAlert"
        anchors.centerIn: parent
        modal: true
        width: 440
        title: root.t("COMMON.ERROR")
        Label {
            objectName: "historyErrorText"
            width: parent.width
            wrapMode: Text.Wrap
            text: root.model.error
            color: Theme.text
        }
        footer: DialogButtonBox {
            Button { text: root.t("COMMON.CLOSE"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        }
        onClosed: root.model.error = ""
    }
}
