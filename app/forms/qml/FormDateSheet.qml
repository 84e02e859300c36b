import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Forms

// The sheet of the date fields: a calendar of the shown day, Cancel and Save.
Popup {
    id: sheet
    property FormFieldsModel form: null
    modal: true
    visible: sheet.form !== null && sheet.form.choosingDate
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: if (sheet.form && sheet.form.choosingDate) sheet.form.cancelDateEdit()
    x: parent ? Math.max(0, (parent.width - width) / 2) : 0
    y: 0
    padding: 16

    contentItem: ColumnLayout {
        objectName: "formDateSheet"
        spacing: 8
        RowLayout {
            Button {
                objectName: "formDateCancel"
                text: sheet.form ? sheet.form.text("COMMON.CANCEL") : ""
                onClicked: sheet.form.cancelDateEdit()
            }
            Label {
                objectName: "formDateTitle"
                text: sheet.form ? sheet.form.dateTitle : ""
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            Button {
                objectName: "formDateSave"
                text: sheet.form ? sheet.form.text("COMMON.SAVE") : ""
                highlighted: true
                onClicked: sheet.form.saveDate()
            }
        }
        RowLayout {
            ToolButton {
                objectName: "formDatePreviousMonth"
                text: "\u2039"
                Accessible.name: sheet.form ? sheet.form.text("FORMS.PREVIOUS_MONTH") : ""
                onClicked: sheet.form.moveDate(-1)
            }
            Label {
                text: sheet.form ? sheet.form.dateMonthTitle : ""
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "formDateNextMonth"
                text: "\u203A"
                Accessible.name: sheet.form ? sheet.form.text("FORMS.NEXT_MONTH") : ""
                onClicked: sheet.form.moveDate(1)
            }
        }
        DayOfWeekRow {
            locale: grid.locale
            Layout.fillWidth: true
        }
        MonthGrid {
            id: grid
            objectName: "formDateGrid"
            month: sheet.form ? sheet.form.dateMonth : 0
            year: sheet.form ? sheet.form.dateYear : 2000
            Layout.fillWidth: true
            Layout.preferredWidth: 300
            delegate: Rectangle {
                id: day
                required property var model
                objectName: "formDay_" + day.model.year + "_" + day.model.month + "_" + day.model.day
                implicitWidth: 38
                implicitHeight: 32
                radius: 6
                readonly property bool chosen: sheet.form ? (sheet.form.date !== null ? sheet.form.isDateDay(day.model.year, day.model.month, day.model.day) : false) : false
                color: day.chosen ? Theme.accent : "transparent"
                opacity: day.model.month === grid.month ? 1 : 0.4
                Text {
                    anchors.centerIn: parent
                    text: day.model.day
                    color: day.chosen ? "white" : Theme.text
                }
                TapHandler { onTapped: sheet.form.setDay(day.model.year, day.model.month, day.model.day) }
            }
        }
    }
}
