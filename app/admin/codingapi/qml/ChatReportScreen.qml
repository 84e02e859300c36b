import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The monthly chat report: the school and month pickers, then the first of
// the select-tenant text, the error row, the report (three totals and the
// counts per AI model, sortable by heading) and the spinner.
Item {
    id: root
    objectName: "chatReportScreen"
    property var admin: null
    property var model: null
    readonly property bool ready: model !== null
    readonly property string state: ready ? model.state : "none"

    function indexOf(list, value) {
        for (let i = 0; i < list.length; ++i)
            if (list[i].value === value)
                return i
        return -1
    }

    // The loader hands the model over after the view is made.
    onModelChanged: if (model) model.load()

    Shortcut {
        sequence: "Ctrl+R"
        enabled: root.ready && !root.model.central
        onActivated: root.model.reload()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 16
        visible: root.ready

        // The filter row, always shown.
        RowLayout {
            Layout.fillWidth: true
            Label {
                text: root.ready ? root.model.schoolLabel : ""
                color: Theme.text
            }
            ComboBox {
                objectName: "chatReportSchool"
                Layout.maximumWidth: 280
                Layout.preferredWidth: 280
                model: root.ready ? root.model.schools : []
                textRole: "label"
                valueRole: "value"
                currentIndex: root.ready ? root.indexOf(root.model.schools, root.model.school) : -1
                onActivated: index => root.model.school = root.model.schools[index].value
            }
            RowLayout {
                objectName: "chatReportMonth"
                Layout.maximumWidth: 260
                spacing: 0
                Accessible.name: root.ready ? root.model.text("HISTORY.THIS_MONTH") : ""
                RowRepeater {
                    spacing: 0
                    model: [false, true]
                    delegate: Button {
                        required property var modelData
                        objectName: modelData ? "chatReportPreviousMonth" : "chatReportCurrentMonth"
                        text: root.ready ? root.model.text(modelData ? "COMMON.PREVIOUS_MONTH" : "COMMON.CURRENT_MONTH") : ""
                        checkable: true
                        checked: root.ready && root.model.previous === modelData
                        onClicked: root.model.previous = modelData
                    }
                }
            }
            Item { Layout.fillWidth: true }
            ToolButton {
                objectName: "chatReportRefresh"
                text: root.ready ? root.model.text("COMMON.REFRESH") : ""
                ToolTip.visible: hovered
                ToolTip.text: text
                contentItem: RowLayout {
                    spacing: 6
                    Icon { name: "arrow.clockwise"; size: 14 }
                    Label { text: root.ready ? root.model.text("COMMON.REFRESH") : ""; color: Theme.text }
                }
                onClicked: if (!root.model.central) root.model.reload()
            }
        }

        Label {
            objectName: "chatReportSelectTenant"
            visible: root.state === "selectTenant"
            text: root.ready ? root.model.text("SCHOOL_BUDGET.SELECT_TENANT") : ""
            color: Theme.secondaryText
        }

        RowLayout {
            objectName: "chatReportError"
            visible: root.state === "error"
            Icon { name: "exclamationmark.triangle"; size: 14; color: Theme.danger }
            Label {
                text: root.ready ? root.model.text("CHATBERICHTEN.REPORT_ERROR") : ""
                color: Theme.danger
            }
            Button {
                objectName: "chatReportRetry"
                text: root.ready ? root.model.text("COMMON.RETRY") : ""
                onClicked: root.model.reload()
            }
        }

        BusyIndicator {
            objectName: "chatReportSpinner"
            Layout.alignment: Qt.AlignHCenter
            visible: root.state === "loading"
            running: visible
        }

        // The report: the totals, the heading and the table.
        RowLayout {
            objectName: "chatReportTotals"
            Layout.fillWidth: true
            visible: root.state === "report"
            spacing: 12
            RowRepeater {
                Layout.fillWidth: true
                spacing: 12
                model: root.ready ? root.model.totals : []
                delegate: Rectangle {
                    required property var modelData
                    objectName: "chatReportCard_" + modelData.key
                    Layout.fillWidth: true
                    implicitHeight: cardColumn.implicitHeight + 24
                    radius: Theme.radius
                    color: Theme.surface
                    border.color: Theme.separator
                    Accessible.role: Accessible.StaticText
                    Accessible.name: modelData.value + " " + modelData.title
                    ColumnLayout {
                        id: cardColumn
                        x: 12
                        y: 12
                        width: parent.width - 24
                        spacing: 4
                        Label {
                            objectName: "chatReportCardValue"
                            text: modelData.value
                            color: Theme.text
                            font.pixelSize: Theme.titleSize
                            font.weight: Font.DemiBold
                        }
                        RowLayout {
                            spacing: 4
                            Icon { name: modelData.icon; size: 12; color: Theme.secondaryText }
                            Label { text: modelData.title; color: Theme.secondaryText }
                        }
                    }
                }
            }
        }

        Label {
            visible: root.state === "report"
            text: root.ready ? root.model.text("CHATBERICHTEN.MODEL_STATISTICS") : ""
            color: Theme.text
            font.bold: true
            font.pixelSize: Theme.bodySize + 2
        }

        Rectangle {
            objectName: "chatReportTable"
            visible: root.state === "report"
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: Theme.surface
            border.color: Theme.separator
            radius: Theme.radius

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 1
                spacing: 0
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    RowRepeater {
                        Layout.fillWidth: true
                        spacing: 0
                        model: root.ready ? root.model.columns : []
                        delegate: ToolButton {
                            required property var modelData
                            required property int index
                            objectName: "chatReportHeading_" + modelData.column
                            Layout.fillWidth: index === 0
                            // A row's cell: 120 wide with 6 on either side.
                            Layout.preferredWidth: index === 0 ? -1 : 132
                            text: modelData.title + (modelData.sorted ? (modelData.descending ? " \u25BE" : " \u25B4") : "")
                            font.bold: true
                            contentItem: Label {
                                text: parent.text
                                font: parent.font
                                color: Theme.text
                                // Names read from the left, counts line up on the right.
                                horizontalAlignment: index === 0 ? Text.AlignLeft : Text.AlignRight
                            }
                            onClicked: root.model.sortBy(modelData.column)
                        }
                    }
                }
                Rectangle { Layout.fillWidth: true; height: 1; color: Theme.separator }
                ListView {
                    id: table
                    objectName: "chatReportRows"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: root.ready ? root.model.rows : []
                    delegate: RowLayout {
                        required property var modelData
                        width: table.width
                        spacing: 0
                        Label {
                            Layout.fillWidth: true
                            Layout.margins: 6
                            text: modelData.id
                            color: Theme.text
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                        }
                        Label {
                            Layout.preferredWidth: 120
                            Layout.margins: 6
                            text: modelData.messages
                            color: Theme.text
                            horizontalAlignment: Text.AlignRight
                        }
                        Label {
                            Layout.preferredWidth: 120
                            Layout.margins: 6
                            text: modelData.images
                            color: Theme.text
                            horizontalAlignment: Text.AlignRight
                        }
                    }
                    Label {
                        objectName: "chatReportNoUsage"
                        anchors.centerIn: parent
                        visible: table.count === 0
                        text: root.ready ? root.model.text("CHATBERICHTEN.NO_USAGE") : ""
                        color: Theme.secondaryText
                    }
                }
            }
        }

        Item {
            Layout.fillHeight: root.state !== "report"
            Layout.minimumHeight: 0
        }
    }
}
