import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Admin
import Corvane.AdminPeople

// The groups of the selected school: the search, the group actions of the
// selection and the refresh; the failure of the last load; the rows under
// their sortable headers, the row menu and the delete confirmation.
Item {
    id: root
    objectName: "groupsScreen"
    property var admin: null
    property var model: null
    property var menuIds: []
    property var menuInfo: ({})

    readonly property var widths: [70, 220, 110, 110, 90, 110]

    // A cell of a row (`owner`): its column's text under its header.
    component GroupTextCell: Label {
        required property Item owner
        required property int column
        readonly property int row: owner.index
        readonly property string display: owner.cells[column] ?? ""
        objectName: "groupCell_" + owner.groupId + "_" + column
        x: (owner.offsets[column] ?? 0) + 8
        width: (owner.widths[column] ?? 16) - 16
        height: owner.height
        verticalAlignment: Text.AlignVCenter
        text: display
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Theme.text
    }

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
        groupMenu.popup(item, x, y)
    }

    Connections {
        target: root.model
        function onEditorChanged() {
            if (root.model.editor !== null)
                groupEditor.open()
            else
                groupEditor.close()
        }
        function onDeleteChanged() {
            if (root.model.deleteAsked)
                deleteDialog.open()
            else
                deleteDialog.close()
        }
    }

    // The window menu's "new chat in folder" has the same keys: they are
    // this screen's while it is shown.
    ClaimedShortcut {
        keys: "Ctrl+Shift+N"
        enabled: root.model !== null && !root.model.busy && !root.model.noSchool
        onActivated: root.model.addGroup()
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

    ColumnLayout {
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
            objectName: "groupsToolbar"
            Layout.fillWidth: true
            spacing: 8
            readonly property int searchLeast: 160
            // The room the screen gives, not the row's own width (which its
            // buttons widen).
            readonly property bool compact: root.width - 32 < searchLeast + 5 * spacing + addButton.fullWidth
                                            + importButton.fullWidth + actionsButton.fullWidth + refreshButton.fullWidth
            TextField {
                objectName: "groupsSearch"
                Layout.fillWidth: true
                Layout.minimumWidth: toolbar.searchLeast
                Layout.maximumWidth: 280
                placeholderText: root.t("COMMON.SEARCH")
                text: root.model ? root.model.query : ""
                onTextEdited: root.model.query = text
            }
            Item {
                Layout.fillWidth: true
            }
            AdminToolbarButton {
                id: addButton
                objectName: "groupsAdd"
                compact: toolbar.compact
                symbol: "plus"
                text: root.t("ADMIN.ADD_GROUP")
                enabled: root.model !== null && !root.model.noSchool
                onClicked: root.model.addGroup()
            }
            AdminToolbarButton {
                id: importButton
                objectName: "groupsImport"
                compact: toolbar.compact
                symbol: "arrow.up.doc"
                text: root.t("UPLOADS.TITLE_UPLOAD")
                enabled: root.model !== null && !root.model.noSchool
                onClicked: root.model.openImport()
            }
            AdminToolbarButton {
                id: actionsButton
                objectName: "groupsActions"
                compact: toolbar.compact
                symbol: "ellipsis.circle"
                text: root.t("ADMIN.GROUP_ACTIONS")
                enabled: root.model !== null && root.model.selectedCount > 0
                onClicked: root.openMenu(root.model.idsFor(-1), this, 0, height)
            }
            AdminToolbarButton {
                id: refreshButton
                objectName: "groupsRefresh"
                compact: toolbar.compact
                symbol: "arrow.clockwise"
                text: root.t("COMMON.REFRESH")
                onClicked: root.model.load()
            }
        }

        Label {
            objectName: "groupsFailure"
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
                objectName: "groupsHeader"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 1
                titles: root.model ? root.model.headers : []
                baseWidths: root.widths
                sortColumn: root.model ? root.model.sortColumn : -1
                sortAscending: root.model ? root.model.sortAscending : true
                namePrefix: "groupsHeader_"
                shift: table.contentX - table.originX
                onSortRequested: column => root.model.sortBy(column)
            }

            // One item a row, its cells laid out under the headers: a
            // search that narrows takes away the rows that leave and keeps
            // the others as they are, a sort reads the shown rows again in
            // place.
            ListView {
                id: table
                objectName: "groupsTable"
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
                // Rows are made for the rows in sight only.
                cacheBuffer: 0
                // Rows are chosen by clicks: no current row of the list's own.
                currentIndex: -1
                keyNavigationEnabled: false
                readonly property color selectedColor: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.18)
                ScrollBar.vertical: ScrollBar {}

                delegate: Rectangle {
                    id: groupRow
                    required property int index
                    required property string groupId
                    required property var cells
                    required property bool published
                    required property bool selected
                    // Where the cells stand.
                    readonly property var offsets: header.offsets
                    readonly property var widths: header.widths
                    width: table.contentWidth
                    height: 34
                    color: selected ? table.selectedColor : (index % 2 === 0 ? Theme.surface : Theme.window)

                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                        onClicked: mouse => {
                            table.forceActiveFocus()
                            if (mouse.button === Qt.RightButton) {
                                if (!root.model.isSelected(groupRow.groupId))
                                    root.model.clickRow(groupRow.index, false)
                                root.openMenu(root.model.idsFor(groupRow.index), groupRow, mouse.x, mouse.y)
                                return
                            }
                            root.model.clickRow(groupRow.index, (mouse.modifiers & Qt.ControlModifier) !== 0)
                        }
                        onDoubleClicked: mouse => {
                            if (mouse.button === Qt.LeftButton)
                                root.model.editRow(groupRow.index)
                        }
                    }

                    // The order and the count in figures; the count, the
                    // creation date and a draft's status quieter.
                    GroupTextCell { owner: groupRow; column: 0; font.family: "monospace" }
                    GroupTextCell { owner: groupRow; column: 1 }
                    GroupTextCell { owner: groupRow; column: 2 }
                    GroupTextCell { owner: groupRow; column: 3; font.family: "monospace"; color: Theme.secondaryText }
                    GroupTextCell { owner: groupRow; column: 4; color: groupRow.published ? Theme.text : Theme.secondaryText }
                    GroupTextCell { owner: groupRow; column: 5; color: Theme.secondaryText }
                }
            }

            BusyIndicator {
                objectName: "groupsLoading"
                anchors.centerIn: parent
                visible: root.model !== null && root.model.loading
                running: visible
            }
            AdminTableEmpty {
                objectName: "groupsEmpty"
                anchors.centerIn: parent
                visible: root.model !== null && root.model.showsEmpty
                iconName: "person.3"
                text: root.t("ADMIN.NO_GROUPS_AVAILABLE")
            }
        }
    }

    Menu {
        id: groupMenu
        objectName: "groupsMenu"
        MenuItem {
            objectName: "groupsMenuUp"
            visible: root.menuInfo.single !== undefined && root.menuInfo.single.length > 0
            height: visible ? implicitHeight : 0
            enabled: root.menuInfo.upEnabled === true
            text: root.t("ADMIN.REORDER") + " \u2191"
            onTriggered: root.model.move(root.menuInfo.single, -1)
        }
        MenuItem {
            objectName: "groupsMenuDown"
            visible: root.menuInfo.single !== undefined && root.menuInfo.single.length > 0
            height: visible ? implicitHeight : 0
            enabled: root.menuInfo.downEnabled === true
            text: root.t("ADMIN.REORDER") + " \u2193"
            onTriggered: root.model.move(root.menuInfo.single, 1)
        }
        MenuSeparator {
            visible: root.menuInfo.single !== undefined && root.menuInfo.single.length > 0
            height: visible ? implicitHeight : 0
        }
        MenuItem {
            objectName: "groupsMenuVisible"
            text: root.t("ADMIN.VISIBLE")
            onTriggered: root.model.applyAction(root.menuIds, "publish")
        }
        MenuItem {
            objectName: "groupsMenuDraft"
            text: root.t("ADMIN.DRAFT")
            onTriggered: root.model.applyAction(root.menuIds, "draft")
        }
        MenuSeparator {}
        MenuItem {
            objectName: "groupsMenuDelete"
            enabled: root.menuInfo.deleteEnabled === true
            text: root.t("COMMON.DELETE")
            onTriggered: root.model.askDelete(root.menuIds)
        }
    }

    Dialog {
        id: deleteDialog
        objectName: "groupsDeleteDialog"
        anchors.centerIn: parent
        modal: true
        width: 420
        title: root.t("ADMIN.DELETE_GROUP_QUESTION")
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onClosed: if (root.model && root.model.deleteAsked) root.model.cancelDelete()
        contentItem: Label {
            objectName: "groupsDeleteMessage"
            text: root.t("ADMIN.DELETE_GROUP_QUESTION")
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                objectName: "groupsDeleteCancel"
                text: root.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: root.model.cancelDelete()
            }
            Button {
                objectName: "groupsDeleteConfirm"
                text: root.t("COMMON.DELETE")
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: root.model.confirmDelete()
            }
        }
    }

    // The editor of one group while the screen holds one.
    GroupEditor {
        id: groupEditor
        anchors.centerIn: parent
        admin: root.admin
        editor: root.model ? root.model.editor : null
        onCloseRequested: root.model.closeEditor()
    }

    // The spreadsheet import of groups over the table while it is open.
    Loader {
        objectName: "groupsImportLoader"
        anchors.fill: parent
        anchors.margins: 8
        z: 10
        active: root.model !== null && root.model.importer !== null
        sourceComponent: PeopleImportView {
            admin: root.admin
            importer: root.model ? root.model.importer : null
            onCloseRequested: root.model.closeImport()
        }
    }
}
