import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The group's students, and the accounts without a student record of a
// lesson group that signs in with its code.
Item {
    id: tab
    objectName: "groupStudentsTab"
    required property QtObject model

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: Theme.spacing
            RowRepeater {
                Layout.fillWidth: true
                model: [["firstName", "GROUP_PAGE.TABLE.FIRST_NAME", 180], ["lastName", "GROUP_PAGE.TABLE.LAST_NAME", 200],
                        ["email", "GROUP_PAGE.TABLE.EMAIL", -1]]
                delegate: ToolButton {
                    required property var modelData
                    objectName: "studentsSort-" + modelData[0]
                    Layout.preferredWidth: modelData[2] > 0 ? modelData[2] : -1
                    Layout.fillWidth: modelData[2] < 0
                    font.bold: true
                    text: L10n.t(modelData[1]) + (tab.model.studentSortKey === modelData[0] ? (tab.model.studentSortAscending ? " \u25B2" : " \u25BC") : "")
                    onClicked: tab.model.sortStudents(modelData[0])
                    contentItem: Label { text: parent.text; font: parent.font; color: Theme.text; horizontalAlignment: Text.AlignLeft }
                }
            }
            Label {
                visible: tab.model.canViewHistory
                Layout.preferredWidth: 90
                text: L10n.t("GROUP_PAGE.TABLE.HISTORY")
                font.bold: true
                color: Theme.text
            }
        }
        ListView {
            id: students
            objectName: "studentsTable"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: tab.model.students
            delegate: ItemDelegate {
                id: row
                focusPolicy: Qt.TabFocus
                required property var modelData
                objectName: "studentRow-" + modelData.id
                width: students.width
                highlighted: tab.model.studentSelection.indexOf(modelData.id) >= 0
                background: Rectangle {
                    color: row.highlighted || row.visualFocus ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.14) : "transparent"
                    radius: 6
                }
                // A click selects the row (Ctrl adds or removes it, Shift
                // selects up to it), a double-click opens the history, a
                // right-click the row menu and nothing else.
                MouseArea {
                    // Over the row but for its history column, whose button
                    // keeps its own clicks.
                    z: 1
                    anchors.fill: parent
                    anchors.rightMargin: tab.model.canViewHistory ? 90 + row.rightPadding : 0
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onClicked: mouse => {
                        if (mouse.button === Qt.RightButton) {
                            rowMenu.items = tab.model.studentMenu(row.modelData.id)
                            if (rowMenu.items.length > 0)
                                rowMenu.popup()
                        } else if (mouse.modifiers & Qt.ShiftModifier) {
                            tab.model.selectStudentRange(row.modelData.id)
                        } else {
                            tab.model.selectStudent(row.modelData.id, (mouse.modifiers & Qt.ControlModifier) !== 0)
                        }
                    }
                    onDoubleClicked: mouse => {
                        if (mouse.button === Qt.LeftButton)
                            tab.model.openSelectedHistory([row.modelData.id])
                    }
                }
                contentItem: RowLayout {
                    Label { Layout.preferredWidth: 180; text: modelData.firstName; textFormat: Text.PlainText; color: Theme.text; elide: Text.ElideRight }
                    Label { Layout.preferredWidth: 200; text: modelData.lastName; textFormat: Text.PlainText; color: Theme.text; elide: Text.ElideRight }
                    Label { Layout.fillWidth: true; text: modelData.email; textFormat: Text.PlainText; color: Theme.text; elide: Text.ElideRight }
                    Item {
                        visible: tab.model.canViewHistory
                        Layout.preferredWidth: 90
                        Layout.preferredHeight: 24
                        ToolButton {
                            objectName: "studentHistory-" + row.modelData.id
                            visible: row.modelData.hasAccount
                            flat: true
                            contentItem: Icon { name: "clock.arrow.circlepath"; color: Theme.text }
                            ToolTip.visible: hovered
                            ToolTip.text: L10n.t("GROUP_PAGE.TABLE.VIEW_HISTORY", {"name": row.modelData.firstName})
                            Accessible.name: ToolTip.text
                            onClicked: tab.model.openStudentHistory(row.modelData.id)
                        }
                        Icon {
                            objectName: "studentNoAccount-" + row.modelData.id
                            visible: !row.modelData.hasAccount
                            anchors.verticalCenter: parent.verticalCenter
                            x: 8
                            name: "xmark"
                            color: Theme.secondaryText
                            opacity: 0.6
                            Accessible.name: L10n.t("GROUP_PAGE.TABLE.NO_ACCOUNT", {"name": row.modelData.firstName})
                            HoverHandler { id: noAccountHover }
                            ToolTip.visible: noAccountHover.hovered
                            ToolTip.text: Accessible.name
                        }
                    }
                }
            }
            Menu {
                id: rowMenu
                objectName: "studentMenu"
                property var items: []
                Repeater {
                    model: rowMenu.items
                    delegate: MenuItem {
                        required property var modelData
                        objectName: "studentMenu-" + modelData.action
                        text: modelData.text
                        onTriggered: modelData.action === "history" ? tab.model.openStudentHistory(modelData.id)
                                                                    : tab.model.copyEmail(modelData.id)
                    }
                }
            }
            Label {
                anchors.centerIn: parent
                visible: tab.model.students.length === 0
                text: L10n.t(tab.model.loading ? "GROUP_PAGE.TABLE.LOADING" : "GROUP_PAGE.TABLE.EMPTY")
                color: Theme.secondaryText
            }
        }

        Rectangle { visible: tab.model.showsAccounts; Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.separator }
        Label {
            visible: tab.model.showsAccounts
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            text: L10n.t("GROUP_PAGE.TABLE.ANONYMOUS")
            font.bold: true
            color: Theme.text
        }
        ListView {
            id: accounts
            objectName: "accountsTable"
            visible: tab.model.showsAccounts
            Layout.fillWidth: true
            Layout.preferredHeight: 180
            clip: true
            model: tab.model.accounts
            header: RowLayout {
                width: accounts.width
                Label { Layout.leftMargin: 12; Layout.preferredWidth: 260; text: L10n.t("GROUP_PAGE.TABLE.NAME"); font.bold: true; color: Theme.text }
                Label { Layout.fillWidth: true; text: L10n.t("GROUP_PAGE.TABLE.EMAIL"); font.bold: true; color: Theme.text }
                Label {
                    visible: tab.model.canViewHistory
                    Layout.preferredWidth: 90
                    text: L10n.t("GROUP_PAGE.TABLE.HISTORY")
                    font.bold: true
                    color: Theme.text
                }
            }
            delegate: ItemDelegate {
                id: accountRow
                focusPolicy: Qt.TabFocus
                required property var modelData
                objectName: "accountRow-" + modelData.id
                width: accounts.width
                contentItem: RowLayout {
                    Label { Layout.preferredWidth: 260; text: modelData.name; textFormat: Text.PlainText; color: Theme.text }
                    Label { Layout.fillWidth: true; text: modelData.email; textFormat: Text.PlainText; color: Theme.text }
                    Item {
                        visible: tab.model.canViewHistory
                        Layout.preferredWidth: 90
                        Layout.preferredHeight: 24
                        ToolButton {
                            objectName: "accountHistory-" + accountRow.modelData.id
                            flat: true
                            contentItem: Icon { name: "clock.arrow.circlepath"; color: Theme.text }
                            ToolTip.visible: hovered
                            ToolTip.text: L10n.t("GROUP_PAGE.TABLE.VIEW_HISTORY", {"name": accountRow.modelData.name})
                            onClicked: tab.model.openAccountHistory(accountRow.modelData.id)
                        }
                    }
                }
            }
            Label {
                anchors.centerIn: parent
                visible: tab.model.accounts.length === 0
                text: L10n.t("GROUP_PAGE.TABLE.ACCOUNTS_EMPTY")
                color: Theme.secondaryText
            }
        }
    }
}
