import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The list pane: the all-groups switch of administrators, the home groups,
// the lesson groups, the empty text, the first load's indicator and the
// notice banner at its foot. A click selects one group, a Ctrl-click adds
// or removes one; the Delete key asks to delete the selected groups.
Item {
    id: pane
    objectName: "groupList"
    required property QtObject model
    focus: true
    Keys.onDeletePressed: pane.model.deleteSelection()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        CheckBox {
            objectName: "allSchoolGroups"
            Layout.margins: Theme.spacing
            visible: pane.model.isAdmin
            text: L10n.t("GROUPS_DASHBOARD.ALL_SCHOOL_GROUPS")
            checked: pane.model.showAllSchoolGroups
            onToggled: pane.model.showAllSchoolGroups = checked
        }

        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: sections.implicitHeight
            ColumnLayout {
                id: sections
                width: parent.width
                spacing: 2

                Section {
                    objectName: "homeGroupsSection"
                    title: L10n.t("GROUPS_DASHBOARD.HOME_GROUP")
                    rows: pane.model.homeGroups
                }
                Section {
                    objectName: "lessonGroupsSection"
                    title: L10n.t("GROUPS_DASHBOARD.LESSON_GROUP")
                    rows: pane.model.lessonGroups
                }
                Label {
                    objectName: "groupsEmpty"
                    Layout.margins: Theme.spacing * 2
                    visible: pane.model.loaded && pane.model.homeGroups.length === 0 && pane.model.lessonGroups.length === 0
                    text: L10n.t("GROUPS_DASHBOARD.NO_GROUPS")
                    color: Theme.secondaryText
                }
            }
        }

        // The notice banner; it clears itself after five seconds.
        Rectangle {
            objectName: "groupsNotice"
            Layout.fillWidth: true
            Layout.preferredHeight: noticeRow.implicitHeight + 16
            visible: pane.model.notice.length > 0
            color: Theme.surface
            onVisibleChanged: if (visible) noticeTimer.restart()
            RowLayout {
                id: noticeRow
                anchors.fill: parent
                anchors.margins: 8
                Icon { name: "checkmark.circle"; size: 14; color: Theme.secondaryText }
                Label {
                    objectName: "groupsNoticeText"
                    Layout.fillWidth: true
                    text: pane.model.notice
                    wrapMode: Text.Wrap
                    color: Theme.secondaryText
                }
            }
            Timer {
                id: noticeTimer
                interval: 5000
                onTriggered: pane.model.notice = ""
            }
        }
    }

    BusyIndicator {
        objectName: "groupsLoading"
        anchors.centerIn: parent
        visible: pane.model.loading && !pane.model.loaded
        running: visible
    }

    component Section: ColumnLayout {
        id: section
        property string title
        property var rows: []
        Layout.fillWidth: true
        visible: rows.length > 0
        spacing: 0
        Label {
            Layout.leftMargin: Theme.spacing
            Layout.topMargin: Theme.spacing
            text: section.title
            color: Theme.secondaryText
            font.pixelSize: Theme.bodySize - 2
            font.bold: true
        }
        ColumnRepeater {
            spacing: 0
            model: section.rows
            delegate: ItemDelegate {
                id: row
                focusPolicy: Qt.TabFocus
                required property var modelData
                objectName: "groupRow-" + modelData.key
                Layout.fillWidth: true
                highlighted: pane.model.selection.indexOf(modelData.key) >= 0
                Accessible.name: modelData.accessibleName
                onClicked: {
                    pane.forceActiveFocus()
                    pane.model.clickRow(modelData.key, false)
                }
                TapHandler {
                    acceptedButtons: Qt.LeftButton
                    acceptedModifiers: Qt.ControlModifier
                    onTapped: pane.model.clickRow(row.modelData.key, true)
                }
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: {
                        pane.model.clickRow(row.modelData.key, false)
                        menu.keys = [row.modelData.key]
                        menu.entries = pane.model.menuFor(menu.keys)
                        menu.popup()
                    }
                }
                contentItem: RowLayout {
                    spacing: Theme.spacing
                    Icon { name: row.modelData.icon; size: 16; color: Theme.text }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 1
                        Label { text: row.modelData.name; color: Theme.text; elide: Text.ElideRight; Layout.fillWidth: true }
                        Label {
                            visible: text.length > 0
                            text: row.modelData.subtitle
                            color: Theme.secondaryText
                            font.pixelSize: Theme.bodySize - 2
                        }
                    }
                }
            }
        }
    }

    Menu {
        id: menu
        objectName: "groupContextMenu"
        property var keys: []
        property var entries: ({})
        MenuItem {
            objectName: "menuEditLessonGroup"
            visible: menu.entries.canEdit === true
            height: visible ? implicitHeight : 0
            text: L10n.t("GROUPS_DASHBOARD.EDIT_LESSON_GROUP") + "\u2026"
            onTriggered: pane.model.openEditor(menu.keys[0])
        }
        MenuItem {
            objectName: "menuCopyAccessCode"
            visible: menu.entries.canCopyCode === true
            height: visible ? implicitHeight : 0
            text: L10n.t("LESGROEPEN.ACTIONS.COPY_ACCESS_CODE")
            onTriggered: pane.model.copyAccessCode(menu.keys[0])
        }
        MenuItem {
            objectName: "menuDeleteGroups"
            visible: menu.entries.canDelete === true
            height: visible ? implicitHeight : 0
            text: L10n.t("GROUPS_DASHBOARD.DELETE_SELECTED") + "\u2026"
            onTriggered: pane.model.requestDeletion(menu.keys)
        }
    }
}
