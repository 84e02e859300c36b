import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Assistants
import Corvane.Workflows
import Corvane.Lessons

// The "assistants" screen: the library's tabs (assistants, lessons,
// workflows) with their filter, search, favourites, manual order and
// collections, the create menu, and each item's start and commands. The
// model computes every list and text; this view shows them and passes the
// user's choices on. The model listens while the screen is shown.
Item {
    id: root
    objectName: "assistantLibrary"
    readonly property var model: Assistants.model

    // The stored texts: a tab the user is not offered shows the assistants
    // (without rewriting the stored text), an unknown filter counts as all.
    property string tabValue: model !== null ? model.storedTab : "assistants"
    property string filterValue: model !== null ? model.storedFilter : "all"
    onTabValueChanged: {
        selection = ""
        if (model !== null) model.storedTab = tabValue
    }
    onFilterValueChanged: if (model !== null) model.storedFilter = filterValue
    property string search: ""
    // The selected item (a selection key): its details show beside the
    // list while the key names an item of the library.
    property string selection: ""
    readonly property string paneKey: selection.length > 0 && model !== null && AssistantEditors.available
                                      && (revision, model.hasItem(selection)) ? selection : ""
    // What the items' commands do: confirmations, sheets and editors.
    readonly property alias itemActions: itemActions

    readonly property int revision: model !== null ? model.revision : 0
    readonly property string tab: model !== null ? model.effectiveTab(tabValue) : "assistants"
    readonly property var rows: model !== null ? (revision, model.rows(tab, filterValue, search)) : []
    readonly property var draftRows: model !== null ? (revision, model.draftRows(tab, filterValue, search)) : []
    readonly property var texts: model !== null ? (revision, model.listTexts(tab, filterValue, search)) : ({})
    readonly property var createEntries: model !== null
                                         ? (revision, model.cloudNotice,
                                            model.createEntries(tab, Workflows.available ? Workflows.presets() : []))
                                         : []
    // Whether the create menu has an entry that can be chosen.
    readonly property bool canCreateSomething: createEntries.some(entry => entry.enabled)
    readonly property bool reorderable: model !== null && (revision, model.canReorder(tab, filterValue, search))
    readonly property var filters: [
        { value: "all", key: "ASSISTANTS.FILTERS.ALL", symbol: "square.grid.2x2" },
        { value: "favorites", key: "ASSISTANTS.FILTERS.FAVORITES", symbol: "star" },
        { value: "mine", key: "ASSISTANTS.FILTERS.MINE", symbol: "person" },
        { value: "shared", key: "ASSISTANTS.FILTERS.SHARED_WITH_ME", symbol: "person.2" },
        { value: "organization", key: "ASSISTANTS.FILTERS.ORGANIZATION", symbol: "building.2" }
    ]
    readonly property var tabKeys: ({ assistants: "SHARED.NAVIGATION.ASSISTENTEN", lessons: "SHARED.NAVIGATION.LESSEN",
                                      workflows: "SHARED.WORKFLOW.TITLE" })

    Component.onCompleted: {
        if (model !== null) model.startListening()
        if (errorMessage.length > 0) errorAlert.open()
    }
    // Leaving the screen takes a notice that still shows with it.
    Component.onDestruction: {
        if (model === null) return
        model.stopListening()
        if (model.notice.length > 0) model.clearNotice()
    }
    onVisibleChanged: if (!visible && model !== null && model.notice.length > 0) model.clearNotice()
    onModelChanged: if (model !== null) model.startListening()

    function filterText(value) {
        for (var i = 0; i < filters.length; ++i) {
            if (filters[i].value === value) return L10n.t(filters[i].key)
        }
        return L10n.t("ASSISTANTS.FILTERS.ALL")
    }

    // An entry of the create menu: a sheet of this screen, or the model's.
    function choose(entry) {
        if (entry === "code") {
            if (itemActions.present({ kind: "code" })) codeSheet.open()
        } else if (entry === "collection" || entry === "lessonCollection") {
            itemActions.newCollection(entry === "lessonCollection")
        } else if (entry === "editor") {
            AssistantEditors.newAssistant("assistant")
        } else if (entry === "role") {
            AssistantEditors.newAssistant("role")
        } else if (entry === "lesson") {
            Lessons.openEditor("")
        } else if (entry === "restore") {
            root.model.restoreHidden()
        } else if (entry === "ai-workflow") {
            Workflows.newWorkflow("ai")
        } else if (entry === "blank-workflow") {
            Workflows.newWorkflow("blank")
        } else if (entry.startsWith("template:")) {
            Workflows.newWorkflow("preset", entry.substring(9))
        } else {
            root.model.startPreset(entry)
        }
    }

    // The entry of the create menu that Ctrl+Shift+N chooses on this tab.
    readonly property string newShortcutEntry: model !== null ? (revision, model.newItemShortcutEntry(tab)) : ""
    // The window menu's "new chat in folder" has the same keys: they are
    // this screen's while it is shown.
    ClaimedShortcut {
        keys: "Ctrl+Shift+N"
        enabled: root.visible && root.newShortcutEntry.length > 0
        onActivated: root.choose(root.newShortcutEntry)
    }
    Shortcut {
        sequence: "Ctrl+R"
        enabled: root.visible && root.model !== null
        onActivated: root.model.reload()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 28
        spacing: 14

        // The toolbar: tabs, filter, search, new item, refresh. The search
        // takes the room the others leave; where too little is left (a
        // narrow window) it goes with the buttons after it onto a line of
        // its own instead of the toolbar running past the window's edge.
        Flow {
            id: toolbar
            objectName: "libraryToolbar"
            Layout.fillWidth: true
            spacing: 10
            readonly property real othersWidth: libraryTitle.implicitWidth + 12 + libraryTabs.implicitWidth
                                                + (filterButton.visible ? filterButton.implicitWidth + spacing : 0)
                                                + newButton.implicitWidth + refreshButton.implicitWidth + 5 * spacing
            // Whole pixels, a little under: a fraction too many wraps the row.
            readonly property real searchRoom: Math.floor(toolbar.width - othersWidth) - 2

            Label {
                id: libraryTitle
                height: newButton.implicitHeight
                verticalAlignment: Text.AlignVCenter
                text: L10n.t("SHARED.NAVIGATION.ASSISTENTEN")
                color: Theme.text
                font.pixelSize: Theme.titleSize + 2
                font.bold: true
            }
            Item { width: 12; height: 1 }
            Row {
                id: libraryTabs
                spacing: 4
                Repeater {
                    model: root.model !== null ? root.model.tabs : []
                    delegate: Button {
                        required property string modelData
                        objectName: "libraryTab-" + modelData
                        text: L10n.t(root.tabKeys[modelData])
                        checkable: true
                        checked: root.tab === modelData
                        onClicked: root.tabValue = modelData
                    }
                }
            }
            Button {
                id: filterButton
                objectName: "libraryFilterButton"
                visible: root.tab === "assistants"
                text: root.filterText(root.filterValue)
                icon.name: root.filterValue === "all" ? "line.3.horizontal.decrease.circle"
                                                      : "line.3.horizontal.decrease.circle.fill"
                Accessible.name: L10n.t("ASSISTANTS.FILTER_BY") + ": " + root.filterText(root.filterValue)
                ToolTip.visible: hovered
                ToolTip.text: L10n.t("ASSISTANTS.FILTER_BY")
                onClicked: filterMenu.open()
                Menu {
                    id: filterMenu
                    objectName: "libraryFilterMenu"
                    y: filterButton.height
                    Repeater {
                        model: root.filters
                        delegate: MenuItem {
                            required property var modelData
                            objectName: "libraryFilter-" + modelData.value
                            text: L10n.t(modelData.key)
                            icon.name: modelData.symbol
                            checkable: true
                            checked: root.filterValue === modelData.value
                            onTriggered: root.filterValue = modelData.value
                        }
                    }
                }
            }
            TextField {
                objectName: "librarySearch"
                width: toolbar.searchRoom >= 200 ? toolbar.searchRoom : Math.min(320, toolbar.width)
                placeholderText: root.texts.searchPrompt !== undefined ? root.texts.searchPrompt : ""
                text: root.search
                onTextEdited: root.search = text
            }
            Button {
                id: newButton
                objectName: "libraryNewButton"
                text: L10n.t("ASSISTANTS.NEW_ASSISTANT")
                icon.name: "plus"
                // Nothing to make here for this account (or on this
                // backend): no menu of unavailable entries.
                enabled: root.canCreateSomething
                ToolTip.visible: hovered
                ToolTip.text: L10n.t(root.tab === "lessons" ? "LESSONS.OVERVIEW.CREATE_MANUALLY" : "ASSISTANTS.NEW_ASSISTANT")
                onClicked: createMenu.open()
                Menu {
                    id: createMenu
                    objectName: "libraryCreateMenu"
                    y: newButton.height
                    Instantiator {
                        model: root.createEntries
                        delegate: MenuItem {
                            id: entry
                            required property var modelData
                            objectName: "libraryCreate-" + (modelData.separator ? "separator" : modelData.id)
                            text: modelData.separator ? "" : modelData.text
                            enabled: modelData.enabled
                            height: modelData.separator ? 9 : implicitHeight
                            contentItem: modelData.separator ? separatorLine : labelText
                            readonly property Item separatorLine: Rectangle {
                                implicitHeight: 1
                                color: Theme.separator
                            }
                            readonly property Item labelText: Text {
                                text: modelData.separator ? "" : modelData.text
                                color: entry.enabled ? Theme.text : Theme.secondaryText
                                font.pixelSize: Theme.bodySize
                                verticalAlignment: Text.AlignVCenter
                            }
                            ToolTip.visible: hovered && modelData.help !== undefined && modelData.help.length > 0
                            ToolTip.text: modelData.help !== undefined ? modelData.help : ""
                            onTriggered: root.choose(modelData.id)
                            // An entry with entries of its own (the
                            // templates) stands in the menu as their submenu.
                            property Menu submenu: null
                        }
                        onObjectAdded: (index, object) => {
                            if (object.modelData.submenu === undefined) {
                                createMenu.insertItem(index, object)
                                return
                            }
                            object.submenu = submenuComponent.createObject(null, {
                                title: object.modelData.text, entries: object.modelData.submenu })
                            createMenu.insertMenu(index, object.submenu)
                            const place = createMenu.itemAt(index)
                            if (place !== null) place.objectName = "libraryCreate-" + object.modelData.id
                        }
                        onObjectRemoved: (index, object) => {
                            if (object.submenu !== null) createMenu.removeMenu(object.submenu)
                            else createMenu.removeItem(object)
                        }
                    }
                    Component {
                        id: submenuComponent
                        Menu {
                            id: submenu
                            property var entries: []
                            Instantiator {
                                model: submenu.entries
                                delegate: MenuItem {
                                    required property var modelData
                                    objectName: "libraryCreate-" + modelData.id
                                    text: modelData.text
                                    enabled: modelData.enabled
                                    ToolTip.visible: hovered && modelData.help.length > 0
                                    ToolTip.text: modelData.help
                                    onTriggered: {
                                        createMenu.close()
                                        root.choose(modelData.id)
                                    }
                                }
                                onObjectAdded: (index, object) => submenu.insertItem(index, object)
                                onObjectRemoved: (index, object) => submenu.removeItem(object)
                            }
                        }
                    }
                }
            }
            Button {
                id: refreshButton
                objectName: "libraryRefresh"
                text: L10n.t("COMMON.REFRESH")
                icon.name: "arrow.clockwise"
                ToolTip.visible: hovered
                ToolTip.text: L10n.t("COMMON.REFRESH")
                onClicked: root.model.reload()
            }
        }

        // What the library needs where the backend cannot serve it (the
        // embedded backend): said in place, the rest of the screen stays.
        Rectangle {
            objectName: "assistantLibraryCloudNotice"
            Layout.fillWidth: true
            visible: root.model !== null && root.model.cloudNotice.length > 0
            implicitHeight: cloudNoticeText.implicitHeight + 24
            radius: Theme.radius
            color: Theme.control
            border.color: Theme.separator
            Label {
                id: cloudNoticeText
                objectName: "assistantLibraryCloudNoticeText"
                anchors.fill: parent
                anchors.margins: 12
                verticalAlignment: Text.AlignVCenter
                text: root.model !== null ? root.model.cloudNotice : ""
                color: Theme.text
                wrapMode: Text.Wrap
            }
        }

        // The header line: the tab's title and its count.
        RowLayout {
            Layout.fillWidth: true
            Label {
                objectName: "libraryTitle"
                Layout.fillWidth: true
                text: root.texts.title !== undefined ? root.texts.title : ""
                color: Theme.text
                font.pixelSize: Theme.bodySize + 3
                font.bold: true
            }
            Label {
                objectName: "libraryCount"
                text: root.texts.count !== undefined ? root.texts.count : ""
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize
            }
        }

        // The list column, and beside it the details of the selected item.
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumWidth: 340
                spacing: 14
                ColumnLayout {
                    objectName: "assistantLibraryLoading"
                    Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
                    visible: root.model !== null && !root.model.loaded
                    BusyIndicator {
                        Layout.alignment: Qt.AlignHCenter
                        running: parent.visible
                    }
                    Label {
                        text: L10n.t("ASSISTANTS.LOADING_ASSISTANTS")
                        color: Theme.secondaryText
                    }
                }

                ListView {
                    id: list
                    objectName: "assistantLibraryList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: root.model !== null && root.model.loaded
                    clip: true
                    spacing: 10
                    model: root.rows
                    // The row a dragged row would land on, while one is dragged.
                    property int dropIndex: -1

                    // Collections are sections with a header that renames or
                    // deletes them; the items outside every collection come last.
                    section.property: "section"
                    section.delegate: Item {
                        id: header
                        required property string section
                        readonly property string collectionId: section.startsWith("collection:") ? section.substring(11) : ""
                        readonly property bool lessons: root.tab === "lessons"
                        readonly property string title: {
                            if (collectionId.length === 0) return L10n.t("ASSISTANTS.COLLECTIONS.UNASSIGNED")
                            var list = (root.revision, root.model.collectionList(root.tab))
                            for (var i = 0; i < list.length; ++i) {
                                if (list[i].id === collectionId) return list[i].name
                            }
                            return ""
                        }
                        width: ListView.view.width
                        height: headerRow.implicitHeight + 8
                        RowLayout {
                            id: headerRow
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            spacing: 6
                            Icon {
                                visible: header.collectionId.length > 0
                                name: "folder"
                                size: 16
                                color: Theme.secondaryText
                            }
                            Label {
                                objectName: "librarySection-" + (header.collectionId.length > 0 ? header.collectionId : "unassigned")
                                Layout.fillWidth: true
                                text: header.title
                                color: Theme.secondaryText
                                font.bold: true
                                font.pixelSize: Theme.bodySize
                            }
                            ToolButton {
                                id: collectionButton
                                objectName: "collectionMenuButton-" + header.collectionId
                                visible: header.collectionId.length > 0
                                text: "⋯"
                                Accessible.name: L10n.t("COMMON.MANAGE")
                                onClicked: collectionMenu.open()
                                Menu {
                                    id: collectionMenu
                                    y: collectionButton.height
                                    MenuItem {
                                        objectName: "collectionRename-" + header.collectionId
                                        text: L10n.t("ASSISTANTS.COLLECTIONS.RENAME")
                                        onTriggered: itemActions.renameCollection(header.lessons, header.collectionId)
                                    }
                                    MenuItem {
                                        objectName: "collectionDelete-" + header.collectionId
                                        text: L10n.t("ASSISTANTS.COLLECTIONS.DELETE")
                                        palette.windowText: Theme.danger
                                        onTriggered: itemActions.askDeleteCollection(header.lessons, header.collectionId)
                                    }
                                }
                            }
                        }
                    }

                    header: Column {
                        width: ListView.view.width
                        spacing: 10
                        bottomPadding: root.draftRows.length > 0 ? 10 : 0
                        Label {
                            visible: root.draftRows.length > 0
                            text: L10n.t("ASSISTANTS.DRAFT")
                            color: Theme.secondaryText
                            font.bold: true
                        }
                        Repeater {
                            model: root.draftRows
                            delegate: LibraryRow {
                                required property var modelData
                                width: list.width
                                row: modelData
                                library: root
                            }
                        }
                    }

                    delegate: LibraryRow {
                        required property var modelData
                        required property int index
                        width: ListView.view.width
                        row: modelData
                        library: root
                        rowIndex: index
                        dropTarget: list.dropIndex === index
                    }

                    Label {
                        objectName: "libraryEmpty"
                        anchors.centerIn: parent
                        visible: root.rows.every(r => r.placeholder === true) && root.draftRows.length === 0
                        text: root.texts.empty !== undefined ? root.texts.empty : ""
                        color: Theme.secondaryText
                        font.pixelSize: Theme.bodySize + 2
                    }
                }
            }
            Rectangle {
                visible: root.paneKey.length > 0
                Layout.preferredWidth: 1
                Layout.fillHeight: true
                Layout.leftMargin: 14
                color: Theme.separator
            }
            Item {
                id: detailPane
                objectName: "assistantDetailPane"
                visible: root.paneKey.length > 0
                Layout.preferredWidth: root.model !== null ? root.model.detailWidth : 380
                Layout.fillHeight: true
                // A fresh pane for every selected item.
                Repeater {
                    model: root.paneKey.length > 0 ? [root.paneKey] : []
                    delegate: AssistantDetailView {
                        id: pane
                        required property string modelData
                        width: detailPane.width
                        height: detailPane.height
                        model: AssistantEditors.detailFor(modelData, pane)
                        actions: itemActions
                    }
                }
            }
        }
    }

    // Called by a row's drag handle.
    function dragMoved(fromIndex, sceneY) {
        var p = list.contentItem.mapFromItem(null, 0, sceneY)
        list.dropIndex = list.indexAt(10, p.y)
    }
    function dragEnded(fromIndex, sceneY) {
        var p = list.contentItem.mapFromItem(null, 0, sceneY)
        var to = list.indexAt(10, p.y)
        list.dropIndex = -1
        if (to >= 0 && to !== fromIndex) root.model.moveRow(root.tab, fromIndex, to)
    }
    function editWorkflow(recordId) {
        Workflows.openEditor(recordId, "blank")
    }
    LibraryItemActions {
        id: itemActions
        model: root.model
        // An item deleted or taken off the user's list is no longer selected.
        onRemoved: (key) => { if (key === root.selection) root.selection = "" }
    }
    // An assistant that became a workflow: the workflows tab, and the
    // workflow's editor to describe its steps with AI.
    Connections {
        target: root.model
        function onConverted(workflowId) {
            root.tabValue = "workflows"
            root.selection = "workflow:" + workflowId
            Workflows.openEditor(workflowId, "ai")
        }
    }

    // The library's error alert: shown while the model holds an error text;
    // closing it in any way clears the text.
    readonly property string errorMessage: model !== null ? model.error : ""
    onErrorMessageChanged: {
        if (errorMessage.length > 0) errorAlert.open()
        else errorAlert.close()
    }
    Popup {
        id: errorAlert
        objectName: "assistantLibraryErrorAlert"
        anchors.centerIn: parent
        modal: true
        width: Math.min(420, root.width - 48)
        padding: 22
        onClosed: if (root.model !== null && root.model.error.length > 0) root.model.clearError()
        background: Rectangle {
            radius: 12
            color: Theme.surface
            border.color: Theme.separator
        }
        contentItem: ColumnLayout {
            spacing: 12
            Label {
                objectName: "assistantLibraryErrorTitle"
                Layout.fillWidth: true
                text: L10n.t("DOCUMENTATIE.ERROR_OCCURRED")
                color: Theme.text
                font.bold: true
                font.pixelSize: Theme.bodySize + 2
                wrapMode: Text.Wrap
            }
            TextEdit {
                objectName: "assistantLibraryError"
                Layout.fillWidth: true
                text: root.errorMessage
                textFormat: TextEdit.PlainText
                color: Theme.text
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.pixelSize: Theme.bodySize
            }
            Button {
                objectName: "assistantLibraryErrorClose"
                Layout.alignment: Qt.AlignRight
                text: L10n.t("COMMON.CLOSE")
                onClicked: errorAlert.close()
            }
        }
    }

    // Adding an item by its share code: the field keeps the code's plain
    // form as it is typed or pasted; Add waits for all six characters.
    Popup {
        id: codeSheet
        objectName: "libraryCodeSheet"
        anchors.centerIn: parent
        modal: true
        width: Math.min(440, root.width - 48)
        padding: 22
        readonly property bool canAdd: root.model !== null && !root.model.busy
                                       && root.model.isCompleteShareCode(codeField.text)
        function add() {
            if (canAdd) root.model.redeemShareCode(codeField.text)
        }
        onAboutToShow: {
            codeField.text = ""
            if (root.model !== null) root.model.clearCodeError()
        }
        onOpened: codeField.forceActiveFocus()
        // A sheet of the screen's route: another sheet takes its place.
        onClosed: {
            if (root.model !== null) root.model.clearCodeError()
            if (itemActions.sheets !== null) itemActions.sheets.dismiss("code")
        }
        Connections {
            target: itemActions.sheets
            function onSheetChanged() {
                if (codeSheet.visible && itemActions.sheets.id !== "code") codeSheet.close()
            }
        }
        background: Rectangle {
            radius: 12
            color: Theme.surface
            border.color: Theme.separator
        }
        Connections {
            target: root.model
            function onRedeemed() { codeSheet.close() }
        }
        contentItem: ColumnLayout {
            spacing: 14
            Label {
                text: L10n.t("SHARED.ASSISTANT_SHARE.ENTER_CODE")
                color: Theme.text
                font.bold: true
                font.pixelSize: Theme.bodySize + 4
            }
            Label {
                Layout.fillWidth: true
                text: L10n.t("SHARED.ASSISTANT_SHARE.ENTER_CODE_DESCRIPTION")
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
            Label {
                text: L10n.t("SHARED.ASSISTANT_SHARE.CODE_LABEL")
                color: Theme.text
            }
            TextField {
                id: codeField
                objectName: "libraryCodeField"
                Layout.fillWidth: true
                font.family: "monospace"
                font.pixelSize: Theme.bodySize + 2
                placeholderText: L10n.t("SHARED.ASSISTANT_SHARE.CODE_PLACEHOLDER")
                Accessible.name: L10n.t("SHARED.ASSISTANT_SHARE.CODE_LABEL")
                onTextChanged: {
                    if (root.model === null) return
                    const plain = root.model.typedShareCode(text)
                    if (plain !== text) text = plain
                }
                onAccepted: codeSheet.add()
            }
            Label {
                objectName: "libraryCodeError"
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.model !== null ? root.model.codeError : ""
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            Label {
                Layout.fillWidth: true
                text: L10n.t("SHARED.ASSISTANT_SHARE.CODE_HINT")
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize - 2
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.fillWidth: true
                BusyIndicator {
                    running: root.model !== null && root.model.busy
                    visible: running
                    implicitWidth: 24
                    implicitHeight: 24
                }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "libraryCodeCancel"
                    text: L10n.t("COMMON.CANCEL")
                    onClicked: codeSheet.close()
                }
                Button {
                    objectName: "libraryCodeAdd"
                    text: L10n.t("SHARED.ASSISTANT_SHARE.ADD_BUTTON")
                    enabled: codeSheet.canAdd
                    onClicked: codeSheet.add()
                }
            }
        }
    }

    // Where a downloaded worksheet goes: one save dialog, made on first use.
    property var worksheetDialog: null
    Connections {
        target: root.model
        function onWorksheetReady(fileName, proposed) {
            if (root.worksheetDialog === null) {
                const component = Qt.createComponent("LibraryWorksheetDialog.qml")
                root.worksheetDialog = component.createObject(root, { model: root.model })
                if (root.worksheetDialog === null) {
                    console.warn("the worksheet dialog could not be made: " + component.errorString())
                    root.model.discardWorksheet()
                    return
                }
            }
            root.worksheetDialog.propose(proposed)
        }
    }

    // The notice, gone after four seconds unless a newer one replaced it.
    Rectangle {
        objectName: "assistantLibraryNotice"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 18
        visible: noticeText.text.length > 0
        width: noticeText.implicitWidth + 32
        height: noticeText.implicitHeight + 20
        radius: height / 2
        color: Theme.surface
        border.color: Theme.separator
        Label {
            id: noticeText
            objectName: "assistantLibraryNoticeText"
            anchors.centerIn: parent
            text: root.model !== null ? root.model.notice : ""
            color: Theme.text
            onTextChanged: if (text.length > 0) noticeTimer.restart()
        }
        Timer {
            id: noticeTimer
            interval: 4000
            onTriggered: if (root.model !== null && root.model.notice === noticeText.text) root.model.clearNotice()
        }
    }

    // A start of a chat or a preset runs.
    Rectangle {
        objectName: "libraryStarting"
        anchors.centerIn: parent
        visible: root.model !== null && root.model.starting
        width: 72
        height: 72
        radius: 14
        color: Theme.surface
        border.color: Theme.separator
        BusyIndicator {
            anchors.centerIn: parent
            running: parent.visible
        }
    }

    // The intake of an automation started from the list, over the screen.
    Rectangle {
        anchors.fill: parent
        visible: intakeLoader.active
        color: Theme.dark ? "#99000000" : "#55000000"
        MouseArea { anchors.fill: parent }
    }
    Loader {
        id: intakeLoader
        objectName: "n8nIntakeLoader"
        anchors.centerIn: parent
        readonly property var intake: root.model !== null ? root.model.intake : null
        active: intake !== null
        sourceComponent: N8nIntakeSheet {
            intake: intakeLoader.intake
            width: Math.min(560, root.width - 48)
            height: Math.min(implicitHeight, root.height - 48)
            onCloseRequested: root.model.closeIntake()
        }
    }
}
