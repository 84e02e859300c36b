import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui

// One assignment of the worksheet: its number, part and kind with the
// move and remove buttons, the task, what its kind asks for (the fill-in
// hint, the options, or the answer lines or drawing space) and the model
// answer. Every change goes to the worksheet model at once.
ColumnLayout {
    id: row
    required property QtObject worksheet
    required property var assignment
    required property int index
    objectName: "worksheetAssignment-" + index
    spacing: 8
    Layout.fillWidth: true
    Layout.topMargin: 6
    Layout.bottomMargin: 6

    readonly property var parts: ["oefenen", "afsluiting"]
    readonly property var kinds: ["open", "meerkeuze", "invullen", "tekenen"]
    function set(field, value) { worksheet.setAssignmentField(index, field, value) }

    ColumnLayout {
        visible: row.assignment.closingHeading === true
        spacing: 2
        Label {
            objectName: "worksheetClosingHeading"
            text: L10n.t("LESSONS.WORKSHEET.PART_CLOSING")
            font.bold: true
            color: Theme.text
        }
        Label {
            text: L10n.t("LESSONS.WORKSHEET.CLOSING_HINT")
            color: Theme.secondaryText
            font.pixelSize: Theme.bodySize - 2
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Label {
            Layout.minimumWidth: 22
            horizontalAlignment: Text.AlignHCenter
            text: String(row.assignment.number || "")
            font.bold: true
            color: Theme.text
        }
        ComboBox {
            objectName: "worksheetPart-" + row.index
            Accessible.name: L10n.t("LESSONS.WORKSHEET.PART")
            model: [L10n.t("LESSONS.WORKSHEET.PART_PRACTICE"), L10n.t("LESSONS.WORKSHEET.PART_CLOSING")]
            currentIndex: row.parts.indexOf(row.assignment.onderdeel)
            onActivated: (i) => row.set("onderdeel", row.parts[i])
        }
        ComboBox {
            objectName: "worksheetKind-" + row.index
            Accessible.name: L10n.t("LESSONS.WORKSHEET.KIND")
            model: [L10n.t("LESSONS.WORKSHEET.KIND_OPEN"), L10n.t("LESSONS.WORKSHEET.KIND_CHOICE"),
                    L10n.t("LESSONS.WORKSHEET.KIND_FILL"), L10n.t("LESSONS.WORKSHEET.KIND_DRAW")]
            currentIndex: row.kinds.indexOf(row.assignment.soort)
            onActivated: (i) => row.set("soort", row.kinds[i])
        }
        Item { Layout.fillWidth: true }
        ToolButton {
            objectName: "worksheetMoveUp-" + row.index
            enabled: row.assignment.canMoveUp === true
            Accessible.name: L10n.t("LESSONS.WORKSHEET.MOVE_UP")
            ToolTip.visible: hovered
            ToolTip.text: Accessible.name
            contentItem: Icon { name: "arrow.up"; size: 14; color: Theme.secondaryText }
            onClicked: row.worksheet.moveAssignment(row.index, -1)
        }
        ToolButton {
            objectName: "worksheetMoveDown-" + row.index
            enabled: row.assignment.canMoveDown === true
            Accessible.name: L10n.t("LESSONS.WORKSHEET.MOVE_DOWN")
            ToolTip.visible: hovered
            ToolTip.text: Accessible.name
            contentItem: Icon { name: "arrow.down"; size: 14; color: Theme.secondaryText }
            onClicked: row.worksheet.moveAssignment(row.index, 1)
        }
        ToolButton {
            objectName: "worksheetRemove-" + row.index
            enabled: row.assignment.canRemove === true
            Accessible.name: L10n.t("LESSONS.WORKSHEET.REMOVE")
            ToolTip.visible: hovered
            ToolTip.text: Accessible.name
            contentItem: Icon { name: "trash"; size: 14; color: Theme.secondaryText }
            onClicked: row.worksheet.removeAssignment(row.index)
        }
    }

    LessonTextField {
        fieldName: "worksheetTask-" + row.index
        label: L10n.t("LESSONS.WORKSHEET.ASSIGNMENT")
        multiline: true
        minimumLines: 2
        maximumLines: 10
        value: row.assignment.opdracht || ""
        onEdited: (text) => row.set("opdracht", text)
    }
    Label {
        visible: row.assignment.soort === "invullen"
        text: L10n.t("LESSONS.WORKSHEET.FILL_HINT")
        color: Theme.secondaryText
        font.pixelSize: Theme.bodySize - 2
    }
    LessonTextField {
        visible: row.assignment.soort === "meerkeuze"
        fieldName: "worksheetOptions-" + row.index
        label: L10n.t("LESSONS.WORKSHEET.OPTIONS")
        multiline: true
        minimumLines: 2
        maximumLines: 6
        value: row.assignment.optiesTekst || ""
        onEdited: (text) => row.set("optiesTekst", text)
    }
    Label {
        visible: row.assignment.soort === "meerkeuze"
        text: L10n.t("LESSONS.WORKSHEET.ONE_PER_LINE")
        color: Theme.secondaryText
        font.pixelSize: Theme.bodySize - 2
    }
    RowLayout {
        visible: row.assignment.soort !== "meerkeuze"
        Label {
            Layout.fillWidth: true
            text: L10n.t(row.assignment.soort === "tekenen" ? "LESSONS.WORKSHEET.DRAW_SPACE" : "LESSONS.WORKSHEET.LINES")
            color: Theme.text
        }
        Label { text: String(row.assignment.antwoordRegels || 0); color: Theme.text }
        SpinBox {
            objectName: "worksheetLines-" + row.index
            from: 0
            to: 14
            editable: false
            value: row.assignment.antwoordRegels || 0
            onValueModified: row.set("antwoordRegels", value)
        }
    }
    LessonTextField {
        fieldName: "worksheetAnswer-" + row.index
        label: L10n.t("LESSONS.WORKSHEET.ANSWER")
        multiline: true
        maximumLines: 8
        value: row.assignment.antwoord || ""
        onEdited: (text) => row.set("antwoord", text)
    }
    Rectangle { Layout.fillWidth: true; height: 1; color: Theme.separator }
}
