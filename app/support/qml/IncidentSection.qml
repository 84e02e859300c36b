import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The known incidents: under the header with its refresh button, the
// intro and one of three states: loading, the error, or the open incidents,
// the earlier ones behind a disclosure and the time of the last check.
SupportGroup {
    id: section
    objectName: "incidentSection"
    required property QtObject model
    property bool showsHistory: false
    signal historyToggled()

    header: RowLayout {
        Label {
            text: L10n.t("SHARED.SUPPORT.INCIDENTS_TITLE")
            color: Theme.secondaryText
            font.pixelSize: Theme.bodySize - 1
            font.weight: Font.DemiBold
            Layout.leftMargin: 4
        }
        Item { Layout.fillWidth: true }
        ToolButton {
            objectName: "incidentsRefresh"
            enabled: !section.model.incidentsLoading
            Accessible.name: L10n.t("SHARED.SUPPORT.REFRESH")
            contentItem: RowLayout {
                spacing: 4
                Icon { name: "arrow.clockwise"; size: 14; color: Theme.accent }
                Label { text: L10n.t("SHARED.SUPPORT.REFRESH"); color: Theme.accent }
            }
            onClicked: section.model.loadIncidents()
        }
    }

    Label {
        Layout.fillWidth: true
        text: L10n.t("SHARED.SUPPORT.INCIDENTS_INTRO")
        wrapMode: Text.Wrap
        color: Theme.secondaryText
    }

    BusyIndicator {
        objectName: "incidentsLoading"
        Layout.alignment: Qt.AlignHCenter
        visible: section.model.incidentsLoading
        running: visible
        implicitWidth: 28
        implicitHeight: 28
        Accessible.name: L10n.t("SHARED.SUPPORT.INCIDENTS_TITLE")
    }

    RowLayout {
        objectName: "incidentsError"
        visible: !section.model.incidentsLoading && section.model.incidentsError
        spacing: 6
        Icon { name: "exclamationmark.triangle"; size: 14; color: "orange" }
        Label { text: L10n.t("SHARED.SUPPORT.INCIDENTS_ERROR"); color: "orange"; wrapMode: Text.Wrap; Layout.fillWidth: true }
    }

    ColumnLayout {
        objectName: "incidentsList"
        visible: !section.model.incidentsLoading && !section.model.incidentsError
        Layout.fillWidth: true
        spacing: 8

        RowLayout {
            objectName: "incidentsEmpty"
            visible: section.model.openIncidents.length === 0
            spacing: 6
            Icon { name: "checkmark.circle"; size: 14; color: Theme.secondaryText }
            Label { text: L10n.t("SHARED.SUPPORT.INCIDENTS_EMPTY"); color: Theme.secondaryText }
        }

        ColumnRepeater {
            spacing: 8
            model: section.model.openIncidents
            IncidentRow {
                required property var modelData
                row: modelData
                Layout.fillWidth: true
            }
        }

        // The earlier incidents, collapsed at first.
        ColumnLayout {
            visible: section.model.historyIncidents.length > 0
            Layout.fillWidth: true
            spacing: 8
            ToolButton {
                objectName: "incidentsHistory"
                contentItem: RowLayout {
                    spacing: 4
                    Label { text: section.showsHistory ? "\u25BE" : "\u25B8"; color: Theme.text }
                    Label { text: L10n.t("SHARED.SUPPORT.INCIDENTS_HISTORY"); color: Theme.text }
                }
                onClicked: section.historyToggled()
            }
            ColumnRepeater {
                spacing: 8
                model: section.showsHistory ? section.model.historyIncidents : []
                IncidentRow {
                    required property var modelData
                    row: modelData
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                }
            }
        }

        Label {
            objectName: "incidentsCheckedAt"
            visible: section.model.checkedAtText.length > 0
            text: section.model.checkedAtText
            color: Theme.secondaryText
            font.pixelSize: Theme.bodySize - 1
        }
    }
}
