import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Projects

// The projects screen: the list of the user's projects, or the page of one
// project with its folders, instructions and chats; the editor, the link
// sheet and the delete confirmation over them.
Item {
    id: root
    objectName: "projectsScreen"
    required property QtObject model
    readonly property var project: model.current
    readonly property bool showsProject: model.currentId.length > 0
    property string deletingId: ""
    property string deletingName: ""

    function t(key, params) { return root.model.text(key, params === undefined ? {} : params) }
    // The width the buttons take with their texts beside their symbols.
    function textButtonWidth(b) {
        return Math.max(b.implicitBackgroundWidth + b.leftInset + b.rightInset,
                        b.leftPadding + b.rightPadding + b.icon.width + b.spacing + Math.ceil(buttonMetrics.advanceWidth(b.text)))
    }
    function textButtonsWidth(buttons) {
        return buttons.reduce((sum, b) => sum + (b.visible ? root.textButtonWidth(b) : 0), 0)
    }
    // The width of the list's and the page's toolbars, from the screen's
    // own (a toolbar's own width changes while it lays its buttons out).
    readonly property real toolbarWidth: root.width - 4 * Theme.spacing
    // A button that shows its symbol only is as narrow as its symbol (the
    // style's buttons are wider otherwise).
    function symbolWidth(button) { return button.leftPadding + button.rightPadding + button.icon.width + 2 * Theme.spacing }
    FontMetrics { id: buttonMetrics; font: Qt.application.font }
    function askDelete(id, name) {
        root.deletingId = id
        root.deletingName = name === undefined ? "" : name
        deleteDialog.open()
    }

    Rectangle { anchors.fill: parent; color: Theme.window }

    // The list of projects: the toolbar, then the introduction over the
    // table of the projects, or the empty state.
    ColumnLayout {
        id: listPage
        objectName: "projectsList"
        anchors.fill: parent
        visible: !root.showsProject
        spacing: 0
        readonly property var selected: root.model.selectedProject
        readonly property bool hasSelected: selected.id !== undefined
        // The table's columns: the name takes what the others leave; where
        // the width is short of the widths asked for, all columns share it
        // in their proportions (their texts elide).
        readonly property var fixedWidths: [200, 90, 90, 130]
        readonly property int nameMinimum: 160
        readonly property real columnsWidth: Math.max(0, listPage.width - 2 * Theme.spacing - 4 * Theme.spacing)
        function columnWidth(column) {
            const fixed = fixedWidths.reduce((sum, width) => sum + width, 0)
            if (columnsWidth >= fixed + nameMinimum)
                return column > 0 ? fixedWidths[column - 1] : columnsWidth - fixed
            const share = columnsWidth / (fixed + nameMinimum)
            return Math.floor((column > 0 ? fixedWidths[column - 1] : nameMinimum) * share)
        }
        function openSelected() {
            if (listPage.hasSelected) root.model.openProject(listPage.selected.id)
        }
        function deleteSelected() {
            if (listPage.hasSelected) root.askDelete(listPage.selected.id, listPage.selected.name)
        }

        // The toolbar: where its buttons with their texts do not fit, they
        // show their symbols only (their texts stay in their tooltips); the
        // search field yields before the title does.
        RowLayout {
            id: toolbar
            objectName: "projectsToolbar"
            Layout.fillWidth: true
            Layout.margins: Theme.spacing * 2
            Layout.bottomMargin: Theme.spacing
            spacing: Theme.spacing
            readonly property real fullWidth: toolbarTitle.implicitWidth + 200 + 5 * spacing
                + root.textButtonsWidth([newChatButton, editButton, deleteButton, newButton])
            readonly property bool symbolsOnly: root.toolbarWidth < fullWidth
            readonly property int buttonDisplay: symbolsOnly ? AbstractButton.IconOnly : AbstractButton.TextBesideIcon
            readonly property real symbolWidth: root.symbolWidth(newButton)
            Label {
                id: toolbarTitle
                objectName: "projectsTitle"
                text: root.t("DESKTOP_PROJECTS.TITLE")
                color: Theme.text
                font.pixelSize: Theme.titleSize
                font.bold: true
                elide: Text.ElideRight
                Layout.fillWidth: true
                Layout.minimumWidth: Math.min(implicitWidth, 160)
            }
            TextField {
                objectName: "projectsSearch"
                Layout.fillWidth: true
                Layout.preferredWidth: 200
                Layout.maximumWidth: 200
                Layout.minimumWidth: 100
                placeholderText: root.t("DESKTOP_PROJECTS.SEARCH")
                text: root.model.search
                onTextEdited: root.model.search = text
            }
            Button {
                id: newChatButton
                objectName: "projectsNewChat"
                display: toolbar.buttonDisplay
                implicitWidth: toolbar.symbolsOnly ? toolbar.symbolWidth : root.textButtonWidth(this)
                enabled: listPage.hasSelected
                text: root.t("DESKTOP_PROJECTS.NEW_CHAT")
                icon.source: Icons.source("square.and.pencil", enabled ? Theme.text : Theme.disabledText)
                icon.width: 16
                icon.height: 16
                ToolTip.visible: hovered
                ToolTip.text: text
                onClicked: root.model.newChatInProject(listPage.selected.id)
            }
            Button {
                id: editButton
                objectName: "projectsEdit"
                display: toolbar.buttonDisplay
                implicitWidth: toolbar.symbolsOnly ? toolbar.symbolWidth : root.textButtonWidth(this)
                enabled: listPage.hasSelected
                text: root.t("DESKTOP_PROJECTS.EDIT")
                icon.source: Icons.source("pencil", enabled ? Theme.text : Theme.disabledText)
                icon.width: 16
                icon.height: 16
                ToolTip.visible: hovered
                ToolTip.text: text
                onClicked: editor.begin(listPage.selected.id)
            }
            Button {
                id: deleteButton
                objectName: "projectsDelete"
                display: toolbar.buttonDisplay
                implicitWidth: toolbar.symbolsOnly ? toolbar.symbolWidth : root.textButtonWidth(this)
                enabled: listPage.hasSelected
                text: root.t("DESKTOP_PROJECTS.DELETE")
                icon.source: Icons.source("trash", enabled ? Theme.danger : Theme.disabledText)
                icon.width: 16
                icon.height: 16
                palette.buttonText: enabled ? Theme.danger : Theme.disabledText
                ToolTip.visible: hovered
                ToolTip.text: text
                onClicked: listPage.deleteSelected()
            }
            Button {
                id: newButton
                objectName: "projectsNew"
                display: toolbar.buttonDisplay
                implicitWidth: toolbar.symbolsOnly ? toolbar.symbolWidth : root.textButtonWidth(this)
                text: root.t("DESKTOP_PROJECTS.NEW_PROJECT")
                icon.source: Icons.source("plus", Theme.text)
                icon.width: 16
                icon.height: 16
                ToolTip.visible: hovered
                ToolTip.text: root.t("DESKTOP_PROJECTS.NEW_PROJECT") + " (Ctrl+Alt+N)"
                onClicked: editor.begin("")
            }
        }
        Shortcut {
            sequence: "Ctrl+Alt+N"
            enabled: !root.showsProject
            onActivated: editor.begin("")
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.separator }

        // The introduction and the table, while there are projects to show.
        Label {
            objectName: "projectsIntro"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            visible: root.model.projects.length > 0
            text: root.t("DESKTOP_PROJECTS.INTRO")
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            visible: root.model.projects.length > 0
            color: Theme.separator
        }
        Row {
            objectName: "projectsTableHeader"
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacing
            Layout.rightMargin: Theme.spacing
            Layout.topMargin: 6
            Layout.bottomMargin: 6
            visible: root.model.projects.length > 0
            spacing: Theme.spacing
            Repeater {
                model: ["DESKTOP_PROJECTS.DIALOG.NAME", "DESKTOP_PROJECTS.DIALOG.PRIMARY", "DESKTOP_PROJECTS.DIALOG.FOLDERS",
                        "DESKTOP_SIDEBAR.TITLE", "HISTORY.CARD.LABELS.LAST_UPDATED"]
                delegate: Label {
                    required property string modelData
                    required property int index
                    objectName: "projectsColumn-" + index
                    width: listPage.columnWidth(index)
                    text: root.t(modelData)
                    color: Theme.secondaryText
                    font.bold: true
                    font.pixelSize: Theme.bodySize - 2
                    elide: Text.ElideRight
                }
            }
        }
        Label {
            objectName: "projectsNoResults"
            Layout.margins: Theme.spacing * 2
            visible: root.model.projects.length === 0 && root.model.search.length > 0
            text: root.t("DESKTOP_PROJECTS.NO_RESULTS")
            color: Theme.secondaryText
        }
        // No projects at all: what a project is, and the way to make one.
        Column {
            objectName: "projectsEmpty"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 60
            Layout.preferredWidth: Math.min(root.width - 80, 420)
            visible: root.model.projects.length === 0 && root.model.search.length === 0
            spacing: Theme.spacing
            Icon { anchors.horizontalCenter: parent.horizontalCenter; name: "shippingbox"; color: Theme.secondaryText; size: 36 }
            Label {
                objectName: "projectsEmptyTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: root.t("DESKTOP_PROJECTS.EMPTY_TITLE")
                color: Theme.text
                font.pixelSize: Theme.titleSize
            }
            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: root.t("DESKTOP_PROJECTS.EMPTY_MESSAGE")
                color: Theme.secondaryText
            }
            Button {
                objectName: "projectsEmptyNew"
                anchors.horizontalCenter: parent.horizontalCenter
                highlighted: true
                text: root.t("DESKTOP_PROJECTS.NEW_PROJECT")
                onClicked: editor.begin("")
            }
        }
        // Without rows the space below the empty state stays empty.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.model.projects.length === 0
        }
        // The table: a click selects a row, a double click or Return opens
        // it, Delete asks to delete it, a right click opens its menu.
        ListView {
            id: table
            objectName: "projectsTable"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.model.projects.length > 0
            clip: true
            activeFocusOnTab: true
            keyNavigationEnabled: false
            model: root.model.projects
            Accessible.role: Accessible.Table
            Accessible.name: root.t("DESKTOP_PROJECTS.TITLE")
            Keys.onReturnPressed: listPage.openSelected()
            Keys.onEnterPressed: listPage.openSelected()
            Keys.onDeletePressed: listPage.deleteSelected()
            Keys.onUpPressed: table.moveSelection(-1)
            Keys.onDownPressed: table.moveSelection(1)
            function moveSelection(step) {
                const rows = root.model.projects
                if (rows.length === 0) return
                let at = rows.findIndex(row => row.id === root.model.selection)
                at = at < 0 ? (step > 0 ? 0 : rows.length - 1) : Math.max(0, Math.min(rows.length - 1, at + step))
                root.model.selection = rows[at].id
                table.positionViewAtIndex(at, ListView.Contain)
            }
            delegate: ItemDelegate {
                id: projectRow
                required property var modelData
                required property int index
                readonly property bool selected: root.model.selection === modelData.id
                objectName: "project-" + modelData.id
                width: ListView.view.width
                height: 34
                leftPadding: Theme.spacing
                rightPadding: Theme.spacing
                Accessible.name: modelData.name
                Accessible.onPressAction: root.model.openProject(modelData.id)
                background: Rectangle {
                    color: projectRow.selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, table.activeFocus ? 0.22 : 0.12)
                           : projectRow.index % 2 === 1 ? Theme.surface : "transparent"
                }
                onClicked: {
                    table.forceActiveFocus()
                    root.model.selection = modelData.id
                }
                onDoubleClicked: root.model.openProject(modelData.id)
                // A right click opens the menu and nothing else.
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: projectMenu.popup()
                }
                Menu {
                    id: projectMenu
                    objectName: "projectRowMenu-" + projectRow.modelData.id
                    MenuItem { text: root.t("COMMON.OPEN"); onTriggered: root.model.openProject(projectRow.modelData.id) }
                    MenuItem {
                        objectName: "projectRowNewChat"
                        text: root.t("DESKTOP_PROJECTS.NEW_CHAT")
                        onTriggered: root.model.newChatInProject(projectRow.modelData.id)
                    }
                    MenuItem {
                        text: root.t("DESKTOP_PROJECTS.EDIT") + "\u2026"
                        onTriggered: editor.begin(projectRow.modelData.id)
                    }
                    MenuItem {
                        objectName: "projectRowReveal"
                        text: root.t("DESKTOP_FILE_VIEWER.SHOW_IN_FINDER")
                        onTriggered: root.model.revealProject(projectRow.modelData.id)
                    }
                    MenuSeparator {}
                    MenuItem {
                        objectName: "projectRowDelete"
                        text: root.t("DESKTOP_PROJECTS.DELETE") + "\u2026"
                        onTriggered: root.askDelete(projectRow.modelData.id, projectRow.modelData.name)
                    }
                }
                // Each cell as wide as its column of the header: the texts elide.
                contentItem: Row {
                    spacing: Theme.spacing
                    RowLayout {
                        objectName: "projectName"
                        width: listPage.columnWidth(0)
                        height: parent.height
                        spacing: 6
                        Icon { name: "shippingbox"; color: Theme.accent; size: 16 }
                        Label { text: projectRow.modelData.name; color: Theme.text; elide: Text.ElideRight; maximumLineCount: 1; Layout.fillWidth: true }
                    }
                    RowLayout {
                        objectName: "projectPrimary"
                        width: listPage.columnWidth(1)
                        height: parent.height
                        spacing: 6
                        HoverHandler { id: primaryHover }
                        ToolTip.visible: primaryHover.hovered
                        ToolTip.text: projectRow.modelData.primaryFolder
                        Icon { name: "folder"; color: Theme.secondaryText; size: 14 }
                        Label { text: projectRow.modelData.primaryName; color: Theme.secondaryText; elide: Text.ElideRight; maximumLineCount: 1; Layout.fillWidth: true }
                    }
                    Label {
                        objectName: "projectFolderCount"
                        width: listPage.columnWidth(2)
                        height: parent.height
                        verticalAlignment: Text.AlignVCenter
                        text: root.t("DESKTOP_PROJECTS.FOLDER_COUNT", { "count": projectRow.modelData.folderCount })
                        color: Theme.secondaryText
                        elide: Text.ElideRight
                    }
                    Label {
                        objectName: "projectChatCount"
                        width: listPage.columnWidth(3)
                        height: parent.height
                        verticalAlignment: Text.AlignVCenter
                        text: root.t("DESKTOP_PROJECTS.CHAT_COUNT", { "count": projectRow.modelData.chatCount })
                        color: Theme.secondaryText
                        elide: Text.ElideRight
                    }
                    Label {
                        objectName: "projectUpdated"
                        width: listPage.columnWidth(4)
                        height: parent.height
                        verticalAlignment: Text.AlignVCenter
                        text: projectRow.modelData.updated
                        color: Theme.secondaryText
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }

    // A page whose project is gone (deleted or reloaded away).
    ColumnLayout {
        objectName: "projectNotFound"
        anchors.fill: parent
        anchors.margins: Theme.spacing * 2
        visible: root.showsProject && root.project.id === undefined
        spacing: Theme.spacing
        RowLayout {
            Button { objectName: "projectNotFoundBack"; flat: true; text: "\u2039 " + root.t("DESKTOP_PROJECTS.TITLE"); onClicked: root.model.back() }
            Label { text: root.t("DESKTOP_PROJECTS.TITLE"); color: Theme.text; font.pixelSize: Theme.titleSize; font.bold: true }
            Item { Layout.fillWidth: true }
        }
        Item { Layout.fillHeight: true; Layout.preferredHeight: 40 }
        Icon { Layout.alignment: Qt.AlignHCenter; name: "shippingbox"; color: Theme.secondaryText; size: 36 }
        Label {
            objectName: "projectNotFoundTitle"
            Layout.alignment: Qt.AlignHCenter
            text: root.t("DESKTOP_PROJECTS.NOT_FOUND")
            color: Theme.text
            font.pixelSize: Theme.titleSize
        }
        Item { Layout.fillHeight: true; Layout.preferredHeight: 200 }
    }

    // The page of the open project.
    Flickable {
        objectName: "projectPage"
        anchors.fill: parent
        anchors.margins: Theme.spacing * 2
        visible: root.showsProject && root.project.id !== undefined
        contentHeight: page.implicitHeight
        clip: true
        ColumnLayout {
            id: page
            width: parent.width
            spacing: Theme.spacing
            // As on the list: buttons that do not fit with their texts show
            // their symbols only.
            RowLayout {
                id: pageToolbar
                objectName: "projectToolbar"
                Layout.fillWidth: true
                readonly property real fullWidth: projectBack.implicitWidth + projectTitle.implicitWidth + 5 * spacing
                    + root.textButtonsWidth([revealAllButton, projectEditButton, projectDeleteButton, projectNewChatButton])
                readonly property bool symbolsOnly: root.toolbarWidth < fullWidth
                readonly property int buttonDisplay: symbolsOnly ? AbstractButton.IconOnly : AbstractButton.TextBesideIcon
                readonly property real symbolWidth: root.symbolWidth(projectEditButton)
                Button { id: projectBack; objectName: "projectBack"; flat: true; text: "\u2039 " + root.t("DESKTOP_PROJECTS.TITLE"); onClicked: root.model.back() }
                Label {
                    id: projectTitle
                    objectName: "projectTitle"
                    text: root.project.name !== undefined ? root.project.name : root.t("DESKTOP_PROJECTS.NOT_FOUND")
                    color: Theme.text
                    font.pixelSize: Theme.titleSize
                    font.bold: true
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Button {
                    id: revealAllButton
                    objectName: "projectRevealAll"
                    display: pageToolbar.buttonDisplay
                    implicitWidth: pageToolbar.symbolsOnly ? pageToolbar.symbolWidth : root.textButtonWidth(this)
                    visible: root.project.id !== undefined
                    text: root.t("DESKTOP_FILE_VIEWER.SHOW_IN_FINDER")
                    icon.source: Icons.source("folder", Theme.text)
                    icon.width: 16
                    icon.height: 16
                    ToolTip.visible: hovered
                    ToolTip.text: text
                    onClicked: root.model.revealProject(root.model.currentId)
                }
                Button {
                    id: projectEditButton
                    objectName: "projectEdit"
                    display: pageToolbar.buttonDisplay
                    implicitWidth: pageToolbar.symbolsOnly ? pageToolbar.symbolWidth : root.textButtonWidth(this)
                    visible: root.project.id !== undefined
                    text: root.t("DESKTOP_PROJECTS.EDIT")
                    icon.source: Icons.source("pencil", Theme.text)
                    icon.width: 16
                    icon.height: 16
                    ToolTip.visible: hovered
                    ToolTip.text: text
                    onClicked: editor.begin(root.model.currentId)
                }
                Button {
                    id: projectDeleteButton
                    objectName: "projectDelete"
                    display: pageToolbar.buttonDisplay
                    implicitWidth: pageToolbar.symbolsOnly ? pageToolbar.symbolWidth : root.textButtonWidth(this)
                    visible: root.project.id !== undefined
                    text: root.t("DESKTOP_PROJECTS.DELETE")
                    icon.source: Icons.source("trash", Theme.danger)
                    icon.width: 16
                    icon.height: 16
                    palette.active.buttonText: Theme.danger
                    palette.inactive.buttonText: Theme.danger
                    ToolTip.visible: hovered
                    ToolTip.text: text
                    onClicked: root.askDelete(root.model.currentId, root.project.name)
                }
                Button {
                    id: projectNewChatButton
                    objectName: "projectNewChat"
                    display: pageToolbar.buttonDisplay
                    implicitWidth: pageToolbar.symbolsOnly ? pageToolbar.symbolWidth : root.textButtonWidth(this)
                    visible: root.project.id !== undefined
                    text: root.t("DESKTOP_PROJECTS.NEW_CHAT")
                    icon.source: Icons.source("square.and.pencil", Theme.text)
                    icon.width: 16
                    icon.height: 16
                    ToolTip.visible: hovered
                    ToolTip.text: text
                    onClicked: root.model.newChat()
                }
            }

            Label { text: root.t("DESKTOP_PROJECTS.DIALOG.FOLDERS"); color: Theme.secondaryText; font.bold: true }
            ColumnRepeater {
                spacing: Theme.spacing
                objectName: "projectFolders"
                model: root.project.folders !== undefined ? root.project.folders : []
                RowLayout {
                    id: folderLine
                    required property var modelData
                    objectName: "projectFolder-" + modelData.name
                    Layout.fillWidth: true
                    spacing: Theme.spacing
                    ToolTip.visible: folderHover.hovered
                    ToolTip.text: modelData.path
                    HoverHandler { id: folderHover }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: folderMenu.popup()
                    }
                    Menu {
                        id: folderMenu
                        MenuItem {
                            text: root.t("DESKTOP_FILE_VIEWER.SHOW_IN_FINDER")
                            onTriggered: root.model.revealFolder(folderLine.modelData.path)
                        }
                        MenuItem {
                            objectName: "projectFolderNewChat-" + folderLine.modelData.name
                            text: root.t("DESKTOP_SIDEBAR.NEW_CHAT_IN", { "name": folderLine.modelData.name })
                            onTriggered: root.model.newChatInFolder(folderLine.modelData.path)
                        }
                    }
                    Icon {
                        objectName: "projectFolderIcon"
                        Layout.preferredWidth: 18
                        name: folderLine.modelData.primary ? "star.circle.fill" : "folder"
                        color: folderLine.modelData.primary ? Theme.accent : Theme.secondaryText
                        size: 16
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 1
                        Label {
                            text: folderLine.modelData.name + (folderLine.modelData.primary ? " \u00B7 " + root.t("DESKTOP_PROJECTS.DIALOG.PRIMARY") : "")
                            color: Theme.text
                        }
                        Label {
                            text: folderLine.modelData.path
                            color: Theme.secondaryText
                            font.pixelSize: Theme.bodySize - 2
                            elide: Text.ElideMiddle
                            LayoutMirroring.enabled: false
                            horizontalAlignment: Text.AlignLeft
                            Layout.fillWidth: true
                        }
                        RowLayout {
                            objectName: "projectFolderNotApproved-" + folderLine.modelData.name
                            visible: !folderLine.modelData.approved
                            spacing: 4
                            Icon { name: "exclamationmark.triangle.fill"; color: Theme.warning; size: 12 }
                            Label {
                                text: root.t("NATIVE.PROJECTS.FOLDER_NOT_APPROVED")
                                color: Theme.warning
                                font.pixelSize: Theme.bodySize - 2
                            }
                        }
                    }
                    Button {
                        objectName: "projectFolderApprove-" + folderLine.modelData.name
                        visible: !folderLine.modelData.approved
                        text: root.t("NATIVE.PROJECTS.APPROVE_FOLDER")
                        onClicked: root.model.approveFolder(folderLine.modelData.path)
                    }
                    ToolButton {
                        objectName: "projectFolderReveal-" + folderLine.modelData.name
                        flat: true
                        icon.source: Icons.source("arrow.forward.circle", Theme.secondaryText)
                        icon.width: 16
                        icon.height: 16
                        ToolTip.visible: hovered
                        ToolTip.text: root.t("DESKTOP_FILE_VIEWER.SHOW_IN_FINDER")
                        Accessible.name: root.t("DESKTOP_FILE_VIEWER.SHOW_IN_FINDER") + ": " + folderLine.modelData.name
                        onClicked: root.model.revealFolder(folderLine.modelData.path)
                    }
                }
            }

            Label {
                visible: instructionsText.text.length > 0
                text: root.t("DESKTOP_PROJECTS.DIALOG.INSTRUCTIONS")
                color: Theme.secondaryText
                font.bold: true
            }
            TextEdit {
                id: instructionsText
                objectName: "projectInstructions"
                Layout.fillWidth: true
                visible: text.length > 0
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: Theme.text
                text: root.project.instructions !== undefined ? root.project.instructions : ""
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacing
                Label { text: root.t("DESKTOP_PROJECTS.CHATS"); color: Theme.secondaryText; font.bold: true; Layout.fillWidth: true }
                CheckBox {
                    objectName: "projectShowArchived"
                    text: root.t("DESKTOP_PROJECTS.HISTORY.ARCHIVED")
                    checked: root.model.showArchived
                    onToggled: root.model.showArchived = checked
                }
                Button {
                    objectName: "projectLinkChats"
                    text: root.t("NATIVE.HISTORY.LINK_CHATS") + "\u2026"
                    onClicked: linkSheet.open()
                }
            }
            BusyIndicator {
                Layout.alignment: Qt.AlignHCenter
                visible: root.model.chats.length === 0 && root.model.loading
                running: visible
            }
            Label {
                objectName: "projectNoChats"
                visible: root.model.chats.length === 0 && !root.model.loading
                text: root.t(root.model.showArchived ? "DESKTOP_PROJECTS.HISTORY.NO_ARCHIVED" : "DESKTOP_PROJECTS.NO_CHATS")
                color: Theme.secondaryText
            }
            ColumnRepeater {
                spacing: Theme.spacing
                objectName: "projectChats"
                model: root.model.chats
                ItemDelegate {
                    id: chatRow
                    focusPolicy: Qt.TabFocus
                    required property var modelData
                    objectName: "projectChat-" + modelData.id
                    Layout.fillWidth: true
                    height: 38
                    onDoubleClicked: root.model.openChat(modelData.id)
                    // The row's default action opens the chat; unlinking is in its menu.
                    Accessible.name: modelData.title
                    Accessible.onPressAction: root.model.openChat(modelData.id)
                    contentItem: RowLayout {
                        spacing: Theme.spacing
                        Item {
                            Layout.preferredWidth: 18
                            implicitHeight: kindIcon.implicitHeight
                            Icon {
                                id: kindIcon
                                objectName: "projectChatKind"
                                anchors.centerIn: parent
                                name: chatRow.modelData.pinned ? "pin.fill" : "bubble.left.and.bubble.right"
                                color: Theme.secondaryText
                                size: 14
                            }
                        }
                        Label { text: chatRow.modelData.title; color: Theme.text; elide: Text.ElideRight; maximumLineCount: 1; Layout.fillWidth: true }
                        Icon {
                            objectName: "projectChatOffline"
                            visible: chatRow.modelData.offline
                            name: "icloud.slash"
                            color: Theme.secondaryText
                            size: 12
                            Accessible.name: root.t("OFFLINE_MODE.CHAT_BADGE")
                            HoverHandler { id: offlineHover }
                            ToolTip.visible: offlineHover.hovered
                            ToolTip.text: root.t("OFFLINE_MODE.CHAT_BADGE")
                        }
                        Loader {
                            objectName: "projectChatRun"
                            active: chatRow.modelData.running.length > 0
                            visible: active
                            source: "qrc:/Corvane/Sidebar/RunStatusBadge.qml"
                            onLoaded: {
                                item.state = Qt.binding(() => chatRow.modelData.running)
                                item.tip = Qt.binding(() => chatRow.modelData.runTip)
                            }
                        }
                        Label { text: chatRow.modelData.modified; color: Theme.secondaryText; font.pixelSize: Theme.bodySize - 2 }
                    }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: chatMenu.popup()
                    }
                    Menu {
                        id: chatMenu
                        MenuItem { text: root.t("HISTORY.CARD.LABELS.OPEN"); onTriggered: root.model.openChat(chatRow.modelData.id) }
                        MenuItem {
                            text: root.t(chatRow.modelData.archived ? "DESKTOP_PROJECTS.HISTORY.RESTORE" : "DESKTOP_PROJECTS.HISTORY.ARCHIVE")
                            onTriggered: root.model.toggleArchived(chatRow.modelData.id)
                        }
                        MenuSeparator {}
                        MenuItem {
                            objectName: "projectChatUnlink"
                            text: root.t("NATIVE.HISTORY.UNLINK")
                            onTriggered: root.model.unlink(chatRow.modelData.id)
                        }
                    }
                }
            }
        }
    }

    ProjectEditorSheet {
        id: editor
        model: root.model
        anchors.centerIn: parent
    }

    LinkChatsSheet {
        id: linkSheet
        model: root.model
        anchors.centerIn: parent
    }

    Dialog {
        id: deleteDialog
        objectName: "projectDeleteDialog"
        anchors.centerIn: parent
        modal: true
        width: 440
        title: root.t("DESKTOP_PROJECTS.DELETE_CONFIRM_TITLE")
        Label {
            objectName: "projectDeleteMessage"
            width: parent.width
            wrapMode: Text.Wrap
            text: root.t("DESKTOP_PROJECTS.DELETE_CONFIRM_MESSAGE", { "name": root.deletingName })
            color: Theme.text
        }
        footer: DialogButtonBox {
            Button {
                objectName: "projectDeleteConfirm"
                text: root.t("DESKTOP_PROJECTS.DELETE")
                palette.active.buttonText: Theme.danger
                palette.inactive.buttonText: Theme.danger
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button { text: root.t("COMMON.CANCEL"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        }
        // A dialog closes before it reports its answer: the project is let
        // go of once the answer has used it.
        onAccepted: {
            root.model.deleteProject(root.deletingId)
            root.deletingId = ""
        }
        onRejected: root.deletingId = ""
    }

    // A refused deletion: the save-error text, closed with "Close".
    Dialog {
        id: errorDialog
        objectName: "projectsErrorDialog"
        anchors.centerIn: parent
        modal: true
        width: 400
        visible: root.model.error.length > 0
        title: root.t("COMMON.ERROR")
        Label {
            objectName: "projectsErrorText"
            width: parent.width
            wrapMode: Text.Wrap
            text: root.model.error
            color: Theme.text
        }
        footer: DialogButtonBox {
            Button {
                objectName: "projectsErrorClose"
                text: root.t("COMMON.CLOSE")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        onClosed: root.model.clearError()
    }
}
