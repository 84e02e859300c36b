import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Groups

// The dashboard: the toolbar, the list of home and lesson groups on the
// left and the selected group's page (or a prompt) on the right, with the
// editor sheet, the deletion confirmation and the error alert over them.
Item {
    id: dashboard
    objectName: "groupsDashboard"
    required property QtObject model
    required property var workspace

    // The profile menu may have asked for the group selection on its way
    // here: it opens once, with the dashboard's load.
    Component.onCompleted: {
        dashboard.model.load()
        if (dashboard.workspace.pendingGroupSelection) {
            dashboard.workspace.pendingGroupSelection = false
            dashboard.model.openGroupSelection()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The toolbar of the dashboard.
        // Too narrow for every button's text, the buttons show their symbols.
        RowLayout {
            id: toolbar
            objectName: "groupsToolbar"
            Layout.fillWidth: true
            Layout.margins: Theme.spacing
            spacing: Theme.spacing
            readonly property real fullWidth: {
                let sum = toolbarTitle.implicitWidth
                for (const button of [newLessonGroupButton, selectGroupsButton, groupChatsButton, aiAlertsButton, weeklyReportsButton])
                    if (button.visible) sum += toolbar.spacing + button.fullWidth
                return sum
            }
            readonly property bool compact: dashboard.width - 2 * Theme.spacing < toolbar.fullWidth

            Label {
                id: toolbarTitle
                text: L10n.t("GROUPS_DASHBOARD.MY_GROUPS")
                color: Theme.text
                font.pixelSize: Theme.titleSize
                font.bold: true
            }
            Item { Layout.fillWidth: true }
            ToolbarButton {
                id: newLessonGroupButton
                objectName: "newLessonGroupButton"
                compact: toolbar.compact
                visible: dashboard.model.canCreateLessonGroups
                symbol: "plus"
                text: L10n.t("BEWERK_LESGROEP_DIALOG.TITLE_NEW")
                onClicked: dashboard.model.openNewLessonGroup()
            }
            ToolbarButton {
                id: selectGroupsButton
                objectName: "selectGroupsButton"
                compact: toolbar.compact
                visible: dashboard.model.canSelectGroups
                symbol: "checklist"
                text: L10n.t("SHARED.NAVIGATION.SELECTEER_GROEPEN")
                onClicked: dashboard.model.openGroupSelection()
            }
            ToolbarButton {
                id: groupChatsButton
                objectName: "groupChatsButton"
                compact: toolbar.compact
                visible: dashboard.model.school
                symbol: "bubble.left.and.bubble.right"
                text: L10n.t("GROUP_CHAT.ALL")
                onClicked: dashboard.workspace.navigate("groupChats", "")
            }
            ToolbarButton {
                id: aiAlertsButton
                objectName: "aiAlertsButton"
                compact: toolbar.compact
                visible: dashboard.model.school
                symbol: "exclamationmark.bubble"
                text: L10n.t("GROUPS_DASHBOARD.ALL_ALERTS")
                help: dashboard.model.alertsHelp
                badge: dashboard.model.openAlertCount
                onClicked: dashboard.workspace.navigate("aiAlerts", "")
            }
            ToolbarButton {
                id: weeklyReportsButton
                objectName: "weeklyReportsButton"
                compact: toolbar.compact
                visible: dashboard.model.school
                symbol: "doc.text.magnifyingglass"
                text: L10n.t("GROUPS_DASHBOARD.ALL_REPORTS")
                help: dashboard.model.reportsHelp
                badge: dashboard.model.unreadReportCount
                onClicked: {
                    dashboard.model.markReportsSeen()
                    dashboard.workspace.navigate("weeklyReports", "")
                }
            }
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.separator }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            GroupList {
                Layout.preferredWidth: dashboard.model.listWidth
                Layout.fillHeight: true
                model: dashboard.model
            }
            Rectangle { Layout.preferredWidth: 1; Layout.fillHeight: true; color: Theme.separator }

            Item {
                id: detailPane
                objectName: "groupsDetailPane"
                Layout.fillWidth: true
                Layout.fillHeight: true

                // A page of its own for each group chosen: nothing of the
                // previous group's page (its tab, the access tab's fields)
                // stays.
                Repeater {
                    model: dashboard.model.detail !== null ? [dashboard.model.detail] : []
                    delegate: Item {
                        id: detailHolder
                        required property QtObject modelData
                        width: detailPane.width
                        height: detailPane.height
                        GroupDetailView {
                            anchors.fill: parent
                            model: detailHolder.modelData
                            workspace: dashboard.workspace
                            onEdit: dashboard.model.openEditor(detailHolder.modelData.key)
                        }
                    }
                }

                ColumnLayout {
                    objectName: "groupsPlaceholder"
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 80, 460)
                    visible: dashboard.model.detail === null
                    spacing: Theme.spacing
                    Icon {
                        Layout.alignment: Qt.AlignHCenter
                        name: dashboard.model.selection.length >= 2 ? "person.3.sequence" : "person.3"
                        size: 32
                        color: Theme.secondaryText
                    }
                    Label {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: dashboard.model.selection.length >= 2 ? L10n.t("GROUPS_DASHBOARD.DELETE_SELECTED")
                                                                     : L10n.t("GROUPS_DASHBOARD.MY_GROUPS")
                        color: Theme.text
                        font.pixelSize: Theme.titleSize
                        font.bold: true
                    }
                    Label {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: dashboard.model.selection.length >= 2 ? dashboard.model.selectedCountText
                              : dashboard.model.needsGroupSelection ? L10n.t("GROUPS_DASHBOARD.SELECT_GROUPS_REQUIRED")
                              : L10n.t("GROUPS_DASHBOARD.MY_GROUPS_SUBTITLE")
                        color: Theme.secondaryText
                        font.pixelSize: Theme.bodySize
                    }
                    Button {
                        objectName: "selectGroupsRequired"
                        Layout.alignment: Qt.AlignHCenter
                        visible: dashboard.model.selection.length < 2 && dashboard.model.needsGroupSelection
                        highlighted: true
                        text: L10n.t("SHARED.NAVIGATION.SELECTEER_GROEPEN")
                        onClicked: dashboard.model.openGroupSelection()
                    }
                }
            }
        }
    }

    // The lesson-group editor, while the model holds one.
    Loader {
        anchors.fill: parent
        active: dashboard.model.editor !== null
        sourceComponent: LessonGroupEditorSheet { editor: dashboard.model.editor }
    }

    // A student's chat history, while the group page shows one.
    Loader {
        anchors.fill: parent
        active: dashboard.model.detail !== null && dashboard.model.detail.history !== null
        sourceComponent: StudentHistorySheet {
            history: dashboard.model.detail.history
            onClosed: dashboard.model.detail.closeHistory()
        }
    }

    // The group selection, while it is open.
    Loader {
        anchors.fill: parent
        active: dashboard.model.selectingGroups
        sourceComponent: GroupSelectionSheet { model: dashboard.model }
    }

    // The deletion confirmation.
    Dialog {
        objectName: "groupDeletionDialog"
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 460)
        modal: true
        visible: dashboard.model.deletionPending
        title: L10n.t("GROUPS_DASHBOARD.DELETE_GROUPS_TITLE")
        closePolicy: Popup.CloseOnEscape
        onRejected: dashboard.model.cancelDeletion()
        contentItem: Label {
            text: dashboard.model.deleteMessage
            wrapMode: Text.Wrap
            color: Theme.text
        }
        footer: DialogButtonBox {
            Button {
                objectName: "groupDeletionCancel"
                text: L10n.t("COMMON.CANCEL")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "groupDeletionConfirm"
                text: L10n.t("COMMON.DELETE")
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: dashboard.model.confirmDeletion()
            }
        }
    }

    // The error alert: closing it clears the error; retry loads again.
    Dialog {
        objectName: "groupsErrorAlert"
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 420)
        modal: true
        visible: dashboard.model.error.length > 0 && !dashboard.model.deletionPending && !dashboard.model.selectingGroups
        title: L10n.t("COMMON.ERROR")
        closePolicy: Popup.CloseOnEscape
        onRejected: dashboard.model.error = ""
        contentItem: Label {
            objectName: "groupsErrorText"
            text: dashboard.model.error
            wrapMode: Text.Wrap
            color: Theme.text
        }
        footer: DialogButtonBox {
            Button {
                text: L10n.t("COMMON.CLOSE")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "groupsRetry"
                text: L10n.t("GROUPS_DASHBOARD.RETRY")
                onClicked: {
                    dashboard.model.error = ""
                    dashboard.model.load()
                }
            }
        }
    }
}
