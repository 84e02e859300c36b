import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Forms

// The date row: title and the stored day; pressing it opens the date sheet.
ItemDelegate {
    id: kind
    focusPolicy: Qt.TabFocus
    objectName: "formDate_" + kind.name
    property FormFieldsModel form: null
    property string name
    property var field: ({})
    onClicked: kind.form.beginDateEdit(kind.name)
    contentItem: RowLayout {
        Label { text: kind.field.title || ""; color: Theme.text; Layout.fillWidth: true }
        Label {
            objectName: "formDateValue_" + kind.name
            text: kind.form ? (kind.form.revision >= 0 ? kind.form.storedDate(kind.name) : "") : ""
            color: Theme.secondaryText
        }
    }
}
