import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// A home group's weekly AI reports: period, figures and topics, a retry
// after a failed load, and the way to the full reports of the group.
Item {
    id: tab
    objectName: "groupReportsTab"
    required property QtObject model
    required property var workspace

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        ListView {
            id: list
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: tab.model.reports
            header: Item {
                width: list.width
                height: status.visible || busy.visible ? 36 : 0
                BusyIndicator { id: busy; anchors.centerIn: parent; visible: tab.model.reportsLoading; running: visible }
                Label {
                    id: status
                    anchors.centerIn: parent
                    visible: !tab.model.reportsLoading && (tab.model.reportsFailed || tab.model.reports.length === 0)
                    text: L10n.t(tab.model.reportsFailed ? "GROUPS_DASHBOARD.REPORT_OVERVIEW_ERROR" : "GROUPS_DASHBOARD.NO_REPORTS")
                    color: tab.model.reportsFailed ? Theme.danger : Theme.secondaryText
                }
            }
            delegate: ColumnLayout {
                required property var modelData
                objectName: "reportRow-" + modelData.id
                width: list.width - 24
                x: 12
                spacing: 3
                Label { text: modelData.period; font.bold: true; color: Theme.text }
                Label { text: modelData.figures; color: Theme.secondaryText }
                Label { visible: modelData.topics.length > 0; text: modelData.topics; color: Theme.secondaryText; wrapMode: Text.Wrap; Layout.fillWidth: true }
            }
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.separator }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            Button { visible: tab.model.reportsFailed; text: L10n.t("GROUPS_DASHBOARD.RETRY"); onClicked: tab.model.loadReports() }
            Item { Layout.fillWidth: true }
            Button {
                text: L10n.t("GROUPS_DASHBOARD.ALL_REPORTS")
                onClicked: tab.workspace.navigate("weeklyReports", tab.model.entryId)
            }
        }
    }
}
