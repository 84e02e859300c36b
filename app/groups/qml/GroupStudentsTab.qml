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
            Repeater {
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
        }
        ListView {
            id: students
            objectName: "studentsTable"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: tab.model.students
            delegate: ItemDelegate {
                required property var modelData
                objectName: "studentRow-" + modelData.id
                width: students.width
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: tab.model.copyEmail(parent.modelData.id)
                }
                contentItem: RowLayout {
                    Label { Layout.preferredWidth: 180; text: modelData.firstName; color: Theme.text; elide: Text.ElideRight }
                    Label { Layout.preferredWidth: 200; text: modelData.lastName; color: Theme.text; elide: Text.ElideRight }
                    Label { Layout.fillWidth: true; text: modelData.email; color: Theme.text; elide: Text.ElideRight }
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
            delegate: ItemDelegate {
                required property var modelData
                width: accounts.width
                contentItem: RowLayout {
                    Label { Layout.preferredWidth: 260; text: modelData.name; color: Theme.text }
                    Label { Layout.fillWidth: true; text: modelData.email; color: Theme.text }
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
