import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Forms

// The ranked entries with their move and remove buttons, then a button per
// choice not yet ranked.
Column {
    id: kind
    property FormFieldsModel form: null
    property string name
    property var field: ({})
    readonly property var ranked: kind.form ? (kind.form.revision >= 0 ? kind.form.ranking(kind.name) : []) : []
    spacing: 4

    Label { text: kind.field.title || ""; color: Theme.text; wrapMode: Text.Wrap; width: kind.width }
    Repeater {
        model: kind.ranked
        delegate: RowLayout {
            id: row
            required property string modelData
            required property int index
            width: kind.width
            Label {
                objectName: "formRanked_" + kind.name + "_" + row.index
                text: (row.index + 1) + ". " + kind.form.choiceLabel(kind.name, row.modelData)
                color: Theme.text
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "formRankUp_" + kind.name + "_" + row.index
                enabled: row.index > 0
                flat: true
                contentItem: Icon { name: "arrow.up"; size: 14 }
                Accessible.name: kind.form.text("COMMON.MOVE_UP")
                onClicked: kind.form.moveRanked(kind.name, row.index, -1)
            }
            ToolButton {
                objectName: "formRankDown_" + kind.name + "_" + row.index
                enabled: row.index < kind.ranked.length - 1
                flat: true
                contentItem: Icon { name: "arrow.down"; size: 14 }
                Accessible.name: kind.form.text("COMMON.MOVE_DOWN")
                onClicked: kind.form.moveRanked(kind.name, row.index, 1)
            }
            ToolButton {
                objectName: "formRankRemove_" + kind.name + "_" + row.index
                flat: true
                text: "\u2296"
                Accessible.name: kind.form.text("COMMON.DELETE")
                onClicked: kind.form.removeRanked(kind.name, row.modelData)
            }
        }
    }
    Flow {
        width: kind.width
        spacing: 6
        Repeater {
            model: kind.form ? (kind.form.revision >= 0 ? kind.form.unrankedChoices(kind.name) : []) : []
            delegate: Button {
                required property string modelData
                objectName: "formRankAdd_" + kind.name + "_" + modelData
                text: "+ " + kind.form.choiceLabel(kind.name, modelData)
                onClicked: kind.form.addRanked(kind.name, modelData)
            }
        }
    }
}
