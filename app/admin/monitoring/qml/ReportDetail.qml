import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The body of one opened weekly report: its figures, the change in
// conversations, the topics as chips and the alert themes.
ColumnLayout {
    id: detail
    property var report: ({})
    property var model: null
    spacing: 12

    RowLayout {
        spacing: 24
        RowRepeater {
            spacing: 24
            model: detail.report.figures || []
            delegate: ColumnLayout {
                required property var modelData
                spacing: 0
                Label {
                    text: modelData.value
                    font.pixelSize: 22
                    font.weight: Font.DemiBold
                    color: Theme.text
                }
                Label {
                    text: modelData.title
                    font.pixelSize: 11
                    color: Theme.secondaryText
                }
            }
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

    ColumnLayout {
        visible: (detail.report.topics || []).length > 0
        Layout.fillWidth: true
        spacing: 6
        Label {
            text: detail.model ? detail.model.text("GROUPS_DASHBOARD.TOPICS") : ""
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Flow {
            Layout.fillWidth: true
            spacing: 6
            Repeater {
                model: detail.report.topics || []
                delegate: Rectangle {
                    required property var modelData
                    implicitWidth: chip.implicitWidth + 16
                    implicitHeight: chip.implicitHeight + 6
                    width: implicitWidth
                    height: implicitHeight
                    radius: height / 2
                    color: Qt.rgba(Theme.secondaryText.r, Theme.secondaryText.g, Theme.secondaryText.b, 0.12)
                    Label {
                        id: chip
                        objectName: "reportTopic"
                        anchors.centerIn: parent
                        text: modelData
                        textFormat: Text.PlainText
                        color: Theme.text
                    }
                }
            }
        }
    }

    ColumnLayout {
        visible: (detail.report.alertThemes || []).length > 0
        Layout.fillWidth: true
        spacing: 4
        Label {
            text: detail.model ? detail.model.text("GROUPS_DASHBOARD.ALERT_SECTION") : ""
            font.weight: Font.DemiBold
            color: Theme.text
        }
        ColumnRepeater {
            spacing: 4
            model: detail.report.alertThemes || []
            delegate: RowLayout {
                required property var modelData
                Layout.fillWidth: true
                Label {
                    text: modelData.name
                    textFormat: Text.PlainText
                    color: Theme.text
                }
                Item { Layout.fillWidth: true }
                Label {
                    text: modelData.text
                    color: Theme.secondaryText
                }
            }
        }
    }
}
