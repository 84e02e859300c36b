import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The body of one opened weekly report: its dates, counts, the change in
// conversations and alerts, the topics, features and alert themes, the
// alerts per severity and the alerts themselves. Read-only.
ColumnLayout {
    id: detail
    property var report: ({})
    property var model: null
    spacing: 8

    ColumnRepeater {
        spacing: 2
        model: detail.report.dates || []
        delegate: Label {
            required property var modelData
            objectName: "reportDate"
            text: modelData
            textFormat: Text.PlainText
            color: Theme.secondaryText
        }
    }

    ColumnRepeater {
        spacing: 2
        model: detail.report.metrics || []
        delegate: Label {
            required property var modelData
            objectName: "reportMetric"
            text: modelData
            textFormat: Text.PlainText
            color: Theme.text
        }
    }

    RowLayout {
        spacing: 6
        Icon {
            name: detail.report.changeSymbol || "chart.line.flattrend.xyaxis"
            size: 14
            color: Theme.secondaryText
        }
        Label {
            objectName: "reportChange"
            text: detail.report.changeText || ""
            color: Theme.secondaryText
        }
    }
    Label {
        objectName: "reportAlertChange"
        text: detail.report.alertChangeText || ""
        color: Theme.secondaryText
    }

    ColumnRepeater {
        spacing: 8
        model: detail.report.sections || []
        delegate: ColumnLayout {
            id: part
            required property var modelData
            required property int index
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "reportSectionTitle"
                text: modelData.title
                textFormat: Text.PlainText
                font.weight: Font.DemiBold
                color: Theme.text
            }
            ColumnRepeater {
                spacing: 2
                model: part.modelData.rows
                delegate: Label {
                    required property var modelData
                    // The first section holds the topics.
                    objectName: part.index === 0 ? "reportTopic" : "reportItem"
                    text: modelData
                    textFormat: Text.PlainText
                    color: Theme.text
                }
            }
        }
    }

    ColumnRepeater {
        spacing: 2
        model: detail.report.severities || []
        delegate: Label {
            required property var modelData
            objectName: "reportSeverity"
            text: modelData
            textFormat: Text.PlainText
            color: Theme.text
        }
    }

    ColumnRepeater {
        spacing: 6
        model: detail.report.alerts || []
        delegate: ColumnLayout {
            required property var modelData
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "reportAlertTheme"
                text: modelData.theme
                textFormat: Text.PlainText
                font.weight: Font.DemiBold
                color: Theme.text
            }
            TextEdit {
                objectName: "reportAlertSummary"
                Layout.fillWidth: true
                text: modelData.summary
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: Theme.text
            }
        }
    }
}
