import QtQuick
import QtQuick.Controls.Basic
import Corvane.Ui
import Corvane.Forms

// The switches of an "imagechoice" (with pictures) or "checkbox" field (with
// the entry of a value of one's own, when allowed).
Column {
    id: kind
    property FormFieldsModel form: null
    property string name
    property var field: ({})
    readonly property bool pictures: kind.field.type === "imagechoice"
    spacing: 6

    Label { text: kind.field.title || ""; color: Theme.text; wrapMode: Text.Wrap; width: kind.width }

    Repeater {
        model: kind.field.choices || []
        delegate: Column {
            id: choice
            required property string modelData
            required property int index
            spacing: 4
            readonly property string picture: kind.pictures && kind.field.choiceImages[choice.modelData] !== undefined
                                              ? kind.field.choiceImages[choice.modelData] : ""

            Item {
                visible: choice.picture.length > 0
                width: Math.min(kind.width, 240)
                height: visible ? 160 : 0
                Image {
                    id: picture
                    objectName: "formChoicePicture_" + kind.name + "_" + choice.index
                    anchors.fill: parent
                    source: choice.picture
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    Accessible.name: kind.form ? kind.form.choiceLabel(kind.name, choice.modelData) : ""
                }
                BusyIndicator {
                    anchors.centerIn: parent
                    running: picture.status !== Image.Ready
                    visible: running
                }
            }
            Switch {
                objectName: "formChoice_" + kind.name + "_" + choice.index
                text: kind.form ? kind.form.choiceLabel(kind.name, choice.modelData) : choice.modelData
                checked: kind.form ? (kind.form.revision >= 0 ? kind.form.choiceOn(kind.name, choice.modelData) : false) : false
                onToggled: kind.form.setChoice(kind.name, choice.modelData, checked)
            }
        }
    }

    Row {
        visible: kind.field.type === "checkbox" && kind.field.allowCustomChoices === true
        spacing: 8
        TextField {
            id: custom
            objectName: "formCustomChoice_" + kind.name
            width: Math.min(kind.width - addButton.width - 8, 320)
            placeholderText: kind.field.title || ""
            text: kind.form ? (kind.form.customChoices[kind.name] || "") : ""
            onTextEdited: kind.form.setCustomChoiceText(kind.name, custom.text)
        }
        Button {
            id: addButton
            objectName: "formCustomChoiceAdd_" + kind.name
            text: kind.form ? kind.form.text("COMMON.ADD") : ""
            enabled: kind.form ? (kind.form.customChoices !== null ? kind.form.canAddCustomChoice(kind.name) : false) : false
            onClicked: kind.form.addCustomChoice(kind.name)
        }
    }
}
