import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// This month's sign-in sessions: the month, the progress of the counting,
// a failure with its retry, the totals of every account and one section
// per account with its number of sessions and their average length.
Item {
    id: root
    objectName: "accountStatistics"
    property var admin: null
    // An AccountStatisticsModel.
    property var statistics: null
    signal closeRequested()

    function t(key) {
        return root.admin ? root.admin.text(key) : ""
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: root.t("COMMON.SESSION_STATISTICS")
                font.pixelSize: Theme.titleSize
                font.bold: true
            }
            Button {
                objectName: "statisticsRefresh"
                text: root.t("COMMON.REFRESH")
                onClicked: root.statistics.load()
            }
            Button {
                objectName: "statisticsClose"
                text: root.t("COMMON.CLOSE")
                onClicked: root.closeRequested()
            }
        }
        Label {
            text: root.t("COMMON.CURRENT_MONTH")
            font.bold: true
        }
        Label {
            objectName: "statisticsMonth"
            text: root.statistics ? root.statistics.monthLabel : ""
            color: Theme.secondaryText
        }
        RowLayout {
            visible: root.statistics !== null && root.statistics.loading
            BusyIndicator {
                running: parent.visible
                implicitWidth: 24
                implicitHeight: 24
            }
            Label {
                objectName: "statisticsProgress"
                text: root.statistics ? root.statistics.progressText : ""
            }
        }
        Label {
            objectName: "statisticsError"
            Layout.fillWidth: true
            visible: root.statistics !== null && root.statistics.error.length > 0
            text: root.statistics ? root.statistics.error : ""
            textFormat: Text.PlainText
            color: Theme.danger
            wrapMode: Text.Wrap
        }
        Button {
            objectName: "statisticsRetry"
            visible: root.statistics !== null && root.statistics.error.length > 0
            text: root.t("DOCUMENT_PREVIEW.RETRY")
            onClicked: root.statistics.load()
        }

        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 6
            model: root.statistics ? root.statistics.rows : []
            ScrollBar.vertical: ScrollBar {}
            header: Rectangle {
                objectName: "statisticsTotals"
                visible: root.statistics !== null && root.statistics.showsTotals
                width: ListView.view ? ListView.view.width : 0
                height: visible ? totalsColumn.implicitHeight + 16 : 0
                radius: Theme.radius
                color: Theme.surface
                border.color: Theme.separator
                Column {
                    id: totalsColumn
                    anchors.fill: parent
                    anchors.margins: 8
                    spacing: 2
                    Label {
                        text: root.t("COMMON.SESSION_STATISTICS")
                        font.bold: true
                    }
                    Label {
                        objectName: "statisticsTotalCount"
                        text: root.t("STATS.TOTAL") + ": " + (root.statistics ? root.statistics.totalCount : "")
                    }
                    Label {
                        objectName: "statisticsTotalAverage"
                        text: root.t("STATS.AVERAGE") + ": " + (root.statistics ? root.statistics.totalAverage : "")
                        font.family: "monospace"
                    }
                }
            }
            delegate: Rectangle {
                id: section
                required property var modelData
                objectName: "statisticsAccount_" + modelData.id
                width: ListView.view ? ListView.view.width : 0
                height: sectionColumn.implicitHeight + 16
                radius: Theme.radius
                color: Theme.surface
                border.color: Theme.separator
                Column {
                    id: sectionColumn
                    anchors.fill: parent
                    anchors.margins: 8
                    spacing: 2
                    Label {
                        text: section.modelData.header
                        textFormat: Text.PlainText
                        font.bold: true
                    }
                    Label {
                        objectName: "statisticsCount_" + section.modelData.id
                        visible: section.modelData.state === "stats"
                        text: root.t("STATS.TOTAL") + ": " + (section.modelData.total || "")
                    }
                    Label {
                        objectName: "statisticsAverage_" + section.modelData.id
                        visible: section.modelData.state === "stats"
                        text: root.t("STATS.AVERAGE") + ": " + (section.modelData.average || "")
                        font.family: "monospace"
                    }
                    Label {
                        objectName: "statisticsFailure_" + section.modelData.id
                        visible: section.modelData.state === "failure"
                        text: section.modelData.failure || ""
                        textFormat: Text.PlainText
                        color: Theme.danger
                    }
                    BusyIndicator {
                        visible: section.modelData.state === "pending"
                        running: visible
                        implicitWidth: 20
                        implicitHeight: 20
                    }
                }
            }
        }
    }
}
