import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// The start date's sheet: a calendar of the chosen day and Save, which
// stores it as the agreement's start date.
Popup {
    id: sheet
    property var model: null
    modal: true
    visible: sheet.model !== null && sheet.model.choosingDate
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: if (sheet.model && sheet.model.choosingDate) sheet.model.dismissDate()
    x: parent ? Math.max(0, (parent.width - width) / 2) : 0
    y: 60
    padding: 16

    contentItem: ColumnLayout {
        objectName: "agreementDateSheet"
        spacing: 8
        RowLayout {
            ToolButton {
                objectName: "agreementPreviousMonth"
                text: "\u2039"
                onClicked: sheet.model.moveMonth(-1)
            }
            Label {
                objectName: "agreementMonthTitle"
                text: sheet.model ? sheet.model.shownMonthTitle : ""
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "agreementNextMonth"
                text: "\u203A"
                onClicked: sheet.model.moveMonth(1)
            }
        }
        DayOfWeekRow {
            locale: grid.locale
            Layout.fillWidth: true
        }
        MonthGrid {
            id: grid
            objectName: "agreementDateGrid"
            locale: Qt.locale(sheet.model ? sheet.model.language : "nl")
            month: sheet.model ? sheet.model.shownMonth : 0
            year: sheet.model ? sheet.model.shownYear : 2000
            Layout.fillWidth: true
            Layout.preferredWidth: 300
            delegate: Rectangle {
                id: day
                required property var model
                objectName: "agreementDay_" + day.model.year + "_" + (day.model.month + 1) + "_" + day.model.day
                implicitWidth: 38
                implicitHeight: 32
                radius: 6
                readonly property bool chosen: sheet.model !== null && sheet.model.chosenDay.length > 0 && sheet.model.isChosenDay(day.model.year, day.model.month, day.model.day)
                color: day.chosen ? Theme.accent : "transparent"
                opacity: day.model.month === grid.month ? 1 : 0.4
                Label {
                    anchors.centerIn: parent
                    text: day.model.day
                    color: day.chosen ? "white" : Theme.text
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: sheet.model.pickDay(day.model.year, day.model.month, day.model.day)
                }
            }
        }
        Button {
            objectName: "agreementDateSave"
            Layout.alignment: Qt.AlignRight
            text: sheet.model ? sheet.model.text("COMMON.SAVE") : ""
            highlighted: true
            onClicked: sheet.model.applyStartDate()
        }
    }
}
