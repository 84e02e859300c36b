import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The lessons of the administered tenant: the toolbar with the search, the
// actions of the selection and the refresh; the failure of the last load;
// the table with its sortable headers, its row menu, the delete
// confirmation and the sharing sheet of one lesson.
Item {
    id: root
    objectName: "lessonsScreen"
    property var admin: null
    property var model: null
    property var menuIds: []
    property var menuInfo: ({})

    readonly property var widths: [240, 140, 140, 110, 140]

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
        lessonMenu.popup(item, x, y)
    }

    Connections {
        target: root.model
        function onDeleteChanged() {
            if (root.model.deleteAsked)
                deleteDialog.open()
            else
                deleteDialog.close()
        }
        function onSharingChanged() {
            if (root.model.sharingID.length > 0)
                shareSheet.open()
            else
                shareSheet.close()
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
                objectName: "lessonsSearch"
                Layout.preferredWidth: 280
                placeholderText: root.t("COMMON.SEARCH")
                text: root.model ? root.model.query : ""
                onTextEdited: root.model.query = text
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "lessonsActions"
                text: root.t("LESSONS.ACTIONS_ON_LESSON")
                ToolTip.visible: hovered
                ToolTip.text: text
                enabled: root.model !== null && root.model.selectedCount > 0 && !root.model.busy
                onClicked: root.openMenu(root.model.idsFor(-1), this, 0, height)
            }
            Button {
                objectName: "lessonsRefresh"
                text: root.t("COMMON.REFRESH")
                ToolTip.visible: hovered
                ToolTip.text: text
                onClicked: root.model.load()
            }
        }

        Label {
            objectName: "lessonsFailure"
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

            HorizontalHeaderView {
                id: header
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 1
                syncView: table
                clip: true
                delegate: Rectangle {
                    objectName: "lessonsHeader_" + column
                    implicitHeight: 32
                    implicitWidth: 100
                    color: Theme.window
                    required property int column
                    required property var display
                    Label {
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        verticalAlignment: Text.AlignVCenter
                        text: parent.display + (root.model && root.model.sortColumn === parent.column
                                                ? (root.model.sortAscending ? "  \u25B2" : "  \u25BC") : "")
                        font.bold: true
                        color: Theme.text
                        elide: Text.ElideRight
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: root.model !== null && !root.model.busy
                        onClicked: root.model.sortBy(parent.column)
                    }
                }
            }

            TableView {
                id: table
                objectName: "lessonsTable"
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
                    objectName: "lessonCell_" + lessonId + "_" + column
                    required property int row
                    required property int column
                    required property var display
                    required property string lessonId
                    required property bool published
                    required property bool selected
                    implicitHeight: 34
                    color: selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.18)
                                    : (row % 2 === 0 ? Theme.surface : Theme.window)
                    Label {
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 8
                        verticalAlignment: Text.AlignVCenter
                        text: String(cell.display)
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: cell.column === 3 || (cell.column === 4 && !cell.published)
                               ? Theme.secondaryText : Theme.text
                    }
                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                        onClicked: mouse => {
                            table.forceActiveFocus()
                            if (mouse.button === Qt.RightButton) {
                                if (!cell.selected)
                                    root.model.clickRow(cell.row, false)
                                root.openMenu(root.model.idsFor(cell.row), cell, mouse.x, mouse.y)
                                return
                            }
                            root.model.clickRow(cell.row, (mouse.modifiers & Qt.ControlModifier) !== 0)
                        }
                        onDoubleClicked: mouse => {
                            if (mouse.button === Qt.LeftButton)
                                root.model.openSharing(cell.lessonId)
                        }
                    }
                }
            }

            BusyIndicator {
                objectName: "lessonsLoading"
                anchors.centerIn: parent
                running: root.model !== null && root.model.loading
                visible: running
            }
            ColumnLayout {
                objectName: "lessonsEmpty"
                anchors.centerIn: parent
                visible: root.model !== null && root.model.showsEmpty
                Icon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "book.closed"
                    size: 32
                    color: Theme.secondaryText
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: root.t("LESSONS.NO_LESSONS_AVAILABLE")
                    color: Theme.secondaryText
                }
            }
        }
    }

    Menu {
        id: lessonMenu
        objectName: "lessonMenu"
        readonly property bool single: root.menuInfo.single !== undefined && root.menuInfo.single.length > 0
        MenuItem {
            objectName: "lessonMenuShare"
            visible: lessonMenu.single
            height: visible ? implicitHeight : 0
            text: root.t("LESSONS.SHARE") + "…"
            onTriggered: root.model.openSharing(root.menuInfo.single)
        }
        MenuItem {
            objectName: "lessonMenuCopy"
            visible: lessonMenu.single
            height: visible ? implicitHeight : 0
            text: root.t("LESSONS.COPY")
            onTriggered: root.model.copyLesson(root.menuInfo.single)
        }
        MenuItem {
            objectName: "lessonMenuCopyID"
            visible: lessonMenu.single
            height: visible ? implicitHeight : 0
            text: root.t("LESSONS.COPY_DATABASE_ID")
            onTriggered: root.model.copyID(root.menuInfo.single)
        }
        MenuSeparator {
            visible: lessonMenu.single
            height: visible ? implicitHeight : 0
        }
        MenuItem {
            objectName: "lessonMenuPublish"
            text: root.t("LESSONS.VISIBLE_TO_STUDENTS")
            onTriggered: root.model.setStatus("publish", root.menuIds)
        }
        MenuItem {
            objectName: "lessonMenuDraft"
            text: root.t("LESSONS.DRAFT")
            onTriggered: root.model.setStatus("draft", root.menuIds)
        }
        MenuSeparator {}
        MenuItem {
            objectName: "lessonMenuDelete"
            text: root.t("LESSONS.DELETE")
            palette.windowText: Theme.danger
            onTriggered: root.model.askDelete(root.menuIds)
        }
    }

    Dialog {
        id: deleteDialog
        objectName: "lessonsDeleteDialog"
        anchors.centerIn: parent
        width: Math.min(420, root.width - 40)
        modal: true
        title: root.t("ADMIN.DELETE_LESSONS_QUESTION")
        onRejected: root.model.cancelDelete()
        onClosed: if (root.model && root.model.deleteAsked) root.model.cancelDelete()
        contentItem: Label {
            text: root.model ? root.model.deleteMessage : ""
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        footer: DialogButtonBox {
            Button {
                objectName: "lessonsDeleteCancel"
                text: root.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "lessonsDeleteConfirm"
                text: root.t("LESSONS.DELETE")
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: root.model.confirmDelete()
            }
        }
    }

    Dialog {
        id: shareSheet
        objectName: "lessonShareSheet"
        anchors.centerIn: parent
        width: Math.min(460, root.width - 40)
        height: Math.min(520, root.height - 40)
        modal: true
        title: root.t("LESSONS.SHARING.TITLE") + (root.model ? " " + root.model.sharingName : "")
        onClosed: if (root.model) root.model.closeSharing()
        contentItem: ScrollView {
            clip: true
            ColumnLayout {
                width: shareSheet.availableWidth
                spacing: 6
                Label {
                    Layout.fillWidth: true
                    text: root.t("LESSONS.SHARING.GROUPS_INFO")
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
                Label {
                    text: root.t("ADMIN.POLICY_COMMON.GROUPS")
                    font.bold: true
                    color: Theme.text
                }
                BusyIndicator {
                    visible: root.model !== null && root.model.sharingLoading
                    running: visible
                }
                ColumnRepeater {
                    spacing: 6
                    model: root.model ? root.model.shareGroups : []
                    delegate: Switch {
                        required property var modelData
                        objectName: "lessonShare_" + modelData.path
                        text: modelData.name
                        checked: modelData.chosen
                        onToggled: root.model.toggleShare(modelData.path, checked)
                    }
                }
                Label {
                    visible: root.model !== null && root.model.shareLessonGroups.length > 0
                    text: root.t("PANELS.INLOGCODES")
                    font.bold: true
                    color: Theme.text
                }
                ColumnRepeater {
                    spacing: 6
                    model: root.model ? root.model.shareLessonGroups : []
                    delegate: Switch {
                        required property var modelData
                        objectName: "lessonShare_" + modelData.path
                        text: modelData.name
                        checked: modelData.chosen
                        onToggled: root.model.toggleShare(modelData.path, checked)
                    }
                }
            }
        }
        footer: DialogButtonBox {
            Button {
                objectName: "lessonShareCancel"
                text: root.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "lessonShareSave"
                text: root.t("COMMON.SAVE")
                enabled: root.model !== null && !root.model.sharingLoading && !root.model.busy
                onClicked: root.model.share()
            }
        }
    }
}
